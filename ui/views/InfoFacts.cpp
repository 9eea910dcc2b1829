/*
 * Turns the project, its document and its sound into display strings for the info pane, formatting
 * every time through the caller's TimeText function; nothing here modifies what it reads.
 */
#include "ui/views/InfoFacts.h"

#include <filesystem>

#include "audio/SoundTrack.h"
#include "core/Project.h"
#include "core/ProjectContext.h"
#include "core/Scene.h"
#include "core/ScenePicture.h"
#include "document/ProjectDocument.h"

namespace pm::ui {

InfoFacts::ProjectPage InfoFacts::project(ProjectDocument& document, const TimeText& time) {
    const Project& project = document.context().project();
    ProjectPage page;
    const std::filesystem::path path = document.path();
    page.name = path.empty() ? "Untitled" : path.filename().string();
    page.length = time(project.projectLength());
    page.scenes = std::to_string(project.sceneCount());
    const SoundTrack& sound = document.sound();
    if (sound.isPresent()) {
        // Only the last part of the sound's display name is kept, so a full path shows as its file
        // name.
        page.audioFile = std::filesystem::path(sound.displayName()).filename().string();
        page.audioLength = time(sound.outPoint() - sound.inPoint());
    }
    return page;
}

int InfoFacts::shownScene(const Project& project, bool locked) {
    // No scene can be shown while locked or when the project is empty.
    if (locked || project.sceneCount() == 0) {
        return -1;
    }
    if (project.currentSceneId() >= 0) {
        // A non-negative current scene id means a scene is being edited; it is turned into its
        // index.
        return project.indexOf(project.currentSceneId());
    }
    return project.sceneAtTime(project.cursor()).index;
}

InfoFacts::ScenePage InfoFacts::scene(const Project& project, int index, const TimeText& time) {
    const Scene* scene = project.sceneAt(index);
    if (scene == nullptr) {
        return {};
    }
    ScenePage page;
    const ScenePicture& picture = scene->picture();
    page.image = picture.isDefault() ? "built-in picture"
                                     : std::filesystem::path(picture.path()).filename().string();
    page.length = time(project.endAt(index) - project.startAt(index));
    // Counted from one: index 0 reads "1".
    page.index = std::to_string(index + 1);
    page.begin = time(project.startAt(index));
    page.end = time(project.endAt(index));
    return page;
}

}  // namespace pm::ui
