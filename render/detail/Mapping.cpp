/*
 * Builds the map from destination pixels to source texel positions for a mesh polygon, and derives
 * from it the values the drawing loops need. buildMapping chooses between two forms. Triangles and
 * near-parallelograms get an affine fit, which is a base value plus per-x and per-y slopes. Any
 * other quad gets a 3x3 projective matrix, built as square-to-source composed with the inverse of
 * square-to-destination. toStep turns slopes into fixed-point steps. aheadBytes and
 * projectiveAheadBytes turn a few rows of movement into a prefetch byte offset. onFinerLevel
 * rescales either form for a larger level.
 */
#include "render/detail/Mapping.h"

#include <algorithm>
#include <cmath>

namespace pm::detail {

namespace {

// Quadrilaterals closer than this to a parallelogram (in pixels) take the affine path.
constexpr double kParallelTolerance = 1.0 / 512.0;
// Spans fetch the texels this many destination rows ahead will sample: time enough for memory
// to answer, and still in the cache when those rows come (two to six measured alike).
constexpr int kAheadRows = 3;

Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix r{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Row-major product r = a·b, so applying r to a column vector applies b first.
            r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
        }
    }
    return r;
}

// Used in place of the inverse: homogeneous coordinates ignore scale, so dividing by the
// determinant is unnecessary.
Matrix adjugate(const Matrix& m) {
    return {m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
            m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
            m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]};
}

// The projective map of the unit square's corners (0,0), (1,0), (1,1), (0,1) onto a quadrilateral.
bool squareToQuad(const double x[4], const double y[4], Matrix& m) {
    // sx and sy are zero for a parallelogram, which makes g and h zero and the map affine.
    const double sx = x[0] - x[1] + x[2] - x[3];
    const double sy = y[0] - y[1] + y[2] - y[3];
    const double dx1 = x[1] - x[2];
    const double dx2 = x[3] - x[2];
    const double dy1 = y[1] - y[2];
    const double dy2 = y[3] - y[2];
    // den is zero when corners 1, 2 and 3 are collinear, so there is no unique projective map.
    const double den = dx1 * dy2 - dx2 * dy1;
    if (den == 0.0 || !std::isfinite(den)) {
        return false;
    }
    const double g = (sx * dy2 - dx2 * sy) / den;
    const double h = (dx1 * sy - sx * dy1) / den;
    // The columns send (1,0), (0,1) and (0,0) to corners 1, 3 and 0 once divided by the third row.
    m = {x[1] - x[0] + g * x[1],
         x[3] - x[0] + h * x[3],
         x[0],
         y[1] - y[0] + g * y[1],
         y[3] - y[0] + h * y[3],
         y[0],
         g,
         h,
         1.0};
    return true;
}

bool isParallelogram(const double x[4], const double y[4]) {
    return std::abs(x[0] - x[1] + x[2] - x[3]) <= kParallelTolerance &&
           std::abs(y[0] - y[1] + y[2] - y[3]) <= kParallelTolerance;
}

}  // namespace

bool buildMapping(const MeshVertex* v, int count, Mapping& map) {
    map.ox = v[0].x;
    map.oy = v[0].y;
    double dx[4], dy[4], s[4], t[4];
    for (int i = 0; i < count; ++i) {
        dx[i] = static_cast<double>(v[i].x) - map.ox;
        dy[i] = static_cast<double>(v[i].y) - map.oy;
        s[i] = static_cast<double>(v[i].u) - 0.5;
        t[i] = static_cast<double>(v[i].v) - 0.5;
    }
    // A quad is fitted affinely only when both its destination and its (u,v) corners are
    // parallelograms; otherwise its fourth corner would land in the wrong place.
    map.affine = count == 3 || (isParallelogram(dx, dy) && isParallelogram(s, t));
    if (map.affine) {
        // Corners 1 and the last one span the polygon from corner 0.
        const int k = count - 1;
        // Solves the 2x2 system from the edges to corners 1 and k. Example: edges (10,0) and
        // (0,10) with e1s = 5 give sx = 5·10/100 = 0.5.
        const double det = dx[1] * dy[k] - dx[k] * dy[1];
        // The negated comparison also rejects NaN.
        if (!(std::abs(det) > 1e-12) || !std::isfinite(det)) {
            return false;
        }
        const double e1s = s[1] - s[0], eks = s[k] - s[0];
        const double e1t = t[1] - t[0], ekt = t[k] - t[0];
        map.s0 = s[0];
        map.sx = (e1s * dy[k] - eks * dy[1]) / det;
        map.sy = (eks * dx[1] - e1s * dx[k]) / det;
        map.t0 = t[0];
        map.tx = (e1t * dy[k] - ekt * dy[1]) / det;
        map.ty = (ekt * dx[1] - e1t * dx[k]) / det;
        // The sum is non-finite if any one slope is.
        return std::isfinite(map.sx + map.sy + map.tx + map.ty);
    }
    Matrix toDest, toSource;
    if (!squareToQuad(dx, dy, toDest) || !squareToQuad(s, t, toSource)) {
        return false;
    }
    // Destination goes to the unit square, then the unit square goes to the source.
    map.h = multiply(toSource, adjugate(toDest));
    for (double e : map.h) {
        if (!std::isfinite(e)) {
            return false;
        }
    }
    return true;
}

std::int64_t toStep(double step) {
    const double limit = 1 << 28;
    // The limit 2^28 is 4096 texels per pixel in 16.16. Example: 0.25 becomes 16384.
    step = std::clamp(step * 65536.0, -limit, limit);
    return static_cast<std::int64_t>(std::floor(step + 0.5));
}

std::ptrdiff_t aheadBytes(const Mapping& map, const KernelBitmap& source) {
    // Example: ty = 0.5 gives floor(1.5 + 0.5) = 2 source rows ahead; ±256 bounds the offset.
    const double rows = std::clamp(std::floor(kAheadRows * map.ty + 0.5), -256.0, 256.0);
    const double columns = std::clamp(std::floor(kAheadRows * map.sy + 0.5), -256.0, 256.0);
    return static_cast<std::ptrdiff_t>(rows) * source.pitch +
           static_cast<std::ptrdiff_t>(columns) * 4;
}

std::ptrdiff_t projectiveAheadBytes(const Mapping& map, double dy, const KernelBitmap& source) {
    const Matrix& h = map.h;
    const auto at = [&h](double y, double& s, double& t) {
        // Evaluates the map at dx = 0.5, the centre of the first vertex's column.
        const double w = h[7] * y + h[8] + h[6] * 0.5;
        if (!(std::abs(w) > 1e-12)) {
            return false;
        }
        s = (h[1] * y + h[2] + h[0] * 0.5) / w;
        t = (h[4] * y + h[5] + h[3] * 0.5) / w;
        return std::isfinite(s) && std::isfinite(t);
    };
    double s0, t0, s1, t1;
    if (!at(dy, s0, t0) || !at(dy + kAheadRows, s1, t1)) {
        // With no usable w, the offset is 0, so fetching ahead targets the current texels.
        return 0;
    }
    const double rows = std::clamp(std::floor(t1 - t0 + 0.5), -256.0, 256.0);
    const double columns = std::clamp(std::floor(s1 - s0 + 0.5), -256.0, 256.0);
    return static_cast<std::ptrdiff_t>(rows) * source.pitch +
           static_cast<std::ptrdiff_t>(columns) * 4;
}

Mapping onFinerLevel(const Mapping& map, double su, double sv) {
    Mapping f = map;
    // Example: su = 2 gives cs = 0.5, so p = 3 becomes 6.5.
    const double cs = 0.5 * su - 0.5;
    const double ct = 0.5 * sv - 0.5;
    if (map.affine) {
        f.s0 = map.s0 * su + cs;
        f.sx = map.sx * su;
        f.sy = map.sy * su;
        f.t0 = map.t0 * sv + ct;
        f.tx = map.tx * sv;
        f.ty = map.ty * sv;
        return f;
    }
    // s' = su·s + cs = (su·row0 + cs·row2)·x / w, so only the first two rows change and w stays
    // the same.
    for (std::size_t j = 0; j < 3; ++j) {
        f.h[j] = map.h[j] * su + map.h[6 + j] * cs;
        f.h[3 + j] = map.h[3 + j] * sv + map.h[6 + j] * ct;
    }
    return f;
}

}  // namespace pm::detail
