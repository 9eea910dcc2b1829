/*
 * Zooms the workspace view from left presses. leftDown records the press and mouseMove tracks the
 * mouse. Once the mouse has travelled far enough, the press becomes a box, and each move asks the
 * host to repaint the overlay that overlay() draws. leftUp hands host().zoomToRect either the box
 * or the click rectangle, in work coordinates; Ctrl held at release zooms a click out. captureLost
 * drops the press without zooming.
 */
#include "ui/views/MagnifierTool.h"

#include <algorithm>
#include <cmath>

namespace pm::ui {

namespace {

constexpr int kMagnifierText = 351;
// A press becomes a box once the mouse has gone this far (across plus down), so that a click
// that trembles stays a click.
constexpr double kBoxStart = 2.0;

}  // namespace

MagnifierTool::MagnifierTool(ToolHost& host) : WorkspaceTool(host) {
    updateCursor(false);
}

int MagnifierTool::statusText() const {
    return kMagnifierText;
}

// Move while a box is being dragged; otherwise zoom out with Ctrl and zoom in without it.
void MagnifierTool::updateCursor(bool ctrl) {
    host().showCursor(m_box  ? WorkspaceCursor::Move
                      : ctrl ? WorkspaceCursor::ZoomOut
                             : WorkspaceCursor::ZoomIn);
}

WorkspaceGeometry::Rect MagnifierTool::clickRect(const WorkspaceGeometry& g, double x, double y,
                                                 bool out) {
    WorkspaceGeometry::Rect r = g.visibleRect();
    // Window point to work coordinates is (scroll + x) / zoom. For example, zoom 2, scrollX 100, x
    // 200 and width 400 give r.x = 150 − 200 = −50, so the rectangle is centred on work x 150.
    r.x = (g.scrollX() + x) / g.zoom() - r.width / 2.0;
    r.y = (g.scrollY() + y) / g.zoom() - r.height / 2.0;
    if (!out && g.canZoomIn()) {
        // Halved about the same centre: with r.x −50 and width 400, x becomes 50 and width 200,
        // still centred on 150.
        return {r.x + r.width / 4.0, r.y + r.height / 4.0, r.width / 2.0, r.height / 2.0};
    }
    if (out && g.canZoomOut()) {
        return {r.x - r.width / 2.0, r.y - r.height / 2.0, r.width * 2.0, r.height * 2.0};
    }
    return r;
}

void MagnifierTool::leftDown(const ToolInput& in) {
    m_pressed = true;
    m_box = false;
    m_press = m_mouse = {in.x, in.y};
}

void MagnifierTool::mouseMove(const ToolInput& in) {
    if (m_pressed) {
        m_mouse = {in.x, in.y};
        // The test is across plus down. Once a box starts, it stays a box until release or lost
        // capture.
        if (!m_box && std::abs(in.x - m_press.x) + std::abs(in.y - m_press.y) > kBoxStart) {
            m_box = true;
        }
        if (m_box) {
            host().overlayChanged();
        }
    }
    updateCursor(in.ctrl);
}

void MagnifierTool::leftUp(const ToolInput& in) {
    if (!m_pressed) {
        return;
    }
    m_pressed = false;
    const WorkspaceGeometry& g = geometry();
    if (m_box) {
        m_box = false;
        host().overlayChanged();
        // min and max order the corners, so a drag up or to the left still gives a non-negative
        // width and height.
        const double x0 = (std::min(m_press.x, in.x) + g.scrollX()) / g.zoom();
        const double y0 = (std::min(m_press.y, in.y) + g.scrollY()) / g.zoom();
        const double x1 = (std::max(m_press.x, in.x) + g.scrollX()) / g.zoom();
        const double y1 = (std::max(m_press.y, in.y) + g.scrollY()) / g.zoom();
        host().zoomToRect({x0, y0, x1 - x0, y1 - y0});
    } else {
        host().zoomToRect(clickRect(g, in.x, in.y, in.ctrl));
    }
    updateCursor(in.ctrl);
}

void MagnifierTool::captureLost() {
    m_pressed = false;
    if (m_box) {
        m_box = false;
        host().overlayChanged();
    }
}

bool MagnifierTool::keyDown(ToolKey key, const ToolInput& /*in*/) {
    if (key == ToolKey::Control) {
        updateCursor(true);
        return true;
    }
    return false;
}

bool MagnifierTool::keyUp(ToolKey key, const ToolInput& /*in*/) {
    if (key == ToolKey::Control) {
        updateCursor(false);
        return true;
    }
    return false;
}

Overlay MagnifierTool::overlay() const {
    if (!m_box) {
        return {};
    }
    OverlayShape box;
    box.kind = OverlayShape::Kind::Polygon;
    box.points = {{m_press.x, m_press.y},
                  {m_mouse.x, m_press.y},
                  {m_mouse.x, m_mouse.y},
                  {m_press.x, m_mouse.y}};
    return {box};
}

}  // namespace pm::ui
