/*
 * Main-window edits of the current scene and of the markers, each run through editStep so one call
 * yields at most one undo step. Scene edits find the scene through editedScene and return false
 * when none is current. Marker edits go through ProjectContext with the current scene id as it
 * stands, and turn the fractional cursor into ticks with cursorTime. Edits whose step name depends
 * on the outcome return a NamedStep and report success by a non-zero name.
 */
#include "app/ProjectEdits.h"

#include <cmath>

#include "core/MarkerList.h"
#include "core/MessageIds.h"
#include "core/MotionParameter.h"
#include "core/Project.h"
#include "core/ProjectContext.h"
#include "core/Scene.h"
#include "document/EditStep.h"
#include "document/ProjectDocument.h"

namespace pm::ProjectEdits {

namespace {

using msg::kCropExcessTime;
using msg::kKeyframesAdded;
using msg::kKeyframesModified;
using msg::kMarkerAdded;
using msg::kMarkerDeleted;
// A marker this close to the cursor is the one it stands on (the cursor is a float fraction).
constexpr TickTime kAtTheCursor = kTicksPerSecond / 1000;

Scene* editedScene(Project& project) {
    // A negative current id means no scene is edited, and gives null.
    return project.currentSceneId() >= 0 ? project.sceneById(project.currentSceneId()) : nullptr;
}

int keyCount(const Scene& scene) {
    // Sums the keys across every parameter's track, so addFullscreenKey can tell added keys from
    // changed ones.
    int count = 0;
    for (int p = 0; p < kParameterCount; ++p) {
        count += scene.keyCount(p);
    }
    return count;
}

// The edited object's cursor as a time from its start.
TickTime cursorTime(const Project& project) {
    // For example, cursor 0.5 of 3001 ticks is 1500.5, which rounds to 1501.
    const TickTime length = project.lengthOf(project.currentSceneId());
    return static_cast<TickTime>(std::llround(static_cast<double>(project.current().cursor()) *
                                              static_cast<double>(length)));
}

}  // namespace

bool resetKeys(ProjectDocument& document, int group) {
    Scene* scene = editedScene(document.context().project());
    if (scene == nullptr) {
        return false;
    }
    const NamedStep step = editStep(document, 0, [&] {
        const int result = scene->resetGroupAtCursor(group);
        // Result 2 names "Keyframes Added" and 1 names "Keyframes Modified". Anything else names
        // no step, and the call returns false.
        return NamedStep{result == 2 ? kKeyframesAdded : result == 1 ? kKeyframesModified : 0};
    });
    return step.name != 0;
}

bool addFullscreenKey(ProjectDocument& document) {
    Scene* scene = editedScene(document.context().project());
    if (scene == nullptr) {
        return false;
    }
    // Counted before the step, so the count after the add shows whether keys were added or only
    // changed.
    const int before = keyCount(*scene);
    const NamedStep step = editStep(document, 0, [&] {
        // A refused key gives an empty NamedStep.
        if (!scene->addFullscreenKeyframe(scene->cursor())) {
            return NamedStep{};
        }
        return NamedStep{keyCount(*scene) > before ? kKeyframesAdded : kKeyframesModified};
    });
    return step.name != 0;
}

bool canCropExcessTime(const Project& project) {
    const Scene* scene =
        project.currentSceneId() >= 0 ? project.sceneById(project.currentSceneId()) : nullptr;
    // The cursor must lie before the scene's end, and keysEndBefore must hold at it.
    return scene != nullptr && scene->cursor() < 1.0f && scene->keysEndBefore(scene->cursor());
}

bool cropExcessTime(ProjectDocument& document) {
    Project& project = document.context().project();
    if (!canCropExcessTime(project)) {
        return false;
    }
    // The check above makes editedScene non-null when the step runs.
    return editStep(document, kCropExcessTime,
                    [&] { return editedScene(project)->cropToCursor(); });
}

bool addTime(ProjectDocument& document, TickTime duration) {
    Scene* scene = editedScene(document.context().project());
    // A duration of zero or less records nothing.
    if (scene == nullptr || duration <= 0) {
        return false;
    }
    const TickTime before = scene->length();
    return editStep(document, msg::kTimeAdded, [&] {
        // Comparing lengths keeps a call that inserts nothing from being recorded.
        return scene->insertTime(duration, scene->cursor()) && scene->length() != before;
    });
}

bool addMarker(ProjectDocument& document) {
    ProjectContext& context = document.context();
    const Project& project = context.project();
    return editStep(document, kMarkerAdded, [&] {
        // The marker goes at the cursor in ticks, under the current id, which is negative while no
        // scene is edited.
        return context.addMarker(project.currentSceneId(), cursorTime(project), 0);
    });
}

bool deleteMarker(ProjectDocument& document, int index) {
    ProjectContext& context = document.context();
    const int id = context.project().currentSceneId();
    return editStep(document, kMarkerDeleted, [&] { return context.deleteMarker(id, index); });
}

bool moveMarker(ProjectDocument& document, TickTime from, TickTime to) {
    ProjectContext& context = document.context();
    const int id = context.project().currentSceneId();
    // Moving a marker onto its own time records nothing.
    if (from == to) {
        return false;
    }
    return editStep(document, msg::kMarkerMoved, [&] { return context.moveMarker(id, from, to); });
}

bool clearMarkers(ProjectDocument& document) {
    ProjectContext& context = document.context();
    // Every marker of the project is checked, not only the edited object's.
    if (context.markers().all().empty()) {
        return false;
    }
    return editStep(document, kMarkerDeleted, [&] {
        context.clearMarkers();
        return true;
    });
}

std::optional<float> markerBeside(const ProjectContext& context, bool next) {
    const Project& project = context.project();
    const int id = project.currentSceneId();
    const TickTime length = project.lengthOf(id);
    // A length of zero or less would break the division at the end.
    if (length <= 0) {
        return std::nullopt;
    }
    const TickTime at = cursorTime(project);
    std::optional<TickTime> best;
    for (int i = 0; i < context.markerCount(id); ++i) {
        Marker m;
        if (!context.marker(id, i, m)) {
            continue;
        }
        // Markers are in time order: the first after the cursor, or the last before it.
        if (next && m.time > at + kAtTheCursor) {
            best = m.time;
            break;
        }
        // Each marker before the cursor overwrites best, which leaves the nearest one. Markers
        // within kAtTheCursor of the cursor count as standing on it and are passed over in both
        // directions.
        if (!next && m.time < at - kAtTheCursor) {
            best = m.time;
        }
    }
    if (!best) {
        return std::nullopt;
    }
    // The tick time is turned back into a cursor fraction: 1500 of 3000 gives 0.5.
    return static_cast<float>(static_cast<double>(*best) / static_cast<double>(length));
}

}  // namespace pm::ProjectEdits
