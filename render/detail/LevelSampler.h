#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "render/detail/LevelSource.h"
#include "render/detail/MapperKernels.h"
#include "render/detail/MapperScratch.h"
#include "render/detail/Mapping.h"

namespace pm::detail {

// The samples one picture level gives a destination row: where the mapping puts the row's pixels
// on the level, and the loops that sample them there.
class LevelSampler {
public:
    LevelSampler(const Mapping& map, const LevelSource& source, double centreY,
                 const Kernels& kernels, detail::LevelScratch& scratch, bool twoPass);

    LevelSampler(const LevelSampler&) = delete;
    LevelSampler& operator=(const LevelSampler&) = delete;

    const LevelSource& source() const { return m_source; }

    void position(int x, std::int64_t& px, std::int64_t& py) const;

    // The 32-bit samples of pixels [x0, x1), written from out onwards.
    void write(std::uint8_t* out, int x0, int x1);

    // The pixels [lo, hi) of a row drawn in two passes, and their row blends.
    struct ColumnPart {
        int lo = 0;
        int hi = 0;
        detail::ColumnRows rows;
    };

    // The part of pixels [x0, x1) that the column pass draws, its row blends made: false when
    // the row is not drawn in two passes or none of it lies inside the source.
    bool columnPart(int x0, int x1, ColumnPart& part);

    // write() for affine mappings, 64 pixels at a time, in one pass.
    void writeChunks(std::uint8_t* out, int x0, int x1);

private:
    bool interior(std::int64_t p, int side) const { return p >= 0 && (p >> 16) <= side - 2; }

    // The row blends of source row y for pixels [lo, hi), all inside the source. The rows of one
    // polygon ask for the same columns (an edge pixel, the inside, the other edge pixel), so a
    // slot keeps the pixels it has blended as one growing range and blends only what is new.
    const std::int16_t* rowBlends(int y, int lo, int hi);

    // Blends pixels [lo, hi) of `row` into the slot: whole groups of four from the plan; the
    // pixels before and after them (within one chunk each), or every chunk when there is no
    // plan, stepped from their own position.
    void blendRange(detail::LevelScratch::RowBlends& slot, const std::uint8_t* row, int lo, int hi);

    // The whole groups of four among pixels [lo, hi): [a, b).
    static std::pair<int, int> groupedPart(int lo, int hi);

    // Pixels [from, to) of `row` blended across one by one, each chunk stepped from its own
    // position.
    void blendDirect(std::int16_t* values, const std::uint8_t* row, int from, int to);

    // The row blends of source rows y and y + 1 for pixels [lo, hi). Destination rows that take
    // every pixel inside the source, going down it, take them from the batch.
    std::pair<const std::int16_t*, const std::int16_t*> rowBlendPair(int y, int lo, int hi);

    // Makes the batch the row blends of source rows from y on for pixels [lo, hi), keeping
    // row y when the batch before ended with it.
    void fillBatch(int y, int lo, int hi);

    const Mapping& m_map;
    const LevelSource& m_source;
    const Kernels& m_kernels;
    detail::LevelScratch& m_level;
    bool m_twoPass;
    detail::ProjectiveRow m_proj;
    double m_rowS = 0.0;
    double m_rowT = 0.0;
    double m_rowW = 0.0;
    std::int64_t m_stepS = 0;
    std::int64_t m_stepT = 0;
    std::ptrdiff_t m_ahead = 0;
    const std::uint8_t* m_nextRow = nullptr;
};

}  // namespace pm::detail
