#pragma once

#include <atomic>
#include <vector>

namespace pm {

class AudioDecoder;

// The outline of a sound, as the trimmer draws it: for each of a number of equal parts of the
// sound, the lowest and the highest sample of its channels, from -1 to 1.
struct WavePeak {
    float low = 0.0f;
    float high = 0.0f;
    friend bool operator==(const WavePeak&, const WavePeak&) = default;
};

// Reads the decoder from its position to the end into `columns` peaks over `totalFrames` frames
// (frames past that count to the last column; columns past the sound's end stay silent). Stops
// early, with an empty result, once `cancelled` is set: it runs on a thread of its own while the
// dialog that wants it may close.
std::vector<WavePeak> computeWaveform(AudioDecoder& decoder, long long totalFrames, int columns,
                                      const std::atomic<bool>& cancelled);

}  // namespace pm
