#pragma once

#include <QPoint>

namespace pm {
struct ItemList;
}

namespace pm::ui {

// A view that takes items dragged from another view of the program (the library's templates,
// pictures): the drag's course as direct calls on the view under the mouse, its points in the
// view's own coordinates. A right-button drag drops "with menu": the view may ask what to do.
class ItemDropTarget {
public:
    virtual ~ItemDropTarget() = default;
    // Whether the items may be dropped at `at`; the view shows where they would go.
    virtual bool itemDragOver(const ItemList& items, QPoint at) = 0;
    // The items dropped at `at`; false when the view refuses them.
    virtual bool itemDrop(const ItemList& items, QPoint at, bool withMenu) = 0;
    // The drag left the view.
    virtual void itemDragLeave() = 0;
};

}  // namespace pm::ui
