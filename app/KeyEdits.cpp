#include "app/KeyEdits.h"

#include <algorithm>

#include "core/KeyframeDesc.h"
#include "core/MessageIds.h"
#include "core/MotionContext.h"
#include "core/MotionParameter.h"
#include "core/MotionTables.h"
#include "core/Scene.h"
#include "document/EditStep.h"

namespace pm::KeyEdits {

namespace {

// The index of the key exactly at `time`, or -1.
int keyIndexAt(const Scene& scene, int parameter, float time) {
    KeyframeDesc key;
    for (int i = 0; scene.getKey(parameter, i, key); ++i) {
        if (key.time == time) {
            return i;
        }
    }
    return -1;
}

}  // namespace

std::vector<int> lockedWith(const Scene& scene, const std::vector<int>& parameters) {
    const MotionTables& tables = scene.context().motionTables();
    std::vector<bool> reached(kParameterCount, false);
    for (const int p : parameters) {
        if (!isValidParameter(p)) {
            continue;
        }
        const MotionTables::Range range = tables.lockedRange(p);
        for (int q = range.first; q < range.first + range.count; ++q) {
            reached[q] = true;
        }
    }
    std::vector<int> all;
    for (int p = 0; p < kParameterCount; ++p) {
        if (reached[p]) {
            all.push_back(p);
        }
    }
    return all;
}

KeysAt keysAt(const Scene& scene, const std::vector<int>& parameters, float time) {
    const auto on = std::count_if(parameters.begin(), parameters.end(),
                                  [&](int p) { return keyIndexAt(scene, p, time) >= 0; });
    return on == 0                                      ? KeysAt::None
           : on == static_cast<long>(parameters.size()) ? KeysAt::All
                                                        : KeysAt::Some;
}

int deleteAtCursor(ProjectDocument& document, Scene& scene, const std::vector<int>& parameters) {
    int deleted = 0;
    editStep(document, msg::kKeyframeDeleted, [&] {
        for (const int p : lockedWith(scene, parameters)) {
            const int index = keyIndexAt(scene, p, scene.cursor());
            if (index >= 0 && scene.deleteKey(p, index)) {
                ++deleted;
            }
        }
        // The step is recorded whatever went, as the menu item promised it.
        return true;
    });
    return deleted;
}

bool setModeAtCursor(ProjectDocument& document, Scene& scene, const std::vector<int>& parameters,
                     InterpolationMode mode) {
    return editStep(document, msg::kSegmentModeChanged, [&] {
        bool changed = false;
        const float t = scene.cursor();
        for (const int p : lockedWith(scene, parameters)) {
            if (scene.keyCount(p) < 2) {
                continue;
            }
            KeyframeDesc key;
            KeyframeDesc before;
            bool found = false;
            for (int i = 0; scene.getKey(p, i, key) && key.time <= t; ++i) {
                before = key;
                found = true;
            }
            if (!found || !(t > before.time) || before.mode == mode) {
                continue;
            }
            KeyframeDesc desc;
            desc.mode = mode;
            desc.mask = KF_MODE;
            changed = scene.setKeyAtTime(p, before.time, desc) != 0 || changed;
        }
        return changed;
    });
}

std::optional<float> keyBeside(const Scene& scene, const std::vector<int>& parameters, float time,
                               bool next) {
    std::optional<float> best;
    for (const int p : parameters) {
        KeyframeDesc key;
        for (int i = 0; scene.getKey(p, i, key); ++i) {
            const bool beyond = next ? key.time > time : key.time < time;
            if (beyond && (!best || (next ? key.time < *best : key.time > *best))) {
                best = key.time;
            }
        }
    }
    return best;
}

}  // namespace pm::KeyEdits
