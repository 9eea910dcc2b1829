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
constexpr int kKeyframesModified = 4010;

}  // namespace

bool GestureEdit::setValues(Scene& scene, std::initializer_list<Value> values) {
    const ChangeBatch batch(m_document.context());
    bool any = false;
    for (const Value& v : values) {
        const KeyframeTrack& track = scene.track(v.parameter);
        KeyframeDesc desc;
        // A value out of range would be refused whole: a drag past the end stops at it.
        desc.value = std::clamp(v.value, track.minimum(), track.maximum());
        desc.mask = KF_VALUE;
        any = setKey(scene, v.parameter, scene.cursor(), desc) != 0 || any;
    }
    return any;
}

int GestureEdit::setKey(Scene& scene, int parameter, float time, const KeyframeDesc& desc) {
    const int result = scene.setKeyAtTime(parameter, time, desc);
    noteResult(result);
    return result;
}

void GestureEdit::noteResult(int result) {
    if (result == 2) {
        m_pending = m_pending == kKeyframeAdded || m_pending == kKeyframesAdded ? kKeyframesAdded
                                                                                : kKeyframeAdded;
    } else if (result == 1 && m_pending == 0) {
        m_pending = kKeyframesModified;
    }
}

void GestureEdit::finish() {
    if (m_pending != 0) {
        m_document.history().record(m_pending);
    }
    m_pending = 0;
}

}  // namespace pm::ui
