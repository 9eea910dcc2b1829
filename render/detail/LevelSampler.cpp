/*
 * Turns one row of destination pixels into 32-bit samples taken from one picture level. The
 * constructor fixes the row's start position and per-pixel step in 16.16 source units, or, for a
 * projective mapping, the row's projective terms. write() then samples the row in one of three
 * ways: projected chunks, stepped affine chunks, or a two-pass split for the columns inside the
 * source. In the two-pass split, columnPart() gets the blends of two source rows, either from the
 * slots in LevelScratch or from its batch, and the columnBlend kernel mixes them by the vertical
 * fraction. The scratch persists from one destination row to the next, so later rows reuse blends
 * that earlier rows made.
 */
#include "render/detail/LevelSampler.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace pm::detail {

LevelSampler::LevelSampler(const Mapping& map, const LevelSource& source, double centreY,
                           const Kernels& kernels, detail::LevelScratch& scratch, bool twoPass)
    : m_map(map), m_source(source), m_kernels(kernels), m_level(scratch), m_twoPass(twoPass) {
    const double dy = centreY - map.oy;
    if (map.affine) {
        // LevelSource position of pixel X is rowS + sx X.
        m_rowS = map.s0 + map.sx * (0.5 - map.ox) + map.sy * dy;
        m_rowT = map.t0 + map.tx * (0.5 - map.ox) + map.ty * dy;
        m_stepS = toStep(map.sx);
        m_stepT = toStep(map.tx);
        m_ahead = aheadBytes(map, source.bitmap);
    } else {
        const Matrix& h = map.h;
        m_rowS = h[1] * dy + h[2];
        m_rowT = h[4] * dy + h[5];
        m_rowW = h[7] * dy + h[8];
        m_proj = {h[0],
                  h[3],
                  h[6],
                  m_rowS,
                  m_rowT,
                  m_rowW,
                  map.ox,
                  source.bitmap.width,
                  source.bitmap.height};
        // The bend is worked out once per row; projectByGroups computes it again only when it is
        // negative, so every write() call on this row reuses this value.
        m_proj.bend = detail::projectiveBend(m_proj);
        m_ahead = projectiveAheadBytes(map, dy, source.bitmap);
    }
}

void LevelSampler::position(int x, std::int64_t& px, std::int64_t& py) const {
    if (m_map.affine) {
        px = chunkedPosition(m_rowS, m_map.sx, m_stepS, x);
        py = chunkedPosition(m_rowT, m_map.tx, m_stepT, x);
        return;
    }
    std::int32_t xs, ys;
    detail::projectScalar(m_proj, x, 1, &xs, &ys);
    px = xs;
    py = ys;
}

void LevelSampler::write(std::uint8_t* out, int x0, int x1) {
    const KernelBitmap& src = m_source.bitmap;
    if (!m_map.affine) {
        alignas(32) std::int32_t xs[kChunk];
        alignas(32) std::int32_t ys[kChunk];
        // Chunks end at whole multiples of kChunk, so that only a run's own ends split the
        // groups the projection interpolates.
        for (int x = x0; x < x1;) {
            // The first chunk is cut short at the next multiple of kChunk, also for negative x: x
            // = -3 gives ((-3 % kChunk) + kChunk) % kChunk = kChunk - 3, so n = 3 and the chunk
            // ends at 0.
            const int n = std::min(kChunk - (((x % kChunk) + kChunk) % kChunk), x1 - x);
            std::uint8_t* o = out + 4 * (x - x0);
            const bool ok = m_kernels.project(m_proj, x, n, xs, ys);
            x += n;
            if (ok) {
                m_kernels.sample(o, n, src.pixels, src.pitch, xs, ys, m_ahead);
                continue;
            }
            // The projection reported a position outside the source, or a zero divisor, so each
            // pixel goes through LevelSource::bgra, which clamps the taps at the edges.
            for (int i = 0; i < n; ++i) {
                const std::uint32_t s = m_source.bgra(xs[i], ys[i]);
                std::memcpy(o + 4 * i, &s, 4);
            }
        }
        return;
    }
    ColumnPart part;
    // The row is split into the pixels left of the inside run, the inside run drawn from two
    // blended source rows, and the pixels to its right.
    if (columnPart(x0, x1, part)) {
        writeChunks(out, x0, part.lo);
        m_kernels.columnBlend(out + 4 * (part.lo - x0), part.hi - part.lo, part.rows.top,
                              part.rows.bottom, part.rows.fy);
        writeChunks(out + 4 * (part.hi - x0), part.hi, x1);
        return;
    }
    writeChunks(out, x0, x1);
}

bool LevelSampler::columnPart(int x0, int x1, ColumnPart& part) {
    if (!m_twoPass) {
        return false;
    }
    // Every pixel of the row samples the same source rows, and the columns inside the source
    // are the same for every row: one two-pass call for all of them.
    std::int64_t px, py;
    // Two passes are only planned when sy and tx are 0, so every pixel of the row has the same py;
    // reading it at x0 gives it for all of them.
    position(x0, px, py);
    part.lo = std::clamp(m_level.inside.first, x0, x1);
    part.hi = std::clamp(m_level.inside.second, part.lo, x1);
    // interior() keeps the row index at or below height - 2, so the row below it, which the blend
    // needs, exists.
    if (part.lo == part.hi || !interior(py, m_source.bitmap.height)) {
        return false;
    }
    const auto [top, bottom] = rowBlendPair(static_cast<int>(py >> 16), part.lo, part.hi);
    part.rows = {top, bottom, detail::fraction7(static_cast<std::int32_t>(py))};
    return true;
}

void LevelSampler::writeChunks(std::uint8_t* out, int x0, int x1) {
    const KernelBitmap& src = m_source.bitmap;
    for (int x = x0; x < x1;) {
        const int base = x & ~(kChunk - 1);
        const int end = std::min(x1, base + kChunk);
        std::uint8_t* o = out + 4 * (x - x0);
        std::int64_t px, py;
        position(x, px, py);
        // Affine positions move linearly across the chunk, so if both the first and the last pixel
        // lie inside, every pixel between them does too.
        const std::int64_t lastX = px + (end - 1 - x) * m_stepS;
        const std::int64_t lastY = py + (end - 1 - x) * m_stepT;
        if (interior(px, src.width) && interior(lastX, src.width) && interior(py, src.height) &&
            interior(lastY, src.height)) {
            m_kernels.span(o, end - x, src.pixels, src.pitch, static_cast<std::int32_t>(px),
                           static_cast<std::int32_t>(py), static_cast<std::int32_t>(m_stepS),
                           static_cast<std::int32_t>(m_stepT), m_ahead);
        } else {
            for (int i = x; i < end; ++i) {
                const std::uint32_t s =
                    m_source.bgra(px + (i - x) * m_stepS, py + (i - x) * m_stepT);
                std::memcpy(o + 4 * (i - x), &s, 4);
            }
        }
        x = end;
    }
}

const std::int16_t* LevelSampler::rowBlends(int y, int lo, int hi) {
    // Slots are picked by y & 1, so source rows y and y + 1 never share a slot.
    detail::LevelScratch::RowBlends& slot = m_level.blends[static_cast<std::size_t>(y & 1)];
    const std::uint8_t* row = m_source.bitmap.row(y);
    m_nextRow = y + 1 < m_source.bitmap.height ? m_source.bitmap.row(y + 1) : nullptr;
    // The ranges overlap or touch, so only the new ends are blended. For example, with a slot
    // holding [10, 50) and a request for [8, 52), only [8, 10) and [50, 52) are blended. A request
    // that does not touch the slot's range replaces it instead.
    if (slot.sourceRow == y && lo <= slot.hi && hi >= slot.lo) {
        if (lo < slot.lo) {
            blendRange(slot, row, lo, slot.lo);
            slot.lo = lo;
        }
        if (hi > slot.hi) {
            blendRange(slot, row, slot.hi, hi);
            slot.hi = hi;
        }
    } else {
        slot.sourceRow = y;
        slot.lo = lo;
        slot.hi = hi;
        blendRange(slot, row, lo, hi);
    }
    return slot.values.data() + 4 * static_cast<std::ptrdiff_t>(lo);
}

void LevelSampler::blendRange(detail::LevelScratch::RowBlends& slot, const std::uint8_t* row,
                              int lo, int hi) {
    std::int16_t* values = slot.values.data();
    const std::vector<detail::RowBlendGroup>& groups = m_level.groups;
    // An empty plan (planGroups could not plan some group) gives [hi, hi), so blendDirect blends
    // all of [lo, hi).
    const auto [a, b] = groups.empty() ? std::pair{hi, hi} : groupedPart(lo, hi);
    blendDirect(values, row, lo, a);
    if (b > a) {
        m_kernels.rowBlendGroups(values + 4 * static_cast<std::ptrdiff_t>(a), (b - a) / 4, row,
                                 groups.data() + a / 4, m_nextRow);
    }
    blendDirect(values, row, b, hi);
}

std::pair<int, int> LevelSampler::groupedPart(int lo, int hi) {
    // Rounds lo up and hi down to multiples of 4. With lo 5 and hi 30, a is 8 and b is 28, which
    // makes five groups. With lo 5 and hi 7, both ends come out as 7, so there are no groups.
    const int a = std::min(hi, (lo + 3) & ~3);
    return {a, std::max(a, hi & ~3)};
}

void LevelSampler::blendDirect(std::int16_t* values, const std::uint8_t* row, int from, int to) {
    const auto step = static_cast<std::int32_t>(m_stepS);
    for (int x = from; x < to;) {
        // Chunks restart at multiples of kChunk, and each takes its start from position().
        const int end = std::min(to, (x & ~(kChunk - 1)) + kChunk);
        std::int64_t px, py;
        position(x, px, py);
        m_kernels.rowBlend(values + 4 * static_cast<std::ptrdiff_t>(x), end - x, row,
                           static_cast<std::int32_t>(px), step);
        x = end;
    }
}

std::pair<const std::int16_t*, const std::int16_t*> LevelSampler::rowBlendPair(int y, int lo,
                                                                               int hi) {
    detail::LevelScratch::RowBatch& batch = m_level.batch;
    const auto held = [&batch, lo, hi](int row) {
        return row >= batch.first && row < batch.first + batch.rows && lo >= batch.lo &&
               hi <= batch.hi;
    };
    // The batch serves only the full inside run, and only when the source rows increase downward
    // (ty > 0), so that rows filled ahead are the ones later destination rows ask for.
    if (lo == m_level.inside.first && hi == m_level.inside.second &&
        m_kernels.rowsBlendGroups != nullptr && !m_level.groups.empty() && m_map.ty > 0.0) {
        if (!held(y) || !held(y + 1)) {
            fillBatch(y, lo, hi);
        }
        const auto at = [&batch, lo](int row) {
            return batch.row(row) + 4 * static_cast<std::ptrdiff_t>(lo);
        };
        return {at(y), at(y + 1)};
    }
    // The slots hold rows y and y + 1 apart (y & 1).
    const std::int16_t* top = rowBlends(y, lo, hi);
    return {top, rowBlends(y + 1, lo, hi)};
}

void LevelSampler::fillBatch(int y, int lo, int hi) {
    detail::LevelScratch::RowBatch& batch = m_level.batch;
    const KernelBitmap& src = m_source.bitmap;
    // If the old batch ended with row y over the same range, that row's blends are kept rather
    // than remade.
    const bool keep =
        batch.rows > 0 && batch.first + batch.rows - 1 == y && batch.lo == lo && batch.hi == hi;
    const std::int16_t* keptRow = keep ? batch.row(y) : nullptr;
    const int kept = keep ? 1 : 0;
    // The batch switches to its other buffer, so the kept row, which lives in the old buffer, is
    // not overwritten while new rows are filled.
    batch.current ^= 1;
    std::int16_t* base = batch.values[static_cast<std::size_t>(batch.current)].data();
    batch.firstRow = keep ? keptRow : base;
    const int first = y;
    // Since y is at most height - 2, rows is at least 2, so row y + 1 is always filled.
    const int rows = std::min(kBatchRows, src.height - first);
    batch.first = first;
    batch.rows = rows;
    batch.lo = lo;
    batch.hi = hi;
    const std::vector<detail::RowBlendGroup>& groups = m_level.groups;
    const auto [a, b] = groupedPart(lo, hi);
    for (int r = kept; r < rows; ++r) {
        std::int16_t* values = base + r * batch.stride;
        const std::uint8_t* row = src.row(first + r);
        blendDirect(values, row, lo, a);
        blendDirect(values, row, b, hi);
    }
    // All the new rows' whole groups are blended in one call, starting at the first row not kept
    // and stepping one source pitch per row.
    if (b > a && rows > kept) {
        m_kernels.rowsBlendGroups(base + kept * batch.stride + 4 * static_cast<std::ptrdiff_t>(a),
                                  batch.stride, rows - kept, (b - a) / 4, src.row(first + kept),
                                  src.pitch, groups.data() + a / 4);
    }
}

}  // namespace pm::detail
