#pragma once

#include <array>

#include "ui/views/DragTool.h"

namespace pm::ui {

// The viewfinder at the cursor time, on the screen: its corners clockwise from the top left, and
// its centre, the position point, about which it turns and scales.
struct ViewfinderFrame {
    using Point = WorkspaceGeometry::Point;
    std::array<Point, 4> corners{};
    Point centre;
    bool valid = false;

    static ViewfinderFrame of(const Scene& scene, const WorkspaceGeometry& geometry);
    bool contains(Point p) const;
};

// The tools that move the viewfinder (Scale & Move, Rotate & Move, Anchor Point, Camera): one drag
// state, one hit test, and each tool's table of what a press starts where.
class TransformTool : public DragTool {
public:
    enum class Zone { Outside, Inside, Centre, Corner };
    enum class Drag {
        None,
        Move,
        Scale,
        Rotate,
        ScaleRotate,
        Anchor,
        ReversedAnchor,
        CameraHandle
    };

    // Centre within 10 pixels, a corner within sqrt(15), inside, outside; `corner` gets the
    // corner's index.
    static Zone hitTest(const ViewfinderFrame& frame, WorkspaceGeometry::Point p,
                        int* corner = nullptr);

    unsigned flags() const override;
    int statusText() const override;
    void leftDown(const ToolInput& in) override;
    bool keyDown(ToolKey key, const ToolInput& in) override;
    bool keyUp(ToolKey key, const ToolInput& in) override;
    Overlay overlay() const override;

    Drag drag() const { return m_drag; }
    // Where the camera handle is drawn: the centre, pushed by the camera's tilt.
    static WorkspaceGeometry::Point cameraHandle(const Scene& scene,
                                                 WorkspaceGeometry::Point centre);
    // Scale with Shift: the nearest power of two (halves rounding up).
    static double powerOfTwo(double scale);

protected:
    explicit TransformTool(ToolHost& host);
    // What a press starts in a zone (this tool's row of the table).
    virtual Drag dragFor(Zone zone, bool ctrl) const = 0;
    // The cursor outside the viewfinder.
    virtual WorkspaceCursor restCursor() const = 0;
    // Whether Ctrl outside the viewfinder shows the anchor cursor.
    virtual bool anchorCursorOutside() const { return true; }

    bool dragging() const override { return m_drag != Drag::None; }
    void step(const ToolInput& in) override;
    void stopDrag() override { m_drag = Drag::None; }
    void showRestCursor(const ToolInput& in) override;

private:
    WorkspaceCursor cursorFor(Drag drag) const;
    void moveStep(Scene& scene, const ToolInput& in);
    void anchorStep(Scene& scene, const ToolInput& in, bool reversed);
    void cornerStep(Scene& scene, const ToolInput& in);
    void cameraStep(Scene& scene, const ToolInput& in);

    Drag m_drag = Drag::None;
    WorkspaceCursor m_cursor;
    // Press state: the grab offset from the centre (or the handle), the press point, the values
    // at the press.
    WorkspaceGeometry::Point m_grab;
    WorkspaceGeometry::Point m_press;
    double m_startX = 0.0;
    double m_startY = 0.0;
    double m_startScale = 0.0;
    double m_startDistance = 0.0;
    double m_startRotation = 0.0;
    double m_pressAngle = 0.0;
    double m_lastAngle = 0.0;
    int m_turns = 0;
    // The axis lock of a move with Shift: 0 undecided, 1 across, 2 up and down; -1 free.
    int m_axisLock = -1;
    bool m_moving = false;
};

}  // namespace pm::ui
