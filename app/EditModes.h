#pragma once

namespace pm {

class CPanZoomApp;
class Project;

// Switching between editing the whole project and editing one scene (Edit Project, Edit Scene).
// The edit mode follows the current scene (CPanZoomApp); these choose the scene and keep the
// cursor's place in the project across the switch.
namespace EditModes {

// The scene Edit Scene takes at a normalized project cursor: the one showing there; in a gap,
// or past the end, the last one starting before it; before every scene, the first. -1 without
// scenes.
int sceneAtCursor(const Project& project, double cursor);
// The normalized project position of a scene's cursor: the scene's start plus the cursor's
// offset in it, no earlier than the previous scene's end, so that the project shows this scene
// there and not the overlap before it.
double projectPosition(const Project& project, int sceneId, double sceneCursor);

// Edit Scene: the scene under the project cursor becomes current. False when there is none or
// playback runs.
bool editScene(CPanZoomApp& app);
// Edit Project: no scene current, the project cursor where the scene's cursor was. False while
// playback runs.
bool editProject(CPanZoomApp& app);

}  // namespace EditModes

}  // namespace pm
