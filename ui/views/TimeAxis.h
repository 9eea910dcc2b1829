#pragma once

#include <optional>
#include <vector>

#include "core/TickTime.h"
#include "ui/views/ViewWindow.h"

namespace pm::ui {

// The timeline's time axis, without a window: the edited span in frames of the time display, the
// part of it shown in a drawing width, conversions between normalized times (0..1 of the span)
// and pixels, the ruler's label step, and the 5-pixel magnetism. The overlap pane uses it too.
class TimeAxis {
public:
    static constexpr double kSnapPixels = 5.0;
    // Magnetism's targets.
    static constexpr unsigned kSnapCursor = 1;
    static constexpr unsigned kSnapKeys = 2;
    static constexpr unsigned kSnapMarkers = 4;

    // The span's length and the frame duration; a new total keeps the same part of the span in
    // view (the window scales with it).
    void setSpan(TickTime length, TickTime frameDuration);
    void setWidth(int pixels);
    TickTime length() const { return m_length; }
    TickTime frameDuration() const { return m_frameDuration; }
    int width() const { return m_width; }
    double totalFrames() const { return m_window.total(); }
    ViewWindow& window() { return m_window; }
    const ViewWindow& window() const { return m_window; }
    double pixelsPerFrame() const;
    // One frame in normalized time.
    double frame() const;

    double xOf(double time) const;
    double timeAt(double x) const;
    bool visible(double time) const;

    // Frames between ruler labels, for labels at least `spacing` pixels apart.
    int labelStep(double spacing) const;
    static int labelStepFor(int neededFrames, TickTime frameDuration);
    // The first frame of the scene in project time while times read so; 0 for scene time.
    void setOffsetFrames(double frames) { m_offsetFrames = frames; }
    double offsetFrames() const { return m_offsetFrames; }

    struct SnapTargets {
        std::optional<double> cursor;
        std::vector<double> keys;
        std::vector<double> markers;
    };
    // Keys first (the nearest within 5 pixels), else the cursor, else the nearest marker; the
    // time itself when none is that close.
    double snap(double time, unsigned flags, const SnapTargets& targets) const;

private:
    TickTime m_length = kTicksPerSecond;
    TickTime m_frameDuration = kTicksPerSecond / 100;
    int m_width = 1;
    double m_offsetFrames = 0.0;
    ViewWindow m_window;
};

}  // namespace pm::ui
