/*
 * Checks that acceptAsCopy turns any offered drop into a copy when copy is offered, into a link
 * when only link and move are, and refuses a move-only drop, leaving the event unaccepted.
 */
#include <gtest/gtest.h>

#include <QDropEvent>
#include <QMimeData>

#include "ui/framework/DropActions.h"

namespace pm::ui {
namespace {

TEST(DropActions, FilesAreTakenAsACopyNeverAsAMove) {
    QMimeData data;
    const struct {
        Qt::DropActions offered;
        bool taken;
        Qt::DropAction as;
    } cases[] = {
        // A file manager proposing a move (Shift held, say) still keeps its file.
        {Qt::MoveAction | Qt::CopyAction, true, Qt::CopyAction},
        {Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, true, Qt::CopyAction},
        {Qt::LinkAction | Qt::MoveAction, true, Qt::LinkAction},
        {Qt::MoveAction, false, Qt::IgnoreAction},
    };
    for (const auto& c : cases) {
        // Shift is held in every case, as a file manager would send for a move.
        QDropEvent event(QPointF(1, 1), c.offered, &data, Qt::LeftButton, Qt::ShiftModifier);
        EXPECT_EQ(acceptAsCopy(&event), c.taken) << c.offered.toInt();
        EXPECT_EQ(event.isAccepted(), c.taken);
        if (c.taken) {
            EXPECT_EQ(event.dropAction(), c.as);
        }
    }
}

}  // namespace
}  // namespace pm::ui
