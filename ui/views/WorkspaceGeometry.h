#pragma once

namespace pm::ui {

// The workspace's geometry, without a window: a picture of w x h pixels in a work area twice its
// size each way, the picture filling the middle half, shown at a zoom (screen pixels per picture
// pixel, 1/16 to 16) in a window with scroll bars where the work area is larger than the window.
// Work coordinates are unzoomed picture pixels from the work area's top left; screen coordinates
// are the window's, the scroll position taken off.
class WorkspaceGeometry {
public:
    static constexpr double kMinZoom = 1.0 / 16.0;
    static constexpr double kMaxZoom = 16.0;

    struct Rect {
        double x = 0.0;
        double y = 0.0;
        double width = 0.0;
        double height = 0.0;
    };
    struct Point {
        double x = 0.0;
        double y = 0.0;
    };

    // The window's outer size (the scroll bars, when shown, take `barExtent` of it) and the
    // picture's size (0: no picture).
    void setWindow(int width, int height, int barExtent);
    void setPicture(double width, double height);

    double zoom() const { return m_zoom; }
    int scrollX() const { return m_scrollX; }
    int scrollY() const { return m_scrollY; }
    bool horizontalBar() const { return m_hBar; }
    bool verticalBar() const { return m_vBar; }
    // The window's inside, less the scroll bars shown.
    int viewWidth() const;
    int viewHeight() const;
    int workWidth() const;
    int workHeight() const;
    bool hasPicture() const { return m_w > 0.0 && m_h > 0.0; }

    // The one way the zoom changes: to the largest zoom at which the rectangle (work
    // coordinates) fits the window, its top left at the window's.
    void zoomToRect(const Rect& rect);
    Rect visibleRect() const;
    bool canZoomIn() const { return m_zoom < kMaxZoom; }
    bool canZoomOut() const { return m_zoom > kMinZoom; }
    void zoomIn();
    void zoomOut();
    void actualPixels();
    void fitToWindow();
    // Scrolls so that the picture point (normalized, 0..1 each way) is in the middle.
    void centreOn(double u, double v);
    void scrollTo(int x, int y);

    // A normalized picture point on the screen, and the picture pixel under a screen point
    // (truncated; the picture's top left pixel is 0, 0).
    Point toScreen(double u, double v) const;
    Point pictureAt(double x, double y) const;
    // The normalized picture point under a screen point, not rounded.
    Point fromScreen(double x, double y) const;
    double pictureWidth() const { return m_w; }
    double pictureHeight() const { return m_h; }

private:
    // Shows the scroll bars the work area needs at the present zoom; true when any changed.
    bool updateBars();
    void clampScroll();
    // Without scroll bars, the zoom at which the work area just fits the window.
    void fillWindow();

    double m_w = 0.0;
    double m_h = 0.0;
    int m_outerWidth = 0;
    int m_outerHeight = 0;
    int m_barExtent = 0;
    double m_zoom = 1.0;
    int m_scrollX = 0;
    int m_scrollY = 0;
    bool m_hBar = false;
    bool m_vBar = false;
};

}  // namespace pm::ui
