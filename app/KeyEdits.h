#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "app/ItemList.h"
#include "core/InterpolationMode.h"

namespace pm {

class ProjectDocument;
class Scene;

// Edits of a scene's keys at its cursor that the editing views share, each one change batch and
// one undo step. The group locks reach as far as a new key's do: a parameter in a locked group
// takes its group's members with it, every parameter while "All" is locked.
namespace KeyEdits {

// The parameters an edit of these reaches, in parameter order.
std::vector<int> lockedWith(const Scene& scene, const std::vector<int>& parameters);

// How many of the parameters have a key exactly at the time.
enum class KeysAt { None, Some, All };
KeysAt keysAt(const Scene& scene, const std::vector<int>& parameters, float time);

// Removes the keys of the parameters (and those locked with them) that lie exactly at the
// cursor; one step "Keyframe Deleted", also when none lay there. The count removed.
int deleteAtCursor(ProjectDocument& document, Scene& scene, const std::vector<int>& parameters);

// Gives the segment at `time` `mode`, for each parameter (and those locked with it) with two
// keys or more whose key at or before the time lies before it; one step "Segment Interpolation
// Mode Changed" when any changed.
bool setModeAt(ProjectDocument& document, Scene& scene, const std::vector<int>& parameters,
               float time, InterpolationMode mode);
bool setModeAtCursor(ProjectDocument& document, Scene& scene, const std::vector<int>& parameters,
                     InterpolationMode mode);

// Keys of the parameters at the cursor with the values the tracks have there; "Keyframe Added"
// or "Keyframes Added" by how many were added, no step when none was.
int addAtCursor(ProjectDocument& document, Scene& scene, const std::vector<int>& parameters);

// The selected keys of every track, as one step "Keyframe Deleted" or "Keyframes Deleted".
int deleteSelected(ProjectDocument& document, Scene& scene);
// The selected keys with their values' indexes and the time they span; none when none is
// selected.
std::shared_ptr<const ItemList> copySelected(const Scene& scene);
// Copy, then delete, as one step "Cut Keyframes".
std::shared_ptr<const ItemList> cutSelected(ProjectDocument& document, Scene& scene);

// Pastes copied keys at the cursor, their spacing in time kept, as one step "Paste Keyframes".
// Keys already between the cursor and the span's end ask message 523 first; a span that runs past
// the end asks 524, whose OK lengthens the scene to take it and whose Cancel leaves out the keys
// beyond. `ask` answers a message id with OK (true) or Cancel. False when nothing was pasted
// (another kind of list, a Cancel).
bool paste(ProjectDocument& document, Scene& scene, const ItemList& list,
           const std::function<bool(int message)>& ask);

// The time of the nearest key of the parameters after (or before) `time`; none that way.
std::optional<float> keyBeside(const Scene& scene, const std::vector<int>& parameters, float time,
                               bool next);

}  // namespace KeyEdits

}  // namespace pm
