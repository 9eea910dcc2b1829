#pragma once

#include <cstdint>

#include "render/KernelBitmap.h"

namespace pm::detail {

// Bilinear sampling with the edges clamped, for any position.
struct LevelSource {
    const KernelBitmap& bitmap;

    // The four texels around a 16.16 position, clamped to the bitmap, and its 7-bit fractions.
    struct Taps {
        int x0, x1, y0, y1;
        int fx, fy;
    };
    Taps taps(std::int64_t px, std::int64_t py) const;

    std::uint32_t bgra(std::int64_t px, std::int64_t py) const;

    // channel 0 luma, 1 blue difference, 2 red difference
    int yuy2(std::int64_t px, std::int64_t py, int channel) const;
};

}  // namespace pm::detail
