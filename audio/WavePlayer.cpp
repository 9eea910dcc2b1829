/*
 * Feeds PCM to an SDL audio device through a byte ring guarded by one mutex. write() copies in
 * from the player thread and blocks while the ring is full. SDL's callback fill() hands off to
 * take(), which copies out and pads with silence. Both sides wake each other through one condition
 * variable; stop() makes a blocked write fail, and position() turns frames taken into heard
 * seconds.
 */
#include "audio/WavePlayer.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

namespace pm {

namespace {

// The device's own buffer: short, so that what is heard follows what is written closely.
constexpr int kDeviceFrames = 512;

// SDL audio is started once per process, and a failure is kept and reported to every later player.
bool audioReady(std::string& problem) {
    static std::once_flag once;
    static std::string failure;
    std::call_once(once, [] {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            failure = std::string("no sound output: ") + SDL_GetError();
        }
    });
    problem = failure;
    return failure.empty();
}

SDL_AudioFormat sdlFormat(int bits) {
    switch (bits) {
        case 8:
            return AUDIO_U8;
        case 32:
            return AUDIO_S32LSB;
        default:
            return AUDIO_S16LSB;
    }
}

}  // namespace

WavePlayer::WavePlayer(const AudioFormat& format, const std::string& device)
    : m_format(format), m_silence(format.bits == 8 ? 128 : 0), m_ring(kBufferCount * kBufferBytes) {
    // Leaving m_device at 0 makes opened() false and every write() fail.
    if (!format.isValid() || !audioReady(m_problem)) {
        if (m_problem.empty()) {
            m_problem = "the sound's format cannot be played";
        }
        return;
    }
    SDL_AudioSpec want{};
    want.freq = format.rate;
    want.format = sdlFormat(format.bits);
    want.channels = static_cast<Uint8>(format.channels);
    want.samples = kDeviceFrames;
    want.callback = &WavePlayer::fill;
    want.userdata = this;
    SDL_AudioSpec have{};
    m_device = SDL_OpenAudioDevice(device.empty() ? nullptr : device.c_str(), 0, &want, &have, 0);
    if (m_device == 0) {
        m_problem = std::string("the sound output did not open: ") + SDL_GetError();
        return;
    }
    // SDL may grant another buffer size than asked; the granted one is what position() subtracts
    // as not yet heard.
    m_deviceFrames = have.samples;
    // Unpauses the device: the callback starts pulling at once, playing silence until bytes are
    // written.
    SDL_PauseAudioDevice(m_device, 0);
}

WavePlayer::~WavePlayer() {
    stop();
    if (m_device != 0) {
        // Waits for a callback in progress; none runs afterwards.
        SDL_CloseAudioDevice(m_device);
    }
}

void WavePlayer::fill(void* self, std::uint8_t* stream, int length) {
    static_cast<WavePlayer*>(self)->take(stream, static_cast<std::size_t>(length));
}

void WavePlayer::take(std::uint8_t* stream, std::size_t length) {
    std::size_t taken = 0;
    {
        std::lock_guard lock(m_mutex);
        while (taken < length && m_filled > 0) {
            // Each run stops at the ring's end, so a wrapped span is copied in two passes.
            const std::size_t run = std::min({length - taken, m_filled, m_ring.size() - m_read});
            std::memcpy(stream + taken, m_ring.data() + m_read, run);
            m_read = (m_read + run) % m_ring.size();
            m_filled -= run;
            taken += run;
        }
    }
    // An empty ring plays silence, and silence is not counted as heard.
    std::memset(stream + taken, m_silence, length - taken);
    if (taken > 0) {
        m_framesTaken += static_cast<std::int64_t>(taken) / m_format.bytesPerFrame();
        // Wakes a writer waiting for room and a drain() waiting for an empty ring.
        m_changed.notify_all();
    }
}

bool WavePlayer::write(const void* data, std::size_t bytes) {
    if (m_device == 0) {
        return false;
    }
    const auto* from = static_cast<const std::uint8_t*>(data);
    std::unique_lock lock(m_mutex);
    while (bytes > 0) {
        m_changed.wait(lock, [this] { return m_stopped || m_filled < m_ring.size(); });
        if (m_stopped) {
            return false;
        }
        // New bytes go right after the queued ones, limited by the free space and by the ring's
        // end.
        const std::size_t end = (m_read + m_filled) % m_ring.size();
        const std::size_t run = std::min({bytes, m_ring.size() - m_filled, m_ring.size() - end});
        std::memcpy(m_ring.data() + end, from, run);
        m_filled += run;
        from += run;
        bytes -= run;
    }
    return true;
}

void WavePlayer::drain(int timeoutMs) {
    std::unique_lock lock(m_mutex);
    // Returns on an empty ring, a stop or the timeout; bytes already in the device's own buffer
    // may still be sounding.
    m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                       [this] { return m_stopped || m_filled == 0; });
}

void WavePlayer::reset() {
    std::lock_guard lock(m_mutex);
    // m_stopped and m_framesTaken stay as they are, so a stopped player still refuses writes and
    // position() keeps counting.
    m_read = 0;
    m_filled = 0;
    m_changed.notify_all();
}

void WavePlayer::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_changed.notify_all();
}

double WavePlayer::position() const {
    if (m_device == 0) {
        return 0.0;
    }
    // At 44100 Hz with a 512-frame device buffer, 44612 frames taken give 44100 heard, so 1.0 s.
    const std::int64_t heard = std::max<std::int64_t>(0, m_framesTaken - m_deviceFrames);
    return static_cast<double>(heard) / m_format.rate;
}

}  // namespace pm
