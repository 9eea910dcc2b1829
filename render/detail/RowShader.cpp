/*
 * Draws one destination row from the coverage runs a RowCoverage walk hands it. run() collects the
 * runs in a shared scratch list, merging neighbours of equal coverage. finish() widens the work
 * buffer's row to the runs' extent and, for short BGRA rows, samples the whole row once. It then
 * sends fully covered runs to fullRun and stretches of touching partial runs to blendRuns. The
 * work row holds the coverage earlier polygons already gave each pixel: full pixels nothing
 * covered yet are overwritten, and the rest are blended by the share still uncovered.
 */
#include "render/detail/RowShader.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace pm::detail {

namespace {

constexpr int kFull = KernelBuffer::kFullCoverage;
// Rows at most this wide are sampled whole before drawing.
constexpr int kShortRow = 256;

// Mixes destination byte d towards sample s by w 256ths, with rounding. w = 0 keeps d and w = 256
// gives s exactly; d = 0, s = 255, w = 128 gives 128.
inline std::uint8_t blendByte(int d, int s, int w) {
    return static_cast<std::uint8_t>((d * (256 - w) + s * w + 128) >> 8);
}

}  // namespace

RowShader::RowShader(LevelSampler& level, const FinerSampler* finer, const KernelBitmap& dest,
                     int row, KernelBuffer& work, KernelBuffer* coverage, const Kernels& kernels,
                     MapperScratch& scratch)
    : m_level(level),
      m_finer(finer),
      m_dest(dest.row(row)),
      m_bgra(dest.layout == KernelLayout::Bgra32),
      m_row(row),
      m_workBuffer(work),
      m_coverageBuffer(coverage),
      m_kernels(kernels),
      m_scratch(scratch) {
    // The scratch list is shared between rows, so it must start empty for this one.
    m_scratch.runs.clear();
}

void RowShader::run(int x0, int x1, int q) {
    std::vector<MapperScratch::Run>& runs = m_scratch.runs;
    // Runs arrive left to right. A run that continues the last one with the same coverage extends
    // it rather than adding an entry.
    if (!runs.empty() && runs.back().x1 == x0 && runs.back().q == q) {
        runs.back().x1 = x1;
    } else {
        runs.push_back({x0, x1, q});
    }
}

void RowShader::finish() {
    const std::vector<MapperScratch::Run>& runs = m_scratch.runs;
    if (runs.empty()) {
        return;
    }
    // Because runs are stored left to right, the first and the last give the row's drawn extent
    // [lo, hi).
    const int lo = runs.front().x0;
    const int hi = runs.back().x1;
    // Cells outside the row's extent are zero without looking; reach() makes them real. Work
    // cells that fully covered runs take in are written without being read first, so they
    // are left alone.
    std::vector<KernelBuffer::Extent>& full = m_scratch.fullRuns;
    full.clear();
    for (const MapperScratch::Run& r : runs) {
        if (r.q == kFull) {
            full.push_back({r.x0, r.x1});
        }
    }
    // The old extent is read before reach() widens the row, so fullRun still sees which cells held
    // coverage before this polygon.
    m_old = m_workBuffer.extent(m_row);
    m_workBuffer.reach(m_row, lo, hi, full);
    m_work = m_workBuffer.rowFor(m_row, lo, hi);
    if (m_coverageBuffer) {
        m_coverageBuffer->reach(m_row, lo, hi);
        m_coverage = m_coverageBuffer->row(m_row);
    }
    // A short row (a mesh cell's) is sampled in one go: fewer, fuller vector calls.
    if (m_bgra && hi - lo <= kShortRow) {
        std::vector<std::uint32_t>& buffer = m_scratch.samples;
        // hi - lo is at most kShortRow, so a buffer of kShortRow entries holds [lo, hi) whole.
        // fullRun and blendRuns then read from it at x - m_rowBase.
        if (buffer.size() < static_cast<std::size_t>(kShortRow)) {
            buffer.resize(static_cast<std::size_t>(kShortRow));
        }
        writeRun(reinterpret_cast<std::uint8_t*>(buffer.data()), lo, hi);
        m_rowSamples = buffer.data();
        m_rowBase = lo;
    }
    const std::size_t count = runs.size();
    for (std::size_t i = 0; i < count;) {
        if (runs[i].q == kFull) {
            fullRun(runs[i].x0, runs[i].x1);
            ++i;
            continue;
        }
        // Neighbouring partly covered runs are sampled together.
        std::size_t end = i + 1;
        // A full run or a gap between runs ends the group, so each group is one contiguous stretch
        // to sample.
        while (end < count && runs[end].q != kFull && runs[end].x0 == runs[end - 1].x1) {
            ++end;
        }
        blendRuns(&runs[i], end - i);
        i = end;
    }
}

void RowShader::fullRun(int x0, int x1) {
    // The run is walked in stretches. Cells outside the old extent are fresh without reading;
    // inside it, zeroCells' result is taken as the count of fresh cells from x. With no old
    // extent, lo = hi = x1 makes the whole run one fresh stretch.
    const bool known = m_old.lo < m_old.hi;
    const int lo = known ? m_old.lo : x1;
    const int hi = known ? m_old.hi : x1;
    int x = x0;
    while (x < x1) {
        const int fresh = x < lo   ? std::min(x1, lo) - x
                          : x < hi ? detail::zeroCells(m_work + x, std::min(x1, hi) - x)
                                   : x1 - x;
        if (fresh > 0) {
            if (m_rowSamples) {
                // Fresh cells get the samples as they are, are marked full in the work buffer and,
                // when a coverage row is kept, are set to kFull there too.
                std::memcpy(m_dest + 4 * x, m_rowSamples + (x - m_rowBase),
                            4 * static_cast<std::size_t>(fresh));
            } else if (m_bgra) {
                writeRun(m_dest + 4 * x, x, x + fresh);
            } else {
                writeYuy2(x, x + fresh);
            }
            m_workBuffer.markFull(m_row, x, x + fresh);
            if (m_coverage) {
                detail::fillCells(m_coverage + x, fresh, kFull);
            }
            x += fresh;
            continue;
        }
        // Partly covered already: blend up to the next fresh cell.
        int end = x + 1;
        // The stretch to blend stops at a zero cell or at the old extent's end, where the next
        // stretch is fresh.
        while (end < x1 && end < hi && m_work[end] != 0) {
            ++end;
        }
        blendRun(x, end, kFull);
        x = end;
    }
}

void RowShader::blendRun(int x0, int x1, int q) {
    const MapperScratch::Run run{x0, x1, q};
    blendRuns(&run, 1);
}

void RowShader::blendRuns(const MapperScratch::Run* runs, std::size_t count) {
    const int x0 = runs[0].x0;
    const int x1 = runs[count - 1].x1;
    // The group's samples are taken once: either from the pre-sampled row or, for BGRA, into the
    // scratch buffer. Yuy2 leaves samples null, and blendPixel reads the source per pixel.
    const std::uint32_t* samples = nullptr;
    if (m_rowSamples) {
        samples = m_rowSamples + (x0 - m_rowBase);
    } else if (m_bgra) {
        std::vector<std::uint32_t>& buffer = m_scratch.samples;
        if (buffer.size() < static_cast<std::size_t>(x1 - x0)) {
            buffer.resize(static_cast<std::size_t>(x1 - x0));
        }
        writeRun(reinterpret_cast<std::uint8_t*>(buffer.data()), x0, x1);
        samples = buffer.data();
    }
    for (std::size_t i = 0; i < count; ++i) {
        const int q = runs[i].q;
        for (int x = runs[i].x0; x < runs[i].x1; ++x) {
            blendPixel(x, q, samples ? samples[x - x0] : 0);
        }
    }
}

void RowShader::blendPixel(int x, int q, std::uint32_t sample) {
    const int before = m_work[x];
    // Coverage adds up and is capped at kFull. A pixel that is already full, or a q of 0, leaves
    // the pixel and its cells untouched.
    const int total = std::min(kFull, before + q);
    if (total == before) {
        return;
    }
    // The new share of the pixel, relative to what is still uncovered: a pixel that two
    // polygons cover half each ends fully opaque with nothing of the background left.
    const int rest = kFull - before;
    // Example: a pixel covered a quarter of kFull gets another quarter. total is then a half and
    // rest three quarters, so w comes to about 85, a third of 256.
    const int w = ((total - before) * 256 + rest / 2) / rest;
    if (m_bgra) {
        const std::uint32_t s = sample;
        std::uint8_t* d = m_dest + 4 * x;
        for (int c = 0; c < 4; ++c) {
            d[c] = blendByte(d[c], static_cast<int>((s >> (8 * c)) & 0xFF), w);
        }
    } else {
        // For Yuy2, the pixel's luma byte and its one chroma byte are blended, and the chroma
        // channel alternates with the column's parity.
        std::int64_t px, py;
        m_level.position(x, px, py);
        const LevelSource& source = m_level.source();
        std::uint8_t* d = m_dest + 2 * x;
        d[0] = blendByte(d[0], source.yuy2(px, py, 0), w);
        d[1] = blendByte(d[1], source.yuy2(px, py, (x & 1) ? 2 : 1), w);
    }
    // The work row keeps the new total, so later polygons blend against it.
    m_work[x] = static_cast<std::uint16_t>(total);
    if (m_coverage) {
        m_coverage[x] = static_cast<std::uint16_t>(total);
    }
}

void RowShader::writeYuy2(int x0, int x1) {
    for (int x = x0; x < x1; ++x) {
        std::int64_t px, py;
        m_level.position(x, px, py);
        m_dest[2 * x] = static_cast<std::uint8_t>(m_level.source().yuy2(px, py, 0));
        m_dest[2 * x + 1] =
            static_cast<std::uint8_t>(m_level.source().yuy2(px, py, (x & 1) ? 2 : 1));
    }
}

void RowShader::writeRun(std::uint8_t* out, int x0, int x1) {
    // Without a finer level the sampler writes directly. Otherwise the column path is tried first,
    // and the two-pass mix is used when it returns false.
    if (m_finer == nullptr) {
        m_level.write(out, x0, x1);
        return;
    }
    if (!writeMixedColumns(out, x0, x1)) {
        writeMixed(out, x0, x1, false);
    }
}

bool RowShader::writeMixedColumns(std::uint8_t* out, int x0, int x1) {
    using Part = LevelSampler::ColumnPart;
    Part level, finer;
    // Returns false, having written nothing, when there is no columnBlendMix kernel or either
    // sampler gives no column part for the range.
    if (m_kernels.columnBlendMix == nullptr || !m_level.columnPart(x0, x1, level) ||
        !m_finer->sampler.columnPart(x0, x1, finer)) {
        return false;
    }
    const int lo = std::max(level.lo, finer.lo);
    // The overlap [lo, hi) goes through the kernel, and the pixels before and after it through
    // writeMixed. Keeping hi at least lo means an empty overlap leaves only those two calls.
    const int hi = std::max(lo, std::min(level.hi, finer.hi));
    writeMixed(out, x0, lo, true);
    if (lo < hi) {
        const auto from = [lo](const Part& part) {
            // Each part's row pointers move 4 bytes per pixel from the part's own start to lo, so
            // both levels begin at the same pixel.
            const std::ptrdiff_t skip = 4 * static_cast<std::ptrdiff_t>(lo - part.lo);
            return detail::ColumnRows{part.rows.top + skip, part.rows.bottom + skip, part.rows.fy};
        };
        m_kernels.columnBlendMix(out + 4 * (lo - x0), hi - lo, from(level), from(finer),
                                 m_finer->weight);
    }
    writeMixed(out + 4 * (hi - x0), hi, x1, true);
    return true;
}

void RowShader::writeMixed(std::uint8_t* out, int x0, int x1, bool onePass) {
    if (x0 >= x1) {
        return;
    }
    // The finer level's samples go to scratch and are mixed into out by weight, in 256ths. An
    // empty range returns at once.
    std::vector<std::uint32_t>& finer = m_scratch.finerSamples;
    const auto n = static_cast<std::size_t>(x1 - x0);
    if (finer.size() < n) {
        finer.resize(n);
    }
    auto* fine = reinterpret_cast<std::uint8_t*>(finer.data());
    if (onePass) {
        m_level.writeChunks(out, x0, x1);
        m_finer->sampler.writeChunks(fine, x0, x1);
    } else {
        m_level.write(out, x0, x1);
        m_finer->sampler.write(fine, x0, x1);
    }
    m_kernels.mix(out, fine, x1 - x0, m_finer->weight);
}

}  // namespace pm::detail
