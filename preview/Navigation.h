#pragma once

#include <optional>
#include <vector>

namespace pm::preview {

// Where the cursor goes for the navigation commands. Times are normalized (0..1).
struct Navigation {
    // One frame (`frame` of the length) later or earlier, kept within 0..1.
    static double stepFrame(double cursor, double frame, bool forward);
    // The start of the next scene after the cursor, or of the one before it (the scene the
    // cursor is in when it stands after that scene's start); the ends of the project when there
    // is none. `starts` in any order.
    static double sceneStart(const std::vector<double>& starts, double cursor, bool forward);
    // The same without the ends of the project: nothing when no start lies that way.
    static std::optional<double> nearestStart(const std::vector<double>& starts, double cursor,
                                              bool forward);
};

}  // namespace pm::preview
