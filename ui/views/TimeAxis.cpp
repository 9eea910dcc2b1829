/*
 * Maps the timeline's normalized time (0..1 of the span) to pixels through a ViewWindow measured
 * in frames. setSpan sets the total frame count and setWidth the drawing width; pixelsPerFrame,
 * xOf and timeAt derive from both. The ruler's label step and the snapping reach are also measured
 * in frames, turned into pixels through that same scale.
 */
#include "ui/views/TimeAxis.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pm::ui {

namespace {

// Seconds between labels when more than a second is needed.
constexpr int kSecondSteps[] = {1,   2,   5,    10,   30,   60,   120,   300,
                                600, 900, 1200, 1800, 3600, 7200, 18000, 36000};
constexpr int kLongestStep = 36000;

}  // namespace

void TimeAxis::setSpan(TickTime length, TickTime frameDuration) {
    // Length and frame duration are clamped to at least 1, so the division below never divides by
    // zero and the total is at least one frame.
    m_length = std::max<TickTime>(length, 1);
    m_frameDuration = std::max<TickTime>(frameDuration, 1);
    const double total = std::max(1.0, static_cast<double>(m_length) / m_frameDuration);
    const double old = m_window.total();
    const bool whole = m_window.whole();
    if (whole) {
        m_window.setRange(total);
        m_window.showAll();
        return;
    }
    // The same part of the span stays in view.
    const double scale = old > 0.0 ? total / old : 1.0;
    const double first = m_window.first() * scale;
    const double count = m_window.count() * scale;
    m_window.setRange(total);
    m_window.set(first, count);
}

void TimeAxis::setWidth(int pixels) {
    m_width = std::max(pixels, 1);
}

double TimeAxis::pixelsPerFrame() const {
    // An empty window falls back to one pixel per frame, so the conversions never divide by zero.
    return m_window.count() > 0.0 ? m_width / m_window.count() : 1.0;
}

double TimeAxis::frame() const {
    return 1.0 / m_window.total();
}

double TimeAxis::xOf(double time) const {
    // Normalized time times the total gives frames, taken relative to the window start. Example:
    // 250 frames, window first 50, count 100, width 500 gives 5 px per frame, and time 0.4 maps to
    // (100 − 50) × 5 = 250 px. timeAt inverts this.
    return (time * m_window.total() - m_window.first()) * pixelsPerFrame();
}

double TimeAxis::timeAt(double x) const {
    return (x / pixelsPerFrame() + m_window.first()) / m_window.total();
}

bool TimeAxis::visible(double time) const {
    const double x = xOf(time);
    return x >= 0.0 && x <= m_width;
}

int TimeAxis::labelStepFor(int needed, TickTime frameDuration) {
    // Example: a frame duration of 1e6 gives f = 27. A need of 40 frames is above f, so seconds =
    // 40/27 + 1 = 2, the first step ≥ 2 is 2, and the result is 54 frames.
    const int f = static_cast<int>(std::ceil(2.7e7 / static_cast<double>(frameDuration)));
    if (needed >= kLongestStep + 1) {
        return kLongestStep;
    }
    if (needed > f) {
        const int seconds = needed / f + 1;
        for (const int s : kSecondSteps) {
            if (s >= seconds) {
                return f * s;
            }
        }
        return f * kSecondSteps[std::size(kSecondSteps) - 1];
    }
    // Labels on whole fractions of a second.
    const int most = f / std::max(needed, 1);
    int divisor = 1;
    for (int m = 1; m <= most; ++m) {
        if (f % m == 0) {
            divisor = m;
        }
    }
    return f / divisor;
}

int TimeAxis::labelStep(double spacing) const {
    // The pixel spacing becomes a whole count of frames, at least 1.
    const int needed = static_cast<int>(std::ceil(spacing / pixelsPerFrame()));
    return labelStepFor(std::max(needed, 1), m_frameDuration);
}

double TimeAxis::snap(double time, unsigned flags, const TimeAxis::SnapTargets& targets) const {
    // Five pixels converted to normalized time: pixels over pixels-per-frame gives frames, and
    // dividing by the total gives the fraction of the span.
    const double reach = kSnapPixels / pixelsPerFrame() / m_window.total();
    const auto nearest = [&](const std::vector<double>& times) -> std::optional<double> {
        std::optional<double> best;
        double distance = std::numeric_limits<double>::max();
        for (const double t : times) {
            // The strict comparison keeps the first of equally near targets, and an empty list
            // yields no target.
            if (std::abs(t - time) < distance) {
                distance = std::abs(t - time);
                best = t;
            }
        }
        return best && distance < reach ? best : std::nullopt;
    };
    if ((flags & kSnapKeys) != 0) {
        if (const auto key = nearest(targets.keys)) {
            return *key;
        }
    }
    if ((flags & kSnapCursor) != 0 && targets.cursor && std::abs(*targets.cursor - time) < reach) {
        return *targets.cursor;
    }
    if ((flags & kSnapMarkers) != 0) {
        if (const auto marker = nearest(targets.markers)) {
            return *marker;
        }
    }
    return time;
}

}  // namespace pm::ui
