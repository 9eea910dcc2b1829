#pragma once

#include <chrono>
#include <mutex>

namespace pm {

// How far playback has come, in seconds since it started: a reference position taken at a
// reference moment, moved on by the system timer in between. The player re-references it from
// the device after every block, so over a long play it follows the sound card, not the timer.
class AudioClock {
public:
    using Clock = std::chrono::steady_clock;

    // Sets the reference and runs.
    void start(double position, Clock::time_point now = Clock::now());
    // Sets the reference without changing whether it runs.
    void setReference(double position, Clock::time_point now = Clock::now());
    void stop();
    bool running() const;
    // 0 when not running.
    double seconds(Clock::time_point now = Clock::now()) const;

private:
    mutable std::mutex m_mutex;
    Clock::time_point m_t0;
    double m_x0 = 0.0;
    bool m_running = false;
};

}  // namespace pm
