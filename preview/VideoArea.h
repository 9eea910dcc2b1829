#pragma once

namespace pm::preview {

// Where the frame goes in the preview pane: the largest rectangle of the project's display
// aspect that fits, centred; and, in crop mode, how much the renderer zooms to hide the overscan.
struct VideoArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    static VideoArea fit(int paneWidth, int paneHeight, double aspect);
    // The area less its overscan border: trunc(side x 0.05) off each edge.
    VideoArea overscanInset() const;
    // The title-safe rectangle for a percentage of the frame (80 by default), centred; in crop
    // mode the percentage refers to the uncropped frame. Its corners are what the pane draws.
    VideoArea titleSafe(double percent, bool cropped) const;
    // The renderer's overscan zoom (x and y) for an area: 2 trunc(side x 0.05) / side.
    static double overscanZoom(int side);
};

}  // namespace pm::preview
