/*
 * Computes the zoom, scroll position and scroll bars for a picture set in a work area twice its
 * size, with no widget involved. The work area is 2w x zoom by 2h x zoom screen pixels, and a bar
 * shows where it is larger than the window's inside. Because a bar takes room from the other
 * direction, updateBars repeats its test. Each public change ends with clampScroll, and most with
 * fillWindow, which, when no bar is shown, sets the zoom at which the work area just fits. zoomIn,
 * zoomOut and actualPixels all go through zoomToRect. toScreen, pictureAt and fromScreen convert
 * using the zoom, the scroll and the picture's half-size offset.
 */
#include "ui/views/WorkspaceGeometry.h"

#include <algorithm>
#include <cmath>

namespace pm::ui {

namespace {

double limited(double zoom) {
    return std::clamp(zoom, WorkspaceGeometry::kMinZoom, WorkspaceGeometry::kMaxZoom);
}

}  // namespace

int WorkspaceGeometry::viewWidth() const {
    // Zero, not negative, when a bar is wider than the window.
    return std::max(0, m_outerWidth - (m_vBar ? m_barExtent : 0));
}

int WorkspaceGeometry::viewHeight() const {
    return std::max(0, m_outerHeight - (m_hBar ? m_barExtent : 0));
}

int WorkspaceGeometry::workWidth() const {
    // Without a picture the work area equals the view, so it never needs a bar.
    return hasPicture() ? static_cast<int>(std::lround(2.0 * m_w * m_zoom)) : viewWidth();
}

int WorkspaceGeometry::workHeight() const {
    return hasPicture() ? static_cast<int>(std::lround(2.0 * m_h * m_zoom)) : viewHeight();
}

bool WorkspaceGeometry::updateBars() {
    const bool hadH = m_hBar;
    const bool hadV = m_vBar;
    // A bar takes room from the other direction, so one may call for the other.
    for (int i = 0; i < 3; ++i) {
        m_hBar = hasPicture() && workWidth() > m_outerWidth - (m_vBar ? m_barExtent : 0);
        m_vBar = hasPicture() && workHeight() > m_outerHeight - (m_hBar ? m_barExtent : 0);
    }
    return m_hBar != hadH || m_vBar != hadV;
}

void WorkspaceGeometry::clampScroll() {
    // Without a bar the scroll is 0; with one it lies between 0 and the work area's excess over
    // the view.
    m_scrollX = m_hBar ? std::clamp(m_scrollX, 0, workWidth() - viewWidth()) : 0;
    m_scrollY = m_vBar ? std::clamp(m_scrollY, 0, workHeight() - viewHeight()) : 0;
}

void WorkspaceGeometry::fillWindow() {
    if (!hasPicture() || m_hBar || m_vBar || viewWidth() <= 0 || viewHeight() <= 0) {
        return;
    }
    // Example: view 800 x 600, picture 400 x 300 gives min(1, 1) = 1, a work area of exactly 800 x
    // 600 and no bar.
    m_zoom = limited(std::min(viewWidth() / (2.0 * m_w), viewHeight() / (2.0 * m_h)));
    updateBars();
    clampScroll();
}

void WorkspaceGeometry::setWindow(int width, int height, int barExtent) {
    m_outerWidth = std::max(0, width);
    m_outerHeight = std::max(0, height);
    m_barExtent = std::max(0, barExtent);
    if (!hasPicture()) {
        // With no picture the zoom returns to 1, so that fillWindow and zoomToRect, which skip
        // this case, are not left with a stale value.
        m_zoom = 1.0;
    }
    updateBars();
    clampScroll();
    fillWindow();
}

void WorkspaceGeometry::setPicture(double width, double height) {
    m_w = std::max(0.0, width);
    m_h = std::max(0.0, height);
    if (!hasPicture()) {
        m_zoom = 1.0;
    }
    updateBars();
    clampScroll();
    fillWindow();
}

void WorkspaceGeometry::zoomToRect(const Rect& rect) {
    if (!hasPicture()) {
        return;
    }
    const auto zoomFor = [&] {
        // A side of zero size does not limit the zoom. When neither side limits it, the zoom goes
        // to kMaxZoom.
        const double across = rect.width > 0.0 ? viewWidth() / rect.width : 0.0;
        const double down = rect.height > 0.0 ? viewHeight() / rect.height : 0.0;
        if (across > 0.0 && down > 0.0) {
            return limited(std::min(across, down));
        }
        return limited(across > 0.0 ? across : down > 0.0 ? down : kMaxZoom);
    };
    const bool hadH = m_hBar;
    const bool hadV = m_vBar;
    m_zoom = zoomFor();
    // Showing or hiding a bar changes the window's inside: again against the new one.
    for (int i = 0; i < 4 && updateBars(); ++i) {
        m_zoom = zoomFor();
    }
    // The rectangle's top left goes to the window's top left, so the scroll is that corner in
    // screen pixels.
    m_scrollX = static_cast<int>(std::lround(rect.x * m_zoom));
    m_scrollY = static_cast<int>(std::lround(rect.y * m_zoom));
    // A bar that has just appeared starts with the work area in the middle.
    if (m_hBar && !hadH) {
        // This overrides the rectangle's position for a bar that has just appeared.
        m_scrollX = (workWidth() - viewWidth()) / 2;
    }
    if (m_vBar && !hadV) {
        m_scrollY = (workHeight() - viewHeight()) / 2;
    }
    clampScroll();
    fillWindow();
}

WorkspaceGeometry::Rect WorkspaceGeometry::visibleRect() const {
    // The part of the work area in view, in work coordinates, rounded to whole pixels.
    return {std::round(m_scrollX / m_zoom), std::round(m_scrollY / m_zoom),
            std::round(viewWidth() / m_zoom), std::round(viewHeight() / m_zoom)};
}

void WorkspaceGeometry::zoomIn() {
    if (!canZoomIn()) {
        return;
    }
    const Rect r = visibleRect();
    // The middle half of the view. Example: 0, 0, 800, 600 becomes 200, 150, 400, 300, which
    // roughly doubles the zoom.
    zoomToRect({r.x + r.width / 4.0, r.y + r.height / 4.0, r.width / 2.0, r.height / 2.0});
}

void WorkspaceGeometry::zoomOut() {
    if (!canZoomOut()) {
        return;
    }
    const Rect r = visibleRect();
    // Twice the view about the same centre; a negative corner is pulled back by clampScroll.
    zoomToRect({r.x - r.width / 2.0, r.y - r.height / 2.0, r.width * 2.0, r.height * 2.0});
}

void WorkspaceGeometry::actualPixels() {
    if (!hasPicture()) {
        return;
    }
    const Rect r = visibleRect();
    const double cx = r.x + r.width / 2.0;
    const double cy = r.y + r.height / 2.0;
    // At 1 first, so that the window-sized rectangle is the window with the bars 1 needs.
    m_zoom = 1.0;
    updateBars();
    // A view-sized rectangle gives view / width = 1, so the zoom ends at 1 and the centre stays.
    zoomToRect({cx - viewWidth() / 2.0, cy - viewHeight() / 2.0, double(viewWidth()),
                double(viewHeight())});
}

void WorkspaceGeometry::fitToWindow() {
    if (!hasPicture()) {
        return;
    }
    // The picture, not the whole work area, fits: without bars first, then with those the
    // work area then needs.
    m_hBar = m_vBar = false;
    const auto fit = [&] {
        // Measured against the picture (w, h), not the 2w x 2h work area, with 2% to spare.
        return limited(0.98 * std::min(viewWidth() / m_w, viewHeight() / m_h));
    };
    m_zoom = fit();
    updateBars();
    m_zoom = fit();
    updateBars();
    // The bars the zoom needs are known by now, so the picture is centred in them.
    m_scrollX = (workWidth() - viewWidth()) / 2;
    m_scrollY = (workHeight() - viewHeight()) / 2;
    clampScroll();
    fillWindow();
}

void WorkspaceGeometry::centreOn(double u, double v) {
    const Point p = toScreen(u, v);
    // Shifts the scroll by the point's distance from the view's middle, and scrollTo clamps the
    // result.
    scrollTo(static_cast<int>(std::lround(m_scrollX + p.x - viewWidth() / 2.0)),
             static_cast<int>(std::lround(m_scrollY + p.y - viewHeight() / 2.0)));
}

void WorkspaceGeometry::scrollTo(int x, int y) {
    m_scrollX = x;
    m_scrollY = y;
    clampScroll();
}

WorkspaceGeometry::Point WorkspaceGeometry::toScreen(double u, double v) const {
    // The picture starts w / 2 into the work area. Example: w 400, zoom 1, scroll 0 puts u = 0 at
    // x 200 and u = 1 at x 600.
    return {m_zoom * m_w * u + m_zoom * m_w / 2.0 - m_scrollX,
            m_zoom * m_h * v + m_zoom * m_h / 2.0 - m_scrollY};
}

WorkspaceGeometry::Point WorkspaceGeometry::pictureAt(double x, double y) const {
    // The inverse of toScreen in picture pixels. Example: w 400, zoom 2, scroll 0, x 500 gives 250
    // - 200 = 50.
    return {std::trunc((m_scrollX + x) / m_zoom - m_w / 2.0),
            std::trunc((m_scrollY + y) / m_zoom - m_h / 2.0)};
}

WorkspaceGeometry::Point WorkspaceGeometry::fromScreen(double x, double y) const {
    if (!hasPicture()) {
        // Without a picture this returns the origin, and never divides by a zero size.
        return {};
    }
    return {((m_scrollX + x) / m_zoom - m_w / 2.0) / m_w,
            ((m_scrollY + y) / m_zoom - m_h / 2.0) / m_h};
}

}  // namespace pm::ui
