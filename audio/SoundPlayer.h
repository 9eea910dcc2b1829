#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "audio/AudioClock.h"
#include "audio/AudioFormat.h"

namespace pm {

class SoundTrack;
class WavePlayer;

// Plays a sound track for the preview, and keeps the clock the preview follows. A player thread
// decodes the sound from a start position, trims and fades it and writes it to the sound card;
// the clock counts seconds since the start, re-referenced from the card after every block. With
// no sound card the clock runs on the system timer alone. While the user drags the cursor,
// snippets of a sixteenth of a second follow the drag (scrubbing).
class SoundPlayer {
public:
    using Clock = AudioClock::Clock;
    static constexpr std::size_t kPlayBlockBytes = 204'800;
    static constexpr int kScrubBudget = 3;
    // Scrub calls further apart than this make no sound: only a continuous drag does.
    static constexpr std::chrono::milliseconds kScrubGap{151};

    explicit SoundPlayer(SoundTrack& track);
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // The output device to use; empty for the default.
    void setDevice(std::string device) { m_deviceName = std::move(device); }
    void setScrubEnabled(bool enabled) { m_scrubEnabled = enabled; }

    // Plays from `position` seconds of the sound (the caller adds the in point and the scene's
    // start). False without sound, or when the sound card does not open: the clock then runs on
    // the timer alone (so does it, with true, from a position beyond the sound's end).
    bool startPlayback(double position, bool applyFades);
    // A snippet at `position` while the cursor is dragged, or a running snippet moved there.
    void startScrub(double position, bool applyFades, Clock::time_point now = Clock::now());
    // Stops the sound and the clock, and returns once the player thread has ended.
    void stop();

    double clockSeconds() const { return m_clock.seconds(); }
    bool clockRunning() const { return m_clock.running(); }
    // Whether the player thread is at work (playing, or a snippet).
    bool busy() const;
    // Why the last start gave no sound; empty when it did.
    std::string problem() const;

    // A scrub snippet's block: two sixteenths of a second, the sixteenth rounded down to 4096
    // bytes for large formats.
    static std::size_t scrubBlockBytes(const AudioFormat& format);

private:
    enum class Mode { Play, Scrub };
    bool startThread(double position, bool applyFades, Mode mode);
    void run(double position, bool applyFades, Mode mode);
    // At the first block: false when a stop came first.
    bool startClock();
    bool writeFollowingTheCard(const std::uint8_t* data, std::size_t bytes);
    bool stopRequested() const;
    // A posted scrub position, or a negative one when none.
    double takeScrubRequest();

    SoundTrack& m_track;
    std::string m_deviceName;
    bool m_scrubEnabled = true;
    AudioClock m_clock;
    std::thread m_thread;
    std::unique_ptr<WavePlayer> m_player;

    mutable std::mutex m_stateMutex;
    bool m_stop = false;
    bool m_busy = false;
    double m_scrubRequest = -1.0;
    std::string m_problem;
    Clock::time_point m_lastScrub;
};

}  // namespace pm
