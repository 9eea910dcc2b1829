#pragma once

#include <optional>

#include "render/PolygonMapper.h"
#include "render/RenderSurface.h"
#include "render/detail/LevelSource.h"
#include "render/detail/MapperKernels.h"
#include "render/detail/MapperScratch.h"
#include "render/detail/Mapping.h"

namespace pm::detail {

// The finer level's share (0 to 256) that a call can mix in: none for a destination other than
// 32-bit or a finer level the mapper cannot read.
int finerShare(const FinerLevel& finer, const KernelBitmap& dest);

// One level a call samples: the mapping onto it, its inner loops and whether it goes in two
// passes (its scratch then set up).
struct LevelPlan {
    Mapping map;
    LevelSource source;
    Kernels kernels;
    bool twoPass = false;
};

// The levels a call samples: the source (or, at its full share, the finer level alone), and the
// finer level to mix in.
struct Levels {
    LevelPlan level;
    std::optional<LevelPlan> finer;
};

// The levels a call with the finer level's `share` (finerShare()) samples, for the field
// `parity` (-1: every row) of the surface's destination; their two-pass scratch set up.
Levels planLevels(const Mapping& map, const KernelBitmap& source, const FinerLevel& finer,
                  int share, int parity, const RenderSurface& surface, MapperScratch& scratch);

}  // namespace pm::detail
