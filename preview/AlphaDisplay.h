#pragma once

#include <cstdint>

namespace pm::preview {

// Shows a frame's transparency: each Bgra32 pixel of alpha a over an 8 × 8 checkerboard of light
// (255) and mid grey (127) becomes (k × (255 − a) + c × a) >> 8 in each of B, G and R, k being
// the square's grey; the result is opaque. Rows `pitch` bytes apart.
void showAlphaOverCheckerboard(std::uint8_t* pixels, int width, int height, int pitch);

}  // namespace pm::preview
