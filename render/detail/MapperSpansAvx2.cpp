// The mapper's AVX2 loops: spans and samples, the two-pass row and column blends, and the mix
// with the finer level. Each gives the bytes of the plain loop in MapperSpans.cpp.
#include <immintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "render/detail/MapperSpans.h"
#include "render/detail/MapperTexels.h"

namespace pm::detail {

namespace {

// Two texel pairs, at base + offsets a and b, in one register.
inline __m128i loadPairsAt(const std::uint8_t* base, std::int32_t a, std::int32_t b) {
    return loadPairs(base + a, base + b);
}

// The texel pairs of eight samples at base + off[i]: samples 0, 1, 4, 5 in `first` and 2, 3, 6, 7
// in `second`, so that packing the two results of a blend gives the samples in order.
__attribute__((target("avx2"))) inline void gatherPairs(const std::uint8_t* base,
                                                        const std::int32_t* off, __m256i& first,
                                                        __m256i& second) {
    first = _mm256_inserti128_si256(_mm256_castsi128_si256(loadPairsAt(base, off[0], off[1])),
                                    loadPairsAt(base, off[4], off[5]), 1);
    second = _mm256_inserti128_si256(_mm256_castsi128_si256(loadPairsAt(base, off[2], off[3])),
                                     loadPairsAt(base, off[6], off[7]), 1);
}

// The horizontal blend of a texel pair per channel, less 128 x 128: the left and right texel of
// each channel side by side as signed bytes, multiplied by the weight bytes 128 - fx and fx.
__attribute__((target("avx2"))) inline __m256i rowBlend(__m256i pairs, __m256i w) {
    const __m256i interleave =
        _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1, 5, 2, 6, 3,
                         7, 8, 12, 9, 13, 10, 14, 11, 15);
    const __m256i bias = _mm256_set1_epi8(static_cast<char>(0x80));
    return _mm256_maddubs_epi16(w, _mm256_xor_si256(_mm256_shuffle_epi8(pairs, interleave), bias));
}

// The vertical blend of two row blends (each less 128 x 128), rounded to 8 bits.
__attribute__((target("avx2"))) inline __m256i columnBlend(__m256i top, __m256i bottom,
                                                           __m256i fy) {
    const __m256i d = _mm256_mulhi_epi16(_mm256_sub_epi16(bottom, top), fy);
    const __m256i v = _mm256_add_epi16(top, _mm256_slli_epi16(d, 1));
    return _mm256_srli_epi16(_mm256_add_epi16(v, _mm256_set1_epi16(128 * 128 + 64)), 7);
}

// The weight bytes 128 - fx, fx of eight samples at vx, repeated over each sample's channels:
// samples 0, 1, 4, 5 in w0 and 2, 3, 6, 7 in w1.
__attribute__((target("avx2"))) inline void rowWeights(__m256i vx, __m256i& w0, __m256i& w1) {
    const __m256i fx = _mm256_and_si256(_mm256_srai_epi32(vx, 9), _mm256_set1_epi32(127));
    __m256i wx =
        _mm256_sub_epi32(_mm256_slli_epi32(fx, 8), _mm256_sub_epi32(fx, _mm256_set1_epi32(128)));
    wx = _mm256_or_si256(wx, _mm256_slli_epi32(wx, 16));
    w0 = _mm256_unpacklo_epi32(wx, wx);
    w1 = _mm256_unpackhi_epi32(wx, wx);
}

// The vertical weights fy << 8 of eight samples at vy, in every 16-bit half of each sample:
// samples 0, 1, 4, 5 in f0 and 2, 3, 6, 7 in f1.
__attribute__((target("avx2"))) inline void columnWeights(__m256i vy, __m256i& f0, __m256i& f1) {
    __m256i fy =
        _mm256_slli_epi32(_mm256_and_si256(_mm256_srai_epi32(vy, 9), _mm256_set1_epi32(127)), 8);
    fy = _mm256_or_si256(fy, _mm256_slli_epi32(fy, 16));
    f0 = _mm256_unpacklo_epi32(fy, fy);
    f1 = _mm256_unpackhi_epi32(fy, fy);
}

// Eight samples at positions vx, vy (pixel order). The horizontal blend of each row runs as a
// multiply-add of the texel pair's bytes, each taken less 128, with the weights 128 - fx and fx:
// that gives exactly the row blend of bilerpChannel() less 128 x 128, which cancels in the
// vertical blend's difference and is added back with the rounding.
__attribute__((target("avx2"))) inline void sample8(std::uint8_t* dst, const std::uint8_t* src,
                                                    std::ptrdiff_t pitch, __m256i vx, __m256i vy) {
    alignas(32) std::int32_t off[8];
    _mm256_store_si256(
        reinterpret_cast<__m256i*>(off),
        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(vy, 16),
                                            _mm256_set1_epi32(static_cast<std::int32_t>(pitch))),
                         _mm256_slli_epi32(_mm256_srai_epi32(vx, 16), 2)));
    __m256i t0, t1, b0, b1;
    gatherPairs(src, off, t0, t1);
    gatherPairs(src + pitch, off, b0, b1);

    __m256i wx0, wx1, fy0, fy1;
    rowWeights(vx, wx0, wx1);
    columnWeights(vy, fy0, fy1);

    const __m256i r0 = columnBlend(rowBlend(t0, wx0), rowBlend(b0, wx0), fy0);
    const __m256i r1 = columnBlend(rowBlend(t1, wx1), rowBlend(b1, wx1), fy1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_packus_epi16(r0, r1));
}

// Left and right texels of eight samples from a 16-pixel window, byte-interleaved per channel and
// taken less 128: pixels 0, 1, 4, 5 in `lo`, 2, 3, 6, 7 in `hi`. rel holds each sample's left
// texel less the window's start; `second`, `second1` whether it and its right neighbour lie in
// the window's second half.
__attribute__((target("avx2"))) inline void windowPairs(const std::uint8_t* p, __m256i rel,
                                                        __m256i rel1, __m256i second,
                                                        __m256i second1, __m256i& lo, __m256i& hi) {
    const __m256i bias = _mm256_set1_epi8(static_cast<char>(0x80));
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const __m256i left = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(a, rel),
                                            _mm256_permutevar8x32_epi32(b, rel), second);
    const __m256i right = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(a, rel1),
                                             _mm256_permutevar8x32_epi32(b, rel1), second1);
    lo = _mm256_xor_si256(_mm256_unpacklo_epi8(left, right), bias);
    hi = _mm256_xor_si256(_mm256_unpackhi_epi8(left, right), bias);
}

// Eight samples on one pair of source rows, all their texels within the 16 pixels from `window`
// (top row; the bottom row a pitch on). The texels come out of the window by permutes instead of
// sixteen scattered loads; the arithmetic is sample8()'s. fy0 and fy1 are the vertical weights of
// samples 0, 1, 4, 5 and 2, 3, 6, 7.
__attribute__((target("avx2"))) inline void sampleWindow8(std::uint8_t* dst,
                                                          const std::uint8_t* window,
                                                          std::ptrdiff_t pitch, __m256i rel,
                                                          __m256i vx, __m256i fy0, __m256i fy1) {
    const __m256i seven = _mm256_set1_epi32(7);
    const __m256i rel1 = _mm256_add_epi32(rel, _mm256_set1_epi32(1));
    const __m256i second = _mm256_cmpgt_epi32(rel, seven);
    const __m256i second1 = _mm256_cmpgt_epi32(rel1, seven);
    __m256i t0, t1, b0, b1;
    windowPairs(window, rel, rel1, second, second1, t0, t1);
    windowPairs(window + pitch, rel, rel1, second, second1, b0, b1);

    __m256i wx0, wx1;
    rowWeights(vx, wx0, wx1);
    const __m256i r0 =
        columnBlend(_mm256_maddubs_epi16(wx0, t0), _mm256_maddubs_epi16(wx0, b0), fy0);
    const __m256i r1 =
        columnBlend(_mm256_maddubs_epi16(wx1, t1), _mm256_maddubs_epi16(wx1, b1), fy1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_packus_epi16(r0, r1));
}

// A span moving rightwards along the source rows, at most a little across them (a picture turned
// by a small angle), whose eight-sample groups each reach at most 14 pixels: the groups on one
// pair of source rows whose 16-pixel window lies inside the span's own texels take
// sampleWindow8(), the others sample8(). Returns how many pixels it wrote (whole groups).
__attribute__((target("avx2"))) int spanRowAvx2(std::uint8_t* dst, int n, const std::uint8_t* src,
                                                std::ptrdiff_t pitch, std::int32_t sx,
                                                std::int32_t sy, std::int32_t dsx, std::int32_t dsy,
                                                std::ptrdiff_t ahead) {
    const int first = sx >> 16;
    const int last = static_cast<int>((sx + static_cast<std::int64_t>(n - 1) * dsx) >> 16) + 1;
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i vx =
        _mm256_add_epi32(_mm256_set1_epi32(sx), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(dsx)));
    __m256i vy =
        _mm256_add_epi32(_mm256_set1_epi32(sy), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(dsy)));
    const __m256i stepX = _mm256_set1_epi32(8 * dsx);
    const __m256i stepY = _mm256_set1_epi32(8 * dsy);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const std::int32_t x = sx + i * dsx;
        const std::int32_t y = sy + i * dsy;
        const int left = x >> 16;
        const int right = (x + 7 * dsx) >> 16;
        const int row = y >> 16;
        // Windows may not reach past the span's texels: those are the ones known to exist.
        const int start = left + 15 <= last ? left : right - 14;
        if (ahead != 0) {
            fetchAhead(src + static_cast<std::ptrdiff_t>(row) * pitch +
                           4 * static_cast<std::ptrdiff_t>(left),
                       ahead, pitch);
        }
        if (start >= first && (y + 7 * dsy) >> 16 == row) {
            __m256i fy0, fy1;
            columnWeights(vy, fy0, fy1);
            sampleWindow8(dst + 4 * i,
                          src + static_cast<std::ptrdiff_t>(row) * pitch +
                              4 * static_cast<std::ptrdiff_t>(start),
                          pitch,
                          _mm256_sub_epi32(_mm256_srai_epi32(vx, 16), _mm256_set1_epi32(start)), vx,
                          fy0, fy1);
        } else {
            sample8(dst + 4 * i, src, pitch, vx, vy);
        }
        vx = _mm256_add_epi32(vx, stepX);
        vy = _mm256_add_epi32(vy, stepY);
    }
    return i;
}

// Steps up to this reach at most 14 pixels across eight samples.
constexpr std::int32_t kMaxRowStep = 13 * 65536 / 7;
// Spans crossing source rows at most this steeply (a row every 16 pixels) still find most of
// their groups on one pair of rows.
constexpr std::int32_t kMaxRowSlope = 65536 / 16;

}  // namespace

__attribute__((target("avx2"))) void spanBgraAvx2(std::uint8_t* dst, int n, const std::uint8_t* src,
                                                  std::ptrdiff_t pitch, std::int32_t sx,
                                                  std::int32_t sy, std::int32_t dsx,
                                                  std::int32_t dsy, std::ptrdiff_t ahead) {
    // Texel offsets must fit 32 bits; otherwise the 4-wide loop does it all.
    const std::int64_t reach =
        (static_cast<std::int64_t>(sy >> 16) + 8) * std::abs(pitch) +
        (static_cast<std::int64_t>(n) + 8) * std::abs(dsy) / 65536 * std::abs(pitch);
    if (reach > (std::int64_t{1} << 30)) {
        spanBgraSse2(dst, n, src, pitch, sx, sy, dsx, dsy, ahead);
        return;
    }
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    int i = 0;
    if (dsx > 0 && dsx <= kMaxRowStep && std::abs(dsy) <= kMaxRowSlope) {
        i = spanRowAvx2(dst, n, src, pitch, sx, sy, dsx, dsy, ahead);
    }
    __m256i vx = _mm256_add_epi32(_mm256_set1_epi32(sx + i * dsx),
                                  _mm256_mullo_epi32(lanes, _mm256_set1_epi32(dsx)));
    __m256i vy = _mm256_add_epi32(_mm256_set1_epi32(sy + i * dsy),
                                  _mm256_mullo_epi32(lanes, _mm256_set1_epi32(dsy)));
    const __m256i stepX = _mm256_set1_epi32(8 * dsx);
    const __m256i stepY = _mm256_set1_epi32(8 * dsy);
    for (; i + 8 <= n; i += 8) {
        if (ahead != 0) {
            // Eight samples across the rows of a steeper turn reach about two texel lines.
            fetchAhead(texel(src, pitch, sx + i * dsx, sy + i * dsy), ahead, pitch);
            fetchAhead(texel(src, pitch, sx + (i + 4) * dsx, sy + (i + 4) * dsy), ahead, pitch);
        }
        sample8(dst + 4 * i, src, pitch, vx, vy);
        vx = _mm256_add_epi32(vx, stepX);
        vy = _mm256_add_epi32(vy, stepY);
    }
    if (i < n) {
        // The last pixel's position repeats in the lanes past the end.
        const __m256i last = _mm256_min_epi32(lanes, _mm256_set1_epi32(n - i - 1));
        alignas(32) std::uint8_t out[32];
        sample8(out, src, pitch,
                _mm256_add_epi32(_mm256_set1_epi32(sx + i * dsx),
                                 _mm256_mullo_epi32(last, _mm256_set1_epi32(dsx))),
                _mm256_add_epi32(_mm256_set1_epi32(sy + i * dsy),
                                 _mm256_mullo_epi32(last, _mm256_set1_epi32(dsy))));
        std::memcpy(dst + 4 * i, out, static_cast<std::size_t>(4 * (n - i)));
    }
}

__attribute__((target("avx2"))) void sampleBgraAvx2(std::uint8_t* dst, int n,
                                                    const std::uint8_t* src, std::ptrdiff_t pitch,
                                                    const std::int32_t* xs, const std::int32_t* ys,
                                                    std::ptrdiff_t ahead) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        if (ahead != 0) {
            fetchAhead(texel(src, pitch, xs[i], ys[i]), ahead, pitch);
            fetchAhead(texel(src, pitch, xs[i + 4], ys[i + 4]), ahead, pitch);
        }
        sample8(dst + 4 * i, src, pitch,
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(xs + i)),
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ys + i)));
    }
    if (i < n) {
        // The last position repeats in the lanes past the end.
        alignas(32) std::int32_t px[8];
        alignas(32) std::int32_t py[8];
        for (int k = 0; k < 8; ++k) {
            const int j = std::min(i + k, n - 1);
            px[k] = xs[j];
            py[k] = ys[j];
        }
        alignas(32) std::uint8_t out[32];
        sample8(out, src, pitch, _mm256_load_si256(reinterpret_cast<const __m256i*>(px)),
                _mm256_load_si256(reinterpret_cast<const __m256i*>(py)));
        std::memcpy(dst + 4 * i, out, static_cast<std::size_t>(4 * (n - i)));
    }
}

namespace {

// Row blends of samples 0, 1, 4, 5 (r0) and 2, 3, 6, 7 (r1) stored in pixel order.
__attribute__((target("avx2"))) inline void storeInOrder(std::int16_t* out, __m256i r0,
                                                         __m256i r1) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute2x128_si256(r0, r1, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16),
                        _mm256_permute2x128_si256(r0, r1, 0x31));
}

}  // namespace

// Gathers each sample's texel pair: the mapper hands the regular steps to planned groups, so
// this serves the steps and rows no group can be planned for.
__attribute__((target("avx2"))) void rowBlendAvx2(std::int16_t* out, int n, const std::uint8_t* row,
                                                  std::int32_t sx, std::int32_t dsx) {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i vx =
        _mm256_add_epi32(_mm256_set1_epi32(sx), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(dsx)));
    const __m256i stepX = _mm256_set1_epi32(8 * dsx);
    int i = 0;
    for (; i + 8 <= n; i += 8, vx = _mm256_add_epi32(vx, stepX)) {
        __m256i w0, w1;
        rowWeights(vx, w0, w1);
        alignas(32) std::int32_t off[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(off),
                           _mm256_slli_epi32(_mm256_srai_epi32(vx, 16), 2));
        __m256i t0, t1;
        gatherPairs(row, off, t0, t1);
        storeInOrder(out + 4 * i, rowBlend(t0, w0), rowBlend(t1, w1));
    }
    rowBlendScalar(out + 4 * i, n - i, row, sx + i * dsx, dsx);
}

namespace {

// The byte orders of every RowBlendGroup::order: in each 16-byte half (one 4-pixel load), the
// left and right texel of its two samples side by side per channel.
struct GroupOrders {
    alignas(32) std::uint8_t bytes[81][32]{};
    constexpr GroupOrders() {
        for (int order = 0; order < 81; ++order) {
            int rest = order;
            for (int sample = 0; sample < 4; ++sample) {
                const int r = rest % 3;
                rest /= 3;
                for (int c = 0; c < 4; ++c) {
                    bytes[order][8 * sample + 2 * c] = static_cast<std::uint8_t>(4 * r + c);
                    bytes[order][8 * sample + 2 * c + 1] = static_cast<std::uint8_t>(4 * r + 4 + c);
                }
            }
        }
    }
};

// Made by the compiler: the loops read it without a first-use check.
constexpr GroupOrders kGroupOrders;

// A planned group's byte order and its weight bytes, spread once per channel (samples 0, 1 in
// the first half, 2, 3 in the second).
__attribute__((target("avx2"))) inline __m256i groupOrder(const RowBlendGroup& g) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(kGroupOrders.bytes[g.order]));
}

__attribute__((target("avx2"))) inline __m256i groupWeights(const RowBlendGroup& g) {
    const __m256i spread = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3, 4, 5, 4,
                                            5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7);
    std::int64_t packed;
    std::memcpy(&packed, g.weights, sizeof packed);
    return _mm256_shuffle_epi8(_mm256_set1_epi64x(packed), spread);
}

// The 16 row blends of a group whose two 4-pixel loads start at `first` and `second`.
__attribute__((target("avx2"))) inline __m256i groupBlend(const std::uint8_t* first,
                                                          const std::uint8_t* second, __m256i order,
                                                          __m256i weights) {
    const __m256i bias = _mm256_set1_epi8(static_cast<char>(0x80));
    const __m256i texels = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(first))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(second)), 1);
    return _mm256_maddubs_epi16(weights,
                                _mm256_xor_si256(_mm256_shuffle_epi8(texels, order), bias));
}

}  // namespace

__attribute__((target("avx2"))) void rowBlendGroupsAvx2(std::int16_t* out, int count,
                                                        const std::uint8_t* row,
                                                        const RowBlendGroup* groups,
                                                        const std::uint8_t* next) {
    for (int i = 0; i < count; ++i) {
        const RowBlendGroup& g = groups[i];
        if (next != nullptr) {
            _mm_prefetch(reinterpret_cast<const char*>(next + g.offset[0]), _MM_HINT_T0);
        }
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(out + 16 * i),
            groupBlend(row + g.offset[0], row + g.offset[1], groupOrder(g), groupWeights(g)));
    }
}

__attribute__((target("avx2"))) void rowsBlendGroupsAvx2(std::int16_t* out,
                                                         std::ptrdiff_t outStride, int rows,
                                                         int count, const std::uint8_t* row,
                                                         std::ptrdiff_t pitch,
                                                         const RowBlendGroup* groups) {
    for (int i = 0; i < count; ++i) {
        const RowBlendGroup& g = groups[i];
        const __m256i order = groupOrder(g);
        const __m256i weights = groupWeights(g);
        const std::uint8_t* first = row + g.offset[0];
        const std::uint8_t* second = row + g.offset[1];
        std::int16_t* o = out + 16 * i;
        for (int r = 0; r < rows; ++r, first += pitch, second += pitch, o += outStride) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(o),
                                groupBlend(first, second, order, weights));
        }
    }
}

namespace {

// The column blend of pixels i to i + 7. Packing gives pixels 0, 1, 4, 5, 2, 3, 6, 7 in 8-byte
// pieces; the permute puts them in order.
__attribute__((target("avx2"))) inline __m256i columnEight(const std::int16_t* top,
                                                           const std::int16_t* bottom, int i,
                                                           __m256i fy) {
    const auto* a = reinterpret_cast<const __m256i*>(top + 4 * i);
    const auto* b = reinterpret_cast<const __m256i*>(bottom + 4 * i);
    const __m256i r0 = columnBlend(_mm256_loadu_si256(a), _mm256_loadu_si256(b), fy);
    const __m256i r1 = columnBlend(_mm256_loadu_si256(a + 1), _mm256_loadu_si256(b + 1), fy);
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(r0, r1), _MM_SHUFFLE(3, 1, 2, 0));
}

}  // namespace

__attribute__((target("avx2"))) void columnBlendAvx2(std::uint8_t* dst, int n,
                                                     const std::int16_t* top,
                                                     const std::int16_t* bottom, int fy) {
    if (n < 8) {
        columnBlendScalar(dst, n, top, bottom, fy);
        return;
    }
    const __m256i vfy = _mm256_set1_epi16(static_cast<short>(fy << 8));
    const auto at = [dst](int i) { return reinterpret_cast<__m256i*>(dst + 4 * i); };
    // Plain stores: a frame written past the cache (streamed) left every next frame to be
    // written to memory again, and its reader to fetch it back, where the cache holds much of it.
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        _mm256_storeu_si256(at(i), columnEight(top, bottom, i, vfy));
    }
    if (i < n) {
        _mm256_storeu_si256(at(n - 8), columnEight(top, bottom, n - 8, vfy));
    }
}

__attribute__((target("avx2"))) void mixSamplesAvx2(std::uint8_t* samples,
                                                    const std::uint8_t* finer, int n, int weight) {
    const __m256i ws = _mm256_set1_epi16(static_cast<short>(256 - weight));
    const __m256i wf = _mm256_set1_epi16(static_cast<short>(weight));
    const __m256i half = _mm256_set1_epi16(128);
    const auto mix = [&](__m128i s, __m128i f) __attribute__((target("avx2"))) {
        const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_cvtepu8_epi16(s), ws),
                                             _mm256_mullo_epi16(_mm256_cvtepu8_epi16(f), wf));
        return _mm256_srli_epi16(_mm256_add_epi16(sum, half), 8);
    };
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        auto* at = reinterpret_cast<__m256i*>(samples + 4 * i);
        const __m256i s = _mm256_loadu_si256(at);
        const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(finer + 4 * i));
        const __m256i lo = mix(_mm256_castsi256_si128(s), _mm256_castsi256_si128(f));
        const __m256i hi = mix(_mm256_extracti128_si256(s, 1), _mm256_extracti128_si256(f, 1));
        // The pack works within each half: lo's and hi's low halves first, then their high ones.
        _mm256_storeu_si256(
            at, _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), _MM_SHUFFLE(3, 1, 2, 0)));
    }
    mixSamplesSse2(samples + 4 * i, finer + 4 * i, n - i, weight);
}

// The column blends come out as 16-bit lanes of 0 to 255 already, so the mix takes them as the
// bytes mixSamplesAvx2() widens.
__attribute__((target("avx2"))) void columnBlendMixAvx2(std::uint8_t* dst, int n,
                                                        const ColumnRows& level,
                                                        const ColumnRows& finer, int weight) {
    if (n < 8) {
        columnBlendMixScalar(dst, n, level, finer, weight);
        return;
    }
    const __m256i fy = _mm256_set1_epi16(static_cast<short>(level.fy << 8));
    const __m256i ffy = _mm256_set1_epi16(static_cast<short>(finer.fy << 8));
    const __m256i ws = _mm256_set1_epi16(static_cast<short>(256 - weight));
    const __m256i wf = _mm256_set1_epi16(static_cast<short>(weight));
    const __m256i half = _mm256_set1_epi16(128);
    const auto eight = [&](int i) __attribute__((target("avx2"))) {
        const auto* a = reinterpret_cast<const __m256i*>(level.top + 4 * i);
        const auto* b = reinterpret_cast<const __m256i*>(level.bottom + 4 * i);
        const auto* fa = reinterpret_cast<const __m256i*>(finer.top + 4 * i);
        const auto* fb = reinterpret_cast<const __m256i*>(finer.bottom + 4 * i);
        const auto mix = [&](int k) __attribute__((target("avx2"))) {
            const __m256i c = columnBlend(_mm256_loadu_si256(a + k), _mm256_loadu_si256(b + k), fy);
            const __m256i f =
                columnBlend(_mm256_loadu_si256(fa + k), _mm256_loadu_si256(fb + k), ffy);
            const __m256i sum =
                _mm256_add_epi16(_mm256_mullo_epi16(c, ws), _mm256_mullo_epi16(f, wf));
            return _mm256_srli_epi16(_mm256_add_epi16(sum, half), 8);
        };
        return _mm256_permute4x64_epi64(_mm256_packus_epi16(mix(0), mix(1)),
                                        _MM_SHUFFLE(3, 1, 2, 0));
    };
    const auto at = [dst](int i) { return reinterpret_cast<__m256i*>(dst + 4 * i); };
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        _mm256_storeu_si256(at(i), eight(i));
    }
    if (i < n) {
        _mm256_storeu_si256(at(n - 8), eight(n - 8));
    }
}

}  // namespace pm::detail
