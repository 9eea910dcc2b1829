/*
 * Reduces a decoded sound to one low/high pair per display column, reading the decoder from its
 * current position to the end and folding every channel of each frame into its column.
 */
#include "audio/Waveform.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "audio/AudioDecoder.h"

namespace pm {

namespace {

// One sample as -1..1.
float sampleAt(const std::uint8_t* at, int bits) {
    switch (bits) {
        case 8:
            // 8-bit PCM is unsigned with 128 as silence; wider widths are signed.
            return (static_cast<float>(*at) - 128.0f) / 128.0f;
        case 16: {
            std::int16_t v = 0;
            // Copied out rather than cast, since the block's bytes need not be aligned for the
            // integer type.
            std::memcpy(&v, at, sizeof v);
            return static_cast<float>(v) / 32768.0f;
        }
        default: {
            std::int32_t v = 0;
            std::memcpy(&v, at, sizeof v);
            return static_cast<float>(static_cast<double>(v) / 2147483648.0);
        }
    }
}

}  // namespace

std::vector<WavePeak> computeWaveform(AudioDecoder& decoder, long long totalFrames, int columns,
                                      const std::atomic<bool>& cancelled) {
    const AudioFormat format = decoder.format();
    if (columns <= 0 || !format.isValid() || totalFrames <= 0) {
        return {};
    }
    std::vector<WavePeak> peaks(static_cast<std::size_t>(columns));
    const int frameBytes = format.bytesPerFrame();
    const int sampleBytes = format.bits / 8;
    constexpr std::size_t kBlockFrames = 16384;
    std::vector<std::uint8_t> block(kBlockFrames * static_cast<std::size_t>(frameBytes));
    long long frame = 0;
    while (!cancelled.load(std::memory_order_relaxed)) {
        const std::size_t got = decoder.read(block.data(), kBlockFrames);
        for (std::size_t i = 0; i < got; ++i, ++frame) {
            // With 1000 total frames and 10 columns, frame 250 lands in column 2; frames past
            // totalFrames are clamped into the last column.
            const long long column =
                std::min<long long>(frame * columns / totalFrames, columns - 1);
            WavePeak& peak = peaks[static_cast<std::size_t>(column)];
            const std::uint8_t* at = block.data() + i * static_cast<std::size_t>(frameBytes);
            for (int c = 0; c < format.channels; ++c, at += sampleBytes) {
                const float v = sampleAt(at, format.bits);
                peak.low = std::min(peak.low, v);
                peak.high = std::max(peak.high, v);
            }
        }
        // A short read means the stream has ended, so the peaks are complete.
        if (got < kBlockFrames) {
            return peaks;
        }
    }
    // Cancellation yields an empty result rather than partly filled peaks.
    return {};
}

}  // namespace pm
