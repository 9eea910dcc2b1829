/*
 * Feeds the project loader files that it did not write and files damaged on purpose, then checks
 * what comes back. buildFile puts together a two-scene project through FileStorage, one value per
 * format field. openChanged copies that file, edits the copy through a callback, opens it in the
 * fixture's document and returns 0 or the error code. The tests check that every value is read
 * back and that each broken edit fails with the load code, leaving the open project, its path and
 * its undo history untouched. They also check that lying sizes still load, and that random byte
 * damage only ever fails with one of four codes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>

#include "ProjectFixtures.h"
#include "audio/SoundTrack.h"
#include "core/ErrorInfo.h"
#include "core/MessageIds.h"
#include "core/ProjectContext.h"
#include "document/UndoHistory.h"
#include "render/SceneImage.h"
#include "store/FileStorage.h"
#include "store/StoreKey.h"

namespace pm {
namespace {

using test::kSecond;

// Writes one key node of the track format.
void putKey(StoreKey& track, int index, double value, double time, double slope, double in,
            double out, int user, int mode) {
    // Key nodes are named by their index in four digits, so index 1 becomes "0001"; the broken
    // cases reach the first key of PosX through "0000".
    char name[8];
    std::snprintf(name, sizeof name, "%04i", index);
    StoreKeyPtr k = track.createChild(name);
    k->setDouble("PzKFrValue", value);
    k->setDouble("PzKFrTime", time);
    k->setDouble("PzKFrSlope", slope);
    k->setDouble("PzKFrInLength", in);
    k->setDouble("PzKFrOutLength", out);
    k->setInt("PzKFrUserDefine", user);
    k->setInt("PzKFInterpolationMode", mode);
}

// A project file put together value by value from the format's tables, without our saver.
void buildFile(const std::string& path, const std::string& picture) {
    FileStorage storage;
    // ASSERT_TRUE in a void helper returns only from this helper on failure; the calling test goes
    // on and then fails when it opens the file.
    ASSERT_TRUE(storage.open(path, FileStorage::kCreateNew));
    StoreKeyPtr root = storage.root();
    StoreKeyPtr markers = root->createChild("MarkerSettings");
    // The count says two markers and two nodes follow; marker 0 carries number 4 at 3 s, and the
    // first test reads both back.
    markers->setInt("NbMarkers", 2);
    StoreKeyPtr m0 = markers->createChild("Marker_0");
    m0->setInt("MarkerNb", 4);
    m0->setInt64("MarkerTime", 3 * kSecond);
    StoreKeyPtr m1 = markers->createChild("Marker_1");
    m1->setInt("MarkerNb", 0);
    m1->setInt64("MarkerTime", 6 * kSecond);
    StoreKeyPtr groups = root->createChild("Groups");
    // Flags 0 leaves the camera group unlocked and Flags 1 locks the position group, as the first
    // test expects.
    groups->createChild("Camera")->setInt("Flags", 0);
    groups->createChild("Position")->setInt("Flags", 1);
    root->setString("FileType", "Rev&Udud");
    root->setInt("Version", 77);
    root->setString("ProjectType", "ProjectMacro");
    root->setDouble("VAspRatio", 1.5);
    root->setInt("AssumedWidth", 960);
    // Two scenes, matching the two ProjectKey nodes below; the broken cases raise this past the
    // nodes or make it negative.
    root->setInt("NbOfProjects", 2);

    StoreKeyPtr s0 = root->createChild("ProjectKey0");
    s0->setString("FileType", "Rev&Udud");
    // Picture preparation values that the first test reads back as gamma 1.5, contrast 20,
    // brightness -10 and auto levels on.
    StoreKeyPtr prep = s0->createChild("ImagePrep");
    prep->setDouble("Gamma", 1.5);
    prep->setDouble("Contrast", 20.0);
    prep->setDouble("Brightness", -10.0);
    prep->setInt("AutoLevels", 1);
    StoreKeyPtr r0 = s0->createChild("PzRenderSettings");
    StoreKeyPtr motion = s0->createChild("PzKeyframes");
    StoreKeyPtr posX = motion->createChild("PosX");
    posX->setInt("NbOfKF", 2);
    // Key 0 of PosX holds value 0.25 at time 0, slope 0.5, lengths 0.75 and 1.25, is user-defined,
    // and has mode 2, which must load as Linear; key 1 uses mode 3 (Spline), and Scale's single
    // key uses mode 1 (Constant).
    putKey(*posX, 0, 0.25, 0.0, 0.5, 0.75, 1.25, 1, 2);
    putKey(*posX, 1, 1.75, 0.6, -0.25, 1.0, 1.0, 0, 3);
    StoreKeyPtr scale = motion->createChild("Scale");
    scale->setInt("NbOfKF", 1);
    putKey(*scale, 0, 2.0, 0.5, 0.0, 1.0, 1.0, 0, 1);
    s0->setInt("HistChanges", 7);
    r0->setInt("BmpHasAlpha", 0);
    r0->setInt64("Length", 8 * kSecond);
    // The stored id 55 does not survive the load: the scene comes back with id 1.
    r0->setInt("ProjectID", 55);
    // Scene 0 names its picture by path, so it is read from the 130 by 100 file the test wrote,
    // the same size as BmpWidth and BmpHeight.
    r0->setString("ImageName", picture);
    r0->setString("DispImageName", "shown.png");
    r0->setInt("BmpWidth", 130);
    r0->setInt("BmpHeight", 100);

    // The second scene carries its picture as decoded pixels (form 2).
    StoreKeyPtr s1 = root->createChild("ProjectKey1");
    s1->setString("FileType", "Rev&Udud");
    s1->createChild("PzKeyframes");
    StoreKeyPtr r1 = s1->createChild("PzRenderSettings");
    r1->setInt64("Length", 4 * kSecond);
    // With an empty ImageName, the BmpData below is the picture's only source, and the loaded
    // picture's path becomes the display name in brackets.
    r1->setString("ImageName", "");
    r1->setString("DispImageName", "pixels.bmp");
    r1->setInt("BmpWidth", 100);
    r1->setInt("BmpHeight", 120);
    std::vector<std::uint8_t> pixels(4 * 100 * 120);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // Every fourth byte is 255 and each other byte is (i * 13) & 255; byte 4, the first byte
        // of pixel (1, 0), is 52, which the first test checks.
        pixels[i] = static_cast<std::uint8_t>(i % 4 == 3 ? 255 : (i * 13) & 255);
    }
    r1->setBinary("BmpData", pixels.data(), pixels.size());

    // "Bkg" bytes as byte / 255 for 33, 200 and 7.
    root->setDouble("BkgR", 33 * (1.0 / 255));
    root->setDouble("BkgG", 200 * (1.0 / 255));
    root->setDouble("BkgB", 7 * (1.0 / 255));
    StoreKeyPtr starts = root->createChild("StartTimes");
    // Scene 1 starts at 6 s, the same time as marker 1; the loader reports that start through
    // startAt(1).
    starts->createChild("SceneStartTime0")->setInt64("SceneStartTime", 0);
    starts->createChild("SceneStartTime1")->setInt64("SceneStartTime", 6 * kSecond);
    StoreKeyPtr sound = root->createChild("PzSoundSettings");
    // An empty sound file name leaves the document without a sound.
    sound->setString("SoundFilename", "");
    // The MetaData subtree is kept as it stands and read back through the document's metaData().
    root->createPath("MetaData\\Tool")->setString("By", "hand");
    // All key handles are dropped before the store is closed; openChanged and the other builders
    // in these tests keep the same order.
    root.reset();
    s0.reset(), s1.reset(), r0.reset(), r1.reset(), prep.reset(), motion.reset(), posX.reset();
    scale.reset(), markers.reset(), m0.reset(), m1.reset(), groups.reset(), starts.reset();
    sound.reset();
    ASSERT_TRUE(storage.close());
}

// Each test gets its own temporary folder and a document whose context holds the loaded project,
// its markers and the error record.
class HostileFileTest : public ::testing::Test {
protected:
    test::TempFolder folder;
    test::TestDocument doc;
    std::string file(const std::string& name) const { return folder.file(name); }

    // Opens a copy of `base` changed by `change`; the result code of the error record.
    std::uint32_t openChanged(const std::string& base, const std::function<void(StoreKey&)>& change,
                              bool* ok = nullptr) {
        const std::string path = file("changed.mzp");
        // The copy overwrites the previous case's file, so every case starts from the unchanged
        // base.
        std::filesystem::copy_file(base, path, std::filesystem::copy_options::overwrite_existing);
        {
            // The store is closed at the end of this block, before the document opens the same
            // path.
            FileStorage storage;
            EXPECT_TRUE(storage.open(path, FileStorage::kOpenExisting));
            StoreKeyPtr root = storage.root();
            change(*root);
            root.reset();
            EXPECT_TRUE(storage.close());
        }
        // The record is cleared first, so the returned code belongs to this open alone.
        doc.context().errors().clear();
        const bool opened = doc.open(path);
        if (ok != nullptr) {
            *ok = opened;
        }
        // A successful open yields 0, a code no broken case expects, so a file that loads makes
        // the comparison fail.
        return opened ? 0u : doc.context().errors().code();
    }
};

TEST_F(HostileFileTest, AFileBuiltKeyByKeyOpensWithEveryValue) {
    const std::string picture = file("pic.png");
    test::writePicture(picture, 130, 100, 3);
    const std::string path = file("hand.mzp");
    buildFile(path, picture);
    ASSERT_TRUE(doc.open(path)) << doc.context().errors().text();
    ProjectContext& context = doc.context();
    Project& project = context.project();
    ASSERT_EQ(project.sceneCount(), 2);
    EXPECT_EQ(project.idAt(0), 1);
    EXPECT_EQ(project.startAt(1), 6 * kSecond);
    EXPECT_EQ(project.sceneAt(0)->length(), 8 * kSecond);
    EXPECT_EQ(project.sceneAt(1)->length(), 4 * kSecond);
    EXPECT_DOUBLE_EQ(project.vAspRatio(), 1.5);
    EXPECT_EQ(project.assumedWidth(), 960);
    // BkgR, BkgG and BkgB of 33/255, 200/255 and 7/255 must come back as the bytes 33, 200 and 7,
    // with alpha 255.
    EXPECT_EQ(project.backgroundColour(), (Project::Colour{33, 200, 7, 255}));
    EXPECT_FALSE(context.tables().isLocked(GroupCamera));
    EXPECT_TRUE(context.tables().isLocked(GroupPosition));
    ASSERT_EQ(context.markers().all().size(), 2u);
    EXPECT_EQ(context.markers().all()[0].number, 4);
    EXPECT_EQ(context.markers().all()[0].time, 3 * kSecond);
    EXPECT_EQ(context.markers().all()[1].time, 6 * kSecond);

    Scene& first = *project.sceneAt(0);
    ASSERT_EQ(first.keyCount(PosX), 2);
    KeyframeDesc k;
    first.getKey(PosX, 0, k);
    EXPECT_FLOAT_EQ(k.value, 0.25f);
    EXPECT_FLOAT_EQ(k.slope, 0.5f);
    EXPECT_FLOAT_EQ(k.inLength, 0.75f);
    EXPECT_FLOAT_EQ(k.outLength, 1.25f);
    EXPECT_EQ(k.userDefined, 1);
    EXPECT_EQ(k.mode, InterpolationMode::Linear);
    first.getKey(PosX, 1, k);
    EXPECT_FLOAT_EQ(k.time, 0.6f);
    EXPECT_FLOAT_EQ(k.slope, -0.25f);
    EXPECT_EQ(k.mode, InterpolationMode::Spline);
    ASSERT_EQ(first.keyCount(Scale), 1);
    first.getKey(Scale, 0, k);
    EXPECT_NEAR(k.value, 2.0f, 1e-5f);
    EXPECT_EQ(k.mode, InterpolationMode::Constant);
    EXPECT_EQ(first.keyCount(Blur), 0);

    auto& image = dynamic_cast<SceneImage&>(first.picture());
    EXPECT_EQ(image.path(), picture);
    EXPECT_FLOAT_EQ(image.prepSettings().gamma(), 1.5f);
    EXPECT_FLOAT_EQ(image.prepSettings().contrast(), 20.0f);
    EXPECT_FLOAT_EQ(image.prepSettings().brightness(), -10.0f);
    EXPECT_TRUE(image.prepSettings().autoLevels());
    auto& pixels = dynamic_cast<SceneImage&>(project.sceneAt(1)->picture());
    EXPECT_EQ(pixels.width(), 100);
    EXPECT_EQ(pixels.height(), 120);
    // A picture held only as pixels is named by its display name in brackets.
    EXPECT_EQ(pixels.path(), "[pixels.bmp]");
    const std::uint32_t p = test::pixelOf(*project.sceneAt(1), 1, 0);
    EXPECT_EQ(p & 0xFF, (4 * 13) & 255);
    EXPECT_FALSE(doc.sound().isPresent());
    StoreKeyPtr tool = doc.file().metaData()->openChild("Tool");
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->readString("By"), "hand");
}

// A root that holds PzKeyframes and PzRenderSettings itself, with no ProjectType and no Length,
// loads as a single scene whose length comes from its frame count and frame rate.
TEST_F(HostileFileTest, ARootWithoutProjectTypeIsOneSceneWithAFrameBasedLength) {
    const std::string path = file("single.mzp");
    {
        FileStorage storage;
        ASSERT_TRUE(storage.open(path, FileStorage::kCreateNew));
        StoreKeyPtr root = storage.root();
        root->setString("FileType", "Rev&Udud");
        root->createChild("PzKeyframes");
        StoreKeyPtr settings = root->createChild("PzRenderSettings");
        settings->setString("ImageName", "");
        // Worked example: 250 * 1001 / 30000 = 8.3417 s; at the 27e6 ticks a second used by the
        // expected formula, this rounds to 225,225,000 ticks.
        settings->setInt("NbOfFrames", 250);
        settings->setInt("FrameRateNumerator", 30000);
        settings->setInt("FrameRateDenominator", 1001);
        settings.reset();
        root.reset();
        ASSERT_TRUE(storage.close());
    }
    ASSERT_TRUE(doc.open(path));
    ASSERT_EQ(doc.context().project().sceneCount(), 1);
    // 250 frames at 30000/1001 per second.
    EXPECT_EQ(doc.context().project().sceneAt(0)->length(),
              static_cast<TickTime>(std::floor(250.0 * 1001 / 30000 * 27e6 + 0.5)));
}

// Changes that make a project file unreadable, each with the code its load reports.
struct BrokenCase {
    const char* what;
    std::function<void(StoreKey&)> change;
    // The error code that the failed open must leave; every case listed expects 6205.
    std::uint32_t code;
};

// Each case changes one thing in the file built by buildFile; the node and value names refer to
// that file's layout.
std::vector<BrokenCase> brokenCases() {
    // A quiet NaN, for the values the loader must reject as not a number.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {
        {"wrong file type", [](StoreKey& r) { r.setString("FileType", "Other"); }, 6205},
        {"file type of another type",
         [](StoreKey& r) { r.deleteValue("FileType"), r.setInt("FileType", 1); }, 6205},
        {"a million scenes", [](StoreKey& r) { r.setInt("NbOfProjects", 1'000'000); }, 6205},
        {"more scenes than nodes", [](StoreKey& r) { r.setInt("NbOfProjects", 3); }, 6205},
        {"negative scene count", [](StoreKey& r) { r.setInt("NbOfProjects", -4); }, 6205},
        {"no render settings",
         [](StoreKey& r) { r.openChild("ProjectKey1")->deleteChild("PzRenderSettings"); }, 6205},
        {"no keyframes",
         [](StoreKey& r) { r.openChild("ProjectKey0")->deleteChild("PzKeyframes"); }, 6205},
        {"scene of another kind",
         [](StoreKey& r) { r.openChild("ProjectKey1")->setString("FileType", "x"); }, 6205},
        {"negative length",
         [](StoreKey& r) { r.openPath("ProjectKey0\\PzRenderSettings")->setInt64("Length", -5); },
         6205},
        {"aspect ratio 0", [](StoreKey& r) { r.setDouble("VAspRatio", 0.0); }, 6205},
        {"aspect ratio not a number", [nan](StoreKey& r) { r.setDouble("VAspRatio", nan); }, 6205},
        {"key value not a number",
         [nan](StoreKey& r) {
             r.openPath("ProjectKey0\\PzKeyframes\\PosX\\0000")->setDouble("PzKFrValue", nan);
         },
         6205},
        {"key count beyond the keys",
         [](StoreKey& r) {
             // The key count claims 1 << 30 keys where only two nodes exist.
             r.openPath("ProjectKey0\\PzKeyframes\\PosX")->setInt("NbOfKF", 1 << 30);
         },
         6205},
        {"zero frame rate",
         [](StoreKey& r) {
             StoreKeyPtr s = r.openPath("ProjectKey0\\PzRenderSettings");
             s->setInt("NbOfFrames", -10), s->setInt("FrameRateNumerator", 25);
             s->setInt("FrameRateDenominator", 1);
         },
         6205},
    };
}

// Each broken case must fail with its listed code, and the case's name is printed on a mismatch.
TEST_F(HostileFileTest, BrokenFilesFailWithTheLoadMessage) {
    const std::string picture = file("pic.png");
    test::writePicture(picture, 130, 100, 3);
    const std::string base = file("base.mzp");
    buildFile(base, picture);
    for (const BrokenCase& c : brokenCases()) {
        EXPECT_EQ(openChanged(base, c.change), c.code) << c.what;
    }
}

// A broken open must not replace the project already open: the extra third scene, the path and the
// undo step all survive every case.
TEST_F(HostileFileTest, ABrokenFileLeavesTheOpenProjectAsItWasAndSaysWhatIsWrong) {
    const std::string picture = file("pic.png");
    test::writePicture(picture, 130, 100, 3);
    const std::string base = file("base.mzp");
    buildFile(base, picture);
    ASSERT_TRUE(doc.open(base));
    Project& project = doc.context().project();
    // A third scene and a recorded history step make the open project differ from the file, so a
    // failed open that reset it would show.
    ASSERT_GE(project.insertSceneAt(project.projectLength(), "", 3 * kSecond), 0);
    doc.history().record(msg::kKeyframeAdded);
    // The path that openChanged writes to, which the error text must name.
    const std::string changed = file("changed.mzp");
    for (const BrokenCase& c : brokenCases()) {
        bool opened = true;
        openChanged(base, c.change, &opened);
        EXPECT_FALSE(opened) << c.what;
        EXPECT_EQ(project.sceneCount(), 3) << c.what;
        EXPECT_EQ(doc.path(), std::filesystem::path(base)) << c.what;
        EXPECT_TRUE(doc.history().canUndo()) << c.what;
        // The file is named once, then what it is not, then the detail.
        const std::string text = doc.context().errors().text();
        // find and rfind return the same position only when the path appears at most once.
        EXPECT_EQ(text.find(changed), text.rfind(changed)) << text;
        // rfind(prefix, 0) returns 0 only when the detail starts with the changed file's path
        // followed by the load message.
        EXPECT_EQ(doc.context().errors().detail().rfind(
                      changed + ": not a Pictomove project, or a damaged one (", 0),
                  0u)
            << c.what << ": " << text;
    }
}

// Files whose sizes or values are wrong but not fatal must still open with both scenes, and every
// picture must load with a positive width, whatever the loader fell back to.
TEST_F(HostileFileTest, LyingSizesAndOddValuesLoadWhatTheyCan) {
    const std::string picture = file("pic.png");
    test::writePicture(picture, 130, 100, 3);
    const std::string base = file("base.mzp");
    buildFile(base, picture);
    struct Case {
        const char* what;
        std::function<void(StoreKey&)> change;
    };
    const Case cases[] = {
        {"pixels of the wrong size",
         [](StoreKey& r) {
             // BmpWidth claims 5000 while the pixel data is sized for 100 by 120.
             r.openPath("ProjectKey1\\PzRenderSettings")->setInt("BmpWidth", 5000);
         }},
        {"embedded file size lies",
         [](StoreKey& r) {
             StoreKeyPtr s = r.openPath("ProjectKey1\\PzRenderSettings");
             // OrigBmpSize claims 1 << 30 bytes while OrigBmpData holds only 40.
             s->setInt("OrigBmpSize", 1 << 30);
             std::uint8_t junk[40] = {};
             s->setBinary("OrigBmpData", junk, sizeof junk);
         }},
        {"embedded file is junk",
         [](StoreKey& r) {
             StoreKeyPtr s = r.openPath("ProjectKey1\\PzRenderSettings");
             std::uint8_t junk[40] = {1, 2, 3};
             s->setBinary("OrigBmpData", junk, sizeof junk);
             s->setInt("OrigBmpSize", 40);
         }},
        {"huge thumbnail",
         [](StoreKey& r) {
             StoreKeyPtr s = r.openPath("ProjectKey0\\PzRenderSettings");
             s->setInt("ThumbnailWidth", 1 << 20), s->setInt("ThumbnailHeight", 1 << 20);
             s->setInt64("ImageLastModifTime", 1);
         }},
        {"sound size lies",
         [](StoreKey& r) {
             StoreKeyPtr s = r.openChild("PzSoundSettings");
             // Two billion bytes are claimed against the 16 bytes stored.
             s->setInt("SoundDataSize", 2'000'000'000);
             std::uint8_t junk[16] = {};
             s->setBinary("SoundData", junk, sizeof junk);
         }},
        {"absurd start times",
         [](StoreKey& r) {
             // The largest int64 as a start time.
             r.openPath("StartTimes\\SceneStartTime1")
                 ->setInt64("SceneStartTime", std::numeric_limits<std::int64_t>::max());
         }},
        {"marker names out of line",
         [](StoreKey& r) {
             StoreKeyPtr m = r.openChild("MarkerSettings");
             // A marker count of two billion, plus marker nodes whose names break the Marker_<n>
             // sequence.
             m->setInt("NbMarkers", 2'000'000'000);
             m->createChild("Marker_007")->setInt64("MarkerTime", 1);
             m->createChild("Marker_x")->setInt64("MarkerTime", 1);
         }},
        {"background of another type",
         [](StoreKey& r) { r.deleteValue("BkgR"), r.setString("BkgR", "red"); }},
        {"keyname naming nothing",
         [](StoreKey& r) {
             // A Keyname path that leads to no node in the file.
             r.openPath("ProjectKey0\\PzRenderSettings")->setString("Keyname", "Nowhere\\x");
         }},
    };
    for (const Case& c : cases) {
        bool ok = false;
        openChanged(base, c.change, &ok);
        EXPECT_TRUE(ok) << c.what << ": " << doc.context().errors().text();
        EXPECT_EQ(doc.context().project().sceneCount(), 2) << c.what;
        // Whatever was read, rendering reads a picture of the size the scene reports.
        for (int i = 0; i < 2; ++i) {
            ScenePicture& shown = doc.context().project().sceneAt(i)->picture();
            EXPECT_TRUE(shown.ensureLoaded()) << c.what;
            EXPECT_GT(shown.width(), 0) << c.what;
        }
    }
}

// Entries of the file's table: type at 0, size at 12 for data values.
void claimHugeValues(const std::string& path) {
    // The 32-bit entry count is read from offset 8; entries start at offset 16 and take 16 bytes
    // each, so entry i lies at 16 + 16 * i.
    auto bytes = test::readFile(path);
    ASSERT_GE(bytes.size(), 16u);
    std::uint32_t count = 0;
    std::memcpy(&count, bytes.data() + 8, 4);
    // The second bound keeps the loop inside the bytes read even when the stored count is larger
    // than the file holds.
    for (std::uint32_t i = 0; i < count && 16 + 16 * (i + 1) <= bytes.size(); ++i) {
        std::uint8_t* entry = bytes.data() + 16 + 16 * i;
        std::uint32_t type = 0;
        std::memcpy(&type, entry, 4);
        // Only entries whose type field is 5 get the size at offset 12 replaced with 0xF0000000,
        // far more than the file holds.
        if (type == 5) {
            const std::uint32_t huge = 0xF0000000u;
            std::memcpy(entry + 12, &huge, 4);
        }
    }
    test::writeFile(path, bytes);
}

// Opening a file that claims huge sizes, and then 300 randomly damaged copies of base, must never
// crash; a failed open may report only one of four codes.
TEST_F(HostileFileTest, DamagedBytesNeverCrashAndLeaveAProject) {
    const std::string picture = file("pic.png");
    test::writePicture(picture, 130, 100, 3);
    const std::string base = file("base.mzp");
    buildFile(base, picture);
    const std::string huge = file("huge.mzp");
    std::filesystem::copy_file(base, huge);
    claimHugeValues(huge);
    // The result is not checked: this open only has to return.
    doc.open(huge);

    const auto original = test::readFile(base);
    // A fixed seed makes every run damage the same bytes.
    std::mt19937 rng(7);
    const std::string path = file("damaged.mzp");
    for (int round = 0; round < 300; ++round) {
        auto bytes = original;
        // Between 1 and 8 bytes are overwritten with random values each round.
        const int flips = 1 + static_cast<int>(rng() % 8);
        for (int f = 0; f < flips; ++f) {
            bytes[rng() % bytes.size()] = static_cast<std::uint8_t>(rng());
        }
        // Rounds 0, 50, ..., 250 also cut the file to a random shorter length, which may be zero.
        if (round % 50 == 0) {
            bytes.resize(rng() % bytes.size());
        }
        test::writeFile(path, bytes);
        doc.context().errors().clear();
        if (!doc.open(path)) {
            const std::uint32_t code = doc.context().errors().code();
            EXPECT_TRUE(code == 6205 || code == 6203 || code == 6221 || code == 6219) << code;
        }
        EXPECT_GE(doc.context().project().sceneCount(), 0);
    }
    // A file that is not a store at all leaves the open project as it was.
    ASSERT_TRUE(doc.open(base));
    test::writeFile(path, {'n', 'o', 't', ' ', 'a', ' ', 's', 't', 'o', 'r', 'e'});
    EXPECT_FALSE(doc.open(path));
    EXPECT_EQ(doc.context().errors().code(), 6205u);
    EXPECT_EQ(doc.context().project().sceneCount(), 2);
    // The refused file is not what the next save writes over.
    EXPECT_EQ(doc.path(), std::filesystem::path(base));
    // Saving to the kept path writes base; the 11 bytes of the refused file are still there
    // afterwards.
    ASSERT_TRUE(doc.save(doc.path()));
    EXPECT_EQ(test::readFile(path).size(), 11u);
}

}  // namespace
}  // namespace pm
