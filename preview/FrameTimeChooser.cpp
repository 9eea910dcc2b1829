/*
 * Averages the last five render durations, kept in a circular array under a mutex, and turns that
 * mean from milliseconds into a normalized step past the previous frame.
 */
#include "preview/FrameTimeChooser.h"

#include <algorithm>

namespace pm::preview {

namespace {

// Before calibration frames come at least this often: 20 a second.
constexpr double kEarlyStepsPerSecond = 20.0;
constexpr double kEarlyFactor = 1.4;
// A frame that the cursor will pass within two render times is skipped to five render times on.
constexpr double kBehindRenders = 2.0;
constexpr double kSkipRenders = 5.0;

}  // namespace

FrameTimeChooser::FrameTimeChooser(double lengthSeconds, double minimumStepMs)
    : m_length(lengthSeconds), m_minimumStepMs(minimumStepMs) {}

void FrameTimeChooser::recordDuration(double milliseconds) {
    std::lock_guard lock(m_mutex);
    m_durations[static_cast<std::size_t>(m_next)] = milliseconds;
    m_next = (m_next + 1) % kDurationsKept;
    // m_count stops at 5, so meanDuration sums exactly the filled entries before the array wraps
    // and all five after.
    m_count = std::min(m_count + 1, kDurationsKept);
}

double FrameTimeChooser::meanDuration() const {
    std::lock_guard lock(m_mutex);
    if (m_count == 0) {
        return kNoDurationMs;
    }
    double sum = 0.0;
    for (int i = 0; i < m_count; ++i) {
        sum += m_durations[static_cast<std::size_t>(i)];
    }
    return sum / m_count;
}

double FrameTimeChooser::factorFor(int fullSlots) {
    if (fullSlots <= 1) {
        return 1.87;
    }
    if (fullSlots <= 4) {
        return 1.65;
    }
    if (fullSlots <= 6) {
        return 1.43;
    }
    return fullSlots <= 9 ? 1.32 : 1.21;
}

double FrameTimeChooser::nextBeforeCalibration(double previous) const {
    // Example: a 20 ms mean on a 10 s object gives 20 × 1.4 × 0.001 / 10 = 0.0028, below the floor
    // 1 / (20 × 10) = 0.005, so the step is 0.005, i.e. 50 ms.
    const double step = std::max(meanDuration() * kEarlyFactor * 0.001 / m_length,
                                 1.0 / (kEarlyStepsPerSecond * m_length));
    return std::min(previous + step, 1.0);
}

double FrameTimeChooser::nextAfterCalibration(double previous, int fullSlots, double cursor) const {
    const double mean = meanDuration();
    const double stepMs = std::max(mean * factorFor(fullSlots), m_minimumStepMs);
    double next = previous + stepMs / 1000.0 / m_length;
    // Example: with a 40 ms mean on a 10 s object, a chosen time less than 0.008 ahead of the
    // cursor is replaced by cursor + 0.02.
    if (cursor + kBehindRenders * mean / 1000.0 / m_length > next) {
        next = cursor + kSkipRenders * mean / 1000.0 / m_length;
    }
    return next;
}

}  // namespace pm::preview
