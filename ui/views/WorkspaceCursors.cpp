/*
 * Builds the QCursor for each workspace cursor id. Six shapes are drawn from painter paths into a
 * 32 x 32 transparent pixmap, and several more use Qt's standard shapes. Every id without a case,
 * each resting cursor among them, gets the arrow. Path coordinates are pixmap pixels, and (16, 16)
 * is the middle.
 */
#include "ui/views/WorkspaceCursors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace pm::ui {

namespace {

constexpr int kSize = 32;

// A shape drawn white on a black outline, so that it shows on any picture.
QCursor drawn(const QPainterPath& path, QPoint hotSpot) {
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // The wide black stroke goes first and the narrow white one over it, leaving 1 px of black on
    // each side: (3.5 - 1.5) / 2.
    painter.setPen(QPen(Qt::black, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    painter.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    painter.end();
    // The hot spot is in pixmap pixels and marks the point the cursor acts at.
    return QCursor(pixmap, hotSpot.x(), hotSpot.y());
}

// A three-quarter turn about (16, 16) with its arrow head.
QPainterPath turnArrow(double radius) {
    QPainterPath path;
    const QRectF box(16 - radius, 16 - radius, 2 * radius, 2 * radius);
    // arcMoveTo starts at 120 degrees without drawing a line. Qt's angles run counter-clockwise
    // from three o'clock, so the 270-degree sweep ends at 30 degrees.
    path.arcMoveTo(box, 120);
    path.arcTo(box, 120, 270);
    const QPointF end = path.currentPosition();
    // Two short strokes meet at the arc's end to make the arrow head.
    path.moveTo(end + QPointF(-5, -2));
    path.lineTo(end);
    path.lineTo(end + QPointF(-1, -6));
    return path;
}

QPainterPath magnifier(bool plus) {
    QPainterPath path;
    // The lens is centred on (13, 13), the hot spot used for both magnifiers, and the handle runs
    // diagonally down to the right.
    path.addEllipse(QPointF(13, 13), 8, 8);
    path.moveTo(19, 19);
    path.lineTo(27, 27);
    path.moveTo(9, 13);
    path.lineTo(17, 13);
    // Only the plus adds the vertical bar, making the minus sign a plus.
    if (plus) {
        path.moveTo(13, 9);
        path.lineTo(13, 17);
    }
    return path;
}

QPainterPath target(double radius) {
    QPainterPath path;
    path.addEllipse(QPointF(16, 16), radius, radius);
    path.moveTo(16, 4);
    // The cross runs from 4 to 28 each way, so it reaches past any circle of radius up to 12.
    path.lineTo(16, 28);
    path.moveTo(4, 16);
    path.lineTo(28, 16);
    return path;
}

}  // namespace

QCursor workspaceCursor(WorkspaceCursor cursor) {
    switch (cursor) {
        case WorkspaceCursor::Rotate:
            return drawn(turnArrow(9), {16, 16});
        case WorkspaceCursor::ScaleRotate: {
            QPainterPath path = turnArrow(11);
            // A diagonal line with corner ticks at both ends makes a two-headed scaling arrow
            // inside the turn arrow.
            path.moveTo(11, 11);
            path.lineTo(21, 21);
            path.moveTo(11, 15);
            path.lineTo(11, 11);
            path.lineTo(15, 11);
            path.moveTo(21, 17);
            path.lineTo(21, 21);
            path.lineTo(17, 21);
            return drawn(path, {16, 16});
        }
        case WorkspaceCursor::ZoomIn:
            return drawn(magnifier(true), {13, 13});
        case WorkspaceCursor::ZoomOut:
            return drawn(magnifier(false), {13, 13});
        case WorkspaceCursor::CameraHandle:
            // The camera handle's circle is half the size of the anchor's, so the two cursors can
            // be told apart.
            return drawn(target(4), {16, 16});
        case WorkspaceCursor::AnchorDrag:
            return drawn(target(8), {16, 16});
        case WorkspaceCursor::Scale:
            return QCursor(Qt::SizeFDiagCursor);
        case WorkspaceCursor::Move:
        case WorkspaceCursor::WholePath:
            return QCursor(Qt::SizeAllCursor);
        case WorkspaceCursor::PathPoint:
            return QCursor(Qt::PointingHandCursor);
        case WorkspaceCursor::PathTangent:
            return QCursor(Qt::CrossCursor);
        case WorkspaceCursor::Pan:
            return QCursor(Qt::OpenHandCursor);
        default:
            return QCursor(Qt::ArrowCursor);
    }
}

}  // namespace pm::ui
