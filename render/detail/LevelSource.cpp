/*
 * Gives a bilinear sample at any 16.16 position, clamping to the nearest edge texels instead of
 * reading outside the bitmap.
 */
#include "render/detail/LevelSource.h"

#include <algorithm>

#include "render/detail/MapperSpans.h"

namespace pm::detail {

LevelSource::Taps LevelSource::taps(std::int64_t px, std::int64_t py) const {
    // The position is clamped to one pixel past each edge before the cast, so the shift that
    // follows fits in 32 bits.
    const auto x = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(px, -65536, static_cast<std::int64_t>(bitmap.width) * 65536));
    const auto y = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(py, -65536, static_cast<std::int64_t>(bitmap.height) * 65536));
    // The tap indices are clamped, so an edge texel is reused. For example, with width 10 and px =
    // 9.5 × 65536, x0 and x1 are both 9.
    return {std::clamp(x >> 16, 0, bitmap.width - 1),
            std::clamp((x >> 16) + 1, 0, bitmap.width - 1),
            std::clamp(y >> 16, 0, bitmap.height - 1),
            std::clamp((y >> 16) + 1, 0, bitmap.height - 1),
            detail::fraction7(x),
            detail::fraction7(y)};
}

std::uint32_t LevelSource::bgra(std::int64_t px, std::int64_t py) const {
    // When all four taps are inside, one pixel is taken from the span loop with zero steps.
    if (px >= 0 && py >= 0 && (px >> 16) <= bitmap.width - 2 && (py >> 16) <= bitmap.height - 2) {
        std::uint32_t out;
        detail::spanBgraScalar(reinterpret_cast<std::uint8_t*>(&out), 1, bitmap.pixels,
                               bitmap.pitch, static_cast<std::int32_t>(px),
                               static_cast<std::int32_t>(py), 0, 0);
        return out;
    }
    const Taps k = taps(px, py);
    const std::uint8_t* t = bitmap.row(k.y0);
    const std::uint8_t* b = bitmap.row(k.y1);
    std::uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        const int v = detail::bilerpChannel(t[4 * k.x0 + c], t[4 * k.x1 + c], b[4 * k.x0 + c],
                                            b[4 * k.x1 + c], k.fx, k.fy);
        // Channel c goes into byte c of the result.
        out |= static_cast<std::uint32_t>(v) << (8 * c);
    }
    return out;
}

int LevelSource::yuy2(std::int64_t px, std::int64_t py, int channel) const {
    const Taps k = taps(px, py);
    const auto offset = [channel](int column) {
        // Two pixels share one chroma pair. For column 5, luma is at byte 10, the blue difference
        // at byte 9 and the red difference at byte 11.
        return channel == 0 ? 2 * column : 4 * (column >> 1) + (channel == 1 ? 1 : 3);
    };
    const std::uint8_t* t = bitmap.row(k.y0);
    const std::uint8_t* b = bitmap.row(k.y1);
    return detail::bilerpChannel(t[offset(k.x0)], t[offset(k.x1)], b[offset(k.x0)], b[offset(k.x1)],
                                 k.fx, k.fy);
}

}  // namespace pm::detail
