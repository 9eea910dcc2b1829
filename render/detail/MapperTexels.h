#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

// The texel addressing and fetching that the mapper's plain, SSE2 and AVX2 loops share.
namespace pm::detail {

inline const std::uint8_t* texel(const std::uint8_t* src, std::ptrdiff_t pitch, std::int32_t sx,
                                 std::int32_t sy) {
    return src + static_cast<std::ptrdiff_t>(sy >> 16) * pitch +
           static_cast<std::ptrdiff_t>(sx >> 16) * 4;
}

// Fetches the texel pair at `at` + ahead and the one below it into the cache. The place may lie
// outside the source (a prefetch never faults), so it is computed as a plain address.
inline void fetchAhead(const std::uint8_t* at, std::ptrdiff_t ahead, std::ptrdiff_t pitch) {
    const std::uintptr_t p =
        reinterpret_cast<std::uintptr_t>(at) + static_cast<std::uintptr_t>(ahead);
    _mm_prefetch(reinterpret_cast<const char*>(p), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(p + static_cast<std::uintptr_t>(pitch)),
                 _MM_HINT_T0);
}

// Two texel pairs (each 8 bytes: left and right neighbour) in one register.
inline __m128i loadPairs(const std::uint8_t* a, const std::uint8_t* b) {
    const __m128i lo = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a));
    return _mm_castps_si128(_mm_loadh_pi(_mm_castsi128_ps(lo), reinterpret_cast<const __m64*>(b)));
}

}  // namespace pm::detail
