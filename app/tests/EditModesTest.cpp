#include <gtest/gtest.h>

#include "AppTestEnvironment.h"
#include "app/CPanZoomApp.h"
#include "app/EditModes.h"
#include "core/Project.h"
#include "core/ProjectContext.h"

namespace pm {
namespace {

constexpr double kSecond = static_cast<double>(kTicksPerSecond);

// Scenes A (0 to 4 s) and B (3 to 8 s) overlapping by a second, a gap, C (10 to 12 s).
struct ThreeScenes {
    test::ScratchHome scratch;
    CPanZoomApp app{scratch.registry()};
    Project& project = app.context().project();
    int a = -1, b = -1, c = -1;

    ThreeScenes() {
        app.deferExporters(true);
        EXPECT_TRUE(app.initInstance(CommandLine{}, false)) << app.errors().text();
        while (project.sceneCount() > 0) {
            project.deleteScene(0, false);
        }
        a = project.addScene("", 0, 4 * kTicksPerSecond);
        b = project.addScene("", 3 * kTicksPerSecond, 5 * kTicksPerSecond);
        c = project.addScene("", 10 * kTicksPerSecond, 2 * kTicksPerSecond);
    }
    ~ThreeScenes() { app.exitInstance(); }
    double at(double seconds) const { return seconds * kSecond / project.projectLength(); }
};

TEST(EditModes, TheSceneUnderTheCursorAndTheCursorsPlaceInTheProject) {
    ThreeScenes show;
    const Project& p = show.project;
    ASSERT_EQ(p.sceneCount(), 3);
    ASSERT_EQ(p.projectLength(), 12 * kTicksPerSecond);
    const struct {
        double seconds;
        int scene;
    } under[] = {
        {1.0, show.a},  {3.5, show.a},  // in the overlap the scene that began first
        {5.0, show.b},  {9.0, show.b},  // in the gap the last one begun
        {11.0, show.c}, {12.0, show.c},
    };
    for (const auto& u : under) {
        EXPECT_EQ(EditModes::sceneAtCursor(p, show.at(u.seconds)), u.scene) << u.seconds;
    }
    // B's first moment lies in the overlap, where the project shows A: its end is taken.
    EXPECT_DOUBLE_EQ(EditModes::projectPosition(p, show.b, 0.0), show.at(4.0));
    EXPECT_DOUBLE_EQ(EditModes::projectPosition(p, show.b, 0.5), show.at(5.5));
    EXPECT_DOUBLE_EQ(EditModes::projectPosition(p, show.c, 1.0), 1.0);
    EXPECT_DOUBLE_EQ(EditModes::projectPosition(p, 999, 0.5), 0.0);
}

TEST(EditModes, EditSceneAndBackKeepTheCursorsPlace) {
    ThreeScenes show;
    Project& p = show.project;
    p.setCursor(static_cast<float>(show.at(9.0)));
    ASSERT_TRUE(EditModes::editScene(show.app));
    EXPECT_EQ(p.currentSceneId(), show.b);
    EXPECT_EQ(show.app.editMode(), EditMode::Scene);

    p.current().setCursor(0.5f);
    ASSERT_TRUE(EditModes::editProject(show.app));
    EXPECT_EQ(p.currentSceneId(), -1);
    EXPECT_EQ(show.app.editMode(), EditMode::Project);
    EXPECT_FLOAT_EQ(p.cursor(), static_cast<float>(show.at(5.5)));

    // Not while playing, and not without scenes.
    show.app.setAppState(AppState::Playing);
    EXPECT_FALSE(EditModes::editScene(show.app));
    show.app.setAppState(AppState::Idle);
    while (p.sceneCount() > 0) {
        p.deleteScene(0, false);
    }
    EXPECT_FALSE(EditModes::editScene(show.app));
}

}  // namespace
}  // namespace pm
