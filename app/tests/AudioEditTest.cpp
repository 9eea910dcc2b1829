/*
 * Tests AudioEdit, which takes a ProjectSettings sound record and the loaded sound's length, or
 * std::nullopt when the sound is not loaded. It keeps in, out and fades within the sound and the
 * trim, and copies them back with writeTo. Times are in ticks.
 */
#include <gtest/gtest.h>

#include "app/AudioEdit.h"

namespace pm {
namespace {

// One second in ticks, so 5 * s is five seconds.
constexpr TickTime s = kTicksPerSecond;

// Every record names the same sound file and has a 20 s project, and the times are set by the
// caller.
ProjectSettings record(TickTime in, TickTime out, TickTime fadeIn, TickTime fadeOut) {
    ProjectSettings r;
    r.soundFile = "/music/song.ogg";
    r.soundIn = in;
    r.soundOut = out;
    r.soundFadeIn = fadeIn;
    r.soundFadeOut = fadeOut;
    r.projectLength = 20 * s;
    return r;
}

TEST(AudioEdit, WithoutASoundTheAxisIsAMinuteAndOkLeavesNoSound) {
    ProjectSettings none = record(0, 0, 0, 0);
    none.soundFile.clear();
    const AudioEdit edit(none, std::nullopt);
    EXPECT_FALSE(edit.hasSound());
    // With no sound loaded, the axis is 60 s long.
    EXPECT_EQ(edit.soundLength(), 60 * s);
    ProjectSettings out = record(s, 5 * s, s, s);
    edit.writeTo(out);
    EXPECT_EQ(out.soundFile, "");
    // A zero sum shows that all four times were cleared.
    EXPECT_EQ(out.soundIn + out.soundOut + out.soundFadeIn + out.soundFadeOut, 0);
    EXPECT_EQ(out.projectLength, 20 * s);

    // A sound that does not load now (its file moved away) is not dropped by OK; Remove does.
    AudioEdit unread(record(s, 5 * s, s, s), std::nullopt);
    EXPECT_FALSE(unread.hasSound());
    ProjectSettings kept = none;
    unread.writeTo(kept);
    EXPECT_EQ(kept.soundFile, "/music/song.ogg");
    EXPECT_EQ(kept.soundOut, 5 * s);
    unread.remove();
    unread.writeTo(kept);
    EXPECT_EQ(kept.soundFile, "");
}

TEST(AudioEdit, TimesStayWithinTheSoundAndTheFadesWithinTheTrim) {
    // An out point of 0 is the whole sound.
    AudioEdit edit(record(2 * s, 0, s, s), 30 * s);
    // An out point of 0 becomes the 30 s length, and the trim is 30 - 2 = 28 s.
    EXPECT_EQ(edit.out(), 30 * s);
    EXPECT_EQ(edit.trimmed(), 28 * s);
    edit.setInAtCursor(0.5);
    // Half of the 30 s sound puts the in point at 15 s.
    EXPECT_EQ(edit.in(), 15 * s);
    edit.setOutAtCursor(2.0);  // past the end: the end
    EXPECT_EQ(edit.out(), 30 * s);
    edit.setIn(40 * s);  // past the out point: just before it
    EXPECT_EQ(edit.in(), 30 * s - 1);
    EXPECT_LE(edit.fadeIn(), edit.trimmed());
    edit.setIn(0);
    edit.setFadeOut(50 * s);
    // With in at 0, the trim is 30 s, so the 50 s fade out is cut to 30 s.
    EXPECT_EQ(edit.fadeOut(), 30 * s);
    edit.setTrimmed(10 * s);
    // Setting the trim to 10 s moves out to in + 10 s, and the 30 s fade out shrinks to 10 s.
    EXPECT_EQ(edit.out(), 10 * s);
    EXPECT_EQ(edit.fadeOut(), 10 * s);
    edit.setFadeIn(3 * s);
    // Another sound comes whole, the fades kept where they fit.
    edit.choose("/music/other.wav", 4 * s);
    EXPECT_EQ(edit.in(), 0);
    EXPECT_EQ(edit.out(), 4 * s);
    EXPECT_EQ(edit.fadeIn(), 3 * s);
    // The 3 s fade in fits the 4 s sound, but the 10 s fade out is cut to 4 s.
    EXPECT_EQ(edit.fadeOut(), 4 * s);
    ProjectSettings out = record(0, 0, 0, 0);
    edit.writeTo(out);
    EXPECT_EQ(out.soundFile, "/music/other.wav");
    EXPECT_EQ(out.soundOut, 4 * s);
    edit.remove();
    EXPECT_FALSE(edit.hasSound());
    EXPECT_EQ(edit.trimmed(), 0);
}

// The project takes the trimmed length clamped to 1 s and 7200 s: 0.4 s becomes 1 s, 3 h becomes
// 7200 s, and 7 s stays 7 s.
TEST(AudioEdit, TheProjectTakesTheTrimmedLengthWithinOneSecondAndTwoHours) {
    const struct {
        TickTime sound, in, out, project;
    } cases[] = {
        {10 * s, 0, 4 * s / 10, s},                        // 0.4 s: 1 s
        {5 * 3600 * s, 3600 * s, 4 * 3600 * s, 7200 * s},  // 3 hours: 7200 s
        {10 * s, 2 * s, 9 * s, 7 * s},
    };
    for (const auto& c : cases) {
        AudioEdit edit(record(c.in, c.out, 0, 0), c.sound);
        // The out point is printed on failure to tell the cases apart.
        EXPECT_EQ(edit.projectFromTrim(), c.project) << c.out;
        edit.setProjectLength(edit.projectFromTrim());
        ProjectSettings out = record(0, 0, 0, 0);
        edit.writeTo(out);
        EXPECT_EQ(out.projectLength, c.project);
    }
}

}  // namespace
}  // namespace pm
