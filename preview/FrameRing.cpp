/*
 * Passes slots of a fixed ring from one rendering worker to the playback timer under one mutex:
 * the worker waits for a free slot, renders into it after the lock is released and publishes it,
 * and the timer takes the oldest. m_waiting counts the frames from m_oldest up to m_fill.
 */
#include "preview/FrameRing.h"

#include <utility>

namespace pm::preview {

PreviewFrame* FrameRing::waitForFree() {
    std::unique_lock lock(m_mutex);
    m_freed.wait(lock, [this] { return m_stopped || m_waiting < kSlots; });
    return m_stopped ? nullptr : &m_slots[static_cast<std::size_t>(m_fill)];
}

void FrameRing::publish() {
    std::lock_guard lock(m_mutex);
    m_fill = (m_fill + 1) % kSlots;
    ++m_waiting;
}

void FrameRing::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_freed.notify_all();
}

void FrameRing::restart() {
    std::lock_guard lock(m_mutex);
    m_fill = 0;
    m_oldest = 0;
    m_waiting = 0;
    m_stopped = false;
}

int FrameRing::waiting() const {
    std::lock_guard lock(m_mutex);
    return m_waiting;
}

bool FrameRing::takeOldest(double clock, double late, PreviewFrame& display, int* dropped) {
    int drops = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_waiting == 0) {
            return false;
        }
        // Example: with 5 waiting and all late, two are dropped (waiting then falls to 3, below
        // 4), and the next is taken even though it is late too.
        while (clock - m_slots[static_cast<std::size_t>(m_oldest)].time > late &&
               m_waiting >= kDropWhenWaiting && drops < kMostDropsPerTick) {
            m_oldest = (m_oldest + 1) % kSlots;
            --m_waiting;
            ++drops;
        }
        std::swap(display, m_slots[static_cast<std::size_t>(m_oldest)]);
        m_oldest = (m_oldest + 1) % kSlots;
        --m_waiting;
    }
    // Notifying after the lock is released wakes a worker blocked in waitForFree for the slot just
    // freed.
    m_freed.notify_all();
    if (dropped != nullptr) {
        *dropped = drops;
    }
    return true;
}

}  // namespace pm::preview
