#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/TickTime.h"

namespace pm {

class Project;
class ProjectDocument;
class ProgressReporter;
struct InsertedPicture;

// The storyboard's edits of the scene table, each one change batch and one undo step.
namespace SceneEdits {

// The longest a project may be: two hours.
inline constexpr TickTime kMaxProjectLength = 194'400'000'000;

// Whether `count` scenes of `length` fit under the longest project, each overlapping the one
// before by the project's default overlap.
bool roomFor(const Project& project, int count, TickTime length);

// Inserts picture files as scenes after the scene at `after` (-1: first), in their order, each
// `length` long with the default keys of `keyMode` (0 at the start, 1 at start and end, 2 a
// slight motion). A file that cannot be made a scene is told to `goOn`, which answers whether to
// go on with the next. Returns the new scenes' ids; one "Scene Added" step when there are any.
std::vector<int> insertFiles(ProjectDocument& document, int after,
                             const std::vector<std::string>& files, TickTime length, int keyMode,
                             ProgressReporter* progress,
                             const std::function<bool(const InsertedPicture&)>& goOn);

// Moves the scenes, as one block in their order, to just after the scene at `target` (-1: to the
// start); one "Scene Moved" step. False when nothing moved.
bool moveScenes(ProjectDocument& document, const std::vector<int>& ids, int target);

// Deletes the scenes, closing the gaps they leave; one "Scene Deleted" step. False when none of
// the ids is in the project.
bool deleteScenes(ProjectDocument& document, const std::vector<int>& ids);

}  // namespace SceneEdits

}  // namespace pm
