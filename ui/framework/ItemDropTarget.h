#pragma once

#include <QPoint>

namespace pm {
struct ItemList;
}

namespace pm::ui {

// The mark a drag of the program's own files carries when it was made with the right button: the
// view it is dropped on asks what to do (the storyboard's template menu, say).
inline constexpr char kDragWithMenu[] = "application/x-pictomove-with-menu";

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
