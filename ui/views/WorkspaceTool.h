#pragma once

#include <vector>

#include "ui/views/WorkspaceGeometry.h"

namespace pm {
class Scene;
}

namespace pm::ui {

class GestureEdit;

// The tools' ids, as the workspace's tool commands are ordered by them.
enum class ToolId : int {
    ScaleMove = 2,
    RotateMove = 3,
    Camera = 4,
    Pan = 5,
    Magnifier = 6,
    Path = 7,
    AnchorPoint = 8,
};

// The workspace's mouse cursors; the window has a shape for each.
enum class WorkspaceCursor : int {
    Rotate = 1000,
    Scale = 1001,
    ScaleRotate = 1002,
    Move = 1003,
    ZoomIn = 1004,
    CameraHandle = 1005,
    ZoomOut = 1006,
    PathPoint = 1007,
    PathTangent = 1008,
    Pan = 1009,
    RotateMoveRest = 1015,
    ScaleMoveRest = 1016,
    PathRest = 1017,
    CameraRest = 1018,
    AnchorDrag = 1019,
    AnchorRest = 1020,
    WholePath = 1029,
};

// A mouse event as a tool sees it: the point in window coordinates (the tool adds the scroll
// position itself) and the modifier keys held.
struct ToolInput {
    double x = 0.0;
    double y = 0.0;
    bool ctrl = false;
    bool shift = false;
};

// The keys a tool answers.
enum class ToolKey { Left, Right, Up, Down, Delete, Control, Shift, Other };

// What a tool draws over the picture, in window coordinates. The window chooses the pens: a
// light line on a dark outline, grey for the path.
struct OverlayShape {
    enum class Kind { Polygon, Polyline, Square, Circle };
    enum class Line { Solid, Dashed, Dotted };
    Kind kind = Kind::Polyline;
    Line line = Line::Solid;
    std::vector<WorkspaceGeometry::Point> points;
    // A square's side or a circle's radius, about each point.
    double size = 0.0;
    bool grey = false;
};
using Overlay = std::vector<OverlayShape>;

// What the workspace window gives its tool.
class ToolHost {
public:
    virtual ~ToolHost() = default;
    virtual const WorkspaceGeometry& workArea() const = 0;
    // The edited scene; none while there is none.
    virtual Scene* scene() const = 0;
    virtual GestureEdit& edits() = 0;
    virtual void showCursor(WorkspaceCursor cursor) = 0;
    virtual void scrollTo(int x, int y) = 0;
    virtual void zoomToRect(const WorkspaceGeometry::Rect& rect) = 0;
    // The tool's overlay changed (its status text too, perhaps).
    virtual void overlayChanged() = 0;
    // Selects another tool once the present event is over.
    virtual void selectTool(ToolId id) = 0;
    // The rotation step with Shift ("Degree"), in radians.
    virtual double degreeStep() const = 0;
};

// The base of the workspace's tools. The window hands every mouse and key event to its tool; a
// tool reads the window's geometry and the scene through its host and edits through the host's
// gesture edit.
class WorkspaceTool {
public:
    explicit WorkspaceTool(ToolHost& host) : m_host(host) {}
    virtual ~WorkspaceTool() = default;
    WorkspaceTool(const WorkspaceTool&) = delete;
    WorkspaceTool& operator=(const WorkspaceTool&) = delete;

    static constexpr unsigned kAutoScroll = 1;

    virtual ToolId id() const = 0;
    // kAutoScroll: the window scrolls while the left button drags outside it.
    virtual unsigned flags() const { return 0; }
    // What the overlay covers now, in window coordinates; empty without one.
    virtual WorkspaceGeometry::Rect redrawRect() const;
    // The status text for the cursor shown (a string-table id), 0 for none.
    virtual int statusText() const = 0;
    virtual void captureLost() {}
    virtual void mouseMove(const ToolInput& /*in*/) {}
    virtual void leftDown(const ToolInput& /*in*/) {}
    virtual void leftUp(const ToolInput& /*in*/) {}
    virtual void leftDoubleClick(const ToolInput& in) { leftDown(in); }
    virtual void rightDown(const ToolInput& /*in*/) {}
    // A right click selects the tool's partner.
    virtual void rightUp(const ToolInput& in);
    virtual void rightDoubleClick(const ToolInput& /*in*/) {}
    // True when the tool used the key.
    virtual bool keyDown(ToolKey /*key*/, const ToolInput& /*in*/) { return false; }
    virtual bool keyUp(ToolKey /*key*/, const ToolInput& /*in*/) { return false; }
    virtual Overlay overlay() const { return {}; }

    // The tool a right click selects.
    static ToolId partner(ToolId id);

protected:
    ToolHost& host() const { return m_host; }
    const WorkspaceGeometry& geometry() const { return m_host.workArea(); }

private:
    ToolHost& m_host;
};

// The bounding box of an overlay, grown by `margin` on every side.
WorkspaceGeometry::Rect overlayBounds(const Overlay& overlay, double margin);

}  // namespace pm::ui
