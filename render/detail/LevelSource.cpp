#include "render/detail/LevelSource.h"

#include <algorithm>

#include "render/detail/MapperSpans.h"

namespace pm::detail {

void LevelSource::clampPosition(std::int64_t& p, int side) const {
    p = std::clamp<std::int64_t>(p, -65536, static_cast<std::int64_t>(side) * 65536);
}

std::uint32_t LevelSource::bgra(std::int64_t px, std::int64_t py) const {
    if (px >= 0 && py >= 0 && (px >> 16) <= bitmap.width - 2 && (py >> 16) <= bitmap.height - 2) {
        std::uint32_t out;
        detail::spanBgraScalar(reinterpret_cast<std::uint8_t*>(&out), 1, bitmap.pixels,
                               bitmap.pitch, static_cast<std::int32_t>(px),
                               static_cast<std::int32_t>(py), 0, 0);
        return out;
    }
    clampPosition(px, bitmap.width);
    clampPosition(py, bitmap.height);
    const auto x = static_cast<std::int32_t>(px);
    const auto y = static_cast<std::int32_t>(py);
    const int x0 = std::clamp(x >> 16, 0, bitmap.width - 1);
    const int x1 = std::clamp((x >> 16) + 1, 0, bitmap.width - 1);
    const int y0 = std::clamp(y >> 16, 0, bitmap.height - 1);
    const int y1 = std::clamp((y >> 16) + 1, 0, bitmap.height - 1);
    const std::uint8_t* t = bitmap.row(y0);
    const std::uint8_t* b = bitmap.row(y1);
    const int fx = detail::fraction7(x);
    const int fy = detail::fraction7(y);
    std::uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        const int v = detail::bilerpChannel(t[4 * x0 + c], t[4 * x1 + c], b[4 * x0 + c],
                                            b[4 * x1 + c], fx, fy);
        out |= static_cast<std::uint32_t>(v) << (8 * c);
    }
    return out;
}

int LevelSource::yuy2(std::int64_t px, std::int64_t py, int channel) const {
    clampPosition(px, bitmap.width);
    clampPosition(py, bitmap.height);
    const auto x = static_cast<std::int32_t>(px);
    const auto y = static_cast<std::int32_t>(py);
    const int x0 = std::clamp(x >> 16, 0, bitmap.width - 1);
    const int x1 = std::clamp((x >> 16) + 1, 0, bitmap.width - 1);
    const int y0 = std::clamp(y >> 16, 0, bitmap.height - 1);
    const int y1 = std::clamp((y >> 16) + 1, 0, bitmap.height - 1);
    const auto offset = [channel](int column) {
        return channel == 0 ? 2 * column : 4 * (column >> 1) + (channel == 1 ? 1 : 3);
    };
    const std::uint8_t* t = bitmap.row(y0);
    const std::uint8_t* b = bitmap.row(y1);
    return detail::bilerpChannel(t[offset(x0)], t[offset(x1)], b[offset(x0)], b[offset(x1)],
                                 detail::fraction7(x), detail::fraction7(y));
}

}  // namespace pm::detail
