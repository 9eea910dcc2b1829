#pragma once

#include <optional>
#include <vector>

#include "core/InterpolationMode.h"

namespace pm {
class Scene;
}

namespace pm::ui {

class TimeAxis;
class TimelineRows;

// The keys of the timeline's rows: what lies under the mouse, and the selection, which the
// tracks' own flags hold.
namespace TimelineKeys {

// A key mark reaches this far either side of its place: a fifth of the row height.
int markSize(int rowHeight);

struct Hit {
    enum class Kind { Nothing, Value, Group };
    Kind kind = Kind::Nothing;
    int row = -1;
    float time = 0.0f;
    // The values whose keys at `time` the hit stands for (one for a value key).
    std::vector<int> parameters;
};

// The key of `row` (an index into rows.rows()) under x: the nearest key of the value's track when
// its mark is within two mark sizes, or for a group row the first member's that is.
Hit hitTest(const Scene& scene, const TimelineRows& rows, const TimeAxis& axis, int row, double x,
            int rowHeight);

// Whether every key the hit stands for is selected.
bool selected(const Scene& scene, const Hit& hit);
void selectOnly(Scene& scene, const Hit& hit);
void toggle(Scene& scene, const Hit& hit);
// Every key of the values between the times (either order); the others' selection stays when
// `add`.
void selectRange(Scene& scene, const std::vector<int>& parameters, double from, double to,
                 bool add);
// The mode of a value's segment from `time` on; none where it has none (before its first key,
// from its last on, with fewer than two).
std::optional<InterpolationMode> segmentMode(const Scene& scene, int parameter, double time);
// The keys of every value at the times, selected or not.
std::vector<float> allKeyTimes(const Scene& scene);

}  // namespace TimelineKeys

}  // namespace pm::ui
