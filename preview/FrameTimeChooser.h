#pragma once

#include <array>
#include <mutex>

namespace pm::preview {

// Where playback renders its next frame, from how fast frames render: times are normalized
// (0..1 of the object's length). Before calibration frames are spaced by 1.4 times the mean render
// time; after it, by the mean times a factor that shrinks as more frames wait, so the queue
// neither starves nor runs far ahead. A step is never shorter than the minimum (one frame of the
// project, so that every frame shows when rendering keeps up); a frame the cursor has already
// passed is given up for one further on. Thread-safe: the worker records and chooses while the
// timer reads.
class FrameTimeChooser {
public:
    static constexpr int kDurationsKept = 5;
    static constexpr double kNoDurationMs = 5.0;

    // `lengthSeconds` > 0; `minimumStepMs` the shortest step between two frames.
    FrameTimeChooser(double lengthSeconds, double minimumStepMs);

    void recordDuration(double milliseconds);
    // The mean of the last five render durations; 5 ms before any.
    double meanDuration() const;

    double nextBeforeCalibration(double previous) const;
    // `fullSlots` frames wait to be shown; `cursor` is where playback is now.
    double nextAfterCalibration(double previous, int fullSlots, double cursor) const;
    // The step factor for the number of frames waiting.
    static double factorFor(int fullSlots);

private:
    double m_length;
    double m_minimumStepMs;
    mutable std::mutex m_mutex;
    std::array<double, kDurationsKept> m_durations{};
    int m_count = 0;
    int m_next = 0;
};

}  // namespace pm::preview
