/*
 * Checks the timecode and video-format helpers against fixed case tables: rates from frame
 * durations, formatting ticks as timecode, parsing it back, reading typed times and matching
 * presets. Durations are ticks per frame, and the expectations fix the clock at 27,000,000 ticks
 * per second: 270000 ticks give 100/1, and 0.001 s gives 27000 ticks. Each failure message carries
 * the row's inputs.
 */
#include <gtest/gtest.h>

#include <optional>

#include "core/Timecode.h"
#include "core/VideoFormat.h"

namespace pm {
namespace {

TEST(Timecode, FrameRatesAreExactFractions) {
    struct Case {
        TickTime duration;
        std::uint64_t num, den;
    };
    // Durations that divide the clock evenly give n/1, so 1080000 gives 25/1. 900900 reduces to
    // 30000/1001. 900901 shares no factor with 27,000,000 and stays as it is. A duration of 0 is
    // expected to read as 100/1.
    const Case cases[] = {{270000, 100, 1},
                          {1080000, 25, 1},
                          {900900, 30000, 1001},
                          {900901, 27000000, 900901},
                          {0, 100, 1}};
    for (const Case& c : cases) {
        const FrameRate r = FrameRate::fromDuration(c.duration);
        EXPECT_EQ(r.numerator, c.num) << c.duration;
        EXPECT_EQ(r.denominator, c.den) << c.duration;
    }
}

TEST(Timecode, FormatsEveryKind) {
    struct Case {
        TickTime duration;
        int type;
        std::int64_t frame;
        const char* text;
    };
    const Case cases[] = {
        {270000, 0, 150, "00:00:01:50"},  // 1.5 s in hundredths
        {0, 0, 150, "00:00:01:50"},       // duration 0 reads as hundredths
        {1080000, 0, 25, "00:00:01:00"},
        {900901, 0, 1800, "00:01:00;02"},   // drop frame skips ;00 and ;01
        {900901, 0, 17982, "00:10:00;00"},  // but not on the tenth minute
        {900901, 0, 1799, "00:00:59;29"},
        {900901, 1, 1800, "00:01:00:00"},
        {900900, 2, 1800, "00:01:00;01"},    // real time at 29.97: 1800 frames = 60.06 s
        {900900, 0, 1800, "00:01:00;02"},    // exact 30000/1001 counts in drop frame too
        {1125000, 0, 30, "00:00:01:06"},     // 24 fps exactly: non-drop
        {1126125, 0, 24, "00:00:01;00"},     // 23.976: real time
        {900900, 3, 107892, "01:00:00;00"},  // one hour of drop frame
        {1080000, 0, 25 * 3723 + 7, "01:02:03:07"},
    };
    for (const Case& c : cases) {
        // Ticks come from effectiveFrameDuration rather than c.duration. The 0 row can only reach
        // 1.5 s, and so 00:00:01:50, if that call turns 0 into a real frame length.
        const TickTime ticks = c.frame * effectiveFrameDuration(c.duration);
        EXPECT_EQ(formatTimecode(ticks, c.duration, c.type), c.text)
            << c.duration << " type " << c.type << " frame " << c.frame;
    }
    // Type 4 is expected to give empty text, and negative ticks to show as zero rather than with a
    // sign.
    EXPECT_EQ(formatTimecode(1000, 270000, 4), "");
    EXPECT_EQ(formatTimecode(-5, 270000, 0), "00:00:00:00");
}

TEST(Timecode, ParsesWhatItFormats) {
    const struct {
        TickTime duration;
        int type;
    } formats[] = {{270000, 0}, {1080000, 0}, {900901, 0}, {900901, 1},
                   {900900, 2}, {900900, 3},  {450000, 0}, {1125000, 1}};
    for (const auto& f : formats) {
        for (std::int64_t frame : {0, 1, 29, 30, 1799, 1800, 1801, 17982, 17983, 107892, 215999}) {
            // Each format must survive the round trip. Ticks here are the frame count times the
            // raw duration, and every duration in the table is nonzero. Frames 17982, 17983 and
            // 107892 sit on or just past the tenth minute and the hour, where drop-frame counting
            // has its exceptions.
            const TickTime ticks = frame * f.duration;
            const std::string text = formatTimecode(ticks, f.duration, f.type);
            EXPECT_EQ(parseTimecode(text, f.duration, f.type), ticks)
                << text << " at " << f.duration << " type " << f.type;
        }
    }
}

TEST(Timecode, ParsesLooseText) {
    struct Case {
        const char* text;
        TickTime duration;
        int type;
        std::int64_t frame;
    };
    // Fields fill from the right and spaces are skipped, so " 2: 3" at 25 fps is 2 s and 3 frames,
    // which is 53 frames. Empty or negative text gives 0. An overlong seconds field is expected to
    // stop at 25,000,000,000 frames (10^9 s) rather than overflow.
    const Case cases[] = {
        {"1:00;02", 900901, 0, 1800},
        {"12", 900901, 0, 12},
        {" 2: 3", 1080000, 0, 53},
        {"1:00:00:00", 1080000, 0, 90000},
        {"", 1080000, 0, 0},
        {"-5", 1080000, 0, 0},
        {"99999999999999999999:00", 1080000, 0, 25'000'000'000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseTimecode(c.text, c.duration, c.type), c.frame * c.duration) << c.text;
    }
}

TEST(Timecode, ReadsTypedTimesAsSecondsOrTimeCodes) {
    constexpr TickTime kSecond = kTicksPerSecond;
    // A plain number with at most one point is seconds at any frame length and keeps its full
    // precision. Text with colons is timecode in the given display. Signs, exponents, units,
    // commas, empty fields, more than four fields and seven significant digits in a field give no
    // time.
    const struct {
        const char* text;
        TickTime duration;
        int type;
        std::optional<TickTime> ticks;  // none: no time
    } cases[] = {
        {"8", 270000, 0, 8 * kSecond},  // a plain number is seconds, in every display
        {"8", 1080000, 0, 8 * kSecond},
        {"8.5", 270000, 0, 8 * kSecond + kSecond / 2},
        {".5", 270000, 0, kSecond / 2},
        {"8.", 270000, 0, 8 * kSecond},
        {"0.001", 270000, 0, 27000},  // finer than the display: as typed
        {" 12\t", 270000, 0, 12 * kSecond},
        {"00:00:08:50", 270000, 0, 8 * kSecond + kSecond / 2},  // read as the display shows it
        {"00:00:08:12", 1080000, 0, 8 * kSecond + 12 * 1080000},
        {"8:50", 270000, 0, 8 * kSecond + kSecond / 2},
        {"1:00;02", 900901, 0, 1800 * 900901},
        {" 2: 3", 1080000, 0, 53 * 1080000},
        {"999999:00:00:00", 1080000, 0, 999999LL * 3600 * kSecond},  // a million hours less one
        {"", 270000, 0, std::nullopt},
        {"  ", 270000, 0, std::nullopt},
        {"abc", 270000, 0, std::nullopt},
        {"8s", 270000, 0, std::nullopt},
        {"-5", 270000, 0, std::nullopt},
        {"+5", 270000, 0, std::nullopt},
        {"1e3", 270000, 0, std::nullopt},
        {".", 270000, 0, std::nullopt},
        {"8.5.1", 270000, 0, std::nullopt},
        {"8,5", 270000, 0, std::nullopt},
        {"00:ab:08:50", 270000, 0, std::nullopt},
        {"00::08", 270000, 0, std::nullopt},
        {"8:", 270000, 0, std::nullopt},
        {"1:2:3:4:5", 270000, 0, std::nullopt},
        {"00;00:08", 900901, 0, std::nullopt},    // ';' only before the frames
        {"1000000:00", 270000, 0, std::nullopt},  // seven digits: no time anyone means
        {"1000000", 270000, 0, std::nullopt},
        {"0000012", 270000, 0, 12 * kSecond},  // leading zeros are no digits too many
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseTypedTime(c.text, c.duration, c.type), c.ticks)
            << '"' << c.text << "\" at " << c.duration;
    }
}

TEST(VideoFormat, PresetsMatchExactly) {
    // Each match returns a preset index, or the list's size when nothing matches exactly, as for
    // 1280x721, 1.25 and 900901.
    EXPECT_STREQ(frameSizePresets()[matchFrameSize(1280, 720)].name, "HD 720");
    EXPECT_EQ(matchFrameSize(1280, 721), static_cast<int>(frameSizePresets().size()));
    EXPECT_STREQ(frameSizePresets()[matchFrameSize(1080, 1920)].name, "Vertical 1080");
    EXPECT_STREQ(pixelAspectPresets()[matchPixelAspect(1.2f)].name, "D1 NTSC 16:9");
    EXPECT_EQ(matchPixelAspect(1.25f), static_cast<int>(pixelAspectPresets().size()));
    EXPECT_STREQ(frameRatePresets()[matchFrameRate(900900)].name, "NTSC");
    EXPECT_EQ(matchFrameRate(900901), static_cast<int>(frameRatePresets().size()));
    EXPECT_EQ(normalizedFieldOrder(7), kUpperFieldFirst);
    EXPECT_EQ(normalizedFieldOrder(kFullFrame), kFullFrame);
    // 27,000,000 / 29.97 is about 900900.9, so the result 900901 is not the NTSC preset's 900900.
    // 25 fps gives exactly 1080000.
    EXPECT_EQ(frameDurationForRate(29.97), 900901);
    EXPECT_EQ(frameDurationForRate(25.0), 1080000);
}

}  // namespace
}  // namespace pm
