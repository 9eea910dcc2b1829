#pragma once

#include "core/TickTime.h"

namespace pm {
class Project;
}

namespace pm::ui {

// The storyboard's items in time: a scene, or the overlap (transition) after it.
struct StoryboardItem {
    int index = -1;
    bool overlap = false;

    // Where the cursor goes when the item is made current: a scene's first moment seen alone (its
    // start, or the end of the scene before when that overlaps it); an overlap's start (the next
    // scene's start, or the scene's end when they do not overlap).
    TickTime targetTime(const Project& project) const;
    // The item showing at a normalized project time: during a transition, the overlap after the
    // scene leaving. Index -1 where no scene shows.
    static StoryboardItem at(const Project& project, double time);
};

}  // namespace pm::ui
