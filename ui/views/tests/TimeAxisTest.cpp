#include <gtest/gtest.h>

#include "ui/views/TimeAxis.h"

namespace pm::ui {
namespace {

constexpr TickTime kThirtyFps = kTicksPerSecond / 30;
constexpr TickTime kHundredths = kTicksPerSecond / 100;

TEST(TimeAxis, RulerLabelsStepByWholeSecondsOrWholeFractionsOfOne) {
    const struct {
        int needed;
        TickTime frame;
        int step;
    } cases[] = {
        {45, kThirtyFps, 60},  // 1.5 s of room: 2 s
        {30, kThirtyFps, 30},  // a second exactly
        {31, kThirtyFps, 60},  // just over: the next step of the table
        {4, kThirtyFps, 5},    // 30 / 6
        {7, kThirtyFps, 10},   // 30 / 3
        {1, kThirtyFps, 1},         {700, kThirtyFps, 30 * 30},  // 23 s + 1: 30 s
        {36001, kThirtyFps, 36000},                              // the longest step
        {7, kHundredths, 10},                                    // 100 / 10
        {150, kHundredths, 200},                                 // 1.5 s: 2 s
        {1, kHundredths, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TimeAxis::labelStepFor(c.needed, c.frame), c.step) << c.needed;
    }
    // From the axis: 300 frames across 600 pixels need 45 frames for 90 pixels of text.
    TimeAxis axis;
    axis.setSpan(10 * kTicksPerSecond, kThirtyFps);
    axis.setWidth(600);
    EXPECT_EQ(axis.labelStep(90.0), 60);
}

TEST(TimeAxis, PixelsAndTimesFollowTheWindowAndANewTotalKeepsTheView) {
    TimeAxis axis;
    axis.setSpan(10 * kTicksPerSecond, kThirtyFps);  // 300 frames
    axis.setWidth(600);
    EXPECT_DOUBLE_EQ(axis.pixelsPerFrame(), 2.0);
    EXPECT_DOUBLE_EQ(axis.xOf(0.5), 300.0);
    EXPECT_DOUBLE_EQ(axis.timeAt(150.0), 0.25);
    axis.window().set(30.0, 60.0);  // frames 30 to 90 in view
    EXPECT_DOUBLE_EQ(axis.xOf(0.1), 0.0);
    EXPECT_DOUBLE_EQ(axis.xOf(0.3), 600.0);
    EXPECT_FALSE(axis.visible(0.5));
    // Twice as long: the same part of the span, now frames 60 to 180.
    axis.setSpan(20 * kTicksPerSecond, kThirtyFps);
    EXPECT_DOUBLE_EQ(axis.window().first(), 60.0);
    EXPECT_DOUBLE_EQ(axis.window().count(), 120.0);
    EXPECT_DOUBLE_EQ(axis.xOf(0.1), 0.0);
    // A whole view stays whole.
    axis.window().showAll();
    axis.setSpan(5 * kTicksPerSecond, kThirtyFps);
    EXPECT_TRUE(axis.window().whole());
}

TEST(TimeAxis, MagnetismTakesKeysThenTheCursorThenMarkersWithinFivePixels) {
    TimeAxis axis;
    axis.setSpan(10 * kTicksPerSecond, kThirtyFps);
    axis.setWidth(600);  // 2 pixels a frame: 5 pixels are 2.5 frames, 1/120 of the span
    const double px = 1.0 / 600.0;
    TimeAxis::SnapTargets targets{.cursor = 0.5, .keys = {0.5 + 3 * px}, .markers = {0.5 - px}};
    const unsigned all = TimeAxis::kSnapCursor | TimeAxis::kSnapKeys | TimeAxis::kSnapMarkers;
    const struct {
        double time;
        unsigned flags;
        double snapped;
    } cases[] = {
        {0.5 + 2 * px, all, 0.5 + 3 * px},  // a key near: the key, though the cursor is nearer
        {0.5 + 2 * px, TimeAxis::kSnapCursor | TimeAxis::kSnapMarkers, 0.5},
        {0.5 - 2 * px, TimeAxis::kSnapMarkers, 0.5 - px},
        {0.5 + 10 * px, all, 0.5 + 10 * px},  // nothing within 5 pixels
        {0.5 + 8.5 * px, all, 0.5 + 8.5 * px},
        {0.5 + 7.9 * px, TimeAxis::kSnapKeys, 0.5 + 3 * px},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(axis.snap(c.time, c.flags, targets), c.snapped, 1e-12)
            << c.time << " " << c.flags;
    }
}

TEST(ViewWindow, ZoomKeepsTheCursorsPlaceAndStaysInTheRange) {
    ViewWindow w;
    w.setRange(100.0);
    w.set(20.0, 40.0);
    w.zoomIn(30.0);  // inside: 30 keeps its place a quarter into the window
    EXPECT_DOUBLE_EQ(w.first(), 25.0);
    EXPECT_DOUBLE_EQ(w.count(), 20.0);
    w.zoomOut(30.0);
    EXPECT_DOUBLE_EQ(w.first(), 20.0);
    EXPECT_DOUBLE_EQ(w.count(), 40.0);
    w.zoomIn(90.0);  // outside: the middle stays
    EXPECT_DOUBLE_EQ(w.first(), 30.0);
    w.zoomOut(0.0);
    w.zoomOut(0.0);
    w.zoomOut(0.0);
    EXPECT_TRUE(w.whole());
    w.setMinimum(10.0);
    for (int i = 0; i < 10; ++i) {
        w.zoomIn(50.0);
    }
    EXPECT_DOUBLE_EQ(w.count(), 10.0);
    w.centreOn(99.0);
    EXPECT_DOUBLE_EQ(w.first(), 90.0);
    w.wheel(120);  // half a window back
    EXPECT_DOUBLE_EQ(w.first(), 85.0);
    w.toggleWhole(50.0);
    EXPECT_TRUE(w.whole());
    w.toggleWhole(50.0);
    EXPECT_DOUBLE_EQ(w.first(), 45.0);
    EXPECT_DOUBLE_EQ(w.count(), 10.0);
}

}  // namespace
}  // namespace pm::ui
