#pragma once

#include "core/TickTime.h"
#include "ui/views/OverlapPair.h"

namespace pm {
class ProjectDocument;
}

namespace pm::ui {

// One drag of the overlap pane. The limits are those of the pair as it stood at the press; every
// move writes the scenes' starts and lengths at once, in a change batch and a raw edit of its own
// (so that the model does not reflow the other scenes), and the drag becomes one undo step,
// "Overlap Moved", when it ends having changed anything.
class OverlapDrag {
public:
    OverlapDrag(ProjectDocument& document, const OverlapPair& pair, OverlapZone zone);

    const OverlapPair& pressed() const { return m_pressed; }
    OverlapZone zone() const { return m_zone; }
    // Puts the zone's value (see OverlapPair::valueOf) at `value`, within the limits; the pair as
    // it now stands.
    OverlapPair moveTo(TickTime value);
    // Records the step once; a drag that changed nothing records none.
    void finish();

private:
    ProjectDocument& m_document;
    OverlapPair m_pressed;
    OverlapPair m_now;
    OverlapZone m_zone;
    bool m_finished = false;
};

}  // namespace pm::ui
