#pragma once

#include <functional>
#include <string>

#include "core/TickTime.h"

namespace pm {
class ProjectContext;
class SceneSelection;
}  // namespace pm

namespace pm::ui {

// What the storyboard needs from the program around it.
struct StoryboardHost {
    ProjectContext& context;
    SceneSelection& selection;
    // A time in the current time display, for the lengths and starts under the thumbnails.
    std::function<std::string(TickTime)> formatTime;
    // Switches to editing the current scene (a double click on a scene).
    std::function<void()> editScene;
    // Runs one of the window's commands (Stop and Play, for a click during playback).
    std::function<void(int id)> runCommand;
};

}  // namespace pm::ui
