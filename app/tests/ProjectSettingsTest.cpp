/*
 * Tests for the project settings form. They cover the size and picture-info texts and
 * ProjectSettings::read/apply. read takes a snapshot of the project, and of the current scene or a
 * given one. The test edits a copy, and apply compares the two snapshots and records at most one
 * undo step, named after what changed. apply asks its callback before changing the project length
 * and gathers file-load failures into a problems text instead of stopping.
 */
#include <gtest/gtest.h>

#include "app/ProjectSettings.h"
#include "core/MessageIds.h"
#include "core/ProjectContext.h"
#include "document/ProjectDocument.h"
#include "document/UndoHistory.h"

namespace pm {
namespace {

// Below 1024 bytes the count is plain. Above, it shows whole units and the rest in the next
// smaller unit as three digits. For 96,000,000 bytes that is 91 MB (95,420,416 bytes), and the
// remaining 579,584 bytes are 566 KB, giving "91.566 MB".
TEST(ProjectSettings, SizesCountTheNextSmallerUnitAfterThePoint) {
    const struct {
        std::int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 Bytes"},
        {1023, "1023 Bytes"},
        {1024, "1.000 KB"},
        {1536, "1.512 KB"},  // 512 bytes, not half a kilobyte in thousandths
        {96'000'000, "91.566 MB"},
        {(std::int64_t{1} << 30) + 5 * (1 << 20), "1.005 GB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sizeText(c.bytes), c.text) << c.bytes;
    }
    // The size is width × height × 4 bytes: 6000 × 4000 × 4 = 96,000,000. A zero size gives an
    // empty line.
    EXPECT_EQ(pictureInfoLine(6000, 4000), "6000x4000 / 91.566 MB");
    EXPECT_EQ(pictureInfoLine(0, 0), "");
}

// Two 3 s scenes end to end, then a recorded step, so the undo name before any apply is known
// ("Keyframe Added").
struct Document {
    ProjectDocument doc;
    Project& project = doc.context().project();
    Document() {
        project.insertSceneAt(0, "", 3 * kTicksPerSecond);
        project.insertSceneAt(project.projectLength(), "", 3 * kTicksPerSecond);
        doc.history().record(msg::kKeyframeAdded);
    }
};

TEST(ProjectSettings, OneActionIsOneStepNamedAfterWhatChanged) {
    Document d;
    const ProjectSettings before = ProjectSettings::read(d.doc);
    EXPECT_EQ(before.sceneCount, d.project.sceneCount());
    // No scene is selected at first, so the snapshot has no scene part.
    EXPECT_FALSE(before.hasScene);

    // Nothing changed: no step.
    EXPECT_FALSE(ProjectSettings::apply(d.doc, before, before, nullptr).changed);
    // The undo name is still the fixture's, so the no-change apply recorded nothing.
    EXPECT_EQ(d.doc.history().undoName(), "Keyframe Added");

    ProjectSettings after = before;
    after.background = {10, 20, 30, 255};
    after.aspect = ProjectSettings::Aspect::SixteenNine;
    after.targetWidth = 1280;
    after.author = "Ann";
    // Several project fields at once make one "Project Settings Changed" step. The single undo
    // below restores both aspect and background.
    ASSERT_TRUE(ProjectSettings::apply(d.doc, before, after, nullptr).changed);
    EXPECT_EQ(d.project.vAspRatio(), ProjectSettings::kSixteenNine);
    EXPECT_EQ(d.project.assumedWidth(), 1280);
    EXPECT_EQ(d.doc.history().undoName(), "Project Settings Changed");
    EXPECT_EQ(ProjectSettings::read(d.doc).author, "Ann");
    ASSERT_TRUE(d.doc.history().undo());
    EXPECT_EQ(d.project.vAspRatio(), before.customAspect);
    EXPECT_EQ(d.project.backgroundColour(), before.background);

    // The current scene's length alone: a scene step.
    d.project.selectScene(d.project.idAt(0));
    // With a scene selected, its length can be changed alone, and that is named a scene step.
    const ProjectSettings scene = ProjectSettings::read(d.doc);
    ASSERT_TRUE(scene.hasScene);
    EXPECT_EQ(scene.sceneLength, 3 * kTicksPerSecond);
    ProjectSettings longer = scene;
    longer.sceneLength = 5 * kTicksPerSecond;
    ASSERT_TRUE(ProjectSettings::apply(d.doc, scene, longer, nullptr).changed);
    EXPECT_EQ(d.project.lengthOf(d.project.idAt(0)), 5 * kTicksPerSecond);
    EXPECT_EQ(d.doc.history().undoName(), "Scene Settings Changed");

    // The storyboard's Properties: another scene than the edited one, or one while the project
    // is edited.
    for (const int edited : {d.project.idAt(0), -1}) {
        d.project.selectScene(edited);
        const int other = d.project.idAt(1);
        const ProjectSettings shown = ProjectSettings::read(d.doc, other);
        ASSERT_TRUE(shown.hasScene);
        EXPECT_EQ(shown.sceneId, other);
        ProjectSettings changed = shown;
        changed.sceneLength = shown.sceneLength + kTicksPerSecond;
        ASSERT_TRUE(ProjectSettings::apply(d.doc, shown, changed, nullptr).changed);
        EXPECT_EQ(d.project.lengthOf(other), changed.sceneLength);
        EXPECT_EQ(d.project.lengthOf(d.project.idAt(0)), 5 * kTicksPerSecond);
    }
}

TEST(ProjectSettings, TheProjectLengthIsEditableOnlyWithScenesAndNoneOpen) {
    Document d;
    ProjectDocument empty;
    while (empty.context().project().sceneCount() > 0) {
        ASSERT_TRUE(empty.context().project().deleteScene(0, true));
    }
    // The project length is editable only with at least one scene and none selected.
    EXPECT_FALSE(ProjectSettings::read(empty).lengthEditable);
    EXPECT_TRUE(ProjectSettings::read(d.doc).lengthEditable);
    d.project.selectScene(d.project.idAt(1));
    EXPECT_FALSE(ProjectSettings::read(d.doc).lengthEditable);
}

TEST(ProjectSettings, TheProjectLengthChangesOnlyWhenTheUserAgrees) {
    for (const bool agree : {false, true}) {
        Document d;
        const ProjectSettings before = ProjectSettings::read(d.doc);
        ProjectSettings after = before;
        after.projectLength = 2 * before.projectLength;
        int asked = 0;
        // The callback is asked exactly once. A refusal leaves the length as it was, and since
        // nothing else differs, apply reports no change.
        const bool changed = ProjectSettings::apply(d.doc, before, after, [&] {
                                 ++asked;
                                 return agree;
                             }).changed;
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(changed, agree);
        EXPECT_EQ(d.project.projectLength(), agree ? after.projectLength : before.projectLength);
    }
}

TEST(ProjectSettings, APictureOrSoundThatDoesNotLoadIsReportedAndTheRestApplies) {
    Document d;
    d.project.selectScene(d.project.idAt(1));
    const ProjectSettings before = ProjectSettings::read(d.doc);
    ProjectSettings after = before;
    after.scenePicture = "/no/such/picture.jpg";
    after.soundFile = "/no/such/sound.wav";
    after.targetWidth = 640;
    // Files that fail to load are named in problems, while the width still applies. The picture
    // stays the built-in one, and the context's error log holds no failure.
    const auto applied = ProjectSettings::apply(d.doc, before, after, nullptr);
    EXPECT_TRUE(applied.changed);
    EXPECT_NE(applied.problems.find("/no/such/picture.jpg"), std::string::npos) << applied.problems;
    EXPECT_NE(applied.problems.find("/no/such/sound.wav"), std::string::npos) << applied.problems;
    EXPECT_EQ(d.project.assumedWidth(), 640);
    EXPECT_TRUE(d.project.sceneAt(1)->picture().isDefault());
    EXPECT_FALSE(d.doc.context().errors().hasFailure());
}

}  // namespace
}  // namespace pm
