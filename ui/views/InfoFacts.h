#pragma once

#include <functional>
#include <string>

#include "core/TickTime.h"

namespace pm {
class Project;
class ProjectDocument;
}  // namespace pm

namespace pm::ui {

// What the info bar lists, as texts: the project's facts, and those of one scene. It only reads.
struct InfoFacts {
    using TimeText = std::function<std::string(TickTime)>;

    struct ProjectPage {
        std::string name, length, scenes, audioFile, audioLength;
        bool operator==(const ProjectPage&) const = default;
    };
    struct ScenePage {
        std::string image, length, index, begin, end;
        bool operator==(const ScenePage&) const = default;
    };

    // The document's file name ("Untitled" before its first save), the project's length and
    // scene count, and the sound's name and trimmed length (empty without a sound).
    static ProjectPage project(ProjectDocument& document, const TimeText& time);
    // The scene the scene page shows: none while editing is locked (playback, an export), the
    // edited scene while one is, else the scene under the project's cursor. An index, or -1.
    static int shownScene(const Project& project, bool locked);
    // The facts of the scene at `index`; every text empty for none.
    static ScenePage scene(const Project& project, int index, const TimeText& time);
};

}  // namespace pm::ui
