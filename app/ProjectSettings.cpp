/*
 * Reads the project, scene, sound and file metadata into a ProjectSettings value, and writes an
 * edited copy back. apply takes the value read as before and the edited one as after. It changes
 * only the fields that differ, all inside one editStep, so the whole apply is one undo step named
 * after the project or the scene. Problems from opening a sound or replacing a picture are
 * collected as text rather than stopping the rest. sizeText and pictureInfoLine format byte counts
 * and picture sizes for display.
 */
#include "app/ProjectSettings.h"

#include <cmath>

#include "audio/SoundTrack.h"
#include "core/ChangeHub.h"
#include "core/MessageIds.h"
#include "core/ProjectContext.h"
#include "core/Scene.h"
#include "core/TextFormat.h"
#include "document/EditStep.h"
#include "document/ProjectDocument.h"
#include "document/UndoHistory.h"
#include "store/StoreKey.h"

namespace pm {

namespace {

// The step names apply picks between, the project's ahead of the scene's.
constexpr int kProjectSettingsChanged = 4005;
constexpr int kSceneSettingsChanged = 4021;

// The order matches author, category and description in read and applyMetaData.
const char* const kMetaKeys[] = {"Author", "Category", "Description"};

bool sameRatio(double a, double b) {
    // Ratios are compared within 1e-9, so 16/9 reached by a different calculation still matches.
    return std::abs(a - b) < 1e-9;
}

void appendProblem(std::string& problems, const std::string& text) {
    // Empty text adds nothing, and each further problem follows a blank line: "a" then "b" give
    // "a", a blank line, then "b".
    if (!text.empty()) {
        problems += (problems.empty() ? "" : "\n\n") + text;
    }
}

// The project page's changes; true when any was made.
bool applyProject(ProjectDocument& document, const ProjectSettings& before,
                  const ProjectSettings& after, const ProjectSettings::ConfirmLength& confirm,
                  std::string& problems) {
    Project& project = document.context().project();
    SoundTrack& sound = document.sound();
    bool changed = false;
    if (!(after.background == before.background)) {
        // The colour kind is kept from the project.
        project.setBackgroundColour(after.background, project.backgroundColourKind());
        changed = true;
    }
    if (after.soundFile != before.soundFile) {
        // A failed open still counts as a change; its text goes into problems.
        const AudioStatus status = sound.open(after.soundFile);
        appendProblem(problems, status.ok() ? std::string() : status.text);
        changed = true;
    }
    // The length changes only when scenes exist and confirm is set and returns true; without
    // confirm it stays.
    if (after.projectLength != before.projectLength && project.sceneCount() > 0 && confirm &&
        confirm()) {
        changed = project.setProjectLength(after.projectLength) || changed;
    }
    // Checked after any new file was opened, so the times go to the sound present now.
    if (sound.isPresent() &&
        (after.soundIn != before.soundIn || after.soundOut != before.soundOut ||
         after.soundFadeIn != before.soundFadeIn || after.soundFadeOut != before.soundFadeOut)) {
        changed =
            sound.setTimes(after.soundIn, after.soundOut, after.soundFadeIn, after.soundFadeOut) ||
            changed;
    }
    // The ratio is compared with the project's own value rather than with before's.
    if (!sameRatio(after.displayAspect(), project.vAspRatio())) {
        project.setVAspRatio(after.displayAspect());
        changed = true;
    }
    if (after.targetWidth != before.targetWidth) {
        project.setAssumedWidth(after.targetWidth);
        changed = true;
    }
    return changed;
}

bool applyScene(ProjectDocument& document, const ProjectSettings& before,
                const ProjectSettings& after, std::string& problems) {
    Project& project = document.context().project();
    // The scene is the one read into before. A scene removed since gives an index below 0, and
    // nothing is applied.
    const int id = before.sceneId;
    const int index = project.indexOf(id);
    if (!after.hasScene || index < 0) {
        return false;
    }
    bool changed = false;
    // An emptied picture path is ignored; the picture is not cleared.
    if (after.scenePicture != before.scenePicture && !after.scenePicture.empty()) {
        // Errors are cleared before and after, so the problem text holds only this replacement's
        // errors.
        document.context().errors().clear();
        if (project.replacePicture(id, after.scenePicture)) {
            changed = true;
        } else {
            appendProblem(problems, document.context().errors().text());
            document.context().errors().clear();
        }
    }
    if (after.sceneLength != before.sceneLength) {
        changed = project.setSceneLength(index, after.sceneLength, true) || changed;
    }
    return changed;
}

bool applyMetaData(ProjectDocument& document, const ProjectSettings& before,
                   const ProjectSettings& after) {
    const std::string* was[] = {&before.author, &before.category, &before.description};
    const std::string* now[] = {&after.author, &after.category, &after.description};
    StoreKeyPtr meta = document.file().metaData();
    bool changed = false;
    for (int i = 0; i < 3; ++i) {
        // Without metadata storage, nothing is written or counted.
        if (*was[i] != *now[i] && meta) {
            meta->setString(kMetaKeys[i], *now[i]);
            changed = true;
        }
    }
    return changed;
}

}  // namespace

double ProjectSettings::displayAspect() const {
    // Custom, and any value outside the switch, fall through to customAspect.
    switch (aspect) {
        case Aspect::FourThree:
            return kFourThree;
        case Aspect::SixteenNine:
            return kSixteenNine;
        case Aspect::Custom:
            break;
    }
    return customAspect;
}

ProjectSettings::Aspect ProjectSettings::aspectOf(double ratio) {
    // Ratios near neither preset read as Custom.
    if (sameRatio(ratio, kFourThree)) {
        return Aspect::FourThree;
    }
    return sameRatio(ratio, kSixteenNine) ? Aspect::SixteenNine : Aspect::Custom;
}

ProjectSettings ProjectSettings::read(ProjectDocument& document, std::optional<int> sceneId) {
    const Project& project = document.context().project();
    const SoundTrack& sound = document.sound();
    ProjectSettings s;
    s.sceneCount = project.sceneCount();
    s.background = project.backgroundColour();
    s.projectLength = project.projectLength();
    // The length is editable only when scenes exist and no scene is current.
    s.lengthEditable = s.sceneCount > 0 && project.currentSceneId() == -1;
    s.aspect = aspectOf(project.vAspRatio());
    s.customAspect = project.vAspRatio();
    s.targetWidth = project.assumedWidth();
    if (sound.isPresent()) {
        s.soundFile = sound.fileName();
        s.soundIn = sound.inPoint();
        s.soundOut = sound.outPoint();
        s.soundFadeIn = sound.fadeIn();
        s.soundFadeOut = sound.fadeOut();
    }
    // Without sceneId the current scene is used; when no scene is found, hasScene stays false.
    if (const Scene* scene = project.sceneById(sceneId.value_or(project.currentSceneId()))) {
        s.hasScene = true;
        s.sceneId = scene->id();
        s.sceneLength = project.lengthOf(scene->id());
        // A default picture leaves the path and size fields at their defaults.
        if (!scene->picture().isDefault()) {
            s.scenePicture = scene->picture().path();
            s.pictureWidth = scene->picture().width();
            s.pictureHeight = scene->picture().height();
        }
    }
    if (StoreKeyPtr meta = document.file().metaData()) {
        s.author = meta->readString(kMetaKeys[0]);
        s.category = meta->readString(kMetaKeys[1]);
        s.description = meta->readString(kMetaKeys[2]);
    }
    return s;
}

ProjectSettings::Applied ProjectSettings::apply(ProjectDocument& document,
                                                const ProjectSettings& before,
                                                const ProjectSettings& after,
                                                const ConfirmLength& confirmLength) {
    Applied result;
    // One action, one step: named after the project when it changed, else after the scene.
    const NamedStep step = editStep(document, 0, [&] {
        // Each part is applied whatever the others did, and the problems from all of them collect
        // in result.problems.
        const bool sceneChanged = applyScene(document, before, after, result.problems);
        bool projectChanged = applyProject(document, before, after, confirmLength, result.problems);
        projectChanged = applyMetaData(document, before, after) || projectChanged;
        return NamedStep{projectChanged ? kProjectSettingsChanged
                         : sceneChanged ? kSceneSettingsChanged
                                        : 0};
    });
    // changed is true whenever a step was named.
    result.changed = step.name != 0;
    return result;
}

std::string sizeText(std::int64_t bytes) {
    // 1 << 30 still fits in int, so the shifts need no 64-bit literal.
    constexpr std::int64_t kKilo = 1 << 10, kMega = 1 << 20, kGiga = 1 << 30;
    const auto two = [](std::int64_t whole, std::int64_t part, const char* unit) {
        // "%03i" pads the part to three digits.
        return formatText("%i.%03i ", {textArg(whole), textArg(part)}) + unit;
    };
    if (bytes >= kGiga) {
        return two(bytes / kGiga, (bytes / kMega) % 1024, "GB");
    }
    if (bytes >= kMega) {
        return two(bytes / kMega, (bytes / kKilo) % 1024, "MB");
    }
    if (bytes >= kKilo) {
        // For example, 1536 bytes gives whole 1 and part 512, shown as "1.512 KB". Counts below
        // 1024 are shown in plain bytes.
        return two(bytes / kKilo, bytes % 1024, "KB");
    }
    return formatText("%i Bytes", {textArg(bytes)});
}

std::string pictureInfoLine(int width, int height) {
    // A zero or negative size gives an empty line.
    if (width <= 0 || height <= 0) {
        return {};
    }
    // Four bytes a pixel, counted in 64 bits so large pictures do not overflow: 1024 by 768 is
    // 3145728 bytes, shown as "1024x768 / 3.000 MB".
    const std::int64_t bytes = std::int64_t{4} * width * height;
    return formatText("%ix%i / %s", {textArg(width), textArg(height), textArg(sizeText(bytes))});
}

}  // namespace pm
