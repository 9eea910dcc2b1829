/*
 * Checks that a polygon can be drawn, finds the frame rows it spans and shades them one row at a
 * time. For each row of the selected field it computes exact edge coverage and hands the covered
 * spans to a shader. The shader samples one picture level, optionally mixed with a finer one, into
 * the surface's work buffer, which accumulates coverage across polygons. composeSurface then turns
 * that accumulated coverage into alpha bytes, so it must run after every polygon of the frame has
 * been mapped. Scratch memory hangs off the surface and is grown or created on demand, so later
 * calls reuse it.
 */
#include "render/PolygonMapper.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "render/detail/LevelPlan.h"
#include "render/detail/LevelSampler.h"
#include "render/detail/MapperScratch.h"
#include "render/detail/Mapping.h"
#include "render/detail/RowCoverage.h"
#include "render/detail/RowShader.h"

namespace pm {

namespace {

using namespace detail;

// Returns the parity of the frame rows to draw, or -1 for all rows. A destination selector of 2 or
// 3 fixes it directly; for example, selector 3 gives parity 1, so only odd frame rows are drawn.
// Otherwise the kernel flags' field bits choose the parity. Without either, every row is drawn.
int parityFor(const RenderSurface& surface, std::uint32_t flags) {
    const int selector = surface.destination.fieldSelector;
    if (selector == 2 || selector == 3) {
        return selector - 2;
    }
    if (flags & RenderSurface::kFlagField) {
        return (flags & RenderSurface::kFlagSecondField) ? 1 : 0;
    }
    return -1;
}

// What a call must hold: matching, valid pictures of a size the mapper takes, the surface's
// buffers of the destination's size, and three or four vertices.
bool validCall(const RenderSurface& surface, const KernelBuffer* coverage,
               const KernelBitmap& source, const MeshVertex* vertices, int count) {
    const KernelBitmap& dest = surface.destination;
    if (!dest.valid() || !source.valid() || source.layout != dest.layout) {
        return false;
    }
    // Sources above the mapper's side limit are refused before any mapping is built.
    if (source.width > kMaxSourceSide || source.height > kMaxSourceSide) {
        return false;
    }
    // Coverage is accumulated per destination pixel, so the work buffer must match the destination
    // exactly.
    if (!surface.work || surface.work->width() != dest.width ||
        surface.work->height() != dest.height) {
        return false;
    }
    if (coverage && (coverage->width() != dest.width || coverage->height() != dest.height)) {
        return false;
    }
    return vertices != nullptr && (count == 3 || count == 4);
}

// The polygon's highest and lowest y; nothing when a vertex is not a finite point.
std::optional<std::pair<double, double>> verticalExtent(const MeshVertex* vertices, int count) {
    // Sentinels that any finite y replaces; u and v are checked too, because a non-finite texture
    // coordinate would make the mapping unusable even when the corners are finite.
    double top = 1e300, bottom = -1e300;
    for (int i = 0; i < count; ++i) {
        const MeshVertex& v = vertices[i];
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.u) ||
            !std::isfinite(v.v)) {
            return std::nullopt;
        }
        top = std::min(top, static_cast<double>(v.y));
        bottom = std::max(bottom, static_cast<double>(v.y));
    }
    return std::pair{top, bottom};
}

}  // namespace

// Both Best and an explicit Avx2 request fall back to Sse2 on a processor without AVX2; any other
// request is returned unchanged.
MapperPath availableMapperPath(MapperPath wanted) {
    if (wanted == MapperPath::Best || wanted == MapperPath::Avx2) {
        return detail::cpuHasAvx2() ? MapperPath::Avx2 : MapperPath::Sse2;
    }
    return wanted;
}

bool mapPolygon(RenderSurface& surface, KernelBuffer* coverage, const KernelBitmap& source,
                const MeshVertex* vertices, int count, std::uint32_t kernelFlags,
                const FinerLevel& finer) {
    if (!validCall(surface, coverage, source, vertices, count)) {
        return false;
    }
    const auto extent = verticalExtent(vertices, count);
    if (!extent) {
        return false;
    }
    Mapping map;
    // A polygon whose mapping cannot be built has no area; the call itself was valid, so it
    // reports success without drawing.
    if (!buildMapping(vertices, count, map)) {
        return true;  // no area: nothing to draw
    }
    std::array<Edge, 4> edges{};
    const int edgeCount = setUpEdges(vertices, count, edges);

    const KernelBitmap& dest = surface.destination;
    const int parity = parityFor(surface, kernelFlags);
    const int firstRow = surface.firstRow;
    const auto [top, bottom] = *extent;
    // Rows are relative to the surface's first row, with the end exclusive. For example, top 10.4,
    // bottom 20.2 and firstRow 8 give rows 2 to 13, clipped to 0 and to the destination height.
    // The ±1e9 clamps keep the int casts in range for huge finite y.
    const int rowBegin = std::max(0, static_cast<int>(std::max(std::floor(top), -1e9)) - firstRow);
    const int rowEnd =
        std::min(dest.height, static_cast<int>(std::min(std::ceil(bottom), 1e9)) - firstRow);
    // One coverage entry per destination column plus two more, zero-filled; the vector is resized
    // only when needed and reused across calls.
    surface.scratch.resize(static_cast<std::size_t>(dest.width) + 2, 0.0);
    RowCoverage rowCoverage(surface.scratch.data(), dest.width);
    // Created on the first call and kept on the surface, so the sampler and shader scratch survive
    // from polygon to polygon.
    if (!surface.mapperScratch) {
        surface.mapperScratch = std::make_shared<detail::MapperScratch>();
    }
    detail::MapperScratch& scratch = *surface.mapperScratch;
    const int share = finerShare(finer, dest);
    // The plan gives the level to sample and, when a finer share applies, a second plan for the
    // finer copy.
    const Levels levels = planLevels(map, source, finer, share, parity, surface, scratch);
    const LevelPlan& level = levels.level;
    const std::optional<LevelPlan>& fine = levels.finer;

    for (int row = rowBegin; row < rowEnd; ++row) {
        const int frameRow = firstRow + row;
        // Parity is tested on the frame row, not the band-relative row, so a band starting at an
        // odd row still keeps the right field.
        if (parity >= 0 && (frameRow & 1) != parity) {
            continue;
        }
        const double y0 = frameRow;
        coverRow(rowCoverage, edges, edgeCount, y0);
        // Rows are covered from their top edge y0, but sampled at their centre, y0 + 0.5.
        LevelSampler sampler(level.map, level.source, y0 + 0.5, level.kernels, scratch.levels[0],
                             level.twoPass);
        if (!fine) {
            RowShader shader(sampler, nullptr, dest, row, *surface.work, coverage, level.kernels,
                             scratch);
            rowCoverage.emit(shader);
            continue;
        }
        // The finer level has its own scratch slot, so its sampler does not overwrite the main
        // sampler's state within the row.
        LevelSampler finerSampler(fine->map, fine->source, y0 + 0.5, fine->kernels,
                                  scratch.levels[1], fine->twoPass);
        const FinerSampler mixed{finerSampler, share};
        RowShader shader(sampler, &mixed, dest, row, *surface.work, coverage, level.kernels,
                         scratch);
        rowCoverage.emit(shader);
    }
    return true;
}

void composeSurface(RenderSurface& surface) {
    const KernelBitmap& dest = surface.destination;
    if (!dest.valid() || dest.layout != KernelLayout::Bgra32 || !surface.work) {
        return;
    }
    // Uses the surface's own field parity, not kernel flags, so it writes the same rows that
    // mapping drew.
    const int parity = surface.fieldParity();
    for (int y = 0; y < dest.height; ++y) {
        if (parity >= 0 && ((surface.firstRow + y) & 1) != parity) {
            continue;
        }
        std::uint8_t* d = dest.row(y);
        const KernelBuffer::Extent& e = surface.work->extent(y);
        // Cells outside the row's recorded extent count as uncovered, whatever the work buffer
        // holds there.
        const int lo = std::clamp(e.lo, 0, dest.width);
        const int hi = std::clamp(e.hi, lo, dest.width);
        const std::uint16_t* cells = surface.work->row(y);
        for (int x = 0; x < dest.width; ++x) {
            // First rounds the 16-bit cell to a 0..128 coverage, then scales that to 0..255. For
            // example, cell 32768 gives 128 and then alpha 255, while cell 16384 gives 64 and then
            // alpha 127. Only byte 3 is written, so the colour bytes keep what the shader put
            // there.
            const int c = x >= lo && x < hi ? (cells[x] + 128) >> 8 : 0;
            d[4 * x + 3] = static_cast<std::uint8_t>(c * 255 >> 7);
        }
    }
}

}  // namespace pm
