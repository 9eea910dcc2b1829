#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace pm::preview {

// One rendered frame of playback: 32-bit BGRA rows and the time it shows.
struct PreviewFrame {
    double time = -1.0;
    int quality = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// The frames rendered ahead of playback: a ring of 12 slots that one worker fills in order and
// the playback timer empties in the same order. Thread-safe.
class FrameRing {
public:
    static constexpr int kSlots = 12;
    // Frames are dropped only while at least this many wait, at most this many a tick.
    static constexpr int kDropWhenWaiting = 4;
    static constexpr int kMostDropsPerTick = 3;

    // The next slot to fill, once it is free; null when stopped.
    PreviewFrame* waitForFree();
    // The slot waitForFree gave is rendered: it waits to be shown.
    void publish();
    // Wakes a waiting worker for good.
    void stop();
    // Empties the ring and lets the worker in again.
    void restart();

    int waiting() const;
    // Takes the oldest frame into `display` (swapping buffers). Frames later than `clock` by more
    // than `late` are dropped first, while at least 4 wait and no more than 3 in one call.
    // False when none waits. `dropped` tells how many were given up.
    bool takeOldest(double clock, double late, PreviewFrame& display, int* dropped = nullptr);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_freed;
    std::array<PreviewFrame, kSlots> m_slots;
    int m_fill = 0;    // the slot the worker fills next
    int m_oldest = 0;  // the oldest waiting frame
    int m_waiting = 0;
    bool m_stopped = false;
};

}  // namespace pm::preview
