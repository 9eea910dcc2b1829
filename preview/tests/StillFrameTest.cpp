#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "preview/StillFrame.h"

namespace pm::preview {
namespace {

using namespace std::chrono_literals;

// A byte that tells which time a frame was rendered at.
std::uint8_t mark(double time) {
    return static_cast<std::uint8_t>(1 + static_cast<int>(time * 100.0) % 250);
}

// Counts the renders that have been swapped onto the screen, and lets a test wait for one.
struct Renders {
    std::mutex mutex;
    std::condition_variable changed;
    int done = 0;

    void one() {
        {
            std::lock_guard lock(mutex);
            ++done;
        }
        changed.notify_all();
    }
    bool waitFor(int count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 5s, [&] { return done >= count; });
    }
};

RenderQuality fill(double time, const ImageBuffer& target) {
    for (std::uint32_t y = 0; y < target.height; ++y) {
        std::memset(target.row(y), mark(time), target.width * 4);
    }
    return RenderQuality::Full;
}

TEST(StillFrame, TakesARequestOnlyWhenReadyAndAStopMakesItReady) {
    Renders renders;
    StillFrame still(&fill, [&] { renders.one(); });
    EXPECT_FALSE(still.request(0.1, 0, 10));  // nothing to render into
    ASSERT_TRUE(still.request(0.1, 16, 8));
    ASSERT_TRUE(renders.waitFor(1));
    EXPECT_EQ(still.frontTime(), 0.1);
    // The frame waits for its paint: no other is taken meanwhile.
    EXPECT_FALSE(still.request(0.2, 16, 8));
    still.painted();
    ASSERT_TRUE(still.request(0.2, 16, 8));
    ASSERT_TRUE(renders.waitFor(2));
    EXPECT_FALSE(still.request(0.3, 16, 8));
    // Playback showed its own frames over this one and stopped: the frame is not waited for.
    still.release();
    ASSERT_TRUE(still.request(0.3, 16, 8));
    ASSERT_TRUE(renders.waitFor(3));
    EXPECT_EQ(still.frontTime(), 0.3);
    EXPECT_EQ(still.frontQuality(), RenderQuality::Full);
}

TEST(StillFrame, TheWorkerDoesNotSwapWhileTheFrontIsHeld) {
    Renders renders;
    std::mutex gateMutex;
    std::condition_variable gateChanged;
    bool open = true;
    StillFrame still(
        [&](double time, const ImageBuffer& target) {
            std::unique_lock lock(gateMutex);
            gateChanged.wait(lock, [&] { return open; });
            return fill(time, target);
        },
        [&] { renders.one(); });
    ASSERT_TRUE(still.request(0.1, 16, 8));
    ASSERT_TRUE(renders.waitFor(1));
    still.painted();
    {
        std::lock_guard lock(gateMutex);
        open = false;
    }
    ASSERT_TRUE(still.request(0.5, 16, 8));
    {
        const StillFrame::Front front = still.front();
        {
            std::lock_guard lock(gateMutex);
            open = true;
        }
        gateChanged.notify_all();
        // The render itself goes on; only the swap waits for the paint to end.
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(front.time(), 0.1);
        EXPECT_EQ(front.frame().row(0)[0], mark(0.1));
        std::lock_guard lock(renders.mutex);
        EXPECT_EQ(renders.done, 1);
    }
    ASSERT_TRUE(renders.waitFor(2));
    const StillFrame::Front front = still.front();
    EXPECT_EQ(front.time(), 0.5);
    EXPECT_EQ(front.frame().row(7)[63], mark(0.5));
}

// The painting thread reads the frame while the worker renders and swaps: each paint sees one
// frame whole, its pixels, size and time together. Under the thread sanitizer this also shows
// that no read meets a write.
TEST(StillFrame, APaintSeesOneFrameWholeWhileTheWorkerSwaps) {
    Renders renders;
    StillFrame still(&fill, [&] { renders.one(); });
    std::atomic<bool> done{false};
    std::atomic<bool> stalled{false};
    std::thread requests([&] {
        for (int i = 0; i < 200 && !stalled; ++i) {
            const int side = 8 + i % 5;
            const double time = static_cast<double>(i) / 200.0;
            while (!still.request(time, side, side)) {
                std::this_thread::yield();
            }
            stalled = !renders.waitFor(i + 1);
            // A frame waiting for its paint and one dropped by a stop alike.
            i % 2 == 0 ? still.painted() : still.release();
        }
        done = true;
    });
    int mismatches = 0;
    while (!done) {
        {
            const StillFrame::Front front = still.front();
            if (front.shown()) {
                const ImageBuffer& frame = front.frame();
                const std::uint8_t expected = mark(front.time());
                for (std::uint32_t y = 0; y < frame.height; ++y) {
                    for (std::uint32_t x = 0; x < frame.width * 4; ++x) {
                        mismatches += frame.row(y)[x] != expected ? 1 : 0;
                    }
                }
            }
        }
        std::this_thread::yield();
    }
    requests.join();
    EXPECT_FALSE(stalled);
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace pm::preview
