#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace pm::preview {

// The processor's clock rate in MHz, which sets the playback timer's interval. It is measured
// once per run: the time-stamp counter timed against the steady clock, which on x86 counts at the
// processor's rated clock whatever power saving does at the moment. Where there is no such
// counter, the rated maximum the kernel reports; failing both, a modern processor's rate. Nothing
// here throws, whatever the system's files hold.
class ProcessorSpeed {
public:
    static constexpr double kFallbackMegahertz = 2000.0;
    using Source = std::function<std::optional<double>()>;

    // Measured the first time, then the same value for the rest of the run.
    static double megahertz();
    // The first source that gives a sane rate, else the fallback.
    static double firstOf(std::initializer_list<Source> sources);

    // The counter's rate over a span; none for an empty span or an implausible rate.
    static std::optional<double> counterRate(std::uint64_t ticks, std::chrono::nanoseconds span);
    // A kernel's frequency file (a whole number of kHz, e.g. "3400000\n"); none for anything else.
    static std::optional<double> fromKilohertzText(std::string_view text);

private:
    static std::optional<double> measureCounter();
    static std::optional<double> readRatedMaximum();
};

}  // namespace pm::preview
