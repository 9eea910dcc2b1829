/*
 * Builds the list of motion templates that come with the program and writes each one out as a
 * template file. catalogue() fills the list once, on the first call to shippedTemplates(), which
 * keeps it in a function-local static for every later call. writeShippedTemplates() takes one
 * scene of a fresh document. It replaces that scene's keys with each template's moves in turn and
 * saves the scene through saveMotionTemplate into root/folder/name.mzt.
 */
#include "document/ShippedTemplates.h"

#include <system_error>

#include "core/KeyframeDesc.h"
#include "core/Project.h"
#include "core/ProjectContext.h"
#include "core/Scene.h"
#include "document/ProjectDocument.h"
#include "document/TemplateFile.h"

namespace pm::templates {

namespace {

// The framing most templates start from: a little closer than the whole picture, so that a pan
// has picture to travel over.
constexpr float kNear = 1.2f;
// The other two framings: kWhole lies below 1.0 and kClose above kNear, and the plain zooms travel
// between them.
constexpr float kWhole = 0.85f;
constexpr float kClose = 1.5f;

using M = ShippedTemplate::Move;

std::vector<ShippedTemplate> catalogue() {
    std::vector<ShippedTemplate> all;
    // Each entry is built from folder, name and moves, in the order of ShippedTemplate's fields.
    const auto add = [&all](std::string folder, std::string name, std::vector<M> moves) {
        all.push_back({std::move(folder), std::move(name), std::move(moves)});
    };
    // Zooms.
    add("Zoom", "Zoom In", {{Scale, kWhole, kClose}});
    add("Zoom", "Zoom Out", {{Scale, kClose, kWhole}});
    add("Zoom", "Slow Zoom In", {{Scale, kWhole, 1.0f}});
    add("Zoom", "Slow Zoom Out", {{Scale, 1.0f, kWhole}});
    add("Zoom", "Fast Zoom In", {{Scale, kWhole, 2.2f}});
    // Pans in eight directions, at a framing that leaves room to travel. Picture rows count
    // downwards: up is a falling PosY.
    const float a = 0.38f;
    const float b = 0.62f;
    add("Pan", "Pan Left", {{Scale, kNear, kNear}, {PosX, b, a}});
    add("Pan", "Pan Right", {{Scale, kNear, kNear}, {PosX, a, b}});
    add("Pan", "Pan Up", {{Scale, kNear, kNear}, {PosY, b, a}});
    add("Pan", "Pan Down", {{Scale, kNear, kNear}, {PosY, a, b}});
    add("Pan", "Pan Up Left", {{Scale, kNear, kNear}, {PosX, b, a}, {PosY, b, a}});
    add("Pan", "Pan Up Right", {{Scale, kNear, kNear}, {PosX, a, b}, {PosY, b, a}});
    add("Pan", "Pan Down Left", {{Scale, kNear, kNear}, {PosX, b, a}, {PosY, a, b}});
    add("Pan", "Pan Down Right", {{Scale, kNear, kNear}, {PosX, a, b}, {PosY, a, b}});
    // Both at once, slowly or fast.
    add("Pan and Zoom", "Slow Zoom In Pan Left", {{Scale, 1.0f, 1.15f}, {PosX, 0.55f, 0.45f}});
    add("Pan and Zoom", "Slow Zoom In Pan Right", {{Scale, 1.0f, 1.15f}, {PosX, 0.45f, 0.55f}});
    add("Pan and Zoom", "Slow Zoom Out Pan Up", {{Scale, 1.15f, 1.0f}, {PosY, 0.55f, 0.45f}});
    add("Pan and Zoom", "Fast Zoom In Pan Right", {{Scale, kWhole, 1.9f}, {PosX, 0.4f, 0.65f}});
    add("Pan and Zoom", "Fast Zoom Out Pan Left", {{Scale, 1.9f, kWhole}, {PosX, 0.65f, 0.4f}});
    add("Pan and Zoom", "Fast Zoom In Pan Down", {{Scale, kWhole, 1.9f}, {PosY, 0.4f, 0.62f}});
    // Turns: the picture turns into place, or out of it.
    add("Rotate", "Rotate In", {{Scale, kNear, kNear}, {Angle, 0.25f, 0.0f}});
    add("Rotate", "Rotate Out", {{Scale, kNear, kNear}, {Angle, 0.0f, -0.25f}});
    add("Rotate", "Rotate In Zoom In", {{Scale, kWhole, kClose}, {Angle, -0.35f, 0.0f}});
    // Reveals and stills.
    add("Reveal", "Tilt Reveal", {{Scale, kNear, kNear}, {CamAngleA, 0.6f, 0.0f}});
    add("Reveal", "Side Tilt Reveal", {{Scale, kNear, kNear}, {CamAngleB, -0.6f, 0.0f}});
    add("Reveal", "Blur In", {{Scale, kNear, kNear}, {Blur, 40.0f, 0.0f}});
    // Hold lists only a constant Scale, so its scene keeps one framing from start to end.
    add("Reveal", "Hold", {{Scale, kNear, kNear}});
    return all;
}

}  // namespace

const std::vector<ShippedTemplate>& shippedTemplates() {
    static const std::vector<ShippedTemplate> all = catalogue();
    return all;
}

bool writeShippedTemplates(const std::filesystem::path& root, std::string* problem) {
    ProjectDocument document;
    Project& project = document.context().project();
    // Uses the document's first scene; a document that starts with none gets one of five seconds,
    // since the keys below are set at times 0 and 1 whatever the scene's length.
    Scene* scene = project.sceneAt(0);
    if (scene == nullptr) {
        const int id = project.insertSceneAt(0, "", 5 * kTicksPerSecond);
        scene = project.sceneById(id);
    }
    // Reached only when the insert gave no scene back; the caller then gets a reason instead of a
    // file name.
    if (scene == nullptr) {
        if (problem != nullptr) {
            *problem = "no scene to make the templates with";
        }
        return false;
    }
    for (const ShippedTemplate& t : shippedTemplates()) {
        // The same scene is reused for every template, so its keys are cleared first to keep one
        // template's moves from carrying into the next.
        scene->deleteAllKeys();
        for (const ShippedTemplate::Move& move : t.moves) {
            for (const float time : {0.0f, 1.0f}) {
                KeyframeDesc key;
                key.value = time == 0.0f ? move.from : move.to;
                key.mode = InterpolationMode::Spline;
                // Each move becomes two spline keys, one at time 0 with `from` and one at time 1
                // with `to`; the mask marks value and mode as the fields given.
                key.mask = KF_VALUE | KF_MODE;
                scene->setKeyAtTime(move.parameter, time, key);
            }
        }
        const std::filesystem::path folder = root / t.folder;
        std::error_code error;
        // The error_code form reports a failure without throwing, and a folder that already exists
        // is not an error.
        std::filesystem::create_directories(folder, error);
        const std::filesystem::path file = folder / (t.name + ".mzt");
        // Stops at the first failure, leaving the templates written before it on disk; `problem`
        // then holds that file's path.
        if (error || !saveMotionTemplate(*scene, file)) {
            if (problem != nullptr) {
                *problem = file.string();
            }
            return false;
        }
    }
    return true;
}

}  // namespace pm::templates
