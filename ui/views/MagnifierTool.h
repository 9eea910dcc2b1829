#pragma once

#include "ui/views/WorkspaceTool.h"

namespace pm::ui {

// Zooms: a click zooms in about the clicked point (Ctrl+click out), a box dragged with the button
// down zooms to the box.
class MagnifierTool : public WorkspaceTool {
public:
    explicit MagnifierTool(ToolHost& host);

    ToolId id() const override { return ToolId::Magnifier; }
    int statusText() const override;
    void captureLost() override;
    void mouseMove(const ToolInput& in) override;
    void leftDown(const ToolInput& in) override;
    void leftUp(const ToolInput& in) override;
    bool keyDown(ToolKey key, const ToolInput& in) override;
    bool keyUp(ToolKey key, const ToolInput& in) override;
    Overlay overlay() const override;

    // The rectangle (work coordinates) a click at a window point zooms to: the visible rectangle
    // centred on the point, halved each way (zooming out: doubled), or only centred at the limit.
    static WorkspaceGeometry::Rect clickRect(const WorkspaceGeometry& geometry, double x, double y,
                                             bool out);

private:
    void updateCursor(bool ctrl);

    bool m_pressed = false;
    bool m_box = false;
    WorkspaceGeometry::Point m_press;
    WorkspaceGeometry::Point m_mouse;
};

}  // namespace pm::ui
