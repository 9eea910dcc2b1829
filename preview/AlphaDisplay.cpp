/*
 * Blends each BGRA pixel in place over a grey checkerboard by its alpha and makes it opaque.
 */
#include "preview/AlphaDisplay.h"

namespace pm::preview {

namespace {

constexpr int kSquare = 8;
constexpr unsigned kLight = 255;
constexpr unsigned kMid = 127;

}  // namespace

void showAlphaOverCheckerboard(std::uint8_t* pixels, int width, int height, int pitch) {
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = pixels + static_cast<std::ptrdiff_t>(y) * pitch;
        for (int x = 0; x < width; ++x, p += 4) {
            // Masking bit 3 of (y & 8) + x flips the grey every 8 pixels and every 8 rows: y=8,
            // x=0 is light, y=8, x=8 is mid grey.
            const unsigned k = (((y & kSquare) + x) & kSquare) != 0 ? kLight : kMid;
            const unsigned a = p[3];
            for (int c = 0; c < 3; ++c) {
                p[c] = static_cast<std::uint8_t>((k * (255 - a) + p[c] * a) >> 8);
            }
            p[3] = 255;
        }
    }
}

}  // namespace pm::preview
