#include "ui/views/GestureEdit.h"

#include <algorithm>

#include "core/ChangeHub.h"
#include "core/ProjectContext.h"
#include "core/Scene.h"
#include "document/ProjectDocument.h"
#include "document/UndoHistory.h"

namespace pm::ui {

namespace {

constexpr int kKeyframeAdded = 4001;
constexpr int kKeyframesAdded = 4002;
constexpr int kKeyframeDeleted = 4003;
constexpr int kKeyframesDeleted = 4004;
constexpr int kKeyframesModified = 4010;

}  // namespace

bool GestureEdit::setValues(Scene& scene, std::initializer_list<Value> values) {
    std::vector<KeyWrite> keys;
    for (const Value& v : values) {
        KeyframeDesc desc;
        desc.value = v.value;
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
        if (result == 2) {
            m_pending = m_pending == kKeyframeAdded || m_pending == kKeyframesAdded
                            ? kKeyframesAdded
                            : kKeyframeAdded;
        } else if (result == 1 && m_pending == 0) {
            m_pending = kKeyframesModified;
        }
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
            if (key.time == time) {
                deleted += scene.deleteKey(parameter, i) ? 1 : 0;
                break;
            }
        }
    }
    if (deleted > 0) {
        m_pending = deleted == 1 ? kKeyframeDeleted : kKeyframesDeleted;
    }
    return deleted;
}

void GestureEdit::finish() {
    if (m_pending != 0) {
        m_document.history().record(m_pending);
    }
    m_pending = 0;
}

}  // namespace pm::ui
