#pragma once

#include "ui/views/WorkspaceTool.h"

namespace pm::ui {

// A tool that edits the motion by dragging. A move steps the drag only where the mouse went (a
// click writes nothing); the release steps it a last time and ends the gesture, one undo step;
// between drags the cursor follows what lies under the mouse.
class DragTool : public WorkspaceTool {
public:
    void mouseMove(const ToolInput& in) override;
    void leftUp(const ToolInput& in) override;
    void captureLost() override;

protected:
    using WorkspaceTool::WorkspaceTool;

    virtual bool dragging() const = 0;
    virtual void step(const ToolInput& in) = 0;
    // Forgets the drag; the gesture's edits are ended here.
    virtual void stopDrag() = 0;
    virtual void showRestCursor(const ToolInput& in) = 0;

    // The last mouse event seen, for the next step's movement and for keys.
    ToolInput m_last;
};

}  // namespace pm::ui
