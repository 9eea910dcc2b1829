#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "render/KernelBitmap.h"
#include "render/Mesh.h"

// Where a polygon's pixels lie on the picture level it is drawn from.
namespace pm::detail {

// Sample positions are recomputed from the mapping at every multiple of this many pixels, so
// stepping errors stay far below a 1/128 pixel and a pixel's sample depends only on where it is.
constexpr int kChunk = 64;
// The largest side of a level the mapper reads.
constexpr int kMaxSourceSide = 32767;

using Matrix = std::array<double, 9>;  // row-major 3 x 3

// Maps a destination pixel centre, given relative to the first vertex, to a source position whose
// integer values are texel centres.
struct Mapping {
    bool affine = true;
    double ox = 0.0;  // the first vertex
    double oy = 0.0;
    double s0 = 0.0, sx = 0.0, sy = 0.0;  // affine: s = s0 + sx dx + sy dy
    double t0 = 0.0, tx = 0.0, ty = 0.0;
    Matrix h{};  // projective: (s, t, 1) ~ h (dx, dy, 1)
};

// The mapping that puts the vertices' (u, v) at their (x, y); false for a polygon without area.
bool buildMapping(const MeshVertex* v, int count, Mapping& map);

// A source position in 16.16 fixed point, rounded down, within what the loops can hold.
inline std::int64_t toFixed(double position) {
    if (!(position > -30000.0)) {  // also catches NaN
        position = -30000.0;
    }
    position = std::min(position, 60000.0);
    // floor() without a library call: the value is well inside the 64-bit range.
    const double v = position * 65536.0 + 0.5;
    const auto t = static_cast<std::int64_t>(v);
    return static_cast<double>(t) > v ? t - 1 : t;
}

// A step between neighbouring pixels in 16.16 fixed point, rounded.
std::int64_t toStep(double step);

// The fixed-point position along one axis of pixel x of a destination row whose pixel 0 lies at
// `start` (affine mappings): recomputed at every chunk so that a pixel's sample depends only on
// where it is, stepped within the chunk.
inline std::int64_t chunkedPosition(double start, double slope, std::int64_t step, int x) {
    const int base = x & ~(kChunk - 1);
    return toFixed(start + slope * base) + (x - base) * step;
}

// How far the texels that destination rows kAheadRows further down sample lie from those this
// row samples at the same column, in bytes of the source (affine mappings).
std::ptrdiff_t aheadBytes(const Mapping& map, const KernelBitmap& source);

// aheadBytes() for a projective mapping, taken at the column of its first vertex: the step
// changes along a row, but where to fetch ahead need only be near.
std::ptrdiff_t projectiveAheadBytes(const Mapping& map, double dy, const KernelBitmap& source);

// The same mapping onto a level that shows the same picture su times as wide and sv times as
// high: a source position p (whole values at texel centres) becomes (p + 1/2) su - 1/2.
Mapping onFinerLevel(const Mapping& map, double su, double sv);

}  // namespace pm::detail
