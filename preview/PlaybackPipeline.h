#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "preview/FrameRing.h"
#include "preview/FrameTimeChooser.h"

namespace pm::preview {

// Playback's render-ahead: a worker renders frames into the ring at times chosen from the
// measured render speed, and each timer tick takes the frame whose time the playback clock has
// reached, dropping late ones. The renderer and the clock are handed in, so tests drive it with
// a fake clock and fake render times. Times are normalized (0..1 of the object's length).
class PlaybackPipeline {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;
    // Renders the frame at `time` into `frame` (its pixels and size) and returns the quality.
    using Render = std::function<int(double time, PreviewFrame& frame)>;

    static constexpr int kCalibrationFrames = 7;
    static constexpr double kLastTime = 0.999999;

    // `minimumStepMs`: the shortest step between frames (the project's frame duration).
    PlaybackPipeline(double lengthSeconds, double minimumStepMs, Render render,
                     Now now = &Clock::now);
    ~PlaybackPipeline();
    PlaybackPipeline(const PlaybackPipeline&) = delete;
    PlaybackPipeline& operator=(const PlaybackPipeline&) = delete;

    // Starts rendering at `cursor` (from the start when the cursor is at the very end). Returns
    // where playback starts.
    double start(double cursor);
    // Waits, polling every 3 ms, until 7 frames are ready; false when stopped or `cancelled`
    // says so first. From then on frame times follow the queue.
    bool calibrate(const std::function<bool()>& cancelled = {});
    // Milliseconds per frame while calibrating (0 before).
    double calibratedStepMs() const { return m_calibratedStepMs; }

    struct Tick {
        bool ended = false;
        // The frame to show now, valid until the next tick; null when none is due. The caller
        // may swap its buffer for one of its own (of any size): frames are never copied.
        PreviewFrame* show = nullptr;
        int dropped = 0;
    };
    // One timer tick at the playback clock.
    Tick tick(double clock);
    // Ends the worker and waits for it.
    void stop();

    int waiting() const { return m_ring.waiting(); }
    const FrameTimeChooser& chooser() const { return m_chooser; }
    // The playback clock: seconds played since the start, as a fraction of the length.
    static double clockFraction(double secondsPlayed, double lengthSeconds, double start);
    // The playback timer's interval for the processor's clock rate in MHz.
    static int timerIntervalMs(double megahertz);

private:
    void work(double from);
    double late() const;

    double m_length;
    Render m_render;
    Now m_now;
    FrameTimeChooser m_chooser;
    FrameRing m_ring;
    std::thread m_worker;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_calibrated{false};
    std::atomic<double> m_cursor{0.0};
    std::atomic<int> m_published{0};
    std::atomic<bool> m_workerDone{false};
    Clock::time_point m_startedAt;
    // When the worker published the calibration's last frame.
    std::atomic<Clock::rep> m_calibrationDone{0};
    double m_calibratedStepMs = 0.0;
    PreviewFrame m_display;
    bool m_holding = false;
};

}  // namespace pm::preview
