/*
 * Checks four small core helpers: ErrorInfo's record of the first failure and the first serious
 * one, the typed formatter and string-table lookups, ProgressReporter's nested steps and
 * cancellation, and ProgressClock's smoothed estimate. Each test drives one object through a short
 * script of calls and checks the exact numbers or texts after each step.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "core/ErrorInfo.h"
#include "core/ProgressClock.h"
#include "core/ProgressReporter.h"
#include "core/StringTable.h"
#include "core/TextFormat.h"

namespace pm {
namespace {

TEST(ErrorInfo, KeepsTheFirstFailureAndTheFirstSeriousOne) {
    ErrorInfo errors;
    // Code 0 is not recorded as a failure, and report answers 1 for it; each failure below answers
    // 0.
    EXPECT_EQ(errors.report(0), 1);
    EXPECT_FALSE(errors.hasFailure());

    EXPECT_EQ(errors.report(6221, {textArg(200)}), 0);
    EXPECT_EQ(errors.report(6101 | ErrorInfo::kSerious), 0);
    EXPECT_EQ(errors.report(6206), 0);
    // Only the first failure sets code and text, so 6206 after it changes nothing; the serious
    // 6101 is kept apart as the first serious one.
    EXPECT_EQ(errors.code(), 6221u);
    EXPECT_EQ(errors.text(), "Maximum number of scenes exceeded (200)");
    EXPECT_EQ(errors.seriousCode(), 6101u | ErrorInfo::kSerious);
    EXPECT_EQ(errors.seriousText(), "Memory allocation failed.");

    errors.clear();
    errors.report(6109 | ErrorInfo::kSerious);
    errors.report(6206);
    // A serious report that comes first is also the first failure.
    EXPECT_EQ(errors.code(), 6109u | ErrorInfo::kSerious);
    EXPECT_EQ(errors.text(), "Could not initialize application");
}

TEST(ErrorInfo, DetailIsWhatTheFirstFailureCameWith) {
    ErrorInfo errors;
    errors.report(6205, {}, "/home/me/show.mzp: not a Pictomove project, or a damaged one");
    errors.report(6206, {}, "later");
    // The detail stays the one that came with the first failure, and clear drops it.
    EXPECT_EQ(errors.detail(), "/home/me/show.mzp: not a Pictomove project, or a damaged one");
    errors.clear();
    EXPECT_EQ(errors.detail(), "");
    errors.report(6206);
    EXPECT_EQ(errors.detail(), "");
}

TEST(ErrorInfo, Texts) {
    struct Case {
        std::uint32_t code;
        std::string extra;
        std::string text;
    };
    // Unknown codes show their hex digits, extra text follows after a blank line, the serious bit
    // is ignored for the lookup, and a %s without an argument prints nothing.
    const Case cases[] = {
        {0x12345, "", "Unknown Error Value:    12345"},
        {6206, "disk full", "Could not save project file\n\ndisk full"},
        {530, "", "An error has occurred."},  // ids below 6100 read as 6100
        {6218 | ErrorInfo::kSerious, "", "Could not load sound file. \n()"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorInfo::textFor(c.code, {}, c.extra), c.text) << c.code;
    }
}

TEST(TextFormat, TypedArgumentsNeverReadPastTheList) {
    struct Case {
        const char* format;
        std::initializer_list<TextArg> args;
        const char* text;
    };
    // Missing arguments print as empty, a %s given a number prints the number, and a lone '%' at
    // the end is kept.
    const Case cases[] = {
        {"%i x %i", {textArg(640), textArg(480)}, "640 x 480"},
        {"%02i:%02i:%02i", {textArg(1), textArg(2), textArg(3)}, "01:02:03"},
        {"%s and %s", {textArg("one")}, "one and "},
        {"%8x|%-4d|%%|%5.2f",
         {textArg(255), textArg(7), textArg(3.14159)},
         "      ff|7   |%| 3.14"},
        {"%s", {textArg(12)}, "12"},
        {"100%", {}, "100%"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatText(c.format, c.args), c.text) << c.format;
    }
    // Widths are capped at three digits, so a hostile text cannot ask for gigabytes.
    EXPECT_EQ(formatText("%999999999s", {textArg("x")}), std::string(998, ' ') + "x");
    EXPECT_EQ(strings::format(6210, {textArg(16), textArg(16), textArg(30000), textArg(30000)}),
              "Unsupported image size! The image must be larger than 16 x 16 and smaller than "
              "30000 x 30000.");
    EXPECT_EQ(strings::text(4006), "File Opened");
    EXPECT_EQ(strings::find(4013), nullptr);
}

TEST(ProgressReporter, NestedStepsCoverTheirShare) {
    ProgressReporter progress;
    progress.begin("Saving");
    ASSERT_TRUE(progress.beginStep(50, "outer"));
    ASSERT_TRUE(progress.beginStep(50));
    EXPECT_TRUE(progress.setFraction(50));
    // Each step of 50 takes half of its parent's span, so the inner step covers [0, 0.25) of the
    // whole, and 50 through it is 0.125.
    EXPECT_DOUBLE_EQ(progress.position(), 0.125);
    EXPECT_DOUBLE_EQ(progress.remaining(), 50.0);
    EXPECT_TRUE(progress.endStep(true));
    EXPECT_DOUBLE_EQ(progress.position(), 0.25);  // a quarter of the whole
    EXPECT_TRUE(progress.endStep(true));
    EXPECT_DOUBLE_EQ(progress.position(), 0.5);
    EXPECT_EQ(progress.statusText(), "outer");

    // Steps of zero or negative size are refused and leave the position alone.
    EXPECT_FALSE(progress.beginStep(0));
    EXPECT_FALSE(progress.beginStep(-5));
    EXPECT_DOUBLE_EQ(progress.position(), 0.5);

    ASSERT_TRUE(progress.beginStep(50));
    progress.cancel();
    // After cancel, setFraction and endStep answer false.
    EXPECT_FALSE(progress.setFraction(10));
    EXPECT_FALSE(progress.endStep(true));
    progress.end();
    EXPECT_FALSE(progress.active());
}

TEST(ProgressReporter, AFailedStepCancels) {
    ProgressReporter progress;
    ASSERT_TRUE(progress.beginStep(100));  // begins by itself
    EXPECT_TRUE(progress.active());
    // beginStep without begin starts the reporter by itself, and ending a step as failed cancels
    // the whole run.
    EXPECT_FALSE(progress.endStep(false));
    EXPECT_TRUE(progress.cancelled());
}

TEST(ProgressClock, SmoothsTheEstimate) {
    using namespace std::chrono;
    ProgressClock clock;
    const auto t0 = ProgressClock::Clock::time_point{};
    clock.update(0.0, t0);  // nothing before any progress
    EXPECT_FALSE(clock.started());
    clock.update(0.1, t0);
    // The clock starts at the first update with progress above zero; 10 s for 0.2 of the work then
    // gives 10 / 0.2 = 50 s in all.
    clock.update(0.2, t0 + seconds(10));
    EXPECT_EQ(clock.elapsed(), 10);
    EXPECT_EQ(clock.estimated(), 50);  // first estimate is the raw one
    clock.update(0.5, t0 + seconds(20));
    // raw 40, d = 50: (40 + 50 x 50) / 51 = 49
    EXPECT_EQ(clock.estimated(), 49);
    // The remaining time is the estimate of 49 s less the 20 s elapsed.
    EXPECT_EQ(clock.remaining(), 29);
}

}  // namespace
}  // namespace pm
