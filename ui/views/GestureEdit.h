#pragma once

#include <cstdint>
#include <initializer_list>

#include "core/KeyframeDesc.h"

namespace pm {
class ProjectDocument;
class Scene;
}  // namespace pm

namespace pm::ui {

// The edits of one mouse gesture in the workspace. Every move writes its keys at once, in a change
// batch of its own, so that the views and the preview follow the mouse; the gesture becomes one
// undo step when it ends, named after what its writes did: "Keyframes Modified" while keys were
// only changed, "Keyframe Added" after one was added, "Keyframes Added" after more.
class GestureEdit {
public:
    explicit GestureEdit(ProjectDocument& document) : m_document(document) {}

    struct Value {
        int parameter = 0;
        float value = 0.0f;
    };
    // Sets the values at the scene's cursor, each limited to its parameter's range, as one batch.
    // False when the model refused every write (the values then stay as they were).
    bool setValues(Scene& scene, std::initializer_list<Value> values);
    // Writes one key at a time of its own, the fields in desc.mask; the result as set-key gives it
    // (2 added, 1 modified, 0 refused). Callers batch several writes themselves.
    int setKey(Scene& scene, int parameter, float time, const KeyframeDesc& desc);
    // Names the step for a gesture whose writes are not keys set (a deletion, say).
    void name(int step) { m_pending = step; }

    // The step the gesture would record now; 0 when it changed nothing.
    int pending() const { return m_pending; }
    // Ends the gesture: its step recorded when it changed anything.
    void finish();

private:
    void noteResult(int result);

    ProjectDocument& m_document;
    int m_pending = 0;
};

}  // namespace pm::ui
