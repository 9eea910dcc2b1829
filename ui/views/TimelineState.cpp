/*
 * Builds the timeline's shared state and keeps its axis in step with the edited object. scene()
 * and objectId() look the object up on each call, while followSpan must be called after the
 * object, its length or the time display changes.
 */
#include "ui/views/TimelineState.h"

#include "core/Project.h"
#include "core/ProjectContext.h"
#include "document/ProjectDocument.h"
#include "ui/framework/ViewContext.h"

namespace pm::ui {

TimelineState::TimelineState(ViewContext& viewContext)
    : context(viewContext),
      rows(viewContext.document.context().tables()),
      edits(viewContext.document) {
    followSpan();
}

Scene& TimelineState::scene() const {
    return context.document.context().project().current();
}

int TimelineState::objectId() const {
    return context.document.context().project().currentSceneId();
}

void TimelineState::followSpan() {
    const Project& project = context.document.context().project();
    axis.setSpan(project.lengthOf(objectId()), context.displayFrameDuration());
    // The origin divided by one frame's duration gives the offset in frames, kept as a double so a
    // fraction survives.
    axis.setOffsetFrames(static_cast<double>(context.origin()) /
                         static_cast<double>(axis.frameDuration()));
}

}  // namespace pm::ui
