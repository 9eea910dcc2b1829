#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "audio/AudioClock.h"
#include "audio/SoundPlayer.h"
#include "audio/SoundTrack.h"
#include "audio/WavePlayer.h"
#include "audio/tests/AudioFixtures.h"

namespace pm {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// SDL's dummy output plays at the sound's own rate without a card: tests and CI hear nothing but
// take time as a card would.
class SoundPlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ::setenv("SDL_AUDIODRIVER", "dummy", 0); }
    void SetUp() override {
        test::writeWav(m_folder.file("tone.wav"), kFormat, test::makeSignal(kFormat, 44100 * 3));
        ASSERT_TRUE(m_track.open(m_folder.file("tone.wav")).ok());
    }
    static constexpr AudioFormat kFormat{44100, 2, 16};
    test::TempFolder m_folder;
    SoundTrack m_track;
};

TEST(AudioClock, CountsFromItsReferenceWhileRunning) {
    AudioClock clock;
    const auto t0 = Clock::now();
    EXPECT_EQ(clock.seconds(t0), 0.0);
    clock.start(0.0, t0);
    EXPECT_NEAR(clock.seconds(t0 + 1500ms), 1.5, 1e-9);
    // The device says 1.4 s were heard at 1.5 s: it follows the device from there.
    clock.setReference(1.4, t0 + 1500ms);
    EXPECT_NEAR(clock.seconds(t0 + 2000ms), 1.9, 1e-9);
    clock.stop();
    EXPECT_EQ(clock.seconds(t0 + 2000ms), 0.0);
}

TEST(SoundPlayer, ScrubBlocksAreTwoSixteenthsOfASecond) {
    const struct {
        AudioFormat format;
        std::size_t bytes;
    } cases[] = {
        {{44100, 2, 16}, 16'384},  // 11,025 rounded down to 8,192: a large format
        {{48000, 2, 16}, 16'384},
        {{22050, 1, 8}, 2'756},  // small: not rounded
        {{8000, 1, 16}, 2'000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SoundPlayer::scrubBlockBytes(c.format), c.bytes) << c.format.rate;
    }
}

TEST_F(SoundPlayerTest, TheClockFollowsTheSoundAsItIsHeard) {
    SoundPlayer player(m_track);
    ASSERT_TRUE(player.startPlayback(0.5, true)) << player.problem();
    const auto started = Clock::now();
    std::this_thread::sleep_for(1200ms);
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    EXPECT_TRUE(player.busy());
    // Heard time, not queued time (a block queued is 1.16 s): near the wall, allowing for a
    // busy machine delaying the output thread.
    EXPECT_NEAR(player.clockSeconds(), elapsed, 0.25);
    const auto stopAt = Clock::now();
    player.stop();
    EXPECT_LT(Clock::now() - stopAt, 500ms);
    EXPECT_FALSE(player.busy());
    EXPECT_FALSE(player.clockRunning());
}

TEST_F(SoundPlayerTest, WithoutSoundOrCardTheClockRunsOnTheTimer) {
    SoundPlayer player(m_track);
    // Beyond the end: no sound to play, the clock alone.
    ASSERT_TRUE(player.startPlayback(10.0, true));
    EXPECT_FALSE(player.busy());
    std::this_thread::sleep_for(200ms);
    EXPECT_NEAR(player.clockSeconds(), 0.2, 0.08);

    // A card that does not open: no sound, and still a clock.
    player.setDevice("no such output device");
    EXPECT_FALSE(player.startPlayback(0.0, true));
    EXPECT_FALSE(player.problem().empty());
    EXPECT_TRUE(player.clockRunning());
    player.stop();

    SoundTrack silent;
    SoundPlayer none(silent);
    EXPECT_FALSE(none.startPlayback(0.0, true));
    EXPECT_FALSE(none.clockRunning());
}

TEST_F(SoundPlayerTest, AStopWhileTheFirstBlockIsReadLeavesNothingRunning) {
    // A compressed sound: decoding its first block takes long enough for stops to fall into it.
    const std::string mp3 = m_folder.file("tone.mp3");
    ASSERT_TRUE(
        test::runFfmpeg("-i " + m_folder.file("tone.wav") + " -c:a libmp3lame -b:a 128k " + mp3));
    SoundTrack track;
    ASSERT_TRUE(track.open(mp3).ok());
    SoundPlayer player(track);
    // How long the player takes here to have its first block and start the clock.
    ASSERT_TRUE(player.startPlayback(0.5, true)) << player.problem();
    const auto started = Clock::now();
    while (!player.clockRunning() && Clock::now() - started < 5s) {
        std::this_thread::yield();
    }
    const auto firstBlock = Clock::now() - started;
    player.stop();
    // Stops spread from before the player thread begins to past its first block: wherever a stop
    // falls, neither the clock nor the thread runs on after it.
    constexpr int kStops = 60;
    for (int i = 0; i <= kStops; ++i) {
        ASSERT_TRUE(player.startPlayback(0.5, true)) << player.problem();
        std::this_thread::sleep_for(firstBlock * 3 * i / (2 * kStops));
        player.stop();
        EXPECT_FALSE(player.clockRunning()) << i;
        EXPECT_EQ(player.clockSeconds(), 0.0) << i;
        EXPECT_FALSE(player.busy()) << i;
    }
    // A snippet stopped as it starts, alike.
    const auto t0 = Clock::now();
    for (int i = 0; i <= kStops / 3; ++i) {
        player.startScrub(1.0, true, t0 + i * 40ms);
        player.startScrub(1.1, true, t0 + i * 40ms + 20ms);
        std::this_thread::sleep_for(firstBlock * 9 * i / (2 * kStops));
        player.stop();
        EXPECT_FALSE(player.clockRunning()) << i;
        EXPECT_FALSE(player.busy()) << i;
    }
}

TEST_F(SoundPlayerTest, ADragPlaysSnippetsThatEndByThemselves) {
    SoundPlayer player(m_track);
    const auto t0 = Clock::now();
    // One isolated movement of the cursor makes no sound.
    player.startScrub(1.0, true, t0);
    EXPECT_FALSE(player.busy());
    // A drag does, and the snippet follows it.
    player.startScrub(1.1, true, t0 + 40ms);
    EXPECT_TRUE(player.busy());
    player.startScrub(1.2, true, t0 + 80ms);
    // Three blocks of about 93 ms after the last movement, the snippet has ended.
    const auto waited = Clock::now();
    while (player.busy() && Clock::now() - waited < 3s) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_FALSE(player.busy());

    player.setScrubEnabled(false);
    player.startScrub(1.0, true, t0 + 1000ms);
    player.startScrub(1.1, true, t0 + 1040ms);
    EXPECT_FALSE(player.busy());
}

}  // namespace
}  // namespace pm
