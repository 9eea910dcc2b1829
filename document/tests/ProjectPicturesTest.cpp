/*
 * Tests how saving and opening treat scene pictures: linking them by path versus embedding them in
 * the project file, deferring the decode of unchanged pictures, finding moved or missing pictures
 * through host hooks or beside the project file, and autosave copies. Each test builds scenes from
 * generated PNGs in a temporary folder and saves them through doc. It then reopens the result in
 * fresh TestDocuments, or reads the saved keys under "ProjectKey<n>\PzRenderSettings" directly
 * through FileStorage. Because pictures come from pictureColour, any loaded pixel can be checked
 * against its seed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "ProjectFixtures.h"
#include "core/ErrorInfo.h"
#include "core/ProjectContext.h"
#include "document/DocumentHooks.h"
#include "render/SceneImage.h"
#include "store/FileStorage.h"
#include "store/StoreKey.h"

namespace pm {
namespace {

using test::kSecond;

SceneImage& imageOf(Project& project, int index) {
    // The reference dynamic_cast throws std::bad_cast if the picture is not a SceneImage, which
    // fails the test instead of returning a null.
    return dynamic_cast<SceneImage&>(project.sceneAt(index)->picture());
}

class ProjectPicturesTest : public ::testing::Test {
protected:
    test::TempFolder folder;
    test::TestDocument doc;
    // Declared after doc so that doc is constructed before this reference is bound.
    Project& project = doc.context().project();

    std::string file(const std::string& name) const { return folder.file(name); }

    void makeScenes(const std::string& subfolder, int count) {
        std::filesystem::create_directories(file(subfolder));
        // Scene 0 is deleted before the loop, and the new scenes then take indices 0..count-1 in
        // order.
        project.deleteScene(0, false);
        for (int i = 0; i < count; ++i) {
            const std::string picture = file(subfolder + "/p" + std::to_string(i) + ".png");
            // Picture i is (150 + 10i) × 110 with seed i + 1, so scene 1 uses seed 2 and is 160
            // wide.
            test::writePicture(picture, 150 + 10 * i, 110, i + 1);
            // Scenes start 4 seconds apart and last 5 seconds each. The ASSERT only leaves this
            // helper, so callers continue after a failed add.
            ASSERT_GE(project.addScene(picture, i * 4 * kSecond, 5 * kSecond), 0)
                << doc.context().errors().text();
        }
    }

    StoreKeyPtr renderSettings(FileStorage& storage, int index) {
        return storage.root()->openPath("ProjectKey" + std::to_string(index) +
                                        "\\PzRenderSettings");
    }
};

TEST_F(ProjectPicturesTest, WithoutEmbeddingOnlyPathsAreWritten) {
    makeScenes("pics", 2);
    doc.setEmbed(false);
    const std::string path = file("paths.mzp");
    ASSERT_TRUE(doc.save(path));
    FileStorage storage;
    ASSERT_TRUE(storage.open(path, FileStorage::kReadOnly));
    for (int i = 0; i < 2; ++i) {
        StoreKeyPtr settings = renderSettings(storage, i);
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings->readString("ImageName"), file("pics/p" + std::to_string(i) + ".png"));
        EXPECT_EQ(settings->readString("DispImageName"), "p" + std::to_string(i) + ".png");
        EXPECT_EQ(settings->valueType("OrigBmpData"), ValueType::None);
        EXPECT_EQ(settings->valueType("BmpData"), ValueType::None);
        EXPECT_EQ(settings->getInt("BmpWidth", 0), 150 + 10 * i);
        EXPECT_EQ(settings->getInt("ThumbnailWidth", 0), 200);
        // The thumbnail is 200 wide with height scaled by integer division: 22000/150 = 146 for
        // scene 0 and 22000/160 = 137 for scene 1.
        EXPECT_EQ(settings->getInt("ThumbnailHeight", 0), (110 * 200) / (150 + 10 * i));
    }
}

TEST_F(ProjectPicturesTest, EmbeddedPicturesStayEmbeddedAfterTheirFilesAreDeleted) {
    makeScenes("pics", 2);
    const std::string path = file("embedded.mzp");
    // doc keeps its default options here, and the pictures survive the deletion below only because
    // the save put them in the file.
    ASSERT_TRUE(doc.save(path));
    std::filesystem::remove_all(file("pics"));

    test::TestDocument other;
    other.setEmbed(false);
    ASSERT_TRUE(other.open(path)) << other.context().errors().text();
    Project& loaded = other.context().project();
    // Saved again, even with embedding switched off, the pictures go along: copied from the
    // file loaded before.
    ASSERT_TRUE(other.save(file("again.mzp")));
    std::filesystem::remove(path);
    // Scene 1 was made with seed 2.
    EXPECT_EQ(test::pixelOf(*loaded.sceneAt(1), 7, 9), test::pictureColour(2, 7, 9));

    test::TestDocument third;
    ASSERT_TRUE(third.open(file("again.mzp")));
    Project& last = third.context().project();
    ASSERT_EQ(last.sceneCount(), 2);
    for (int i = 0; i < 2; ++i) {
        // An embedded picture's path is its file name in brackets.
        EXPECT_EQ(imageOf(last, i).path(), "[p" + std::to_string(i) + ".png]");
        EXPECT_FALSE(imageOf(last, i).isDefault());
        EXPECT_EQ(test::pixelOf(*last.sceneAt(i), 5, 3), test::pictureColour(i + 1, 5, 3)) << i;
    }
    FileStorage storage;
    ASSERT_TRUE(storage.open(file("again.mzp"), FileStorage::kReadOnly));
    StoreKeyPtr settings = renderSettings(storage, 0);
    EXPECT_GT(settings->getInt("OrigBmpSize", 0), 0);
    // With "x" as the default, an empty result shows the name is stored as an empty string rather
    // than left out.
    EXPECT_EQ(settings->readString("ImageName", "x"), "");
}

TEST_F(ProjectPicturesTest, AnUnchangedPictureIsNotDecodedWhileOpening) {
    makeScenes("pics", 2);
    doc.setEmbed(false);
    const std::string path = file("thumbs.mzp");
    ASSERT_TRUE(doc.save(path));
    // The second picture changes after the save.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The new picture has the same 160 × 110 size as the old p1, so only its pixels differ from
    // what the save recorded.
    test::writePicture(file("pics/p1.png"), 160, 110, 9);

    test::TestDocument other;
    ASSERT_TRUE(other.open(path));
    Project& loaded = other.context().project();
    SceneImage& unchanged = imageOf(loaded, 0);
    // The unchanged picture stays undecoded; its width comes from the saved settings, and its
    // proxy must match the original's row for row.
    EXPECT_FALSE(unchanged.isLoaded());
    EXPECT_EQ(unchanged.width(), 150);
    EXPECT_EQ(unchanged.path(), file("pics/p0.png"));
    const ImageBuffer stored = unchanged.proxy();
    const ImageBuffer original = imageOf(project, 0).proxy();
    ASSERT_EQ(stored.width, original.width);
    ASSERT_EQ(stored.height, original.height);
    EXPECT_EQ(std::memcmp(stored.row(7), original.row(7), 4 * stored.width), 0);
    // The changed picture is decoded during open and shows the new seed 9.
    EXPECT_TRUE(imageOf(loaded, 1).isLoaded());
    EXPECT_EQ(test::pixelOf(*loaded.sceneAt(1), 2, 2), test::pictureColour(9, 2, 2));
    // When it is needed, the picture is read from its file.
    EXPECT_EQ(test::pixelOf(*loaded.sceneAt(0), 4, 6), test::pictureColour(1, 4, 6));
}

TEST_F(ProjectPicturesTest, MovedPicturesAreFoundInTheFolderOfTheFirstOneLocated) {
    makeScenes("old", 3);
    doc.setEmbed(false);
    const std::string path = file("moved.mzp");
    ASSERT_TRUE(doc.save(path));
    std::filesystem::rename(file("old"), file("new"));

    test::ShellLikeHooks hooks;
    hooks.answerFolder = file("new");
    test::TestDocument other;
    other.context().setHooks(&hooks);
    ASSERT_TRUE(other.open(path));
    // Only p0 is asked about; the other two are found by searching the folder remembered from that
    // answer.
    EXPECT_EQ(hooks.asked, 1);
    ASSERT_EQ(hooks.shown.size(), 1u);
    EXPECT_EQ(hooks.shown[0], file("old/p0.png"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(other.context().project().sceneAt(i)->picture().path(),
                  file("new/p" + std::to_string(i) + ".png"));
    }
    EXPECT_FALSE(other.context().errors().hasFailure());
    // The next project asks again.
    hooks.answerFolder.clear();
    ASSERT_TRUE(other.open(path));
    // Asked three more times: with no answer folder, each of the three pictures produces a
    // question.
    EXPECT_EQ(hooks.asked, 4);
    // Detached so the context no longer refers to the local hooks object.
    other.context().setHooks(nullptr);
}

TEST_F(ProjectPicturesTest, GivingUpOnAPictureLeavesTheDefaultPictureWithoutAMessage) {
    makeScenes("gone", 1);
    doc.setEmbed(false);
    const std::string path = file("gone.mzp");
    ASSERT_TRUE(doc.save(path));
    std::filesystem::remove_all(file("gone"));
    test::ShellLikeHooks hooks;
    test::TestDocument other;
    other.context().setHooks(&hooks);
    ASSERT_TRUE(other.open(path));
    // The hooks have no answer folder, so the single question is answered by giving up.
    EXPECT_EQ(hooks.asked, 1);
    EXPECT_TRUE(other.context().project().sceneAt(0)->picture().isDefault());
    EXPECT_EQ(other.context().project().sceneAt(0)->picture().path(), "");
    EXPECT_FALSE(other.context().errors().hasFailure());
    other.context().setHooks(nullptr);
}

TEST_F(ProjectPicturesTest, WithoutWindowsAMissingPictureIsLookedForBesideTheProjectFile) {
    makeScenes("far", 1);
    doc.setEmbed(false);
    std::filesystem::create_directories(file("near"));
    const std::string path = file("near/near.mzp");
    ASSERT_TRUE(doc.save(path));
    std::filesystem::rename(file("far/p0.png"), file("near/p0.png"));
    test::TestDocument other;
    ASSERT_TRUE(other.open(path));
    // No hooks are installed, yet the picture is found in the project file's own folder.
    EXPECT_EQ(other.context().project().sceneAt(0)->picture().path(), file("near/p0.png"));
}

TEST_F(ProjectPicturesTest, ALinkedProjectStaysLinkedAndAMissingPictureKeepsItsPath) {
    makeScenes("pics", 3);
    doc.setEmbed(false);
    const std::string path = file("linked.mzp");
    ASSERT_TRUE(doc.save(path));
    const auto linkedSize = std::filesystem::file_size(path);
    const std::string missing = file("pics/p1.png");
    std::filesystem::rename(missing, file("p1-away.png"));

    // Opened where pictures go into the project unless it links them ("BmpInPzp", the
    // default), and the user answers "Use Default Image" for the missing one.
    test::ShellLikeHooks hooks;
    test::TestDocument other;
    other.context().setHooks(&hooks);
    ASSERT_TRUE(other.open(path));
    Project& loaded = other.context().project();
    // The empty answer folder means the user's answer counts as "use the default" for p1.
    ASSERT_TRUE(loaded.sceneAt(1)->picture().isDefault());
    // A new picture follows the preference.
    const std::string added = file("added.png");
    test::writePicture(added, 140, 120, 7);
    ASSERT_GE(loaded.addScene(added, loaded.projectLength(), 3 * kSecond), 0);
    // Lengthening scene 0 is checked after reopening, further down.
    ASSERT_TRUE(loaded.setSceneLength(0, 6 * kSecond, true));
    // Saved twice: what the first save linked, the second keeps linked.
    ASSERT_TRUE(other.save(path)) << other.context().errors().text();
    ASSERT_TRUE(other.save(path)) << other.context().errors().text();
    other.context().setHooks(nullptr);
    {
        FileStorage storage;
        ASSERT_TRUE(storage.open(path, FileStorage::kReadOnly));
        for (int i = 0; i < 3; ++i) {
            StoreKeyPtr settings = renderSettings(storage, i);
            ASSERT_TRUE(settings);
            EXPECT_EQ(settings->readString("ImageName"),
                      file("pics/p" + std::to_string(i) + ".png"));
            EXPECT_EQ(settings->readString("DispImageName"), "p" + std::to_string(i) + ".png");
            EXPECT_EQ(settings->valueType("OrigBmpData"), ValueType::None) << i;
            EXPECT_EQ(settings->valueType("BmpData"), ValueType::None) << i;
        }
        // The missing picture's stored width, 160, survives both saves even though the picture was
        // never found.
        EXPECT_EQ(renderSettings(storage, 1)->getInt("BmpWidth", 0), 160);
        // Scene 3 is the added picture, embedded because the preference says so.
        EXPECT_GT(renderSettings(storage, 3)->getInt("OrigBmpSize", 0), 0);
    }
    const auto addedSize = std::filesystem::file_size(added);
    // The file may grow by about one copy of the added picture plus 300,000 bytes, so no linked
    // picture was pulled into it.
    EXPECT_LT(std::filesystem::file_size(path), linkedSize + addedSize + 300'000);

    // The picture back where it was, the scene finds it again.
    std::filesystem::rename(file("p1-away.png"), missing);
    test::TestDocument third;
    ASSERT_TRUE(third.open(path));
    Project& again = third.context().project();
    ASSERT_EQ(again.sceneCount(), 4);
    EXPECT_EQ(again.sceneAt(1)->picture().path(), missing);
    EXPECT_FALSE(again.sceneAt(1)->picture().isDefault());
    // The found picture shows seed 2, the colours p1 was written with.
    EXPECT_EQ(test::pixelOf(*again.sceneAt(1), 3, 4), test::pictureColour(2, 3, 4));
    // Scene 0's edited length survives the reload.
    EXPECT_EQ(again.sceneAt(0)->length(), 6 * kSecond);
}

TEST_F(ProjectPicturesTest, AnAutosaveCopyKeepsTheNameOfAMissingPicture) {
    makeScenes("pics", 2);
    doc.setEmbed(false);
    const std::string path = file("linked.mzp");
    ASSERT_TRUE(doc.save(path));
    std::filesystem::remove(file("pics/p0.png"));
    test::TestDocument other;
    ASSERT_TRUE(other.open(path));
    ASSERT_TRUE(other.context().project().sceneAt(0)->picture().isDefault());
    ASSERT_TRUE(other.saveCopy(file("copy.mzp")));
    FileStorage storage;
    ASSERT_TRUE(storage.open(file("copy.mzp"), FileStorage::kReadOnly));
    // The copy keeps the lost picture's full path, not an empty name.
    EXPECT_EQ(renderSettings(storage, 0)->readString("ImageName"), file("pics/p0.png"));
}

TEST_F(ProjectPicturesTest, AProjectBackFromItsAutosaveCopyHoldsAndLinksAsItsOwnFileWould) {
    makeScenes("pics", 1);
    doc.setEmbed(false);
    const std::string path = file("linked.mzp");
    ASSERT_TRUE(doc.save(path));
    test::TestDocument other;
    ASSERT_TRUE(other.open(path));
    Project& edited = other.context().project();
    const std::string added = file("added.png");
    test::writePicture(added, 140, 120, 7);
    ASSERT_GE(edited.addScene(added, edited.projectLength(), 3 * kSecond), 0);
    ASSERT_TRUE(other.saveCopy(file("copy.mzp")));

    // Restored from the copy and saved where it came from: the picture the project links stays
    // linked, the new one goes in as the preference says.
    test::TestDocument restored;
    ASSERT_TRUE(restored.open(file("copy.mzp")));
    ASSERT_TRUE(restored.save(path));
    FileStorage storage;
    ASSERT_TRUE(storage.open(path, FileStorage::kReadOnly));
    // Scene 0 stays a linked path without embedded data, while scene 1, the added picture, is
    // embedded.
    EXPECT_EQ(renderSettings(storage, 0)->readString("ImageName"), file("pics/p0.png"));
    EXPECT_EQ(renderSettings(storage, 0)->valueType("OrigBmpData"), ValueType::None);
    EXPECT_EQ(renderSettings(storage, 1)->readString("ImageName", "x"), "");
    EXPECT_GT(renderSettings(storage, 1)->getInt("OrigBmpSize", 0), 0);
}

TEST_F(ProjectPicturesTest, AnAutosaveCopyHoldsThePicturesItsProjectHolds) {
    makeScenes("pics", 2);
    doc.setEmbed(true);
    const std::string path = file("held.mzp");
    ASSERT_TRUE(doc.save(path));
    // The pictures' files go: the project file is all there is of them.
    std::filesystem::remove_all(file("pics"));
    test::TestDocument other;
    ASSERT_TRUE(other.open(path));
    ASSERT_TRUE(other.saveCopy(file("copy.mzp")));
    test::TestDocument restored;
    ASSERT_TRUE(restored.open(file("copy.mzp")));
    for (int i = 0; i < 2; ++i) {
        Scene& scene = *restored.context().project().sceneAt(i);
        EXPECT_FALSE(scene.picture().isDefault()) << i;
        // Pixels can only come from the copy, since the files were deleted before it was made.
        EXPECT_EQ(test::pixelOf(scene, 11, 13), test::pictureColour(i + 1, 11, 13)) << i;
    }
}

TEST_F(ProjectPicturesTest, APictureWhoseFileCannotBeReadIsEmbeddedAsPixels) {
    makeScenes("pics", 1);
    // The picture is decoded before its file is removed, so its pixels are still in memory when
    // saving.
    ASSERT_TRUE(imageOf(project, 0).ensureLoaded());
    std::filesystem::remove(file("pics/p0.png"));
    const std::string path = file("pixels.mzp");
    ASSERT_TRUE(doc.save(path));
    // The save still succeeds but leaves this error code in the context.
    EXPECT_EQ(doc.context().errors().code(), 6208u);
    test::TestDocument other;
    ASSERT_TRUE(other.open(path));
    EXPECT_EQ(test::pixelOf(*other.context().project().sceneAt(0), 11, 13),
              test::pictureColour(1, 11, 13));
    FileStorage storage;
    ASSERT_TRUE(storage.open(path, FileStorage::kReadOnly));
    // Raw pixels take 4 bytes each: 4 × 150 × 110 = 66,000 bytes for the 150 × 110 picture.
    EXPECT_EQ(renderSettings(storage, 0)->valueSize("BmpData"), 4 * 150 * 110);
}

}  // namespace
}  // namespace pm
