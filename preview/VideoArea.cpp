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
    if (paneWidth > aspect * paneHeight) {
        area.width = static_cast<int>(aspect * paneHeight);
        area.x = (paneWidth - area.width) / 2;
    } else {
        area.height = static_cast<int>(paneWidth / aspect);
        area.y = (paneHeight - area.height) / 2;
    }
    return area;
}

double VideoArea::overscanZoom(int side) {
    return side > 0 ? 2.0 * static_cast<int>(side * kOverscan) / side : 0.0;
}

}  // namespace pm::preview
