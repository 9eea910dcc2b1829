#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ItemList.h"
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

// The scenes' ids in project order.
std::vector<int> sceneIds(const Project& project);

// Whether `count` scenes of `length` fit under the longest project.
bool roomFor(const Project& project, int count, TickTime length);

// Inserts picture files as scenes after the scene at `after` (-1: first), in their order, each
// `length` long with the default keys of `keyMode` (0 at the start, 1 at start and end, 2 a
// slight motion). A file that cannot be made a scene is told to `goOn`, which answers whether to
// go on with the next. Returns the new scenes' ids; one "Scene Added" step when there are any.
std::vector<int> insertFiles(ProjectDocument& document, int after,
                             const std::vector<std::string>& files, TickTime length, int keyMode,
                             ProgressReporter* progress,
                             const std::function<bool(const InsertedPicture&)>& goOn);

// Inserts copies of the scenes (those still in the project, in the order given) after the scene
// at `after` (-1: first). A copy that fails is told to `goOn` with the model's reason, which
// answers whether to go on. Returns the copies' ids; one "Scene Added" step when there are any.
std::vector<int> copyScenes(ProjectDocument& document, const std::vector<int>& ids, int after,
                            const std::function<bool(int id, const std::string& problem)>& goOn);

// Lays a motion template onto a scene: its keys replaced by the template's, stretched to the
// scene's length; one step "Template Applied". False with the reason in the error record.
bool applyTemplate(ProjectDocument& document, int sceneId, const std::string& path);

// The scenes (those of the ids still in the project) as a list for the program's clipboard: their
// ids, and what a paste into another project needs of them.
std::shared_ptr<const ItemList> copyList(const Project& project, const std::vector<int>& ids);
// Pastes a list of scenes after the scene at `after` (-1: first): copies of the scenes still in
// this project as they are, else new scenes made from the copied pictures, lengths and keys. A
// scene that cannot be made is told to `goOn` with its place in the list and the reason, which
// answers whether to go on. The new scenes' ids; one "Scene Added" step when there are any.
std::vector<int> pasteList(ProjectDocument& document, const ItemList& list, int after,
                           const std::function<bool(int place, const std::string& problem)>& goOn);

// Moves the scenes, as one block in their order, to just after the scene at `target` (-1: to the
// start; a target among the moving scenes means the last scene before it that stays); one "Scene
// Moved" step. False when the block is there already.
bool moveScenes(ProjectDocument& document, const std::vector<int>& ids, int target);

// What a length dialog offers: the value it opens with and the range it allows.
struct TimeChoice {
    TickTime initial = 0;
    TickTime minimum = 0;
    TickTime maximum = 0;
};

// Change Length of the scenes: their average length, at least 0.1 s and twice every overlap
// they have, at most what shares the room left under the longest project among them.
TimeChoice lengthChoice(const Project& project, const std::vector<int>& ids);
// Sets each scene's length, the followers moving with its end; a scene whose new length would
// pass the longest project is left as it is. One "Scene Length Changed" step when any changed.
bool setLengths(ProjectDocument& document, const std::vector<int>& ids, TickTime length);

// Change Overlap Length of the transitions after the scenes (the last scene has none): their
// average, no longer than half the shorter scene of any of them. Nothing when none of the scenes
// has a transition after it.
std::optional<TimeChoice> overlapChoice(const Project& project, const std::vector<int>& ids);
// Sets the transition after each scene: cut to half of either scene, the next scene and those
// after it moving with its start; one that would pass the longest project is left as it is. One
// "Transition Length Changed" step when any changed.
bool setOverlaps(ProjectDocument& document, const std::vector<int>& ids, TickTime overlap);

// Gives the scene another picture; one "Bitmap Changed" step. A failure is left in the error
// record and changes nothing.
bool replacePicture(ProjectDocument& document, int id, const std::string& path);

// Deletes the scenes, closing the gaps they leave; one "Scene Deleted" step. False when none of
// the ids is in the project.
bool deleteScenes(ProjectDocument& document, const std::vector<int>& ids);

}  // namespace SceneEdits

}  // namespace pm
