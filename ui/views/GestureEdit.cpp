/*
 * Writes a mouse gesture's keyframes into a scene as they happen and gathers their results in a
 * pending undo action, so that finish() records the whole gesture as one named step.
 */
#include "ui/views/GestureEdit.h"

#include <algorithm>

#include "core/ChangeHub.h"
#include "core/MessageIds.h"
#include "core/ProjectContext.h"
#include "core/Scene.h"
#include "document/ProjectDocument.h"
#include "document/UndoHistory.h"

namespace pm::ui {

bool GestureEdit::setValues(Scene& scene, std::initializer_list<Value> values) {
    std::vector<KeyWrite> keys;
    for (const Value& v : values) {
        KeyframeDesc desc;
        desc.value = v.value;
        // Only the value is written, at the cursor, so a key already there keeps its other fields.
        desc.mask = KF_VALUE;
        keys.push_back({v.parameter, scene.cursor(), desc});
    }
    return writeKeys(scene, keys);
}

bool GestureEdit::writeKeys(Scene& scene, const std::vector<KeyWrite>& keys) {
    const ChangeBatch batch(m_document.context());
    bool any = false;
    for (KeyWrite key : keys) {
        const KeyframeTrack& track = scene.track(key.parameter);
        // A value out of range would be refused whole: a drag past the end stops at it.
        key.desc.value = std::clamp(key.desc.value, track.minimum(), track.maximum());
        const int result = scene.setKeyAtTime(key.parameter, key.time, key.desc);
        m_pending.noteKeySet(result);
        // Any write with a nonzero result counts, so one accepted write among refused ones still
        // returns true.
        any = result != 0 || any;
    }
    return any;
}

int GestureEdit::deleteKeys(Scene& scene, float time, std::initializer_list<int> parameters) {
    const ChangeBatch batch(m_document.context());
    int deleted = 0;
    for (const int parameter : parameters) {
        KeyframeDesc key;
        for (int i = 0; scene.getKey(parameter, i, key); ++i) {
            // An exact match; only the first key at that time is deleted for each parameter.
            if (key.time == time) {
                deleted += scene.deleteKey(parameter, i) ? 1 : 0;
                break;
            }
        }
    }
    if (deleted > 0) {
        // The pending name is cleared so that the step is named after the deletion alone.
        m_pending.clear();
        m_pending.note(deleted == 1 ? msg::kKeyframeDeleted : msg::kKeyframesDeleted);
    }
    return deleted;
}

void GestureEdit::finish() {
    m_pending.finish(m_document.history());
}

}  // namespace pm::ui
