#pragma once

#include <optional>
#include <vector>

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

// Gives the segment at the cursor `mode`, for each parameter (and those locked with it) with two
// keys or more whose key at or before the cursor lies before it; one step "Segment Interpolation
// Mode Changed" when any changed.
bool setModeAtCursor(ProjectDocument& document, Scene& scene, const std::vector<int>& parameters,
                     InterpolationMode mode);

// The time of the nearest key of the parameters after (or before) `time`; none that way.
std::optional<float> keyBeside(const Scene& scene, const std::vector<int>& parameters, float time,
                               bool next);

}  // namespace KeyEdits

}  // namespace pm
