// TGA pictures in every layout the format allows, read by our own reader through the decoder,
// and damaged ones that must fail without touching memory outside the picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render/ImageDecoder.h"
#include "render/PerfKit.h"
#include "render/tests/PictureFiles.h"

namespace pm {
namespace {

using test::bgra;
using Bytes = std::vector<std::uint8_t>;
using Status = ImageDecoder::Status;

// Arguments go in byte order blue, green, red, as TGA stores pixels, so kRed equals the stored
// bytes {0, 0, 255} of r24.
const std::uint32_t kRed = bgra(0, 0, 255);
const std::uint32_t kGreen = bgra(0, 255, 0);
const std::uint32_t kBlue = bgra(255, 0, 0);
const std::uint32_t kWhite = bgra(255, 255, 255);

// Builds the 18-byte TGA header: id length, a map flag set only when mapLength is positive, the
// type, map first index and length as little-endian 16-bit values, entry bits, four zero origin
// bytes, then width and height, depth and descriptor. Sides keep their low 16 bits; w = 3000 gives
// bytes 0xb8, 0x0b.
Bytes header(int type, int depth, int descriptor, int w, int h, int mapFirst = 0, int mapLength = 0,
             int mapBits = 0, int idLength = 0) {
    return {static_cast<std::uint8_t>(idLength),
            static_cast<std::uint8_t>(mapLength > 0 ? 1 : 0),
            static_cast<std::uint8_t>(type),
            static_cast<std::uint8_t>(mapFirst & 0xff),
            static_cast<std::uint8_t>(mapFirst >> 8),
            static_cast<std::uint8_t>(mapLength & 0xff),
            static_cast<std::uint8_t>(mapLength >> 8),
            static_cast<std::uint8_t>(mapBits),
            0,
            0,
            0,
            0,
            static_cast<std::uint8_t>(w & 0xff),
            static_cast<std::uint8_t>(w >> 8),
            static_cast<std::uint8_t>(h & 0xff),
            static_cast<std::uint8_t>(h >> 8),
            static_cast<std::uint8_t>(depth),
            static_cast<std::uint8_t>(descriptor)};
}

// Copies the left operand, so header(...) + a + b appends left to right.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Decoded {
    ImageDecoder::Result result;
    std::vector<std::uint32_t> pixels;  // top row first
};

// Pixels are read as 4 bytes per pixel, blue, green, red, alpha. They stay empty whenever the
// status is not ok, because the row loop tests it. The image is freed whatever the result.
Decoded decode(const Bytes& bytes, std::uint32_t maxSide = 25000) {
    ImageDecoder::Options options;
    options.maxSide = maxSide;
    ImageBuffer image;
    Decoded d;
    d.result = ImageDecoder::decodeMemory(bytes.data(), bytes.size(), "picture.tga", &image,
                                          nullptr, options);
    for (std::uint32_t y = 0; d.result.ok() && y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const std::uint8_t* p = image.row(y) + 4 * x;
            d.pixels.push_back(bgra(p[0], p[1], p[2], p[3]));
        }
    }
    PerfKit::free(&image);
    return d;
}

// Descriptor bit 0x20 puts the first stored row at the top and 0x10 the first stored pixel at the
// right. So 0x00 lists the bottom row first, 0x30 lists green before red, and 0x28 also declares 8
// alpha bits; every alpha byte is 255.
TEST(TargaDecodeTest, EveryLayoutGivesTheSamePicture) {
    // The picture: top row red, green; bottom row blue, white.
    const std::vector<std::uint32_t> expected{kRed, kGreen, kBlue, kWhite};
    const Bytes r24{0, 0, 255}, g24{0, 255, 0}, b24{255, 0, 0}, w24{255, 255, 255};
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // 0x80 is a run packet of 0 + 1 = 1 pixel and 0x02 a raw packet of 2 + 1 = 3. Indices 6, 5, 8,
    // 7 pick map entries 1, 0, 3, 2.
    const std::vector<Case> cases{
        {"24-bit from the bottom", header(2, 24, 0x00, 2, 2) + b24 + w24 + r24 + g24},
        {"24-bit from the top with an id",
         header(2, 24, 0x20, 2, 2, 0, 0, 0, 3) + Bytes{'i', 'd', '!'} + r24 + g24 + b24 + w24},
        {"24-bit from the top right", header(2, 24, 0x30, 2, 2) + g24 + r24 + w24 + b24},
        {"32-bit opaque", header(2, 32, 0x28, 2, 2) + r24 + Bytes{255} + g24 + Bytes{255} + b24 +
                              Bytes{255} + w24 + Bytes{255}},
        // 0x7c00 red, 0x03e0 green, 0x001f blue in five bits each.
        {"16-bit",
         header(2, 16, 0x20, 2, 2) + Bytes{0x00, 0x7c, 0xe0, 0x03, 0x1f, 0x00, 0xff, 0x7f}},
        // One run of a pixel and a raw packet of three.
        {"run-length 24-bit",
         header(10, 24, 0x20, 2, 2) + Bytes{0x80} + r24 + Bytes{0x02} + g24 + b24 + w24},
        // Entries 5 to 8 of a map that starts at index 5, stored right to left.
        {"colour-mapped",
         header(1, 8, 0x30, 2, 2, 5, 4, 24) + r24 + g24 + b24 + w24 + Bytes{6, 5, 8, 7}},
        {"run-length colour-mapped with a run across rows",
         header(9, 8, 0x20, 2, 2, 0, 4, 32) + r24 + Bytes{255} + g24 + Bytes{255} + b24 +
             Bytes{255} + w24 + Bytes{255} + Bytes{0x00, 0, 0x00, 1, 0x00, 2, 0x00, 3}},
    };
    // ASSERT_EQ ends the whole test at the first case that fails to decode, and SCOPED_TRACE names
    // that case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = decode(c.bytes);
        ASSERT_EQ(d.result.status, Status::Ok);
        EXPECT_EQ(d.result.width, 2u);
        EXPECT_EQ(d.result.height, 2u);
        EXPECT_EQ(d.pixels, expected);
        EXPECT_FALSE(d.result.hasAlpha);
    }
}

// 0x83 is a run of 4 pixels of 200: the 3 pixels of row one and the first of row two. 0x01 is a
// raw packet of 2 pixels, 10 and 20.
TEST(TargaDecodeTest, GreyRunsAcrossRowsAndAlphaIsKept) {
    // Grey, 3 × 2: one run of four pixels crossing into the second row, then a raw pair.
    const Decoded grey = decode(header(11, 8, 0x20, 3, 2) + Bytes{0x83, 200, 0x01, 10, 20});
    ASSERT_EQ(grey.result.status, Status::Ok);
    EXPECT_EQ(grey.pixels, (std::vector<std::uint32_t>{bgra(200, 200, 200), bgra(200, 200, 200),
                                                       bgra(200, 200, 200), bgra(200, 200, 200),
                                                       bgra(10, 10, 10), bgra(20, 20, 20)}));
    // A run longer than what is left of the picture stops at its last pixel.
    const Decoded past = decode(header(10, 32, 0x20, 1, 2) + Bytes{0xff, 1, 2, 3, 128});
    ASSERT_EQ(past.result.status, Status::Ok);
    EXPECT_EQ(past.pixels, (std::vector<std::uint32_t>{bgra(1, 2, 3, 128), bgra(1, 2, 3, 128)}));
    EXPECT_TRUE(past.result.hasAlpha);
}

// The side limit here is 2048, so the 3000-wide case is too large. Bytes needed against bytes
// given: 4 × 4 × 3 = 48 against 20; a raw packet of 128 pixels needs 384 against 3; a 200-entry
// 24-bit map needs 600 against 30.
TEST(TargaDecodeTest, DamagedPicturesFailCleanly) {
    struct Case {
        const char* name;
        Bytes bytes;
        Status expected;
    };
    const std::vector<Case> cases{
        {"plain pixels cut short", header(2, 24, 0, 4, 4) + Bytes(20, 7), Status::Undecodable},
        {"run-length packets cut short", header(10, 24, 0, 64, 64) + Bytes{0x7f, 1, 2, 3},
         Status::Undecodable},
        {"run packet missing its pixel", header(10, 24, 0, 2, 2) + Bytes{0x80, 1, 2, 3, 0x82},
         Status::Undecodable},
        {"no width", header(2, 24, 0, 0, 2) + Bytes(12, 7), Status::Undecodable},
        {"colour map of 0-bit entries", header(9, 8, 0, 2, 2, 0, 4, 0) + Bytes(8, 1),
         Status::Undecodable},
        {"mapped without a map", header(1, 8, 0, 2, 2) + Bytes(8, 1), Status::Undecodable},
        {"grey of 16 bits", header(3, 16, 0, 2, 2) + Bytes(8, 1), Status::Undecodable},
        {"map longer than the file", header(1, 8, 0, 2, 2, 0, 200, 24) + Bytes(30, 1),
         Status::Undecodable},
        {"index outside the map", header(1, 8, 0, 1, 1, 0, 1, 24) + Bytes{9, 9, 9, 40}, Status::Ok},
        {"sides beyond the maximum", header(2, 24, 0, 3000, 2) + Bytes(30, 1), Status::TooLarge},
        // Found by fuzzing: run-length data the picture library's reader overran its buffers on,
        // corrupting memory.
        {"fuzzed run-length header",
         Bytes{0x00, 0x00, 0x0a, 0x00, 0x00, 0x02, 0xd8, 0x4d, 0x4d, 0x4d, 0x4d,
               0x20, 0x09, 0x00, 0x16, 0x00, 0x20, 0x00, 0x00, 0x00, 0xd8},
         Status::Undecodable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = decode(c.bytes, 2048);
        EXPECT_EQ(d.result.status, c.expected);
    }
    // An index past the one-entry map decodes to bgra(0, 0, 0) instead of failing.
    EXPECT_EQ(decode(header(1, 8, 0, 1, 1, 0, 1, 24) + Bytes{9, 9, 9, 40}).pixels,
              std::vector<std::uint32_t>{bgra(0, 0, 0)});
}

}  // namespace
}  // namespace pm
