#pragma once

#include "ui/views/DragTool.h"
#include "ui/views/MotionPath.h"

namespace pm::ui {

// Edits the position's path: drags its points and the selected point's tangent handles, the
// whole path with Ctrl, and deletes the selected point with Delete.
class PathTool : public DragTool {
public:
    explicit PathTool(ToolHost& host);

    enum class Drag { None, Point, Incoming, Outgoing, WholePath };

    ToolId id() const override { return ToolId::Path; }
    int statusText() const override;
    void leftDown(const ToolInput& in) override;
    bool keyDown(ToolKey key, const ToolInput& in) override;
    bool keyUp(ToolKey key, const ToolInput& in) override;
    Overlay overlay() const override;

    // The selected point's time; negative without one.
    float selected() const { return m_selected; }
    Drag drag() const { return m_drag; }

protected:
    bool dragging() const override { return m_drag != Drag::None; }
    void step(const ToolInput& in) override;
    void stopDrag() override { m_drag = Drag::None; }
    void showRestCursor(const ToolInput& in) override;

private:
    // What a press at a point would grab: a handle of the selected point, a point, or nothing.
    Drag grabAt(const MotionPath& path, WorkspaceGeometry::Point p, int* point) const;
    void dragPoint(Scene& scene, const ToolInput& in);
    void dragHandle(Scene& scene, const ToolInput& in);
    void dragPath(Scene& scene, const ToolInput& in);

    Drag m_drag = Drag::None;
    float m_selected = -1.0f;
    WorkspaceCursor m_cursor = WorkspaceCursor::PathRest;
};

}  // namespace pm::ui
