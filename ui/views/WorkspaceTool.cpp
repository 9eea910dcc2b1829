/*
 * Gives workspace tools their shared default behaviour: the redraw area taken from the overlay, a
 * right click that selects a partner tool, and an overlay's bounding box. Pan and Magnifier swap,
 * as do Camera and Path, while ScaleMove, RotateMove and AnchorPoint follow one another round.
 */
#include "ui/views/WorkspaceTool.h"

#include <algorithm>
#include <limits>

namespace pm::ui {

WorkspaceGeometry::Rect WorkspaceTool::redrawRect() const {
    // The 14 window pixels of margin reach beyond the shapes' own sizes.
    return overlayBounds(overlay(), 14.0);
}

void WorkspaceTool::rightUp(const ToolInput& /*in*/) {
    m_host.selectTool(partner(id()));
}

ToolId WorkspaceTool::partner(ToolId id) {
    switch (id) {
        case ToolId::Pan:
            return ToolId::Magnifier;
        case ToolId::Magnifier:
            return ToolId::Pan;
        case ToolId::ScaleMove:
            return ToolId::RotateMove;
        case ToolId::RotateMove:
            return ToolId::AnchorPoint;
        case ToolId::AnchorPoint:
            return ToolId::ScaleMove;
        case ToolId::Camera:
            return ToolId::Path;
        case ToolId::Path:
            return ToolId::Camera;
    }
    // A value outside the enumerators gives ScaleMove.
    return ToolId::ScaleMove;
}

WorkspaceGeometry::Rect overlayBounds(const Overlay& overlay, double margin) {
    double left = std::numeric_limits<double>::max();
    double top = left;
    double right = std::numeric_limits<double>::lowest();
    double bottom = right;
    for (const OverlayShape& shape : overlay) {
        const double reach =
            shape.kind == OverlayShape::Kind::Circle ? shape.size : shape.size / 2.0;
        for (const WorkspaceGeometry::Point& p : shape.points) {
            left = std::min(left, p.x - reach);
            top = std::min(top, p.y - reach);
            right = std::max(right, p.x + reach);
            bottom = std::max(bottom, p.y + reach);
        }
    }
    // Still true when there are no shapes or no points, which gives the empty rectangle.
    if (left > right) {
        return {};
    }
    return {left - margin, top - margin, right - left + 2.0 * margin, bottom - top + 2.0 * margin};
}

}  // namespace pm::ui
