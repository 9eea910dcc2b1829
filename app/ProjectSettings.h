#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/Project.h"
#include "core/TickTime.h"

namespace pm {

class ProjectDocument;

// What the Project Settings dialog shows and edits: the project's properties, the current scene's
// picture and length, and the file's meta data. `read` takes them from a document; `apply` puts
// the edited ones back, each only when it changed, in one change batch and one undo step.
struct ProjectSettings {
    enum class Aspect { FourThree, SixteenNine, Custom };
    static constexpr double kFourThree = 1.3333;
    static constexpr double kSixteenNine = 1.7778;

    // Project page.
    int sceneCount = 0;
    Project::Colour background;
    TickTime projectLength = 0;
    // The project's length scales its scenes, so it can change only when there are scenes and
    // none is open for editing; the dialogs offer it only then, rather than take an answer and
    // keep the old length.
    bool lengthEditable = true;
    Aspect aspect = Aspect::FourThree;
    double customAspect = kFourThree;
    int targetWidth = 720;
    std::string soundFile;  // empty: no sound
    TickTime soundIn = 0, soundOut = 0, soundFadeIn = 0, soundFadeOut = 0;
    // Scene page: the scene shown, the current one unless `read` was given another; no scene
    // when there is neither.
    bool hasScene = false;
    int sceneId = -1;
    std::string scenePicture;
    int pictureWidth = 0, pictureHeight = 0;
    TickTime sceneLength = 0;
    // Meta data page.
    std::string author, category, description;

    double displayAspect() const;
    static Aspect aspectOf(double ratio);

    static ProjectSettings read(ProjectDocument& document, std::optional<int> sceneId = {});

    // Asked before the project's length changes every scene's; false keeps the length.
    using ConfirmLength = std::function<bool()>;
    struct Applied {
        bool changed = false;
        // Failures that did not stop the rest (a picture or sound that did not load).
        std::string problems;
    };
    // `before` is what `read` gave when the dialog opened.
    static Applied apply(ProjectDocument& document, const ProjectSettings& before,
                         const ProjectSettings& after, const ConfirmLength& confirmLength);
};

// "1.512 MB": whole units and, after the point, the count of the next smaller unit (0 to 1023).
std::string sizeText(std::int64_t bytes);
// The scene page's information line: "%ix%i / %s" with the size the picture takes at 4 bytes a
// pixel; empty without a picture.
std::string pictureInfoLine(int width, int height);

}  // namespace pm
