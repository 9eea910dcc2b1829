/*
 * Writes mono WAVs at 8, 16 and 32 bits, each with a silent first second and a square wave after
 * it. It opens each one with AudioDecoder and checks the four peaks that computeWaveform gives
 * over its 16000 frames. It also checks that a cancel flag already set yields no peaks at all.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "audio/AudioDecoder.h"
#include "audio/Waveform.h"
#include "audio/tests/AudioFixtures.h"

namespace pm {
namespace {

// Mono, 8000 frames a second for 2 s: a silent first second, then a square wave at half scale.
std::vector<std::uint8_t> halfSilent(const AudioFormat& format) {
    std::vector<std::uint8_t> data;
    for (int frame = 0; frame < 16000; ++frame) {
        // The sign flips every frame from frame 8000 on, so every stretch of the second second
        // holds both -0.5 and 0.5.
        const double v = frame < 8000 ? 0.0 : (frame % 2 == 0 ? 0.5 : -0.5);
        switch (format.bits) {
            case 8:
                // Unsigned 8-bit samples centre on 128, so 0.5 gives 192 and -0.5 gives 64.
                data.push_back(static_cast<std::uint8_t>(128 + v * 128));
                break;
            case 16: {
                // 0.5 becomes 16384, written low byte first.
                const auto s = static_cast<std::int16_t>(v * 32768);
                data.push_back(static_cast<std::uint8_t>(s & 0xFF));
                data.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
                break;
            }
            default: {
                // 0.5 × 2^31 = 1073741824, which fits in int32; its four bytes are written low
                // first.
                const auto s = static_cast<std::int32_t>(v * 2147483648.0);
                for (int b = 0; b < 4; ++b) {
                    data.push_back(static_cast<std::uint8_t>((s >> (8 * b)) & 0xFF));
                }
            }
        }
    }
    return data;
}

TEST(Waveform, EachColumnHoldsTheLowestAndHighestOfItsPartOfTheSound) {
    test::TempFolder folder;
    for (const int bits : {8, 16, 32}) {
        const AudioFormat format{8000, 1, bits};
        const std::string path = folder.file("wave" + std::to_string(bits) + ".wav");
        test::writeWav(path, format, halfSilent(format));
        AudioDecoder decoder;
        ASSERT_TRUE(decoder.open(path).ok()) << bits;
        const std::atomic<bool> going{false};
        // 16000 frames over 4 columns gives 4000 frames each. Columns 0 and 1 fall in the silent
        // second, and columns 2 and 3 fall in the wave.
        const std::vector<WavePeak> peaks = computeWaveform(decoder, 16000, 4, going);
        ASSERT_EQ(peaks.size(), 4u) << bits;
        EXPECT_EQ(peaks[0], WavePeak{}) << bits;
        EXPECT_EQ(peaks[1], WavePeak{}) << bits;
        for (const int column : {2, 3}) {
            EXPECT_NEAR(peaks[column].low, -0.5f, 0.01f) << bits;
            EXPECT_NEAR(peaks[column].high, 0.5f, 0.01f) << bits;
        }
    }
    // Cancelled before it starts: nothing.
    const AudioFormat format{8000, 1, 16};
    test::writeWav(folder.file("c.wav"), format, halfSilent(format));
    AudioDecoder decoder;
    ASSERT_TRUE(decoder.open(folder.file("c.wav")).ok());
    // The flag is set before the call, so the result must be empty without any peaks computed.
    const std::atomic<bool> cancelled{true};
    EXPECT_TRUE(computeWaveform(decoder, 16000, 4, cancelled).empty());
}

}  // namespace
}  // namespace pm
