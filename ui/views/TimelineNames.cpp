/*
 * Paints the timeline's names column and handles its clicks, reading rows and scroll position from
 * the shared TimelineState so it lines up row for row with the keys display. Each shown row from
 * firstShown() gets one band of kRowHeight. Group rows also get an open/close box and, at the
 * right edge, a lock. A click on the box toggles the group in TimelineRows and emits rowsChanged
 * so the view can reset its scroll range. A click on the lock flips the group's flag in the
 * project's tables directly, and tooltips appear only over a group's lock.
 */
#include "ui/views/TimelineNames.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "core/MotionTables.h"
#include "core/ProjectContext.h"
#include "core/StringTable.h"
#include "document/ProjectDocument.h"
#include "ui/framework/ViewContext.h"
#include "ui/views/TimelineState.h"

namespace pm::ui {

namespace {

// The open/close box is kBox pixels square, and the lock takes the rightmost kLockWidth pixels of
// each group row.
constexpr int kBox = 11;
constexpr int kLockWidth = 22;
// "If locked, it forces keyframes to be created for an entire group.\nLock/Unlock Group".
constexpr int kLockTip = 423;

}  // namespace

TimelineNames::TimelineNames(TimelineState& state, QWidget* parent)
    : QWidget(parent), m_state(state) {
    setMinimumWidth(100);
    // The Base fill covers the space below the last row, where paintEvent draws nothing.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

int TimelineNames::rowAt(int y) const {
    const auto shown = m_state.rows.shown();
    // Example: with firstShown 2, y 40 lands in band 2, so the row is shown[4].
    const int i = m_state.rows.firstShown() + y / TimelineState::kRowHeight;
    // The position is an index into the shown list, but the result is an index into rows().
    return y >= 0 && i < static_cast<int>(shown.size()) ? shown[i] : -1;
}

int TimelineNames::boxLeft(int row) const {
    // The boxes of "All" stand 5 pixels in, the other groups' 10 further.
    return m_state.rows.rows()[row].index == 0 ? 5 : 15;
}

void TimelineNames::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QPalette& colours = palette();
    const auto shown = m_state.rows.shown();
    const auto& rows = m_state.rows.rows();
    const MotionTables& tables = m_state.rows.tables();
    const int h = TimelineState::kRowHeight;
    // Stops at whichever comes first: the last shown row or the widget's bottom.
    for (int i = m_state.rows.firstShown(), y = 0;
         i < static_cast<int>(shown.size()) && y < height(); ++i, y += h) {
        const TimelineRows::Row& row = rows[shown[i]];
        // Stripes follow the row's place in the shown list, so they move with the rows while
        // scrolling.
        painter.fillRect(0, y, width(), h,
                         colours.color(i % 2 == 0 ? QPalette::Base : QPalette::AlternateBase));
        painter.setPen(colours.color(QPalette::Text));
        QFont font = painter.font();
        font.setBold(row.group);
        painter.setFont(font);
        if (!row.group) {
            // Values stand 10 pixels right of their group's name.
            const int left = 15 + kBox + 4 + 10;
            painter.drawText(QRect(left, y, width() - left, h), Qt::AlignVCenter,
                             QString::fromStdString(row.name));
            continue;
        }
        // The open/close box, the name, and the lock box at the right.
        const int box = boxLeft(shown[i]);
        // Made kBox - 1 wide because drawRect with a one-pixel pen covers one pixel past the
        // rectangle's width, so the drawn square spans kBox pixels.
        const QRect square(box, y + (h - kBox) / 2, kBox - 1, kBox - 1);
        painter.setPen(colours.color(QPalette::Mid));
        painter.drawRect(square);
        painter.setPen(colours.color(QPalette::Text));
        // The horizontal bar always shows, and a closed group adds the vertical bar, which makes a
        // plus.
        painter.drawLine(square.left() + 2, square.center().y(), square.right() - 2,
                         square.center().y());
        if (!row.expanded) {
            painter.drawLine(square.center().x(), square.top() + 2, square.center().x(),
                             square.bottom() - 2);
        }
        const int name = box + kBox + 4;
        // The name stops short of the lock column so it never runs under the lock.
        painter.drawText(QRect(name, y, width() - name - kLockWidth, h), Qt::AlignVCenter,
                         QString::fromStdString(row.name));
        // These are the same tables a lock click writes through the document, because the rows
        // were built from that reference.
        const bool locked = tables.group(row.index).locked();
        const QRect lock(width() - kLockWidth + 6, y + 4, 9, 9);
        painter.setPen(colours.color(locked ? QPalette::Text : QPalette::Mid));
        painter.setBrush(locked ? colours.color(QPalette::Text) : Qt::NoBrush);
        // The body is the lower 6 pixels of the 9-pixel square, and the arc above it is the
        // shackle.
        painter.drawRect(lock.adjusted(0, 3, 0, 0));
        // drawArc takes sixteenths of a degree, so 0 to 180*16 is the upper half of the ellipse.
        painter.setBrush(Qt::NoBrush);
        // The shackle: closed when locked, lifted when not.
        painter.drawArc(QRect(lock.left() + 1, lock.top() - (locked ? 1 : 4), 7, 8), 0, 180 * 16);
    }
}

void TimelineNames::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const int y = static_cast<int>(event->position().y());
    const int x = static_cast<int>(event->position().x());
    const int row = rowAt(y);
    // Value rows take no clicks.
    if (row < 0 || !m_state.rows.rows()[row].group) {
        return;
    }
    // The lock is tested first, so a click in the lock column never opens or closes the group.
    // Only this widget is asked to repaint.
    if (x >= width() - kLockWidth) {
        MotionTables& tables = m_state.context.document.context().tables();
        const int group = m_state.rows.rows()[row].index;
        tables.setLocked(group, !tables.group(group).locked());
        update();
        return;
    }
    const int box = boxLeft(row);
    // The box and the 4-pixel gap after it count as the box; the name does not.
    if (x >= box && x <= box + kBox + 4) {
        m_state.rows.toggle(row);
        update();
        // The view answers this by resetting the row scroll range and repainting the keys.
        emit rowsChanged();
    }
}

void TimelineNames::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click is two clicks.
    mousePressEvent(event);
}

bool TimelineNames::event(QEvent* event) {
    // Handled here, not through setToolTip, because the tip depends on where the pointer is within
    // a row.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int row = rowAt(help->pos().y());
        if (m_state.context.showTooltips() && row >= 0 && m_state.rows.rows()[row].group &&
            help->pos().x() >= width() - kLockWidth) {
            const QString text = QString::fromUtf8(strings::find(kLockTip));
            // Only the text from the second line of the string on is shown.
            QToolTip::showText(help->globalPos(), text.section('\n', 1), this);
        } else {
            QToolTip::hideText();
        }
        // Every tooltip event is taken here, so QWidget's own tooltip handling never runs for this
        // column.
        return true;
    }
    return QWidget::event(event);
}

}  // namespace pm::ui
