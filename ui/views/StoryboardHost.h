#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/TickTime.h"

namespace pm {
class ProjectDocument;
class SceneSelection;
}  // namespace pm

namespace pm::ui {

// What the storyboard needs from the program around it.
struct StoryboardHost {
    ProjectDocument& document;
    SceneSelection& selection;
    // A time in the current time display, for the lengths and starts under the thumbnails.
    std::function<std::string(TickTime)> formatTime = {};
    // Switches to editing the current scene (a double click on a scene).
    std::function<void()> editScene = {};
    // Runs one of the window's commands (Stop and Play, for a click during playback).
    std::function<void(int id)> runCommand = {};
    // The picture files to insert (Insert Scene); none when the user cancels.
    std::function<std::vector<std::string>()> choosePictures = {};
    // Asks for a time (a length) between `minimum` and `maximum`; nothing when cancelled.
    std::function<std::optional<TickTime>(const std::string& title, TickTime initial,
                                          TickTime minimum, TickTime maximum)>
        askTime = {};
    // Shows a message (a MessageWord's word and flags, and its text) and gives the answer.
    std::function<int(std::uint32_t word, std::uint32_t flags, const std::string& text)> message =
        {};

    // A time as the user reads it: in the time display, or in ticks without one.
    std::string timeText(TickTime ticks) const {
        return formatTime ? formatTime(ticks) : std::to_string(ticks);
    }
};

}  // namespace pm::ui
