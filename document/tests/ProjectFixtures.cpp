/*
 * Provides helpers for the project document tests. It writes deterministic PNG pictures and a
 * small WAV file to disk, and it snapshots keyframe tracks and compares two snapshots.
 * TestDocument's free-disk probe reports a value the test controls. pixelOf reads one pixel of a
 * scene's full picture. ShellLikeHooks answers missing-picture questions from a preset folder and
 * remembers the first answer, so later searches look in that folder.
 */
#include "ProjectFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/ProjectContext.h"
#include "core/Scene.h"
#include "core/SceneMotion.h"
#include "render/SceneImage.h"

namespace pm::test {

std::uint32_t pictureColour(int seed, int x, int y) {
    // Each argument is masked to 0..255, so any seed or coordinate is valid; for seed 1 at (7, 9)
    // the arguments are 89, 38 and ((7^9)+1) = 15, which tests compare against pixelOf.
    return bgra((x * 7 + seed * 40) & 255, (y * 3 + seed * 11) & 255, ((x ^ y) + seed) & 255);
}

void writePicture(const std::string& path, int width, int height, int seed) {
    // The pixel callback is the same colour function tests use for expectations, so a decoded
    // pixel can be checked without keeping the picture in memory.
    writeFile(path, encodePicture(width, height, 32, FIF_PNG,
                                  [seed](int x, int y) { return pictureColour(seed, x, y); }));
}

void writeSound(const std::string& path, double seconds) {
    const std::uint32_t rate = 8000;
    // Frame count truncates: 0.5 seconds gives 4000 frames, which is 8000 data bytes at two bytes
    // per mono 16-bit frame.
    const auto frames = static_cast<std::uint32_t>(seconds * rate);
    std::vector<std::uint8_t> out;
    // Writes the lowest `bytes` bytes of v, least significant first, as the WAV header fields
    // require.
    const auto put = [&out](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
    };
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts everything after this field: 4 for "WAVE", 8 for the fmt chunk header,
    // 16 for its body and 8 for the data header, which makes 36, plus the samples.
    put(36 + frames * 2, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // PCM format chunk: 16-byte body, format 1, one channel, the rate, bytes per second (rate ×
    // 2), block align 2 and 16 bits per sample.
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(rate, 4);
    put(rate * 2, 4);
    put(2, 2);
    put(16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put(frames * 2, 4);
    for (std::uint32_t f = 0; f < frames; ++f) {
        // A sawtooth that stays below 20000, so each sample fits in a positive signed 16-bit
        // value.
        put(static_cast<std::uint16_t>((f * 97) % 20000), 2);
    }
    writeFile(path, out);
}

std::vector<std::vector<KeyframeDesc>> allKeys(const SceneMotion& scene) {
    // There is one inner vector per parameter index, kept even when a track has no keys, so two
    // snapshots always line up by parameter.
    std::vector<std::vector<KeyframeDesc>> keys(kParameterCount);
    for (int p = 0; p < kParameterCount; ++p) {
        for (int i = 0; i < scene.keyCount(p); ++i) {
            KeyframeDesc key;
            scene.getKey(p, i, key);
            keys[p].push_back(key);
        }
    }
    return keys;
}

void expectSameKeys(const std::vector<std::vector<KeyframeDesc>>& expected,
                    const std::vector<std::vector<KeyframeDesc>>& actual) {
    // The ASSERTs return from this function at the first size mismatch, so the element loops never
    // index past a shorter vector.
    ASSERT_EQ(expected.size(), actual.size());
    for (std::size_t p = 0; p < expected.size(); ++p) {
        ASSERT_EQ(expected[p].size(), actual[p].size()) << "parameter " << p;
        for (std::size_t i = 0; i < expected[p].size(); ++i) {
            const KeyframeDesc& a = expected[p][i];
            const KeyframeDesc& b = actual[p][i];
            // Values pass through doubles; logarithmic tracks convert there and back.
            EXPECT_NEAR(a.value, b.value, 1e-5f * std::max(1.0f, std::abs(a.value)))
                << p << "/" << i;
            EXPECT_EQ(a.time, b.time) << p << "/" << i;
            EXPECT_EQ(a.slope, b.slope) << p << "/" << i;
            EXPECT_EQ(a.inLength, b.inLength) << p << "/" << i;
            EXPECT_EQ(a.outLength, b.outLength) << p << "/" << i;
            EXPECT_EQ(a.userDefined, b.userDefined) << p << "/" << i;
            EXPECT_EQ(a.mode, b.mode) << p << "/" << i;
            // The reloaded keys must come back unselected, whatever the expected key says.
            EXPECT_EQ(b.selected, 0);
        }
    }
}

TestDocument::TestDocument() {
    ProjectFile::Options options = file().options();
    // The lambda captures this, so the probe reads whatever the test last stored in freeMegabytes;
    // that value is an empty optional until a test sets it.
    options.freeMegabytes = [this](const std::filesystem::path&) -> std::optional<std::int64_t> {
        return freeMegabytes;
    };
    file().setOptions(options);
}

void TestDocument::setEmbed(bool embed) {
    // Read-modify-write keeps the other options, including the free-space probe installed by the
    // constructor.
    ProjectFile::Options options = file().options();
    options.embed = embed;
    file().setOptions(options);
}

std::uint32_t pixelOf(Scene& scene, int x, int y) {
    // Returns 0 when the picture is not a SceneImage, when access is not Full, or when there are
    // no pixels, so a 0 result can mean "nothing readable".
    auto* image = dynamic_cast<SceneImage*>(&scene.picture());
    if (image == nullptr) {
        return 0;
    }
    bool locked = false;
    PictureAccess kind = PictureAccess::Full;
    const ImageBuffer level = image->getImage(0, &locked, &kind);
    std::uint32_t value = 0;
    if (kind == PictureAccess::Full && level.pixels != nullptr) {
        // Assumes 4 bytes per pixel: x selects the byte offset 4·x inside row y.
        std::memcpy(&value, level.row(static_cast<std::uint32_t>(y)) + 4 * x, 4);
    }
    // The picture is released only when getImage reported that it locked it.
    if (locked) {
        image->releaseImage();
    }
    return value;
}

std::int32_t ShellLikeHooks::askForMissingImage(const std::string& shownPath, const std::string&,
                                                std::string& path) {
    ++asked;
    shown.push_back(shownPath);
    // With no answer folder the user "gives up": the path is cleared and 0 is returned.
    if (answerFolder.empty()) {
        path.clear();
        return 0;
    }
    const std::string leaf = std::filesystem::path(shownPath).filename().string();
    // The answer keeps the shown file's name in the answer folder, e.g. ".../old/p0.png" with
    // answerFolder ".../new" gives ".../new/p0.png".
    path = (std::filesystem::path(answerFolder) / leaf).string();
    if (tickSameFolder) {
        m_searchPath = path;
    }
    return 1;
}

std::int32_t ShellLikeHooks::searchForMissingFile(std::string& path) {
    ++searched;
    if (m_searchPath.empty()) {
        return 0;
    }
    const std::string leaf = std::filesystem::path(path).filename().string();
    // The search keeps the asked file's name but swaps in the folder of the remembered answer;
    // with nothing remembered it returns 0 and leaves path untouched.
    path = (std::filesystem::path(m_searchPath).parent_path() / leaf).string();
    return 1;
}

void ShellLikeHooks::forgetSearchFolder() {
    ++forgotten;
    // Once the remembered path is cleared, searches fail until the next answered question.
    m_searchPath.clear();
}

}  // namespace pm::test
