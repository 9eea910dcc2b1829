#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "preview/AlphaDisplay.h"
#include "preview/Navigation.h"
#include "preview/PlaybackPipeline.h"

namespace pm::preview {
namespace {

using namespace std::chrono_literals;
using Clock = PlaybackPipeline::Clock;

TEST(FrameTimeChooser, StepsFollowTheRenderSpeedAndTheQueue) {
    // 10 s at 40 ms a frame: before calibration 40 x 1.4 = 56 ms of project time a step.
    FrameTimeChooser slow(10.0, 50.0);
    for (int i = 0; i < 5; ++i) {
        slow.recordDuration(40.0);
    }
    EXPECT_NEAR(slow.nextBeforeCalibration(0.5) - 0.5, 0.056 / 10.0, 1e-12);
    // Fast renders: no closer than 20 frames a second before calibration.
    FrameTimeChooser fast(10.0, 50.0);
    EXPECT_NEAR(fast.nextBeforeCalibration(0.2) - 0.2, 0.05 / 10.0, 1e-12);
    EXPECT_EQ(fast.nextBeforeCalibration(0.999), 1.0);

    // 3 waiting at 20 ms: max(20 x 1.65, 50) = 50 ms with the 50 ms floor...
    FrameTimeChooser queued(10.0, 50.0);
    for (int i = 0; i < 5; ++i) {
        queued.recordDuration(20.0);
    }
    EXPECT_NEAR(queued.nextAfterCalibration(0.3, 3, 0.0) - 0.3, 0.050 / 10.0, 1e-12);
    // ... and 33.3 ms with a 30 fps project's frame as the floor: every frame can show.
    FrameTimeChooser fullRate(10.0, 1000.0 / 30.0);
    for (int i = 0; i < 5; ++i) {
        fullRate.recordDuration(20.0);
    }
    EXPECT_NEAR(fullRate.nextAfterCalibration(0.3, 3, 0.0) - 0.3, 1.0 / 30.0 / 10.0, 1e-12);
    // A frame the cursor is about to pass is given up for one five renders on.
    EXPECT_NEAR(fullRate.nextAfterCalibration(0.3, 3, 0.3), 0.3 + 5 * 0.020 / 10.0, 1e-12);

    const struct {
        int full;
        double factor;
    } factors[] = {{0, 1.87}, {1, 1.87}, {2, 1.65}, {4, 1.65},  {5, 1.43},
                   {6, 1.43}, {7, 1.32}, {9, 1.32}, {10, 1.21}, {12, 1.21}};
    for (const auto& f : factors) {
        EXPECT_EQ(FrameTimeChooser::factorFor(f.full), f.factor) << f.full;
    }
    // Only the last five durations count.
    FrameTimeChooser window(10.0, 0.0);
    EXPECT_EQ(window.meanDuration(), 5.0);
    for (const double ms : {100.0, 10.0, 10.0, 10.0, 10.0, 10.0}) {
        window.recordDuration(ms);
    }
    EXPECT_EQ(window.meanDuration(), 10.0);
}

void publish(FrameRing& ring, double time) {
    PreviewFrame* slot = ring.waitForFree();
    ASSERT_NE(slot, nullptr);
    slot->time = time;
    ring.publish();
}

TEST(FrameRing, LateFramesAreDroppedOnlyWhileFourWaitAndThreeATick) {
    const struct {
        int waiting;
        double clock;
        int dropped;
        double shown;
    } cases[] = {
        {3, 0.9, 0, 0.1},   // all late, but only three wait: none is dropped
        {4, 0.9, 1, 0.2},   // four wait: drops until three are left
        {8, 0.9, 3, 0.4},   // at most three drops in a tick
        {8, 0.15, 1, 0.2},  // only those the clock has passed
        {8, 0.0, 0, 0.1},
    };
    for (const auto& c : cases) {
        FrameRing ring;
        for (int i = 1; i <= c.waiting; ++i) {
            publish(ring, 0.1 * i);
        }
        PreviewFrame display;
        int dropped = -1;
        ASSERT_TRUE(ring.takeOldest(c.clock, 0.005, display, &dropped));
        EXPECT_EQ(dropped, c.dropped) << c.waiting << " " << c.clock;
        EXPECT_NEAR(display.time, c.shown, 1e-12) << c.waiting << " " << c.clock;
        EXPECT_EQ(ring.waiting(), c.waiting - c.dropped - 1);
    }
    FrameRing empty;
    PreviewFrame display;
    EXPECT_FALSE(empty.takeOldest(0.5, 0.005, display));
}

// A clock the test moves: each fake render takes 40 ms of it.
struct FakeTime {
    std::atomic<Clock::rep> ticks{0};
    Clock::time_point now() const { return Clock::time_point{Clock::duration(ticks.load())}; }
    void advance(std::chrono::milliseconds by) {
        ticks += std::chrono::duration_cast<Clock::duration>(by).count();
    }
};

TEST(PlaybackPipeline, CalibratesOnSevenFramesAndShowsFramesAsTheClockReachesThem) {
    FakeTime time;
    PlaybackPipeline pipeline(
        10.0, 1000.0 / 30.0,
        [&](double, PreviewFrame& frame) {
            time.advance(40ms);
            frame.width = 1;
            return 1;
        },
        [&] { return time.now(); });
    EXPECT_EQ(pipeline.start(0.2), 0.2);
    ASSERT_TRUE(pipeline.calibrate());
    EXPECT_NEAR(pipeline.calibratedStepMs(), 40.0, 1e-9);
    EXPECT_NEAR(pipeline.chooser().meanDuration(), 40.0, 1e-9);

    // The first frame is the cursor's; a clock short of it shows nothing yet.
    auto tick = pipeline.tick(0.19);
    EXPECT_EQ(tick.show, nullptr);
    tick = pipeline.tick(0.2);
    ASSERT_NE(tick.show, nullptr);
    EXPECT_EQ(tick.show->time, 0.2);
    // Later frames in order, never one ahead of the clock.
    double last = 0.2;
    for (double clock = 0.2; clock < 0.3; clock += 0.001) {
        tick = pipeline.tick(clock);
        if (tick.show != nullptr) {
            EXPECT_GT(tick.show->time, last);
            EXPECT_LE(tick.show->time - 0.0005, clock);
            last = tick.show->time;
        }
    }
    EXPECT_GT(last, 0.2);
    EXPECT_TRUE(pipeline.tick(1.0001).ended);
    pipeline.stop();
}

TEST(PlaybackPipeline, StartsOverFromTheEndAndStopsWhileCalibrating) {
    FakeTime time;
    std::atomic<bool> release{false};
    PlaybackPipeline pipeline(
        10.0, 50.0,
        [&](double, PreviewFrame&) {
            // A render that takes until the test lets it go.
            while (!release) {
                std::this_thread::sleep_for(1ms);
            }
            return 1;
        },
        [&] { return time.now(); });
    // The cursor at the very end plays from the start.
    EXPECT_EQ(pipeline.start(0.9999995), 0.0);
    std::atomic<bool> cancel{false};
    std::thread canceller([&] {
        std::this_thread::sleep_for(30ms);
        cancel = true;
        release = true;
    });
    EXPECT_FALSE(pipeline.calibrate([&] { return cancel.load(); }));
    canceller.join();
    const auto stopping = Clock::now();
    pipeline.stop();
    EXPECT_LT(Clock::now() - stopping, 1s);
}

TEST(PlaybackPipeline, AShortProjectCalibratesOnTheFramesItHas) {
    FakeTime time;
    // 0.1 s at a 50 ms floor: two frames, the last at the end.
    PlaybackPipeline pipeline(
        0.1, 50.0,
        [&](double, PreviewFrame&) {
            time.advance(10ms);
            return 1;
        },
        [&] { return time.now(); });
    pipeline.start(0.0);
    ASSERT_TRUE(pipeline.calibrate());
    EXPECT_GT(pipeline.calibratedStepMs(), 0.0);
    EXPECT_LE(pipeline.waiting(), 3);
}

TEST(PlaybackPipeline, TheTimerFollowsTheProcessorAndTheClockTheSound) {
    const struct {
        double mhz;
        int ms;
    } cases[] = {{3000, 5}, {1500, 10}, {1001, 10}, {1000, 20}, {501, 20},
                 {500, 35}, {301, 35},  {300, 70},  {100, 70}};
    for (const auto& c : cases) {
        EXPECT_EQ(PlaybackPipeline::timerIntervalMs(c.mhz), c.ms) << c.mhz;
    }
    EXPECT_NEAR(PlaybackPipeline::clockFraction(2.5, 10.0, 0.25), 0.5, 1e-12);
}

TEST(Navigation, FramesAndSceneStarts) {
    EXPECT_DOUBLE_EQ(Navigation::stepFrame(0.5, 0.01, true), 0.51);
    EXPECT_DOUBLE_EQ(Navigation::stepFrame(0.5, 0.01, false), 0.49);
    EXPECT_EQ(Navigation::stepFrame(0.995, 0.01, true), 1.0);
    EXPECT_EQ(Navigation::stepFrame(0.005, 0.01, false), 0.0);

    const std::vector<double> starts = {0.0, 0.4, 0.25};  // in any order
    const struct {
        double cursor;
        bool forward;
        double to;
    } cases[] = {
        {0.1, true, 0.25},  {0.25, true, 0.4},   // standing on a start goes to the next
        {0.5, true, 1.0},                        // after the last: the end
        {0.3, false, 0.25}, {0.25, false, 0.0},  // standing on a start goes to the one before
        {0.0, false, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(Navigation::sceneStart(starts, c.cursor, c.forward), c.to)
            << c.cursor << " " << c.forward;
    }
    // Without the ends, nothing lies past the last start or before the first.
    EXPECT_FALSE(Navigation::nearestStart(starts, 0.5, true).has_value());
    EXPECT_FALSE(Navigation::nearestStart(starts, 0.0, false).has_value());
}

TEST(AlphaDisplay, PixelsOverTheCheckerboardByTheirAlpha) {
    constexpr int kWidth = 16, kHeight = 9, kPitch = kWidth * 4 + 8;
    std::vector<std::uint8_t> frame(kPitch * kHeight, 0);
    const auto set = [&](int x, int y, std::array<std::uint8_t, 4> bgra) {
        std::copy(bgra.begin(), bgra.end(), frame.begin() + y * kPitch + x * 4);
    };
    const auto at = [&](int x, int y) {
        const std::uint8_t* p = frame.data() + y * kPitch + x * 4;
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    set(0, 0, {200, 100, 0, 0});  // transparent over mid grey
    set(8, 0, {200, 100, 0, 0});  // over light grey: the squares alternate along a row
    set(0, 8, {200, 100, 0, 0});  // and from the ninth row on they swap
    set(8, 8, {200, 100, 0, 0});
    set(2, 2, {200, 100, 0, 255});  // opaque
    set(1, 1, {255, 0, 64, 128});   // half over mid grey
    frame[kWidth * 4] = 77;         // past the row's last pixel
    showAlphaOverCheckerboard(frame.data(), kWidth, kHeight, kPitch);
    EXPECT_EQ(at(0, 0), (std::array<int, 4>{126, 126, 126, 255}));  // 127 × 255 >> 8
    EXPECT_EQ(at(8, 0), (std::array<int, 4>{254, 254, 254, 255}));
    EXPECT_EQ(at(0, 8), (std::array<int, 4>{254, 254, 254, 255}));
    EXPECT_EQ(at(8, 8), (std::array<int, 4>{126, 126, 126, 255}));
    EXPECT_EQ(at(2, 2), (std::array<int, 4>{199, 99, 0, 255}));  // c × 255 >> 8
    // (127 × 127 + c × 128) >> 8
    EXPECT_EQ(at(1, 1), (std::array<int, 4>{190, 63, 95, 255}));
    EXPECT_EQ(frame[kWidth * 4], 77);
}

}  // namespace
}  // namespace pm::preview
