/*
 * Tests ProgressWindow driven from a worker thread while the test thread runs the event loop:
 * steps with weights move the bar, the status and title show, cancelling makes setFraction return
 * false, and clockText formats seconds. Atomic flags hand control back and forth so that checks
 * happen while the worker waits.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <atomic>
#include <thread>

#include "ui/framework/ProgressWindow.h"

namespace pm::ui {
namespace {

// Runs the event loop until `done` or a few seconds pass.
void pumpUntil(const std::function<bool()>& done) {
    // The five-second cap keeps a test from hanging; the last processEvents flushes what the final
    // step posted.
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QCoreApplication::processEvents();
}

TEST(ProgressWindow, AWorkerDrivesItThroughTheUserInterfaceThread) {
    ProgressWindow window;
    window.showTimes(true);
    // Stage 1: the worker waits after its last update; 2: the test lets it end; 3: it has called
    // end().
    std::atomic<int> stage{0};
    std::thread worker([&] {
        window.begin("Saving");
        window.beginStep(50, std::string("First half"));
        for (int i = 1; i <= 100; ++i) {
            window.setFraction(i);
        }
        window.endStep(true);
        window.beginStep(50, std::string("Second half"));
        window.setFraction(50);
        stage = 1;
        while (stage == 1) {
            std::this_thread::yield();
        }
        window.end();
        stage = 3;
    });
    pumpUntil([&] { return stage == 1; });
    // Two steps of weight 50 with the first complete and the second at 50 of 100 give 750, so the
    // bar counts to 1000.
    pumpUntil([&] { return window.barValue() == 750; });
    EXPECT_EQ(window.barValue(), 750);  // half of the second half
    EXPECT_EQ(window.statusShown(), "Second half");
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), "Saving");
    stage = 2;
    pumpUntil([&] { return stage == 3 && !window.isVisible(); });
    worker.join();
    EXPECT_FALSE(window.isVisible());
}

TEST(ProgressWindow, CancelStopsTheWorkerAndSaysSo) {
    ProgressWindow window;
    std::atomic<bool> stopped{false};
    std::atomic<bool> begun{false};
    std::thread worker([&] {
        window.begin("Rendering");
        begun = true;
        // setFraction returns false once Cancel is clicked, which ends the loop.
        while (window.setFraction(10)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        stopped = true;
        window.end();
    });
    pumpUntil([&] { return begun && window.isVisible(); });
    auto* cancel = window.findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    // Cancel disables itself and says so before the worker notices.
    EXPECT_FALSE(cancel->isEnabled());
    EXPECT_EQ(window.statusShown(), "Canceling...");
    pumpUntil([&] { return stopped.load(); });
    worker.join();
    EXPECT_TRUE(stopped);
}

TEST(ProgressWindow, TimesAreHoursMinutesAndSeconds) {
    EXPECT_EQ(ProgressWindow::clockText(0), "00:00:00");
    EXPECT_EQ(ProgressWindow::clockText(3 * 3600 + 25 * 60 + 7), "03:25:07");
    // Negative seconds show as zero.
    EXPECT_EQ(ProgressWindow::clockText(-4), "00:00:00");
}

}  // namespace
}  // namespace pm::ui
