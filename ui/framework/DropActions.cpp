/*
 * Accepts a file drop with the first of copy and link the drag offers, copy tried first.
 */
#include "ui/framework/DropActions.h"

#include <QDropEvent>

namespace pm::ui {

bool acceptAsCopy(QDropEvent* event) {
    for (const Qt::DropAction action : {Qt::CopyAction, Qt::LinkAction}) {
        if ((event->possibleActions() & action) != 0) {
            event->setDropAction(action);
            event->accept();
            return true;
        }
    }
    event->ignore();
    return false;
}

}  // namespace pm::ui
