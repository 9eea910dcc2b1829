/*
 * Lets the user switch between editing one scene and editing the whole project while keeping the
 * cursor at the same place in the project. sceneAtCursor maps a normalized project cursor to a
 * scene id, and projectPosition maps a scene's own cursor back to a project position. editScene
 * and editProject use them on the app's project and refuse while playback runs. editProject sends
 * its changes as one batch and then sets the cursor once more.
 */
#include "app/EditModes.h"

#include <algorithm>

#include "app/CPanZoomApp.h"
#include "core/ChangeHub.h"
#include "core/Project.h"
#include "core/ProjectContext.h"
#include "render/ImageCache.h"

namespace pm::EditModes {

namespace {

// The cursor is set beside its place first, so that the views hear of it even when it does not
// move.
constexpr double kBeside = 1e-6;
// Above this position the nudge goes backwards so it stays below 1: at 0.9995 the cursor is first
// set to 0.999499, not 0.999501.
constexpr double kNearTheEnd = 0.999;

}  // namespace

int sceneAtCursor(const Project& project, double cursor) {
    if (project.sceneCount() == 0) {
        return -1;
    }
    const SceneAtTime at = project.sceneAtTime(std::clamp(cursor, 0.0, 1.0));
    if (at.index >= 0) {
        return project.idAt(at.index);
    }
    // In a gap the position is turned into ticks, and the last scene starting at or before it is
    // chosen; index 0 stays chosen when every scene starts later. With starts 0, 100 and 300, a
    // length of 400 and a cursor of 0.6, the time is 240 and index 1 is chosen.
    const double time = cursor * static_cast<double>(project.projectLength());
    int chosen = 0;
    for (int i = 0; i < project.sceneCount(); ++i) {
        if (static_cast<double>(project.startAt(i)) <= time) {
            chosen = i;
        }
    }
    return project.idAt(chosen);
}

double projectPosition(const Project& project, int sceneId, double sceneCursor) {
    const int index = project.indexOf(sceneId);
    const double length = static_cast<double>(project.projectLength());
    // An unknown scene, or a project length that is zero, negative or NaN, gives position 0 and no
    // division.
    if (index < 0 || !(length > 0.0)) {
        return 0.0;
    }
    double time = static_cast<double>(project.startAt(index)) +
                  sceneCursor * static_cast<double>(project.lengthOf(sceneId));
    // With the scene starting at 100, its length 200, a cursor of 0.25 and the previous scene
    // ending at 180: 150 is raised to 180, which gives 0.45 of a length of 400.
    if (index > 0) {
        time = std::max(time, static_cast<double>(project.endAt(index - 1)));
    }
    return std::clamp(time / length, 0.0, 1.0);
}

bool editScene(CPanZoomApp& app) {
    Project& project = app.context().project();
    if (isPlaying(app.appState())) {
        return false;
    }
    const int id = sceneAtCursor(project, project.cursor());
    if (id < 0) {
        return false;
    }
    project.selectScene(id);
    return true;
}

bool editProject(CPanZoomApp& app) {
    Project& project = app.context().project();
    if (isPlaying(app.appState())) {
        return false;
    }
    const int id = project.currentSceneId();
    if (id < 0) {
        // No current scene means the project is already being edited.
        return true;
    }
    // This is read before the scene is deselected, while current() is still this scene.
    const double position = projectPosition(project, id, project.current().cursor());
    {
        ChangeBatch batch(app.context());
        project.selectScene(-1);
        app.imageCache().loadCurrentInBackground();
        project.setCursor(
            static_cast<float>(position < kNearTheEnd ? position + kBeside : position - kBeside));
    }
    project.setCursor(static_cast<float>(position));
    return true;
}

}  // namespace pm::EditModes
