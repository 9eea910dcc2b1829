/*
 * Tests ProcessorSpeed's pure pieces apart from the machine: parsing a kernel kHz file, turning
 * ticks over a span into a rate, and choosing the first sane source. It also checks that the
 * measured rate stays fixed for the run.
 */
#include <gtest/gtest.h>

#include <optional>

#include "preview/PlaybackPipeline.h"
#include "preview/ProcessorSpeed.h"

namespace pm::preview {
namespace {

using namespace std::chrono_literals;

TEST(ProcessorSpeed, ReadsAKernelFrequencyFileAndNothingElse) {
    // Whitespace around the digits is accepted. A sign, a fraction, a unit, overflow, zero or an
    // implausible rate yields no value.
    const struct {
        const char* text;
        std::optional<double> megahertz;
    } cases[] = {
        {"3400000\n", 3400.0},
        {"  2600000 ", 2600.0},
        {"800000", 800.0},
        {"", std::nullopt},
        {"\n", std::nullopt},
        {"abc", std::nullopt},
        {"2600000 kHz", std::nullopt},
        {"-2600000", std::nullopt},
        {"2600.5", std::nullopt},
        {"99999999999999999999999", std::nullopt},  // beyond any integer
        {"0", std::nullopt},                        // no processor runs at 0
        {"40000000000", std::nullopt},              // nor at 40 GHz
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProcessorSpeed::fromKilohertzText(c.text), c.megahertz) << '"' << c.text << '"';
    }
}

TEST(ProcessorSpeed, CountsTheCounterOverItsSpan) {
    // 52,000,000 ticks over 20 ms is 2.6×10⁹ per second, which is 2600 MHz.
    EXPECT_EQ(ProcessorSpeed::counterRate(52'000'000, 20ms), 2600.0);
    EXPECT_EQ(ProcessorSpeed::counterRate(52'000'000, 0ms), std::nullopt);
    EXPECT_EQ(ProcessorSpeed::counterRate(0, 20ms), std::nullopt);
    // A thousand times as many ticks would be 2.6 THz, which is rejected as implausible.
    EXPECT_EQ(ProcessorSpeed::counterRate(52'000'000'000, 20ms), std::nullopt);
}

TEST(ProcessorSpeed, TakesTheFirstSaneSourceAndFallsBackToAModernRate) {
    const auto none = [] { return std::optional<double>(); };
    // A negative rate is not sane, so `firstOf` passes over it just as it does an empty result.
    const auto odd = [] { return std::optional<double>(-1.0); };
    const auto rated = [] { return std::optional<double>(1200.0); };
    const auto measured = [] { return std::optional<double>(450.0); };
    EXPECT_EQ(ProcessorSpeed::firstOf({measured, rated}), 450.0);
    EXPECT_EQ(ProcessorSpeed::firstOf({none, rated}), 1200.0);
    EXPECT_EQ(ProcessorSpeed::firstOf({odd, rated}), 1200.0);
    EXPECT_EQ(ProcessorSpeed::firstOf({none, odd}), ProcessorSpeed::kFallbackMegahertz);
    EXPECT_EQ(ProcessorSpeed::firstOf({}), ProcessorSpeed::kFallbackMegahertz);
    // The fallback's interval is the fastest timer.
    EXPECT_EQ(PlaybackPipeline::timerIntervalMs(ProcessorSpeed::kFallbackMegahertz), 5);
}

TEST(ProcessorSpeed, IsMeasuredOnceAndStaysTheSameForTheRun) {
    const double first = ProcessorSpeed::megahertz();
    // The real machine is measured here, so only loose bounds hold. The loop below can require
    // exact equality because the value is measured once.
    EXPECT_GE(first, 50.0);
    EXPECT_LE(first, 20'000.0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ProcessorSpeed::megahertz(), first);
    }
}

}  // namespace
}  // namespace pm::preview
