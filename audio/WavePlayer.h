#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "audio/AudioFormat.h"

namespace pm {

// The sound card's end of playback: a ring of 16 buffers of 1024 bytes that the player thread
// fills and the device's callback empties. A write blocks while the ring is full. The position
// counts the samples the device has taken from the ring, less what still waits in the device's
// own buffer, so it is what has been heard, not what has been queued.
//
// SDL's default output device (or a named one) in the sound's own format; SDL converts to what
// the card wants. A device that does not open leaves the player not opened, and the caller plays
// without sound.
class WavePlayer {
public:
    static constexpr std::size_t kBufferCount = 16;
    static constexpr std::size_t kBufferBytes = 1024;

    // `device` empty: the default output.
    explicit WavePlayer(const AudioFormat& format, const std::string& device = {});
    ~WavePlayer();
    WavePlayer(const WavePlayer&) = delete;
    WavePlayer& operator=(const WavePlayer&) = delete;

    bool opened() const { return m_device != 0; }
    // Why the device did not open; empty when it did.
    const std::string& problem() const { return m_problem; }

    // Queues the bytes, blocking while the ring is full; false when stopped or not opened.
    bool write(const void* data, std::size_t bytes);
    // Waits until the device has taken everything queued (or a stop, or `timeoutMs`).
    void drain(int timeoutMs);
    // Drops what is queued; the device goes silent at once.
    void reset();
    // Refuses writes from now on and wakes a blocked one.
    void stop();

    // Seconds of this player's sound heard so far.
    double position() const;

private:
    static void fill(void* self, std::uint8_t* stream, int length);
    void take(std::uint8_t* stream, std::size_t length);

    AudioFormat m_format;
    std::uint32_t m_device = 0;
    std::string m_problem;
    // The device's own buffer, in frames: taken but not yet heard.
    int m_deviceFrames = 0;
    std::uint8_t m_silence = 0;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::uint8_t> m_ring;
    std::size_t m_read = 0;
    std::size_t m_filled = 0;
    bool m_stopped = false;
    std::atomic<std::int64_t> m_framesTaken{0};
};

}  // namespace pm
