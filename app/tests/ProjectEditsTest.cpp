#include <gtest/gtest.h>

#include "app/ProjectEdits.h"
#include "core/MotionParameter.h"
#include "core/Project.h"
#include "core/ProjectContext.h"
#include "core/Scene.h"
#include "document/ProjectDocument.h"
#include "document/UndoHistory.h"

namespace pm {
namespace {

// Two built-in scenes of 4 s back to back, the second edited, its cursor at a quarter.
struct Show {
    ProjectDocument document;
    ProjectContext& context = document.context();
    Project& project = context.project();
    UndoHistory& history = document.history();

    Show() {
        while (project.sceneCount() > 0) {
            project.deleteScene(0, true);
        }
        project.addScene("", 0, 4 * kTicksPerSecond);
        project.addScene("", 4 * kTicksPerSecond, 4 * kTicksPerSecond);
        history.record(4024);
    }
    Scene& edit(int index, float cursor) {
        project.selectScene(project.idAt(index));
        Scene& scene = *project.sceneAt(index);
        scene.setCursor(cursor);
        return scene;
    }
    std::string step() const { return history.undoName().value_or(""); }
};

TEST(ProjectEdits, ResetsAndTheFullscreenPoseKeyTheEditedSceneAsOneNamedStep) {
    Show show;
    EXPECT_FALSE(ProjectEdits::resetKeys(show.document, 1));  // the project: no scene edited
    Scene& scene = show.edit(1, 0.25f);
    ASSERT_TRUE(ProjectEdits::resetKeys(show.document, 1));  // Position
    EXPECT_EQ(show.step(), "Keyframes Added");
    EXPECT_FLOAT_EQ(scene.evaluate(PosX, 0.25f), 0.5f);
    // Again at the same place: the keys are there and only changed.
    ASSERT_TRUE(ProjectEdits::resetKeys(show.document, 1));
    EXPECT_EQ(show.step(), "Keyframes Modified");
    ASSERT_TRUE(show.history.undo());
    ASSERT_TRUE(show.history.undo());
    EXPECT_EQ(scene.keyCount(PosX), 0);

    scene.setCursor(0.5f);
    ASSERT_TRUE(ProjectEdits::addFullscreenKey(show.document));
    EXPECT_EQ(show.step(), "Keyframes Added");
    EXPECT_FLOAT_EQ(scene.evaluate(Angle, 0.5f), 0.0f);
    EXPECT_EQ(scene.keyCount(OffX), 1);
}

TEST(ProjectEdits, ExcessTimeIsCroppedOnlyWhenNoKeyLiesAfterTheCursor) {
    Show show;
    Scene& scene = show.edit(0, 0.5f);
    EXPECT_TRUE(ProjectEdits::canCropExcessTime(show.project));
    scene.setCursor(0.75f);
    ASSERT_TRUE(ProjectEdits::resetKeys(show.document, 5));  // a key at 3 s
    scene.setCursor(0.5f);
    EXPECT_FALSE(ProjectEdits::canCropExcessTime(show.project));
    EXPECT_FALSE(ProjectEdits::cropExcessTime(show.document));
    scene.setCursor(1.0f);
    EXPECT_FALSE(ProjectEdits::canCropExcessTime(show.project));  // nothing to crop
    scene.setCursor(0.875f);
    ASSERT_TRUE(ProjectEdits::cropExcessTime(show.document));
    EXPECT_EQ(show.step(), "Crop excess time");
    EXPECT_EQ(scene.length(), static_cast<TickTime>(3.5 * kTicksPerSecond));
    // The second scene moves up with the first's end.
    EXPECT_EQ(show.project.startAt(1), static_cast<TickTime>(3.5 * kTicksPerSecond));
}

TEST(ProjectEdits, MarkersGoWhereTheCursorIsInTheEditedObjectAndAreVisitedInTurn) {
    Show show;
    show.project.setCursor(0.25f);  // 2 s of the project
    ASSERT_TRUE(ProjectEdits::addMarker(show.document));
    EXPECT_EQ(show.step(), "Marker Added");
    show.project.setCursor(0.75f);  // 6 s
    ASSERT_TRUE(ProjectEdits::addMarker(show.document));
    ASSERT_EQ(show.context.markers().all().size(), 2u);
    EXPECT_EQ(show.context.markers().all()[1].time, 6 * kTicksPerSecond);

    // From the cursor on a marker, to the one before; none before that.
    const auto back = ProjectEdits::markerBeside(show.context, false);
    ASSERT_TRUE(back.has_value());
    EXPECT_NEAR(*back, 0.25f, 1e-6);
    show.project.setCursor(*back);
    EXPECT_FALSE(ProjectEdits::markerBeside(show.context, false).has_value());
    EXPECT_NEAR(ProjectEdits::markerBeside(show.context, true).value_or(-1.0f), 0.75f, 1e-6);

    // Within the second scene its own times: its start is 4 s, so the marker lies at a half.
    show.edit(1, 0.0f);
    EXPECT_NEAR(ProjectEdits::markerBeside(show.context, true).value_or(-1.0f), 0.5f, 1e-6);
    show.edit(1, 0.25f);
    ASSERT_TRUE(ProjectEdits::addMarker(show.document));
    EXPECT_EQ(show.context.markers().all()[1].time, 5 * kTicksPerSecond);

    ASSERT_TRUE(ProjectEdits::clearMarkers(show.document));
    EXPECT_EQ(show.step(), "Marker Deleted");
    EXPECT_TRUE(show.context.markers().all().empty());
    EXPECT_FALSE(ProjectEdits::clearMarkers(show.document));
    // One step each: undone, the three come back.
    ASSERT_TRUE(show.history.undo());
    EXPECT_EQ(show.context.markers().all().size(), 3u);
}

}  // namespace
}  // namespace pm
