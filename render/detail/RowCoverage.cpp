/*
 * Turns a polygon's edges into per-pixel coverage of one frame row. setUpEdges orients each
 * non-level edge top to bottom and gives it a winding sign. coverRow clips every edge to the row's
 * unit height and passes the piece to addEdge, which clips it to the row's width. addEdge then
 * adds signed area differences into the caller's accumulation array and notes which column spans
 * it touched. emit sums that array left to right over the sorted spans, hands runs of equal
 * coverage to a RowShader, and zeroes what it read, so the array and span list start empty for the
 * next row.
 */
#include "render/detail/RowCoverage.h"

#include <algorithm>
#include <cmath>

#include "render/KernelBuffer.h"
#include "render/detail/RowShader.h"

namespace pm::detail {

namespace {

constexpr int kFull = KernelBuffer::kFullCoverage;

}  // namespace

void RowCoverage::addEdge(double xa, double ya, double xb, double yb, double dir) {
    const double w = m_width;
    if (xa >= 0.0 && xb >= 0.0 && xa <= w && xb <= w) {
        accumulate(xa, xb, dir * (yb - ya));
        return;
    }
    // Split at the destination's sides: left of it an edge counts as lying on x = 0, right of
    // it it changes nothing inside.
    const double tLeft = (0.0 - xa) / (xb - xa);
    const double tRight = (w - xa) / (xb - xa);
    // Ordering the two side crossings lets one loop serve edges running left or right. After
    // clamping, the four times split the edge into at most three pieces, in order.
    double cuts[4] = {0.0, std::min(tLeft, tRight), std::max(tLeft, tRight), 1.0};
    const int n = 4;
    for (double& t : cuts) {
        t = std::clamp(t, 0.0, 1.0);
    }
    // Worked split with width 10, edge from x = -2 to x = 3: the cut times 0.4 and 2.4 clamp to 0,
    // 0.4, 1, 1. The piece over t 0 to 0.4 has its middle at x = -1 and goes to column 0 with 0.4
    // of the height. The piece over 0.4 to 1 runs from x = 0 to 3 with the other 0.6.
    for (int i = 0; i + 1 < n; ++i) {
        const double t0 = cuts[i];
        const double t1 = cuts[i + 1];
        if (t1 <= t0) {
            continue;
        }
        // A piece is judged by its middle, because its ends may lie exactly on a side.
        const double mid = xa + (xb - xa) * (0.5 * (t0 + t1));
        if (mid > w) {
            continue;
        }
        // A piece left of x = 0 has both ends clamped to 0, so all its signed height lands in
        // column 0 and reaches the whole row to its right.
        const double x0 = std::clamp(xa + (xb - xa) * t0, 0.0, w);
        const double x1 = std::clamp(xa + (xb - xa) * t1, 0.0, w);
        accumulate(x0, x1, dir * (yb - ya) * (t1 - t0));
    }
}

void RowCoverage::emit(RowShader& shader) {
    std::sort(m_spans.begin(), m_spans.begin() + m_count);
    double running = 0.0;
    int pos = 0;
    for (int i = 0; i < m_count;) {
        int lo = m_spans[i].first;
        int hi = m_spans[i].second;
        // Spans are merged when they overlap or touch, so each column is summed once. Between
        // merged spans the running sum cannot change, so one run covers the gap.
        for (++i; i < m_count && m_spans[i].first <= hi + 1; ++i) {
            hi = std::max(hi, m_spans[i].second);
        }
        if (lo > pos) {
            const int q = quantize(running);
            const int end = std::min(lo, m_width);
            if (q > 0 && pos < end) {
                shader.run(pos, end, q);
            }
        }
        // Every touched entry is added and reset to zero, including columns at or past the width.
        // This leaves the array clean for the next row, but only columns inside the width are
        // drawn.
        for (int x = lo; x <= hi; ++x) {
            running += m_acc[x];
            m_acc[x] = 0.0;
            if (x >= m_width) {
                continue;
            }
            const int q = quantize(running);
            if (q > 0) {
                shader.run(x, x + 1, q);
            }
        }
        pos = hi + 1;
    }
    // Right of the last edge piece (edges beyond the right side were dropped).
    if (pos < m_width) {
        const int q = quantize(running);
        if (q > 0) {
            shader.run(pos, m_width, q);
        }
    }
    m_count = 0;
    shader.finish();
}

int RowCoverage::quantize(double coverage) {
    // The magnitude is taken because the sign only follows the winding direction. Sums above 1 are
    // capped, and the result is rounded, so 0.5 or -0.5 gives half of kFull.
    const double c = std::min(std::abs(coverage), 1.0);
    return static_cast<int>(c * kFull + 0.5);
}

void RowCoverage::span(int lo, int hi) {
    if (m_count < static_cast<int>(m_spans.size())) {
        m_spans[m_count++] = {lo, hi};
    }
}

// Each entry is the change in coverage from the column before, so the running sum in emit gives
// each pixel's coverage. The deposits of one call add up to d.
void RowCoverage::accumulate(double xa, double xb, double d) {
    if (d == 0.0) {
        return;
    }
    const double x0 = std::min(xa, xb);
    const double x1 = std::max(xa, xb);
    // Both ends lie in [0, width], where truncation is floor().
    const int i0 = static_cast<int>(x0);
    const double x0floor = i0;
    const int t1 = static_cast<int>(x1);
    const int i1 = t1 < x1 ? t1 + 1 : t1;
    // Both ends lie in one column. That column gets d times its part to the right of the average
    // x, and the next column gets the rest. Example: xa = 2.25, xb = 2.75, d = 1 puts 0.5 into
    // columns 2 and 3, so pixel 2 is half covered and pixels from 3 on are full.
    if (i1 <= i0 + 1) {
        const double mid = 0.5 * (xa + xb) - x0floor;
        m_acc[i0] += d - d * mid;
        m_acc[i0 + 1] += d * mid;
        span(i0, i0 + 1);
        return;
    }
    // Across several columns, coverage grows by s per fully crossed column, with a triangle at
    // each end: a0 is the first column's triangle and am what the last column leaves uncovered.
    // Example x0 = 0.5, x1 = 3.5, d = 1: s = 1/3 and a0 = am = 1/24. The deposits 1/24, 7/24,
    // 8/24, 7/24 and 1/24 into columns 0 to 4 give coverages 1/24, 1/3, 2/3, 23/24 and 1.
    const double s = 1.0 / (x1 - x0);
    const double x0f = x0 - x0floor;
    const double a0 = 0.5 * s * (1.0 - x0f) * (1.0 - x0f);
    const double x1f = x1 - i1 + 1.0;
    const double am = 0.5 * s * x1f * x1f;
    m_acc[i0] += d * a0;
    if (i1 == i0 + 2) {
        m_acc[i0 + 1] += d * (1.0 - a0 - am);
    } else {
        // a1 is the coverage of column i0 + 1 and a2 that of column i1 - 2. Column i1 - 1 takes
        // whatever brings the sum to 1 - am.
        const double a1 = s * (1.5 - x0f);
        m_acc[i0 + 1] += d * (a1 - a0);
        for (int i = i0 + 2; i < i1 - 1; ++i) {
            m_acc[i] += d * s;
        }
        const double a2 = a1 + (i1 - i0 - 3) * s;
        m_acc[i1 - 1] += d * (1.0 - a2 - am);
    }
    m_acc[i1] += d * am;
    span(i0, i1);
}

// Each edge runs from a vertex to the next, wrapping round to the first. dir is +1 when the edge
// goes down in vertex order and -1 when it goes up. At most four non-level edges fit the array,
// and a count of 0 gives no edges.
int setUpEdges(const MeshVertex* vertices, int count, std::array<Edge, 4>& edges) {
    int edgeCount = 0;
    for (int i = 0; i < count; ++i) {
        const MeshVertex& a = vertices[i];
        const MeshVertex& b = vertices[(i + 1) % count];
        if (a.y == b.y) {
            continue;
        }
        const bool down = a.y < b.y;
        const MeshVertex& hi = down ? a : b;
        const MeshVertex& lo = down ? b : a;
        const double xTop = hi.x, yTop = hi.y, xBottom = lo.x, yBottom = lo.y;
        edges[edgeCount++] = {
            xTop, yTop, xBottom, yBottom, down ? 1.0 : -1.0, (xBottom - xTop) / (yBottom - yTop)};
    }
    return edgeCount;
}

void coverRow(RowCoverage& rowCoverage, const std::array<Edge, 4>& edges, int edgeCount,
              double y0) {
    const double y1 = y0 + 1.0;
    for (int e = 0; e < edgeCount; ++e) {
        const Edge& edge = edges[e];
        // An edge that ends above the row or starts below it gives ya >= yb and is skipped.
        const double ya = std::max(edge.yTop, y0);
        const double yb = std::min(edge.yBottom, y1);
        if (!(ya < yb)) {
            continue;
        }
        const double slope = edge.slope;
        // An end that is the edge's own vertex keeps its stored x instead of an x recomputed
        // through the slope.
        const double xa = ya == edge.yTop ? edge.xTop : edge.xTop + (ya - edge.yTop) * slope;
        const double xb = yb == edge.yBottom ? edge.xBottom : edge.xTop + (yb - edge.yTop) * slope;
        rowCoverage.addEdge(xa, ya - y0, xb, yb - y0, edge.dir);
    }
}

}  // namespace pm::detail
