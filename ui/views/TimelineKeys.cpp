/*
 * Finds the key under the mouse in a timeline row and changes the key selection, which is held in
 * the scene's own key flags rather than in any list here. hitTest turns an x into a span fraction
 * through the axis and asks the scene for the nearest key of each value the row stands for. It
 * returns a Hit naming that key's time and the values keyed there. selected, selectOnly and toggle
 * then find those values' keys again by exact time, while selectRange, segmentMode and allKeyTimes
 * walk each track by index until getKey fails.
 */
#include "ui/views/TimelineKeys.h"

#include <algorithm>
#include <cmath>

#include "core/KeyframeDesc.h"
#include "core/MotionParameter.h"
#include "core/Scene.h"
#include "ui/views/TimeAxis.h"
#include "ui/views/TimelineRows.h"

namespace pm::ui::TimelineKeys {

namespace {

// The index of the key of `parameter` exactly at `time`, or -1.
int keyAt(const Scene& scene, int parameter, float time) {
    // Walks the track by index until getKey reports no key. The match is exact float equality, so
    // a hit's time must come from a key itself, as hitTest's does, not from the axis.
    KeyframeDesc key;
    for (int i = 0; scene.getKey(parameter, i, key); ++i) {
        if (key.time == time) {
            return i;
        }
    }
    return -1;
}

// For each value of the hit, sets or clears its key at the hit's time. A value with no key there
// is skipped.
void setSelected(Scene& scene, const Hit& hit, bool on) {
    for (const int p : hit.parameters) {
        const int i = keyAt(scene, p, hit.time);
        if (i >= 0) {
            on ? scene.selectKey(p, i) : scene.unselectKey(p, i);
        }
    }
}

}  // namespace

int markSize(int rowHeight) {
    // Rounds a fifth of the row height but never goes below one pixel: a height of 16 gives 3.2,
    // so 3, and a height of 2 gives 0.4, so 1.
    return std::max(1, static_cast<int>(std::lround(rowHeight * 0.2)));
}

Hit hitTest(const Scene& scene, const TimelineRows& rows, const TimeAxis& axis, int row, double x,
            int rowHeight) {
    Hit hit;
    // A mark counts as hit within twice its size, so a 16-pixel row reaches 6 pixels either side.
    const double reach = 2.0 * markSize(rowHeight);
    // Outside the span only as far as a mark at its end reaches.
    const double slack = reach / std::max(axis.pixelsPerFrame() * axis.totalFrames(), 1.0);
    // time is a fraction of the span, 0 at its start and 1 at its end. slack turns the pixel reach
    // into that unit: with 3 pixels per frame over 100 frames, 6 pixels is 0.02.
    double time = axis.timeAt(x);
    if (row < 0 || row >= static_cast<int>(rows.rows().size()) || time < -slack ||
        time > 1.0 + slack) {
        return hit;
    }
    // Clamped so the nearest-key search starts inside the span. The distance check below still
    // uses the unclamped x.
    time = std::clamp(time, 0.0, 1.0);
    // The first value in the row's parameter order whose nearest key is visible and within reach
    // wins, not the nearest key across all values.
    for (const int p : rows.parameters(row)) {
        float distance = 0.0f;
        int index = 0;
        KeyframeDesc key;
        if (!scene.nearestKey(p, static_cast<float>(time), distance, index) ||
            !scene.getKey(p, index, key) || !axis.visible(key.time) ||
            std::abs(axis.xOf(key.time) - x) > reach) {
            continue;
        }
        hit.row = row;
        hit.time = key.time;
        // A group hit stands for every member keyed at exactly that time, so selecting it selects
        // that whole column of keys.
        if (rows.rows()[row].group) {
            hit.kind = Hit::Kind::Group;
            for (const int member : rows.parameters(row)) {
                if (keyAt(scene, member, key.time) >= 0) {
                    hit.parameters.push_back(member);
                }
            }
        } else {
            hit.kind = Hit::Kind::Value;
            hit.parameters = {p};
        }
        return hit;
    }
    return hit;
}

bool selected(const Scene& scene, const Hit& hit) {
    for (const int p : hit.parameters) {
        KeyframeDesc key;
        const int i = keyAt(scene, p, hit.time);
        if (i < 0 || !scene.getKey(p, i, key) || key.selected == 0) {
            return false;
        }
    }
    // An empty hit counts as unselected; the loop alone would have returned true.
    return !hit.parameters.empty();
}

void selectOnly(Scene& scene, const Hit& hit) {
    scene.unselectAll();
    setSelected(scene, hit, true);
}

void toggle(Scene& scene, const Hit& hit) {
    // If any key of the hit is unselected, all of them are selected. They are cleared only when
    // all are already selected.
    setSelected(scene, hit, !selected(scene, hit));
}

void selectRange(Scene& scene, const std::vector<int>& parameters, double from, double to,
                 bool add) {
    if (!add) {
        scene.unselectAll();
    }
    const double low = std::min(from, to);
    const double high = std::max(from, to);
    for (const int p : parameters) {
        KeyframeDesc key;
        for (int i = 0; scene.getKey(p, i, key); ++i) {
            // Both ends are included.
            if (key.time >= low && key.time <= high) {
                scene.selectKey(p, i);
            }
        }
    }
}

std::optional<InterpolationMode> segmentMode(const Scene& scene, int parameter, double time) {
    const int count = scene.keyCount(parameter);
    KeyframeDesc first;
    KeyframeDesc last;
    // Example: with keys at 0.2 and 0.6, any time from 0.2 up to 0.6 gives the first key's mode.
    // Times at 0.6 or later give none, because the last key begins no segment.
    if (count < 2 || !scene.getKey(parameter, 0, first) ||
        !scene.getKey(parameter, count - 1, last) || time < first.time || time >= last.time) {
        return std::nullopt;
    }
    InterpolationMode mode = first.mode;
    KeyframeDesc key;
    // The loop stops at the first key past the time, so the result is the mode of the last key at
    // or before it. This relies on keys being stored in time order.
    for (int i = 0; scene.getKey(parameter, i, key) && key.time <= time; ++i) {
        mode = key.mode;
    }
    return mode;
}

std::vector<float> allKeyTimes(const Scene& scene) {
    std::vector<float> times;
    // Times can repeat, one entry per key per value, and come in track order, not sorted.
    for (int p = 0; p < kParameterCount; ++p) {
        KeyframeDesc key;
        for (int i = 0; scene.getKey(p, i, key); ++i) {
            times.push_back(key.time);
        }
    }
    return times;
}

}  // namespace pm::ui::TimelineKeys
