#pragma once

#include "ui/views/WorkspaceTool.h"

namespace pm::ui {

// Drags the picture about: the scroll position follows the mouse while the button is down.
class PanTool : public WorkspaceTool {
public:
    explicit PanTool(ToolHost& host);

    ToolId id() const override { return ToolId::Pan; }
    int statusText() const override;
    void captureLost() override { m_dragging = false; }
    void mouseMove(const ToolInput& in) override;
    void leftDown(const ToolInput& in) override;
    void leftUp(const ToolInput& in) override;

private:
    bool m_dragging = false;
    WorkspaceGeometry::Point m_press;
    int m_scrollX = 0;
    int m_scrollY = 0;
};

}  // namespace pm::ui
