/*
 * Keeps playback time as a reference position plus the steady-clock time since the reference
 * moment, under one mutex shared by the player thread and readers.
 */
#include "audio/AudioClock.h"

namespace pm {

void AudioClock::start(double position, Clock::time_point now) {
    std::lock_guard lock(m_mutex);
    m_t0 = now;
    m_x0 = position;
    m_running = true;
}

void AudioClock::setReference(double position, Clock::time_point now) {
    std::lock_guard lock(m_mutex);
    m_t0 = now;
    m_x0 = position;
}

void AudioClock::stop() {
    std::lock_guard lock(m_mutex);
    m_running = false;
}

bool AudioClock::running() const {
    std::lock_guard lock(m_mutex);
    return m_running;
}

double AudioClock::seconds(Clock::time_point now) const {
    std::lock_guard lock(m_mutex);
    if (!m_running) {
        return 0.0;
    }
    // Referenced at 2.0 s, read 0.5 s later, this gives 2.5 s.
    return std::chrono::duration<double>(now - m_t0).count() + m_x0;
}

}  // namespace pm
