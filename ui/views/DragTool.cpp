/*
 * Drives drag tools: moves and the release step the drag only when the position changed, and both
 * the release and a lost capture end it through one path that closes the gesture's undo step and
 * redraws.
 */
#include "ui/views/DragTool.h"

#include "ui/views/GestureEdit.h"

namespace pm::ui {

void DragTool::mouseMove(const ToolInput& in) {
    if (!dragging()) {
        m_last = in;
        showRestCursor(in);
        return;
    }
    if (in.x != m_last.x || in.y != m_last.y) {
        step(in);
    }
    m_last = in;
}

void DragTool::leftUp(const ToolInput& in) {
    if (!dragging()) {
        return;
    }
    if (in.x != m_last.x || in.y != m_last.y) {
        step(in);
    }
    captureLost();
    showRestCursor(in);
}

void DragTool::captureLost() {
    if (dragging()) {
        stopDrag();
        host().edits().finish();
        host().overlayChanged();
    }
}

}  // namespace pm::ui
