#pragma once

#include "ui/views/TransformTool.h"

namespace pm::ui {

// Drags a corner to scale the viewfinder, the inside to move it.
class ScaleMoveTool final : public TransformTool {
public:
    explicit ScaleMoveTool(ToolHost& host);
    ToolId id() const override { return ToolId::ScaleMove; }

protected:
    Drag dragFor(Zone zone, bool ctrl) const override;
    WorkspaceCursor restCursor() const override { return WorkspaceCursor::ScaleMoveRest; }
};

// Drags a corner to turn the viewfinder, the inside to move it.
class RotateMoveTool final : public TransformTool {
public:
    explicit RotateMoveTool(ToolHost& host);
    ToolId id() const override { return ToolId::RotateMove; }

protected:
    Drag dragFor(Zone zone, bool ctrl) const override;
    WorkspaceCursor restCursor() const override { return WorkspaceCursor::RotateMoveRest; }
};

// Drags the anchor point, about which the viewfinder turns and scales, leaving the viewfinder
// where it is; with Ctrl the viewfinder moves about the anchor instead.
class AnchorPointTool final : public TransformTool {
public:
    explicit AnchorPointTool(ToolHost& host);
    ToolId id() const override { return ToolId::AnchorPoint; }

protected:
    Drag dragFor(Zone zone, bool ctrl) const override;
    WorkspaceCursor restCursor() const override { return WorkspaceCursor::AnchorRest; }
    bool anchorCursorOutside() const override { return false; }
};

// Tilts the camera by its handle at the centre; a corner scales and turns.
class CameraTool final : public TransformTool {
public:
    explicit CameraTool(ToolHost& host);
    ToolId id() const override { return ToolId::Camera; }

protected:
    Drag dragFor(Zone zone, bool ctrl) const override;
    WorkspaceCursor restCursor() const override { return WorkspaceCursor::CameraRest; }
};

}  // namespace pm::ui
