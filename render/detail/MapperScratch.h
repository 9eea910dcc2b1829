#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "render/KernelBuffer.h"
#include "render/detail/MapperSpans.h"

namespace pm::detail {

// LevelSource rows blended across at once (see LevelScratch::RowBatch). More rows read the plan
// less often, but each is a stream of its own through the caches: eight measured best.
constexpr int kBatchRows = 8;

// Scratch memory of one picture level that mapping calls reuse from row to row.
struct LevelScratch {
    // Mappings that keep source rows horizontal blend each source row across once; the
    // destination rows around it share it. Slot y & 1 holds source row y.
    struct RowBlends {
        int sourceRow = -1;
        int lo = 0;  // the destination pixels blended
        int hi = 0;
        std::vector<std::int16_t> values;  // four per destination pixel
    };
    std::array<RowBlends, 2> blends;
    // The row blends of source rows first .. first + rows - 1 for pixels [lo, hi), made at once
    // where the destination rows go down the source: each planned group is then read once for
    // all of them.
    struct RowBatch {
        int first = -1;
        int rows = 0;
        int lo = 0;
        int hi = 0;
        std::ptrdiff_t stride = 0;  // values per row: four per destination pixel
        // Batches take turns in two buffers, so that a row shared with the batch before stays
        // where it was made: row `first` at firstRow, the others in the current buffer.
        std::array<std::vector<std::int16_t>, 2> values;
        int current = 0;
        const std::int16_t* firstRow = nullptr;
        const std::int16_t* row(int y) const {
            return y == first
                       ? firstRow
                       : values[static_cast<std::size_t>(current)].data() + (y - first) * stride;
        }
    };
    RowBatch batch;
    // The destination pixels whose samples lie inside the source (their 2 x 2 texels), for
    // mappings whose source columns do not depend on the row.
    std::pair<int, int> inside;
    // Where each group of four destination pixels samples a source row, the same for every row;
    // empty when the mapping's steps do not allow it.
    std::vector<RowBlendGroup> groups;
    std::vector<std::int32_t> positions;
};

// Scratch memory that mapping calls reuse from row to row.
struct MapperScratch {
    struct Run {
        int x0, x1, q;
    };
    std::vector<Run> runs;
    std::vector<std::uint32_t> samples;
    std::vector<std::uint32_t> finerSamples;
    std::vector<KernelBuffer::Extent> fullRuns;
    // The source level, and the finer one mixed into it.
    std::array<LevelScratch, 2> levels;
};

}  // namespace pm::detail
