#pragma once

#include <vector>

namespace pm::ui {

// Where the storyboard puts its cells: one per scene, in project order, in rows or columns, with
// the box of the overlap (transition) after each scene at the cell's right. Pure geometry in
// pixels; content coordinates start at the scrolled area's top left.
struct StoryboardLayout {
    // The thumbnail sizes, by size index.
    static constexpr int kThumbnailSizes[4] = {128, 96, 64, 48};
    static constexpr int kMargin = 10;

    struct Rect {
        int x = 0, y = 0, width = 0, height = 0;
        bool contains(int px, int py) const {
            return px >= x && py >= y && px < x + width && py < y + height;
        }
    };
    enum class Item { Nothing, Scene, Overlap };
    struct Hit {
        Item item = Item::Nothing;
        int index = -1;  // the scene, or the scene before the overlap
    };

    int thumbnail = 64;
    int cellWidth = 0, cellHeight = 0, overlapWidth = 0;
    int columnPitch = 0, rowPitch = 0;
    int rows = 1, columns = 1;
    bool vertical = true;  // the direction it scrolls in
    int contentWidth = 0, contentHeight = 0;
    // Which scroll bars the area needs; each takes `scrollBar` pixels off the area.
    bool verticalBar = false, horizontalBar = false;

    // The layout of `count` scenes in an area of `width` x `height` (below the button strip);
    // `withInfo` leaves room for the text under each thumbnail.
    static StoryboardLayout compute(int sizeIndex, bool withInfo, int count, int width, int height,
                                    int scrollBar);

    Rect cell(int index) const;
    Rect overlap(int index) const;
    Rect thumbnailRect(int index, int pictureWidth, int pictureHeight) const;
    // The band under the thumbnail for the length, start or index.
    Rect infoRect(int index) const;
    Hit hitTest(int x, int y, int count) const;
    // The scenes in the rows and columns whose cells the rectangle between two points touches.
    std::vector<int> scenesIn(int x0, int y0, int x1, int y1, int count) const;
    // Where scenes dropped at a point go: after the scene returned, -1 before the first.
    int dropTarget(int x, int y, int count) const;
    // The scroll position that shows `index` first in the direction of scrolling.
    int scrollTo(int index) const;
    // The first scene at scroll position `position`.
    int firstAt(int position) const;
};

}  // namespace pm::ui
