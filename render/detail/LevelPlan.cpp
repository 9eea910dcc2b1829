#include "render/detail/LevelPlan.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace pm::detail {

namespace {

// Plans the row blends of every group of four destination pixels for a mapping whose source
// positions do not depend on the row: the positions are the ones LevelSampler::position() gives.
// Groups reaching outside the source are never asked for (their chunks are not interior); they
// stay unplanned. Leaves `groups` empty when some group inside cannot be planned.
void planGroups(const Mapping& map, const KernelBitmap& source, int width,
                detail::LevelScratch& scratch) {
    // LevelSampler's row start without its row term: the mapping has none (sy is 0).
    const double rowS = map.s0 + map.sx * (0.5 - map.ox);
    const std::int64_t step = toStep(map.sx);
    const std::int64_t limit = static_cast<std::int64_t>(source.width - 2) * 65536 + 65535;
    // The first run of pixels inside the source; any later ones take the chunked path.
    std::vector<std::int32_t>& xs = scratch.positions;
    xs.resize(static_cast<std::size_t>(width));
    int lo = width;
    int hi = width;
    for (int x = 0; x < width; ++x) {
        const std::int64_t p = chunkedPosition(rowS, map.sx, step, x);
        const bool in = p >= 0 && p <= limit;
        if (in && lo == width) {
            lo = x;
        } else if (!in && lo < width && hi == width) {
            hi = x;
        }
        xs[static_cast<std::size_t>(x)] =
            static_cast<std::int32_t>(std::clamp<std::int64_t>(p, 0, limit));
    }
    scratch.inside = {lo, hi};
    std::vector<detail::RowBlendGroup>& groups = scratch.groups;
    groups.resize(static_cast<std::size_t>(width / 4));
    for (int g = (lo + 3) / 4; 4 * g + 4 <= hi; ++g) {
        if (!detail::planRowBlendGroup(groups[static_cast<std::size_t>(g)],
                                       &xs[static_cast<std::size_t>(4 * g)], source.width)) {
            groups.clear();
            return;
        }
    }
}

// Two passes pay while neighbouring destination rows mostly share their source rows: no
// rotation or tilt, and no more than about one and a half source rows per row drawn.
bool useTwoPasses(const Mapping& map, int parity, const KernelBitmap& dest,
                  const Kernels& kernels) {
    const double rowStep = std::abs(map.ty) * (parity >= 0 ? 2.0 : 1.0);
    return map.affine && map.sy == 0.0 && map.tx == 0.0 && rowStep <= 1.75 &&
           dest.layout == KernelLayout::Bgra32 && kernels.rowBlend != nullptr;
}

// The blended source rows of the two-pass walk, sized for the destination and emptied.
void setUpTwoPassScratch(detail::LevelScratch& scratch, const Mapping& map,
                         const KernelBitmap& source, int destWidth) {
    const auto cells = static_cast<std::size_t>(destWidth) * 4;
    for (detail::LevelScratch::RowBlends& slot : scratch.blends) {
        slot.sourceRow = -1;
        if (slot.values.size() < cells) {
            slot.values.resize(cells);
        }
    }
    detail::LevelScratch::RowBatch& batch = scratch.batch;
    batch.first = -1;
    batch.rows = 0;
    batch.stride = static_cast<std::ptrdiff_t>(cells);
    for (std::vector<std::int16_t>& values : batch.values) {
        if (values.size() < cells * kBatchRows) {
            values.resize(cells * kBatchRows);
        }
    }
    planGroups(map, source, destWidth, scratch);
}

LevelPlan planLevel(const Mapping& map, const KernelBitmap& bitmap, int parity,
                    const KernelBitmap& dest, MapperPath path, detail::LevelScratch& scratch) {
    LevelPlan plan{map, LevelSource{bitmap}, kernelsFor(path, bitmap)};
    plan.twoPass = useTwoPasses(map, parity, dest, plan.kernels);
    if (plan.twoPass) {
        setUpTwoPassScratch(scratch, map, bitmap, dest.width);
    }
    return plan;
}

}  // namespace

int finerShare(const FinerLevel& finer, const KernelBitmap& dest) {
    const KernelBitmap* f = finer.bitmap;
    if (f == nullptr || finer.weight <= 0 || dest.layout != KernelLayout::Bgra32 || !f->valid() ||
        f->layout != dest.layout || f->width > kMaxSourceSide || f->height > kMaxSourceSide) {
        return 0;
    }
    return std::min(finer.weight, 256);
}

Levels planLevels(const Mapping& map, const KernelBitmap& source, const FinerLevel& finer,
                  int share, int parity, const RenderSurface& surface,
                  detail::MapperScratch& scratch) {
    const KernelBitmap& dest = surface.destination;
    if (share == 0) {
        return {planLevel(map, source, parity, dest, surface.path, scratch.levels[0]), {}};
    }
    const Mapping finerMap =
        onFinerLevel(map, static_cast<double>(finer.bitmap->width) / source.width,
                     static_cast<double>(finer.bitmap->height) / source.height);
    if (share == 256) {
        return {planLevel(finerMap, *finer.bitmap, parity, dest, surface.path, scratch.levels[0]),
                {}};
    }
    return {planLevel(map, source, parity, dest, surface.path, scratch.levels[0]),
            planLevel(finerMap, *finer.bitmap, parity, dest, surface.path, scratch.levels[1])};
}

}  // namespace pm::detail
