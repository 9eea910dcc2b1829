/*
 * Converts between tick counts and the frame-counting time codes that are shown and typed.
 * FrameRate::fromDuration turns a frame duration into an exact rate, and the type, or for
 * Automatic that rate, picks a scheme: non-drop with a whole number of frames per labelled second,
 * real time whose seconds follow the clock, or drop frame, which labels 30 frames a second and
 * skips some labels. formatTimecode maps ticks to the frame holding them and then to a label;
 * parseTimecode reverses that arithmetic and returns the frame's first tick. parseTypedTime checks
 * the shape of typed text before handing it to the lenient parseTimecode, or reads it as plain
 * seconds.
 */
#include "core/Timecode.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <numeric>

#include "core/TextFormat.h"

namespace pm {

namespace {

constexpr TickTime kHundredth = kTicksPerHundredth;

enum class Kind { NonDrop, RealTime, DropFrame };

// 29.97 frames per second counts in drop frame. The rate is rounded to hundredths: the NTSC display
// duration of 900901 ticks is 29.96997 frames per second and must count as 29.97 too.
bool isDropRate(const FrameRate& rate) {
    // The expression is num/den times 100, rounded half up: 30000/1001 gives 6001001 / 2002 =
    // 2997, while 30/1 gives 6001 / 2 = 3000.
    return (rate.numerator * 200 + rate.denominator) / (2 * rate.denominator) == 2997;
}

std::uint64_t ceilDiv(std::uint64_t a, std::uint64_t b) {
    return (a + b - 1) / b;
}

std::string text(std::uint64_t h, std::uint64_t m, std::uint64_t s, std::uint64_t f,
                 bool semicolon) {
    return formatText(semicolon ? "%02i:%02i:%02i;%02i" : "%02i:%02i:%02i:%02i",
                      {textArg(h), textArg(m), textArg(s), textArg(f)});
}

// Six digits keep every field's arithmetic far from overflowing (a million hours is 1e17 ticks).
constexpr std::size_t kMostDigits = 6;

std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Digits only (none at all is allowed), at most six of them after leading zeros.
bool digits(std::string_view text) {
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    const std::size_t first = text.find_first_not_of('0');
    // Leading zeros do not count toward the six, so "0000012" passes and "1234567" fails; an empty
    // or all-zero text passes too.
    return first == std::string_view::npos || text.size() - first <= kMostDigits;
}

// "8", "8.5", ".5" or "8.": seconds, with as many decimals as typed.
std::optional<TickTime> plainSeconds(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    // Refuses an empty text or a bare ".", a whole part that is not up to six digits (a sign,
    // letters), and a fraction holding anything but digits, such as a second '.'. The fraction
    // itself may be any length.
    if ((whole.empty() && fraction.empty()) || !digits(whole) ||
        fraction.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    double seconds = 0.0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), seconds, std::chars_format::fixed);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    // Rounded to the nearest tick, not to a frame: "8.5" at 27,000,000 ticks per second gives
    // 229,500,000, whatever the frame duration or type.
    return static_cast<TickTime>(std::llround(seconds * static_cast<double>(kTicksPerSecond)));
}

// Two to four fields of digits; a ';' only before the frames, as the display writes it.
bool timecodeShape(std::string_view text) {
    const std::size_t semicolon = text.find(';');
    if (semicolon != std::string_view::npos &&
        text.find_first_of(":;", semicolon + 1) != std::string_view::npos) {
        return false;
    }
    int fields = 0;
    std::size_t from = 0;
    while (true) {
        const std::size_t end = text.find_first_of(":;", from);
        const std::string_view field = trimmed(text.substr(from, end - from));
        if (field.empty() || !digits(field) || ++fields > 4) {
            return false;
        }
        if (end == std::string_view::npos) {
            return fields >= 2;
        }
        from = end + 1;
    }
}

}  // namespace

TickTime effectiveFrameDuration(TickTime frameDuration) {
    return frameDuration > 0 ? frameDuration : kHundredth;
}

FrameRate FrameRate::fromDuration(TickTime frameDuration) {
    const auto duration = static_cast<std::uint64_t>(effectiveFrameDuration(frameDuration));
    // Reduces ticks per second over the duration by their gcd: 900900 ticks give 30000/1001, and
    // 1080000 ticks give 25/1.
    const std::uint64_t g = std::gcd(static_cast<std::uint64_t>(kTicksPerSecond), duration);
    return {static_cast<std::uint64_t>(kTicksPerSecond) / g, duration / g};
}

std::string formatTimecode(TickTime ticks, TickTime frameDuration, int type) {
    if (type < 0 || type > 3) {
        return {};
    }
    const TickTime duration = effectiveFrameDuration(frameDuration);
    const FrameRate rate = FrameRate::fromDuration(duration);
    // Times before the start are shown as the start.
    const std::uint64_t n = static_cast<std::uint64_t>(std::max<TickTime>(ticks, 0)) /
                            static_cast<std::uint64_t>(duration);
    Kind kind = Kind::NonDrop;
    switch (static_cast<TimecodeType>(type)) {
        case TimecodeType::Automatic:
            kind = rate.denominator == 1 ? Kind::NonDrop
                   : isDropRate(rate)    ? Kind::DropFrame
                                         : Kind::RealTime;
            break;
        case TimecodeType::NonDrop:
            kind = Kind::NonDrop;
            break;
        case TimecodeType::RealTime:
            kind = Kind::RealTime;
            break;
        case TimecodeType::DropFrame:
            kind = Kind::DropFrame;
            break;
    }
    const std::uint64_t num = rate.numerator;
    const std::uint64_t den = rate.denominator;
    switch (kind) {
        case Kind::NonDrop: {
            // Labels advance a whole number of frames per second, the rate rounded up, so at
            // 30000/1001 they count 30 and drift from the clock. At 25/1, n = 90061 gives secs
            // 3602 and frames 11, shown as 01:00:02:11.
            const std::uint64_t fps = (num + den - 1) / den;
            const std::uint64_t secs = n / fps;
            return text(secs / 3600, secs / 60 % 60, secs % 60, n % fps, false);
        }
        case Kind::RealTime: {
            // secs is the clock second in which frame n starts, and frames counts on from the
            // first frame starting in that second. At 30000/1001, n = 30 gives secs = 30030 /
            // 30000 = 1 and frames = 30 − ceilDiv(30000, 1001) = 0, shown as 00:00:01;00.
            const std::uint64_t secs = n * den / num;
            const std::uint64_t frames = n - ceilDiv(secs * num, den);
            return text(secs / 3600, secs / 60 % 60, secs % 60, frames, true);
        }
        case Kind::DropFrame: {
            // Two frame numbers are skipped every minute except every tenth minute.
            const std::uint64_t m1 = n / 1800;
            // m1 guesses the minute and d counts the labels skipped before it. Adding d can carry
            // n into the next minute, so the minute is taken again and, if it grew, the skips are
            // recounted. n = 1800 gives total 1802, shown as 00:01:00;02; n = 3598 gives m = 2 and
            // total 3602, shown as 00:02:00;02.
            const std::uint64_t d = 2 * (m1 - m1 / 10);
            const std::uint64_t m = (n + d) / 1800;
            const std::uint64_t total = m > m1 ? n + 2 * (m - m / 10) : n + d;
            return text(m / 60, m % 60, total / 30 - 60 * m, total % 30, true);
        }
    }
    return {};
}

TickTime parseTimecode(std::string_view input, TickTime frameDuration, int type) {
    const TickTime duration = effectiveFrameDuration(frameDuration);
    const FrameRate rate = FrameRate::fromDuration(duration);
    std::int64_t numbers[4] = {};
    int count = 0;
    char lastSeparator = 0;
    std::size_t i = 0;
    // Takes up to four fields and ignores the rest. strtoll reads a field that is not a number as
    // 0 and stops at trailing spaces.
    while (count < 4 && i < input.size()) {
        while (i < input.size() && input[i] == ' ') {
            ++i;
        }
        // ':' is searched for first, so a ';' splits a field only when no ':' follows it, as in
        // the last field of "01:00:00;02".
        std::size_t end = input.find(':', i);
        if (end == std::string_view::npos) {
            end = input.find(';', i);
        }
        if (end == std::string_view::npos) {
            end = input.size();
        }
        const std::string field(input.substr(i, end - i));
        numbers[count++] = std::strtoll(field.c_str(), nullptr, 10);
        if (end < input.size()) {
            lastSeparator = input[end];
        }
        i = end + 1;
    }
    std::int64_t frames = 0, seconds = 0, minutes = 0, hours = 0;
    std::int64_t* fields[4] = {&frames, &seconds, &minutes, &hours};
    for (int k = 0; k < count; ++k) {
        *fields[k] = numbers[count - 1 - k];
    }
    const bool dropStyle = lastSeparator == ';';
    Kind kind = Kind::NonDrop;
    // Types 1 to 3 force a scheme. Any other value acts as Automatic, and then a fractional rate
    // picks drop frame or real time only if the text used a ';'. At 29.97, "00:00:01:00" reads as
    // non-drop and "00:00:01;00" as drop frame.
    if (type == 1) {
        kind = Kind::NonDrop;
    } else if (type == 2) {
        kind = Kind::RealTime;
    } else if (type == 3) {
        kind = Kind::DropFrame;
    } else if (rate.denominator != 1 && dropStyle) {
        kind = isDropRate(rate) ? Kind::DropFrame : Kind::RealTime;
    }
    // Typed text is clamped to sane ranges so that the arithmetic below cannot overflow.
    const auto clampField = [](std::int64_t v) {
        return std::clamp<std::int64_t>(v, 0, 1'000'000'000);
    };
    frames = clampField(frames);
    const std::int64_t secs =
        clampField(seconds) + (clampField(minutes) + clampField(hours) * 60) * 60;
    const auto num = static_cast<std::int64_t>(rate.numerator);
    const auto den = static_cast<std::int64_t>(rate.denominator);
    std::int64_t frame = 0;
    // Each case undoes its display scheme. At 30000/1001, real time reads "00:00:01;00" as frame
    // 30. Drop frame counts 30 labels a second, less two per minute except every tenth, so
    // "00:01:00;02" gives 2 + (0 + 900 − 1) × 2 = 1800.
    switch (kind) {
        case Kind::NonDrop:
            frame = frames + secs * ((num + den - 1) / den);
            break;
        case Kind::RealTime:
            frame = frames + (secs * num + den - 1) / den;
            break;
        case Kind::DropFrame:
            frame = frames + (secs / 600 + secs * 15 - secs / 60) * 2;
            break;
    }
    return frame * duration;
}

std::optional<TickTime> parseTypedTime(std::string_view input, TickTime frameDuration, int type) {
    const std::string_view text = trimmed(input);
    // Plain seconds ignore frameDuration and type and are not snapped to a frame.
    if (text.find_first_of(":;") == std::string_view::npos) {
        return plainSeconds(text);
    }
    // The shape check runs first because parseTimecode accepts any text and reads bad fields as 0.
    if (!timecodeShape(text)) {
        return std::nullopt;
    }
    return parseTimecode(text, frameDuration, type);
}

}  // namespace pm
