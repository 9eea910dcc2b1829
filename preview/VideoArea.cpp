/*
 * Works out rectangles in pane pixels: the aspect-correct fit, the overscan inset and the
 * title-safe box. Each is derived from an area with integer truncation.
 */
#include "preview/VideoArea.h"

namespace pm::preview {

namespace {
constexpr double kOverscan = 0.05;
}

VideoArea VideoArea::fit(int paneWidth, int paneHeight, double aspect) {
    VideoArea area{0, 0, paneWidth, paneHeight};
    if (paneWidth <= 0 || paneHeight <= 0 || !(aspect > 0.0)) {
        return {0, 0, 0, 0};
    }
    // For a 1000×500 pane at 16/9, 1000 > 888.9, so the width becomes 888 and x becomes 56. For an
    // 800×600 pane, the height becomes 450 and y becomes 75.
    if (paneWidth > aspect * paneHeight) {
        area.width = static_cast<int>(aspect * paneHeight);
        area.x = (paneWidth - area.width) / 2;
    } else {
        area.height = static_cast<int>(paneWidth / aspect);
        area.y = (paneHeight - area.height) / 2;
    }
    return area;
}

VideoArea VideoArea::overscanInset() const {
    const int dx = static_cast<int>(width * kOverscan);
    const int dy = static_cast<int>(height * kOverscan);
    return {x + dx, y + dy, width - 2 * dx, height - 2 * dy};
}

VideoArea VideoArea::titleSafe(double percent, bool cropped) const {
    double p = percent / 100.0;
    if (cropped) {
        // At 80 percent in crop mode, p becomes (0.8 − 0.05) / 0.9 ≈ 0.833.
        p = (p - kOverscan) / (1.0 - 2.0 * kOverscan);
    }
    // For p = 0.8 the span is 0.9, so a 1000-wide area gives w = 900 at an offset of 50.
    const double span = 1.0 - (1.0 - p) / 2.0;
    const int w = static_cast<int>(width * span);
    const int h = static_cast<int>(height * span);
    return {x + (width - w) / 2, y + (height - h) / 2, w, h};
}

double VideoArea::overscanZoom(int side) {
    // For side 1000: trunc(50) = 50, giving 0.1. For side 30: trunc(1.5) = 1, giving 2/30.
    return side > 0 ? 2.0 * static_cast<int>(side * kOverscan) / side : 0.0;
}

}  // namespace pm::preview
