#pragma once

#include "render/KernelBitmap.h"
#include "render/RenderSurface.h"
#include "render/detail/MapperSpans.h"

namespace pm::detail {

// The inner loops one call uses.
struct Kernels {
    detail::BgraSpanFn span = detail::spanBgraScalar;
    detail::BgraSampleFn sample = detail::sampleBgraScalar;
    detail::ProjectFn project = detail::projectScalar;
    // Two-pass sampling, where the machine has a loop for it that pays.
    detail::RowBlendFn rowBlend = nullptr;
    detail::ColumnBlendFn columnBlend = nullptr;
    detail::RowBlendGroupsFn rowBlendGroups = nullptr;
    detail::RowsBlendGroupsFn rowsBlendGroups = nullptr;
    detail::MixSamplesFn mix = detail::mixSamplesScalar;
    detail::ColumnBlendMixFn columnBlendMix = nullptr;
};

// The loops of `path` (as the machine has them) for sampling `source`.
Kernels kernelsFor(MapperPath path, const KernelBitmap& source);

}  // namespace pm::detail
