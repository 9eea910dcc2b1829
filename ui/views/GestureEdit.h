#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "core/KeyframeDesc.h"
#include "document/PendingUndoAction.h"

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

    struct KeyWrite {
        int parameter = 0;
        float time = 0.0f;
        // The fields in its mask are written; a value is limited to the parameter's range.
        KeyframeDesc desc;
    };
    // Writes the keys as one batch; false when the model refused every write.
    bool writeKeys(Scene& scene, const std::vector<KeyWrite>& keys);
    // Removes the keys of the parameters that lie exactly at `time`, as one batch, and names the
    // step after how many went; the count.
    int deleteKeys(Scene& scene, float time, std::initializer_list<int> parameters);

    // The step the gesture would record now; 0 when it changed nothing.
    int pending() const { return m_pending.pending().value_or(0); }
    // Ends the gesture: its step recorded when it changed anything.
    void finish();

private:
    ProjectDocument& m_document;
    PendingUndoAction m_pending;
};

}  // namespace pm::ui
