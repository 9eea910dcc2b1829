/*
 * Pans the picture by scroll position. A left press records the mouse point and the scroll
 * position; each later move, including the release, scrolls to that position less how far the
 * mouse has travelled since the press.
 */
#include "ui/views/PanTool.h"

#include <cmath>

namespace pm::ui {

namespace {

constexpr int kPanText = 350;

}  // namespace

PanTool::PanTool(ToolHost& host) : WorkspaceTool(host) {
    host.showCursor(WorkspaceCursor::Pan);
}

int PanTool::statusText() const {
    return kPanText;
}

void PanTool::leftDown(const ToolInput& in) {
    m_dragging = true;
    m_press = {in.x, in.y};
    m_scrollX = geometry().scrollX();
    m_scrollY = geometry().scrollY();
}

void PanTool::mouseMove(const ToolInput& in) {
    host().showCursor(WorkspaceCursor::Pan);
    if (m_dragging) {
        // Moving 10 px right of the press scrolls to 10 less, so the picture follows the mouse.
        host().scrollTo(m_scrollX + static_cast<int>(std::lround(m_press.x - in.x)),
                        m_scrollY + static_cast<int>(std::lround(m_press.y - in.y)));
    }
}

void PanTool::leftUp(const ToolInput& in) {
    mouseMove(in);
    m_dragging = false;
}

}  // namespace pm::ui
