#pragma once

#include "ui/views/GestureEdit.h"
#include "ui/views/TimeAxis.h"
#include "ui/views/TimelineRows.h"

namespace pm {
class Scene;
}

namespace pm::ui {

struct ViewContext;

// What the timeline's parts share: the axis, the rows, the edited object (the current scene, or
// the whole project) and the gesture its drags write through.
struct TimelineState {
    static constexpr int kRowHeight = 16;
    // The ruler covers the first row, and a pixel more.
    static constexpr int kRulerHeight = kRowHeight + 1;
    // The keys' column keeps this much room at either end, so that keys at the span's ends
    // show whole.
    static constexpr int kMargin = 6;

    explicit TimelineState(ViewContext& context);

    ViewContext& context;
    TimeAxis axis;
    TimelineRows rows;
    GestureEdit edits;
    // Playing or exporting: no edits.
    bool locked = false;

    Scene& scene() const;
    // The edited object's id: a scene's, or -1 for the project.
    int objectId() const;
    // The axis after a change of the object, its length or the time display.
    void followSpan();
};

}  // namespace pm::ui
