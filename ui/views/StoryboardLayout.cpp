#include "ui/views/StoryboardLayout.h"

#include <algorithm>

namespace pm::ui {

namespace {

// Room the area keeps below the last full row before a second row is laid out.
constexpr int kRowRoom = 34;
// The frame around each thumbnail, and the gap between rows.
constexpr int kFrame = 9;
constexpr int kRowGap = 10;
constexpr int kInfoHeight = 38 - 18;
// The display info's band: 12 pixels high, below the thumbnail.
constexpr int kInfoBand = 12;

int ceilDiv(int a, int b) {
    return b > 0 ? (a + b - 1) / b : 0;
}

int floorDiv(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Steps 2 and 3: rows and columns for an area; `direction` 0 lets the area's shape decide, 1
// keeps horizontal scrolling and 2 vertical.
void arrange(StoryboardLayout& l, int count, int width, int height, int direction) {
    l.rows = std::max(1, (height - kRowRoom) / l.rowPitch);
    l.columns = std::max(1, (width - StoryboardLayout::kMargin) / l.columnPitch);
    l.vertical = direction == 0 ? (l.rows > 1 || height > width) : direction == 2;
    if (l.vertical) {
        l.rows = ceilDiv(count, l.columns);
    } else {
        l.columns = std::max(1, ceilDiv(count, l.rows));  // a cell's place needs a column
    }
    l.contentWidth = l.columnPitch * l.columns + StoryboardLayout::kMargin;
    l.contentHeight = l.rowPitch * l.rows + StoryboardLayout::kMargin;
}

}  // namespace

StoryboardLayout StoryboardLayout::compute(int sizeIndex, bool withInfo, int count, int width,
                                           int height, int scrollBar) {
    StoryboardLayout l;
    l.thumbnail = kThumbnailSizes[std::clamp(sizeIndex, 0, 3)];
    l.cellWidth = l.thumbnail + 2 * kFrame;
    l.cellHeight = l.cellWidth + (withInfo ? kInfoHeight : 0);
    l.overlapWidth = l.cellWidth / 3;
    l.columnPitch = l.cellWidth + l.overlapWidth;
    l.rowPitch = l.cellHeight + kRowGap;
    arrange(l, count, width, height, 0);
    // The margin after the last row or column may go unseen: a bar only for cells cut off.
    const auto cut = [](int content, int room) { return content - kMargin > room; };
    // A bar that shows takes its room from the area, and the cells are laid out again in what
    // is left so that none hides behind it.
    if (l.vertical && cut(l.contentHeight, height)) {
        arrange(l, count, width - scrollBar, height, 2);
        l.verticalBar = true;
        l.horizontalBar = cut(l.contentWidth, width - scrollBar);
    } else if (!l.vertical && cut(l.contentWidth, width)) {
        arrange(l, count, width, height - scrollBar, 1);
        l.horizontalBar = true;
        l.verticalBar = cut(l.contentHeight, height - scrollBar);
    }
    return l;
}

StoryboardLayout::Rect StoryboardLayout::cell(int index) const {
    return {columnPitch * (index % columns) + kMargin, rowPitch * (index / columns) + kMargin,
            cellWidth, cellHeight};
}

StoryboardLayout::Rect StoryboardLayout::overlap(int index) const {
    const Rect c = cell(index);
    return {c.x + cellWidth, c.y + (cellHeight - overlapWidth) / 2, overlapWidth, overlapWidth};
}

StoryboardLayout::Rect StoryboardLayout::thumbnailRect(int index, int pictureWidth,
                                                       int pictureHeight) const {
    const Rect c = cell(index);
    int w = thumbnail;
    int h = thumbnail;
    if (pictureWidth > 0 && pictureHeight > 0) {
        // The picture's shape, its longer side the thumbnail's size.
        if (pictureWidth >= pictureHeight) {
            h = std::max(1, thumbnail * pictureHeight / pictureWidth);
        } else {
            w = std::max(1, thumbnail * pictureWidth / pictureHeight);
        }
    }
    return {c.x + kFrame + (thumbnail - w) / 2, c.y + kFrame + (thumbnail - h) / 2, w, h};
}

StoryboardLayout::Rect StoryboardLayout::infoRect(int index) const {
    const Rect c = cell(index);
    return {c.x + 2, c.y + 2 * kFrame + thumbnail + (kInfoHeight - kInfoBand) / 2, cellWidth - 4,
            kInfoBand};
}

StoryboardLayout::Hit StoryboardLayout::hitTest(int x, int y, int count) const {
    const int cx = x - kMargin;
    const int cy = y - kMargin;
    if (cx < 0 || cy < 0) {
        return {};
    }
    const int row = cy / rowPitch;
    const int column = cx / columnPitch;
    const int index = column + row * columns;
    if (row >= rows || column >= columns || index >= count) {
        return {};
    }
    const int inRow = cy % rowPitch;
    if (inRow > cellHeight) {
        return {};
    }
    if (cx % columnPitch < cellWidth) {
        return {Item::Scene, index};
    }
    const int top = (cellHeight - overlapWidth) / 2;
    if (index == count - 1 || inRow < top || inRow > top + overlapWidth) {
        return {};
    }
    return {Item::Overlap, index};
}

std::vector<int> StoryboardLayout::scenesIn(int x0, int y0, int x1, int y1, int count) const {
    // The rows and columns whose cells the band touches; the gap after a cell is not the cell's.
    const auto span = [](int a, int b, int pitch, int extent, int limit) {
        const int first = std::max(0, floorDiv(std::min(a, b) - kMargin - extent, pitch) + 1);
        const int last = std::min(limit - 1, floorDiv(std::max(a, b) - kMargin, pitch));
        return std::pair{first, last};
    };
    const auto [firstRow, lastRow] = span(y0, y1, rowPitch, cellHeight, rows);
    const auto [firstColumn, lastColumn] = span(x0, x1, columnPitch, cellWidth, columns);
    std::vector<int> scenes;
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = firstColumn; column <= lastColumn; ++column) {
            if (const int index = column + row * columns; index < count) {
                scenes.push_back(index);
            }
        }
    }
    return scenes;
}

int StoryboardLayout::dropTarget(int x, int y, int count) const {
    const int cx = x - kMargin;
    const int cy = y - kMargin;
    if (count <= 0 || cy < 0) {
        return -1;
    }
    const int row = cy / rowPitch;
    if (row >= rows) {
        return count - 1;
    }
    // Past a cell's middle the drop goes after it.
    const int offset = cx - cellWidth / 2;
    const int column = offset > 0 ? std::min(offset / columnPitch, columns - 1) : -1;
    return std::min(column + row * columns, count - 1);
}

int StoryboardLayout::scrollTo(int index) const {
    if (index < 0 || columns <= 0) {
        return 0;
    }
    return vertical ? rowPitch * (index / columns) : columnPitch * (index % columns);
}

int StoryboardLayout::firstAt(int position) const {
    if (rowPitch <= 0 || columnPitch <= 0) {
        return 0;  // not laid out yet
    }
    const int at = std::max(0, position);
    return vertical ? (at / rowPitch) * columns : std::min(columns - 1, at / columnPitch);
}

}  // namespace pm::ui
