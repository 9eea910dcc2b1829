/*
 * Maps storyboard items to the cursor times that make them current, and back from a project time,
 * using the project's scene starts and ends.
 */
#include "ui/views/StoryboardItems.h"

#include "core/Project.h"

namespace pm::ui {

TickTime StoryboardItem::targetTime(const Project& project) const {
    if (index < 0 || index >= project.sceneCount()) {
        return 0;
    }
    if (overlap) {
        const TickTime end = project.endAt(index);
        // An overlap starts where the next scene starts, when that is before this scene's end.
        if (index + 1 < project.sceneCount() && project.startAt(index + 1) < end) {
            return project.startAt(index + 1);
        }
        return end;
    }
    return project.soloStartAt(index);
}

StoryboardItem StoryboardItem::at(const Project& project, double time) {
    const SceneAtTime showing = project.sceneAtTime(time);
    return {showing.index, showing.inTransition};
}

}  // namespace pm::ui
