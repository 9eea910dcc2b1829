#pragma once

#include <optional>

#include "core/TickTime.h"

namespace pm {

class Project;
class ProjectContext;
class ProjectDocument;

// Edits of the scene being edited and of the project's markers that the main window carries out,
// each one change batch and one undo step. "The edited object" is the current scene while one is
// edited, else the whole project; its cursor is a fraction of its length.
namespace ProjectEdits {

// Keys the reset values of a motion group (0 All, 1 Position, 2 Scale, 3 Camera, 4 Anchor Point,
// 5 Filters) at the edited scene's cursor; "Keyframes Added" when any key was added, "Keyframes
// Modified" when keys were only changed. False without a scene edited.
bool resetKeys(ProjectDocument& document, int group);
// Keys the pose that shows the whole picture at the edited scene's cursor.
bool addFullscreenKey(ProjectDocument& document);
// Whether the edited scene may be cropped at its cursor: no key after it, and the cursor
// neither at its start nor at its end.
bool canCropExcessTime(const Project& project);
// Shortens the edited scene to its cursor ("Crop excess time").
bool cropExcessTime(ProjectDocument& document);
// Lengthens the edited scene by `duration` at its cursor, the keys after it moving with the time
// ("Time Added"). False without a scene edited, or when the project has no room.
bool addTime(ProjectDocument& document, TickTime duration);

// A marker at the edited object's cursor; "Marker Added".
bool addMarker(ProjectDocument& document);
// A marker of the edited object (by its index there) goes; "Marker Deleted".
bool deleteMarker(ProjectDocument& document, int index);
// A marker of the edited object moves from one time to another (times from the object's start);
// "Marker Moved".
bool moveMarker(ProjectDocument& document, TickTime from, TickTime to);
// Every marker of the project goes; "Marker Deleted". False when there was none.
bool clearMarkers(ProjectDocument& document);
// The edited object's cursor at its next (or previous) marker; nothing when there is none that
// way.
std::optional<float> markerBeside(const ProjectContext& context, bool next);

}  // namespace ProjectEdits

}  // namespace pm
