/*
 * Bilinear sampling of 32-bit pixels from positions in 16.16 fixed point, as plain loops and as
 * SSE2 loops: along a span that steps by dsx, dsy per pixel, or at listed positions. The file also
 * holds the plain two-pass row and column blends, mixing with a finer level, and helpers that fill
 * and scan 16-bit cells. Each SSE2 loop works on four pixels at a time with the same integer
 * arithmetic and passes the remaining zero to three pixels to the plain loop. cpuHasAvx2 checks
 * the processor once, for callers that choose among these loops and the AVX2 ones.
 */
#include "render/detail/MapperSpans.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "render/detail/MapperTexels.h"

namespace pm::detail {

namespace {

// t is the top-left texel of the 2 x 2 and b the one a pitch below; channel c is byte c, and its
// right neighbour is 4 bytes on. Example: sx = 0x38000 gives column 3 and fraction7 = (229376 >>
// 9) & 127 = 64, a half step.
inline std::uint32_t sampleInterior(const std::uint8_t* src, std::ptrdiff_t pitch, std::int32_t sx,
                                    std::int32_t sy) {
    const std::uint8_t* t = src + static_cast<std::ptrdiff_t>(sy >> 16) * pitch +
                            static_cast<std::ptrdiff_t>(sx >> 16) * 4;
    const std::uint8_t* b = t + pitch;
    const int fx = fraction7(sx);
    const int fy = fraction7(sy);
    std::uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        const int v = bilerpChannel(t[c], t[c + 4], b[c], b[c + 4], fx, fy);
        out |= static_cast<std::uint32_t>(v) << (8 * c);
    }
    return out;
}

// Takes 32-bit pixels 0 and 2 of a, then 0 and 2 of b. With each register holding two left/right
// texel pairs, this gives the left texels of four samples; oddPixels gives the right ones.
inline __m128i evenPixels(__m128i a, __m128i b) {
    return _mm_castps_si128(
        _mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
}

inline __m128i oddPixels(__m128i a, __m128i b) {
    return _mm_castps_si128(
        _mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(3, 1, 3, 1)));
}

// Channels sit in 16-bit lanes (two per pixel: B and R, or G and A); fx and fy are repeated in
// both lanes of a pixel, fy already shifted left by 8.
inline __m128i blendLanes(__m128i c00, __m128i c01, __m128i c10, __m128i c11, __m128i fx,
                          __m128i fy) {
    // c << 7 is at most 255 x 128 = 32640, and the weighted difference keeps top within a signed
    // 16-bit lane.
    const __m128i top =
        _mm_add_epi16(_mm_slli_epi16(c00, 7), _mm_mullo_epi16(_mm_sub_epi16(c01, c00), fx));
    const __m128i bottom =
        _mm_add_epi16(_mm_slli_epi16(c10, 7), _mm_mullo_epi16(_mm_sub_epi16(c11, c10), fx));
    // mulhi by fy << 8 equals ((bottom - top) x (fy << 8)) >> 16 in bilerpChannel, so the bytes
    // match the scalar sample.
    const __m128i v =
        _mm_add_epi16(top, _mm_slli_epi16(_mm_mulhi_epi16(_mm_sub_epi16(bottom, top), fy), 1));
    // v is never negative here, so the logical shift rounds like (v + 64) >> 7.
    return _mm_srli_epi16(_mm_add_epi16(v, _mm_set1_epi16(64)), 7);
}

}  // namespace

// ahead is ignored; each pixel's position is found by adding the steps again, which the SSE2
// remainder relies on when it continues from sx, sy.
void spanBgraScalar(std::uint8_t* dst, int n, const std::uint8_t* src, std::ptrdiff_t pitch,
                    std::int32_t sx, std::int32_t sy, std::int32_t dsx, std::int32_t dsy,
                    std::ptrdiff_t /*ahead*/) {
    for (int i = 0; i < n; ++i) {
        const std::uint32_t p = sampleInterior(src, pitch, sx, sy);
        std::memcpy(dst + 4 * i, &p, 4);
        sx += dsx;
        sy += dsy;
    }
}

namespace {

// Four samples whose top-left texels are p0..p3 and whose positions are vsx, vsy.
inline void sample4(std::uint8_t* dst, std::ptrdiff_t pitch, const std::uint8_t* p0,
                    const std::uint8_t* p1, const std::uint8_t* p2, const std::uint8_t* p3,
                    __m128i vsx, __m128i vsy) {
    // The mask keeps the low byte of each 16-bit lane (channels 0 and 2); shifting by 8 gives
    // channels 1 and 3.
    const __m128i mask = _mm_set1_epi32(0x00FF00FF);
    const __m128i m127 = _mm_set1_epi32(127);
    const __m128i t01 = loadPairs(p0, p1);
    const __m128i t23 = loadPairs(p2, p3);
    const __m128i b01 = loadPairs(p0 + pitch, p1 + pitch);
    const __m128i b23 = loadPairs(p2 + pitch, p3 + pitch);
    const __m128i c00 = evenPixels(t01, t23);
    const __m128i c01 = oddPixels(t01, t23);
    const __m128i c10 = evenPixels(b01, b23);
    const __m128i c11 = oddPixels(b01, b23);

    // The 7-bit fraction goes into both 16-bit halves, so each of a pixel's two channel lanes gets
    // it.
    __m128i fx = _mm_and_si128(_mm_srai_epi32(vsx, 9), m127);
    fx = _mm_or_si128(fx, _mm_slli_epi32(fx, 16));
    __m128i fy = _mm_slli_epi32(_mm_and_si128(_mm_srai_epi32(vsy, 9), m127), 8);
    fy = _mm_or_si128(fy, _mm_slli_epi32(fy, 16));

    const __m128i rb = blendLanes(_mm_and_si128(c00, mask), _mm_and_si128(c01, mask),
                                  _mm_and_si128(c10, mask), _mm_and_si128(c11, mask), fx, fy);
    const __m128i ga = blendLanes(_mm_srli_epi16(c00, 8), _mm_srli_epi16(c01, 8),
                                  _mm_srli_epi16(c10, 8), _mm_srli_epi16(c11, 8), fx, fy);
    // Both blends are at most 255, so shifting ga into the high bytes and ORing it with rb cannot
    // collide.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_or_si128(rb, _mm_slli_epi16(ga, 8)));
}

}  // namespace

// vsx, vsy hold the positions of four pixels for the weights, while sx, sy track the first of them
// for texel addresses; both advance by four steps at a time.
void spanBgraSse2(std::uint8_t* dst, int n, const std::uint8_t* src, std::ptrdiff_t pitch,
                  std::int32_t sx, std::int32_t sy, std::int32_t dsx, std::int32_t dsy,
                  std::ptrdiff_t ahead) {
    __m128i vsx = _mm_setr_epi32(sx, sx + dsx, sx + 2 * dsx, sx + 3 * dsx);
    __m128i vsy = _mm_setr_epi32(sy, sy + dsy, sy + 2 * dsy, sy + 3 * dsy);
    const __m128i stepX = _mm_set1_epi32(4 * dsx);
    const __m128i stepY = _mm_set1_epi32(4 * dsy);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const std::uint8_t* first = texel(src, pitch, sx, sy);
        if (ahead != 0) {
            fetchAhead(first, ahead, pitch);
        }
        sample4(dst + 4 * i, pitch, first, texel(src, pitch, sx + dsx, sy + dsy),
                texel(src, pitch, sx + 2 * dsx, sy + 2 * dsy),
                texel(src, pitch, sx + 3 * dsx, sy + 3 * dsy), vsx, vsy);
        sx += 4 * dsx;
        sy += 4 * dsy;
        vsx = _mm_add_epi32(vsx, stepX);
        vsy = _mm_add_epi32(vsy, stepY);
    }
    // The zero to three pixels left take the plain loop from the position reached, with nothing
    // fetched ahead.
    spanBgraScalar(dst + 4 * i, n - i, src, pitch, sx, sy, dsx, dsy);
}

void sampleBgraScalar(std::uint8_t* dst, int n, const std::uint8_t* src, std::ptrdiff_t pitch,
                      const std::int32_t* xs, const std::int32_t* ys, std::ptrdiff_t /*ahead*/) {
    for (int i = 0; i < n; ++i) {
        const std::uint32_t p = sampleInterior(src, pitch, xs[i], ys[i]);
        std::memcpy(dst + 4 * i, &p, 4);
    }
}

void sampleBgraSse2(std::uint8_t* dst, int n, const std::uint8_t* src, std::ptrdiff_t pitch,
                    const std::int32_t* xs, const std::int32_t* ys, std::ptrdiff_t ahead) {
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        if (ahead != 0) {
            fetchAhead(texel(src, pitch, xs[i], ys[i]), ahead, pitch);
        }
        sample4(dst + 4 * i, pitch, texel(src, pitch, xs[i], ys[i]),
                texel(src, pitch, xs[i + 1], ys[i + 1]), texel(src, pitch, xs[i + 2], ys[i + 2]),
                texel(src, pitch, xs[i + 3], ys[i + 3]),
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(xs + i)),
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(ys + i)));
    }
    // The tail is at most three samples, so nothing is fetched ahead for it.
    sampleBgraScalar(dst + 4 * i, n - i, src, pitch, xs + i, ys + i, 0);
}

// Each value is top less 128 x 128: top lies in 0..32640, so the result lies in -16384..16256 and
// fits int16. Example: two texels of 255 give 16256.
void rowBlendScalar(std::int16_t* out, int n, const std::uint8_t* row, std::int32_t sx,
                    std::int32_t dsx) {
    for (int i = 0; i < n; ++i, sx += dsx) {
        const std::uint8_t* t = row + static_cast<std::ptrdiff_t>(sx >> 16) * 4;
        const int fx = fraction7(sx);
        for (int c = 0; c < 4; ++c) {
            out[4 * i + c] =
                static_cast<std::int16_t>((t[c] << 7) + (t[c + 4] - t[c]) * fx - 128 * 128);
        }
    }
}

void columnBlendScalar(std::uint8_t* dst, int n, const std::int16_t* top,
                       const std::int16_t* bottom, int fy) {
    const int fy8 = fy << 8;
    for (int i = 0; i < 4 * n; ++i) {
        const int a = top[i];
        // The 128 x 128 bias cancels in bottom - a and is added back with the rounding 64.
        const int v = a + ((((bottom[i] - a) * fy8) >> 16) << 1);
        dst[i] = static_cast<std::uint8_t>((v + 128 * 128 + 64) >> 7);
    }
}

// Each pair's load starts at its smaller left texel, but no later than width - 4, so all four
// pixels lie in the row. Both pairs' left and right texels must fit those four pixels. Example: p
// = 10, q = 11 gives start 10 and r = 0, 1; p = 10, q = 13 needs 14 - 10 = 4 pixels and fails.
// With width 12 and p = q = 10, start is 8 and r is 2.
bool planRowBlendGroup(RowBlendGroup& group, const std::int32_t* xs, int width) {
    if (width < 4) {
        return false;
    }
    int order = 0;
    int power = 1;
    for (int lane = 0; lane < 2; ++lane) {
        const int p = xs[2 * lane] >> 16;
        const int q = xs[2 * lane + 1] >> 16;
        const int start = std::min(std::min(p, q), width - 4);
        if (std::max(p, q) + 1 - start > 3) {
            return false;
        }
        group.offset[lane] = 4 * start;
        for (int k = 0; k < 2; ++k) {
            const std::int32_t x = xs[2 * lane + k];
            const int fx = fraction7(x);
            // order = sum of r_k 3^k, at most 80, so it fits a byte.
            order += ((x >> 16) - start) * power;
            power *= 3;
            // fx is at most 127, so the weight bytes are 1..128 and always sum to 128.
            group.weights[2 * (2 * lane + k)] = static_cast<std::uint8_t>(128 - fx);
            group.weights[2 * (2 * lane + k) + 1] = static_cast<std::uint8_t>(fx);
        }
    }
    group.order = static_cast<std::uint8_t>(order);
    return true;
}

// Weight 0 keeps the samples; weight 256 gives (f x 256 + 128) >> 8 = f.
void mixSamplesScalar(std::uint8_t* samples, const std::uint8_t* finer, int n, int weight) {
    for (int i = 0; i < 4 * n; ++i) {
        samples[i] =
            static_cast<std::uint8_t>((samples[i] * (256 - weight) + finer[i] * weight + 128) >> 8);
    }
}

// Sixteen-bit lanes hold each sum: at most 255 x 256 + 128.
void mixSamplesSse2(std::uint8_t* samples, const std::uint8_t* finer, int n, int weight) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i ws = _mm_set1_epi16(static_cast<short>(256 - weight));
    const __m128i wf = _mm_set1_epi16(static_cast<short>(weight));
    const __m128i half = _mm_set1_epi16(128);
    // With weight in 0..256 the sum is at most 65408, which fits an unsigned 16-bit lane; the
    // logical shift reads it as unsigned.
    const auto mix = [&](__m128i s, __m128i f) {
        return _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(s, ws), _mm_mullo_epi16(f, wf)), half), 8);
    };
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        auto* at = reinterpret_cast<__m128i*>(samples + 4 * i);
        const __m128i s = _mm_loadu_si128(at);
        const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(finer + 4 * i));
        // Bytes are widened against zero to 16 bits; the mixed values are at most 255, so packus
        // restores them unchanged.
        const __m128i lo = mix(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(f, zero));
        const __m128i hi = mix(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(f, zero));
        _mm_storeu_si128(at, _mm_packus_epi16(lo, hi));
    }
    mixSamplesScalar(samples + 4 * i, finer + 4 * i, n - i, weight);
}

void columnBlendMixScalar(std::uint8_t* dst, int n, const ColumnRows& level,
                          const ColumnRows& finer, int weight) {
    // column() is columnBlendScalar's arithmetic, used with each level's own fy, before the two
    // are mixed.
    const auto column = [](const ColumnRows& rows, int i) {
        const int a = rows.top[i];
        const int v = a + ((((rows.bottom[i] - a) * (rows.fy << 8)) >> 16) << 1);
        return (v + 128 * 128 + 64) >> 7;
    };
    for (int i = 0; i < 4 * n; ++i) {
        dst[i] = static_cast<std::uint8_t>(
            (column(level, i) * (256 - weight) + column(finer, i) * weight + 128) >> 8);
    }
}

bool cpuHasAvx2() {
    // A function-local static is set once, on first call, even with several threads calling.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

void fillCells(std::uint16_t* cells, int n, std::uint16_t value) {
    const __m128i v = _mm_set1_epi16(static_cast<short>(value));
    int i = 0;
    // Each store writes eight 16-bit cells; the loop below sets the last zero to seven.
    for (; i + 8 <= n; i += 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + i), v);
    }
    for (; i < n; ++i) {
        cells[i] = value;
    }
}

// Returns the index of the first nonzero cell, or n when all are zero.
int zeroCells(const std::uint16_t* cells, int n) {
    int i = 0;
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + i));
        // A zero cell gives 0xFFFF, so movemask sets two bits per zero cell. The lowest clear bit
        // of m halved is the first nonzero cell: cells 0..2 zero and cell 3 not give ctz(~m) = 6,
        // hence 3.
        const int m = _mm_movemask_epi8(_mm_cmpeq_epi16(v, zero));
        if (m != 0xFFFF) {
            return i + __builtin_ctz(static_cast<unsigned>(~m)) / 2;
        }
    }
    while (i < n && cells[i] == 0) {
        ++i;
    }
    return i;
}

}  // namespace pm::detail
