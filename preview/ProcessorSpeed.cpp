/*
 * Estimates the processor's clock rate once per process: first by counting time-stamp counter
 * ticks across a 20 ms sleep on x86, then from the rated maximum in the Linux cpufreq file, and
 * otherwise a fixed fallback. Each source yields nothing instead of an implausible value, so
 * firstOf moves on to the next.
 */
#include "preview/ProcessorSpeed.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#define PM_HAS_TIME_STAMP_COUNTER 1
#endif

namespace pm::preview {

namespace {

// Long enough for the steady clock's reading to be exact to a thousandth; short enough not to be
// felt when playback first starts.
constexpr std::chrono::milliseconds kMeasuringSpan{20};
// Anything outside is a misreading (a virtual machine's odd counter, a garbled file).
constexpr double kSlowest = 50.0;
constexpr double kFastest = 20'000.0;

std::optional<double> plausible(double megahertz) {
    if (megahertz >= kSlowest && megahertz <= kFastest) {
        return megahertz;
    }
    return std::nullopt;
}

}  // namespace

double ProcessorSpeed::megahertz() {
    // The function-local static is measured on the first call only and is initialized once even
    // with concurrent callers; later calls return the same value.
    static const double measured = firstOf({&measureCounter, &readRatedMaximum});
    return measured;
}

double ProcessorSpeed::firstOf(std::initializer_list<Source> sources) {
    for (const Source& source : sources) {
        // An empty source is skipped, and the rate is checked again here, so any source's
        // out-of-range value falls through to the next.
        if (const std::optional<double> rate = source ? source() : std::nullopt) {
            if (plausible(*rate)) {
                return *rate;
            }
        }
    }
    return kFallbackMegahertz;
}

std::optional<double> ProcessorSpeed::counterRate(std::uint64_t ticks,
                                                  std::chrono::nanoseconds span) {
    if (span.count() <= 0) {
        return std::nullopt;
    }
    // Ticks per microsecond are MHz.
    return plausible(static_cast<double>(ticks) * 1000.0 / static_cast<double>(span.count()));
}

std::optional<double> ProcessorSpeed::fromKilohertzText(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    std::uint64_t kilohertz = 0;
    const char* end = text.data() + text.size();
    // from_chars must consume the whole trimmed text: "3600000\n" trims to 3600000 kHz, giving
    // 3600 MHz, while "3.6e6" stops after the 3 and gives nothing.
    const auto [stop, error] = std::from_chars(text.data(), end, kilohertz);
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return plausible(static_cast<double>(kilohertz) / 1000.0);
}

std::optional<double> ProcessorSpeed::measureCounter() {
#ifdef PM_HAS_TIME_STAMP_COUNTER
    using Clock = std::chrono::steady_clock;
    const Clock::time_point from = Clock::now();
    const std::uint64_t first = __rdtsc();
    std::this_thread::sleep_for(kMeasuringSpan);
    const std::uint64_t last = __rdtsc();
    const Clock::time_point to = Clock::now();
    // A counter that did not advance or went backwards gives nothing rather than a huge unsigned
    // difference.
    if (last <= first) {
        return std::nullopt;
    }
    return counterRate(last - first,
                       std::chrono::duration_cast<std::chrono::nanoseconds>(to - from));
#else
    return std::nullopt;
#endif
}

std::optional<double> ProcessorSpeed::readRatedMaximum() {
    std::ifstream file("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
    if (!file) {
        return std::nullopt;
    }
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return fromKilohertzText(text);
}

}  // namespace pm::preview
