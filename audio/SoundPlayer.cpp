#include "audio/SoundPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "audio/SoundStream.h"
#include "audio/SoundTrack.h"
#include "audio/WavePlayer.h"
#include "core/TickTime.h"

namespace pm {

namespace {

// Long enough for the device to play what a finished stream queued last.
constexpr int kDrainMs = 500;

TickTime ticksOf(double seconds) {
    return static_cast<TickTime>(std::floor(seconds * kTicksPerSecond + 0.5));
}

}  // namespace

SoundPlayer::SoundPlayer(SoundTrack& track) : m_track(track) {}

SoundPlayer::~SoundPlayer() {
    stop();
}

std::size_t SoundPlayer::scrubBlockBytes(const AudioFormat& format) {
    const std::int64_t product =
        static_cast<std::int64_t>(format.channels) * format.rate * format.bits;
    std::int64_t sixteenth = product >> 7;
    if (product > 1'024'127) {
        sixteenth &= ~std::int64_t{4095};
    }
    return static_cast<std::size_t>(2 * sixteenth);
}

bool SoundPlayer::startPlayback(double position, bool applyFades) {
    stop();
    if (!m_track.isPresent()) {
        std::lock_guard lock(m_stateMutex);
        m_problem = "the project has no sound";
        return false;
    }
    if (position >= m_track.duration()) {
        // Past the sound's end the preview goes on by the clock alone.
        m_clock.start(0.0);
        return true;
    }
    return startThread(position, applyFades, Mode::Play);
}

void SoundPlayer::startScrub(double position, bool applyFades, Clock::time_point now) {
    if (!m_scrubEnabled || !m_track.isPresent()) {
        return;
    }
    Clock::time_point last;
    {
        std::lock_guard lock(m_stateMutex);
        last = m_lastScrub;
        m_lastScrub = now;
    }
    // An isolated call makes no sound; a drag does.
    if (now - last >= kScrubGap) {
        return;
    }
    {
        std::lock_guard lock(m_stateMutex);
        if (m_busy) {
            m_scrubRequest = position;
            return;
        }
    }
    stop();
    if (position >= m_track.duration()) {
        m_clock.start(0.0);
        return;
    }
    startThread(position, applyFades, Mode::Scrub);
}

bool SoundPlayer::startThread(double position, bool applyFades, Mode mode) {
    auto player = std::make_unique<WavePlayer>(m_track.format(), m_deviceName);
    {
        std::lock_guard lock(m_stateMutex);
        m_stop = false;
        m_scrubRequest = -1.0;
        m_problem = player->problem();
    }
    if (!player->opened()) {
        // Without a card, the preview plays silently on the timer.
        m_clock.start(0.0);
        return false;
    }
    m_player = std::move(player);
    {
        std::lock_guard lock(m_stateMutex);
        m_busy = true;
    }
    m_thread = std::thread([this, position, applyFades, mode] { run(position, applyFades, mode); });
    return true;
}

void SoundPlayer::run(double position, bool applyFades, Mode mode) {
    std::unique_ptr<SoundStream> stream = m_track.openStream(ticksOf(position));
    const AudioFormat format = m_track.format();
    const std::size_t frameBytes = static_cast<std::size_t>(format.bytesPerFrame());
    const std::size_t blockBytes = mode == Mode::Play ? kPlayBlockBytes : scrubBlockBytes(format);
    const std::size_t blockFrames = std::max<std::size_t>(1, blockBytes / frameBytes);
    std::vector<std::uint8_t> block(blockFrames * frameBytes);
    int budget = kScrubBudget;
    bool first = true;
    while (stream && !stopRequested()) {
        const std::size_t got = stream->read(block.data(), blockFrames, applyFades);
        if (got == 0 && mode == Mode::Scrub) {
            break;
        }
        // A short block is the end of the sound: played whole, its rest silence (which the
        // stream has written already).
        if (first && !startClock()) {
            break;
        }
        first = false;
        if (mode == Mode::Play) {
            // Written a piece at a time, with the clock set from the card after each: between
            // two settings the clock runs on the system timer, and a card whose rate differs a
            // little from it must not pull the clock far off.
            if (!writeFollowingTheCard(block.data(), block.size())) {
                break;
            }
            if (got < blockFrames) {
                break;
            }
            continue;
        }
        if (!m_player->write(block.data(), got * frameBytes)) {
            break;
        }
        // A snippet lives for three blocks after the last movement of the drag.
        if (const double moved = takeScrubRequest(); moved >= 0.0) {
            stream->seek(ticksOf(moved));
            budget = kScrubBudget;
        } else if (--budget <= 0) {
            break;
        }
    }
    if (!stopRequested()) {
        m_player->drain(kDrainMs);
    }
    m_player->reset();
    std::lock_guard lock(m_stateMutex);
    m_busy = false;
}

bool SoundPlayer::writeFollowingTheCard(const std::uint8_t* data, std::size_t bytes) {
    const std::size_t piece = WavePlayer::kBufferCount * WavePlayer::kBufferBytes / 4;
    for (std::size_t done = 0; done < bytes; done += piece) {
        if (!m_player->write(data + done, std::min(piece, bytes - done))) {
            return false;
        }
        if (const double heard = m_player->position(); heard > 0.0) {
            m_clock.setReference(heard);
        }
    }
    return true;
}

bool SoundPlayer::startClock() {
    // Under the lock that stop() takes: a stop that came while the first block was read has
    // stopped the clock already, and it must not run again behind the stop's back.
    std::lock_guard lock(m_stateMutex);
    if (m_stop) {
        return false;
    }
    m_clock.start(m_player->position());
    return true;
}

void SoundPlayer::stop() {
    {
        std::lock_guard lock(m_stateMutex);
        m_stop = true;
        m_clock.stop();
    }
    if (m_player) {
        m_player->stop();
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
    m_player.reset();
}

bool SoundPlayer::stopRequested() const {
    std::lock_guard lock(m_stateMutex);
    return m_stop;
}

double SoundPlayer::takeScrubRequest() {
    std::lock_guard lock(m_stateMutex);
    const double request = m_scrubRequest;
    m_scrubRequest = -1.0;
    return request;
}

bool SoundPlayer::busy() const {
    std::lock_guard lock(m_stateMutex);
    return m_busy;
}

std::string SoundPlayer::problem() const {
    std::lock_guard lock(m_stateMutex);
    return m_problem;
}

}  // namespace pm
