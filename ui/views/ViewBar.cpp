/*
 * Draws a ViewWindow as a track with a thumb and lets the mouse move and resize it. Pixels along
 * the bar map linearly to range units through length() and total(), and unitAt and pixelOf undo
 * each other. A press records which part was grabbed and the window's first and count at that
 * moment. Each later move rebuilds the window from those saved values plus the whole distance
 * since the press, and release ends the grab. Every change goes through ViewWindow, which clamps
 * it, and is then followed by windowChanged and a repaint.
 */
#include "ui/views/ViewBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "ui/views/ViewWindow.h"

namespace pm::ui {

namespace {

// A press this close to the thumb's edge takes the edge.
constexpr double kEdge = 3.0;

}  // namespace

ViewBar::ViewBar(ViewWindow& window, Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), m_window(window), m_orientation(orientation) {
    // Without tracking, mouseMoveEvent would arrive only while a button is held, and the hover
    // cursor would not follow the pointer.
    setMouseTracking(true);
    if (orientation == Qt::Horizontal) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

QSize ViewBar::sizeHint() const {
    return m_orientation == Qt::Horizontal ? QSize(200, 20) : QSize(20, 200);
}

void ViewBar::setCursor(std::optional<double> cursor) {
    if (cursor != m_cursor) {
        m_cursor = cursor;
        update();
    }
}

double ViewBar::length() const {
    // At least 1, so that unitAt never divides by zero on a collapsed widget.
    return std::max(1, m_orientation == Qt::Horizontal ? width() : height());
}

double ViewBar::along(QPointF at) const {
    return m_orientation == Qt::Horizontal ? at.x() : at.y();
}

double ViewBar::unitAt(QPointF at) const {
    // Example: bar 200 px wide, total 100, press at x 50 gives unit 25.
    return along(at) / length() * m_window.total();
}

double ViewBar::pixelOf(double unit) const {
    // An empty range maps every unit to pixel 0 instead of dividing by zero.
    return m_window.total() > 0.0 ? unit / m_window.total() * length() : 0.0;
}

ViewBar::Grab ViewBar::zone(QPointF at) const {
    const double p = along(at);
    const double start = pixelOf(m_window.first());
    const double end = pixelOf(m_window.first() + m_window.count());
    // Start is tested before End, so when the thumb is narrower than 2 x kEdge a press near both
    // takes the start. Each edge also reaches kEdge pixels outside the thumb.
    if (std::abs(p - start) <= kEdge) {
        return Grab::Start;
    }
    if (std::abs(p - end) <= kEdge) {
        return Grab::End;
    }
    return p > start && p < end ? Grab::Thumb : Grab::None;
}

void ViewBar::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QPalette& colours = palette();
    painter.fillRect(rect(), colours.color(QPalette::Base));
    const double start = pixelOf(m_window.first());
    const double end = pixelOf(m_window.first() + m_window.count());
    // At least 3 px long, so a window that is tiny against the range still shows.
    const QRectF thumb = m_orientation == Qt::Horizontal
                             ? QRectF(start, 2.0, std::max(end - start, 3.0), height() - 4.0)
                             : QRectF(2.0, start, width() - 4.0, std::max(end - start, 3.0));
    painter.setPen(colours.color(QPalette::Mid));
    painter.setBrush(
        colours.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Button));
    // The half-pixel inset keeps the 1 px pen inside the thumb's rectangle.
    painter.drawRect(thumb.adjusted(0.5, 0.5, -0.5, -0.5));
    if (m_cursor) {
        painter.setPen(colours.color(QPalette::Highlight));
        const double c = pixelOf(*m_cursor);
        if (m_orientation == Qt::Horizontal) {
            painter.drawLine(QPointF(c, 0), QPointF(c, height()));
        } else {
            painter.drawLine(QPointF(0, c), QPointF(width(), c));
        }
    }
}

void ViewBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        return;
    }
    m_grab = zone(event->position());
    if (m_grab == Grab::None) {
        // Centred on the pressed place, then dragged from there.
        m_window.set(unitAt(event->position()) - m_window.count() / 2.0, m_window.count());
        m_grab = Grab::Thumb;
        emit windowChanged();
        update();
    }
    // Taken after the recentring, so the drag that follows starts from the new window.
    m_grabUnit = unitAt(event->position());
    m_grabFirst = m_window.first();
    m_grabCount = m_window.count();
}

void ViewBar::mouseMoveEvent(QMouseEvent* event) {
    // With no grab, a move only sets the hover cursor.
    if (m_grab == Grab::None) {
        const Grab over = zone(event->position());
        QWidget::setCursor(
            over == Grab::Start || over == Grab::End
                ? (m_orientation == Qt::Horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor)
            : over == Grab::Thumb ? Qt::OpenHandCursor
                                  : Qt::ArrowCursor);
        return;
    }
    // Measured from the press and not from the last move, so moves never add up rounding errors.
    const double moved = unitAt(event->position()) - m_grabUnit;
    switch (m_grab) {
        case Grab::Thumb:
            m_window.set(m_grabFirst + moved, m_grabCount);
            break;
        case Grab::Start: {
            const double end = m_grabFirst + m_grabCount;
            // The end stays fixed. Example: first 20, count 30 (end 50), minimum 5, start dragged
            // to 48: it is clamped to 45, leaving count 5. When the end lies below the minimum,
            // the start is held at 0.
            const double first =
                std::clamp(m_grabFirst + moved, 0.0, end - std::min(m_window.minimum(), end));
            m_window.set(first, end - first);
            break;
        }
        case Grab::End:
            // The start stays fixed, and set keeps the count between the minimum and the range.
            m_window.set(m_grabFirst, m_grabCount + moved);
            break;
        case Grab::None:
            break;
    }
    emit windowChanged();
    update();
}

void ViewBar::mouseReleaseEvent(QMouseEvent* /*event*/) {
    // Any button's release ends the grab.
    m_grab = Grab::None;
}

void ViewBar::mouseDoubleClickEvent(QMouseEvent* event) {
    if (zone(event->position()) != Grab::Thumb || !isEnabled()) {
        return;
    }
    // Without a cursor the least window is centred on the middle of the range.
    m_window.toggleWhole(m_cursor.value_or(m_window.total() / 2.0));
    emit windowChanged();
    update();
}

void ViewBar::wheelEvent(QWheelEvent* event) {
    if (!isEnabled()) {
        return;
    }
    // A positive delta moves the window toward the start, by delta x count / 240 units.
    m_window.wheel(event->angleDelta().y());
    emit windowChanged();
    update();
}

}  // namespace pm::ui
