/*
 * Shows and edits the camera's tilt and rotation on one disc. setAngles stores the angles for
 * paintEvent, which draws a rim tick for the rotation and a handle for the tilt. A left press
 * picks the drag mode by where it lands: outside the inner circle it turns, inside it tilts. Each
 * press, move and release goes through follow, which turns the position back into angles, repaints
 * and emits the matching signal, with final set only on release.
 */
#include "ui/views/AngleControl.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace pm::ui {

namespace {

// The rim's share of the radius: a press there turns.
constexpr double kRim = 0.8;
// Multiplies degrees into radians.
constexpr double kDegree = std::numbers::pi / 180.0;

}  // namespace

AngleControl::AngleControl(QWidget* parent) : QWidget(parent) {
    setMinimumSize(90, 90);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(tr("Drag the handle to tilt the camera, the rim to turn it"));
}

void AngleControl::setAngles(double tiltX, double tiltY, double rotation) {
    // Only a change repaints, and setting the angles here never emits a signal.
    if (tiltX != m_tiltX || tiltY != m_tiltY || rotation != m_rotation) {
        m_tiltX = tiltX;
        m_tiltY = tiltY;
        m_rotation = rotation;
        update();
    }
}

QRectF AngleControl::disc() const {
    // The largest centred square, less 4 px: a 90 x 120 widget gives an 86 px disc at (2, 17).
    const double side = std::min(width(), height()) - 4.0;
    return {(width() - side) / 2.0, (height() - side) / 2.0, side, side};
}

void AngleControl::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF d = disc();
    const QPointF c = d.center();
    const double r = d.width() / 2.0;
    const QColor line =
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
    painter.setPen(QPen(line, 1.0));
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawEllipse(d);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(c, r * kRim, r * kRim);
    painter.drawLine(c - QPointF(r * kRim, 0), c + QPointF(r * kRim, 0));
    painter.drawLine(c - QPointF(0, r * kRim), c + QPointF(0, r * kRim));
    // The rotation's tick on the rim, turning as the viewfinder does (the reading counts the
    // other way, as the picture turns in the frame).
    const double a = -m_rotation * kDegree - std::numbers::pi / 2.0;
    painter.setPen(QPen(palette().color(QPalette::Highlight), 3.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(c + QPointF(std::cos(a), std::sin(a)) * r * kRim,
                     c + QPointF(std::cos(a), std::sin(a)) * (r - 1.0));
    // The tilt's handle.
    const QPointF handle = c + QPointF(m_tiltY / m_maxTilt, m_tiltX / m_maxTilt) * r * kRim;
    painter.setPen(QPen(line, 1.0));
    painter.setBrush(palette().color(QPalette::Highlight));
    painter.drawEllipse(handle, 5.0, 5.0);
}

void AngleControl::mousePressEvent(QMouseEvent* event) {
    // Ignored when disabled or for other buttons, so m_drag stays None and moves do nothing.
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        return;
    }
    const QRectF d = disc();
    const QPointF offset = event->position() - d.center();
    const double reach = std::hypot(offset.x(), offset.y()) / (d.width() / 2.0);
    // reach is the distance in disc radii: beyond 0.8 the drag turns, within it tilts.
    m_drag = reach > kRim ? Drag::Turn : Drag::Tilt;
    // The press itself already moves the angles, but not as final.
    follow(event->position(), false);
}

void AngleControl::mouseMoveEvent(QMouseEvent* event) {
    if (m_drag != Drag::None) {
        follow(event->position(), false);
    }
}

void AngleControl::mouseReleaseEvent(QMouseEvent* event) {
    if (m_drag != Drag::None && event->button() == Qt::LeftButton) {
        follow(event->position(), true);
        m_drag = Drag::None;
    }
}

void AngleControl::follow(QPointF at, bool final) {
    const QRectF d = disc();
    const QPointF offset = at - d.center();
    if (m_drag == Drag::Turn) {
        // Shifted so the top reads 0. For a press at the left, atan2 gives pi, so -a is -270
        // degrees, and remainder maps it into [-180, 180] as 90.
        const double a = std::atan2(offset.y(), offset.x()) + std::numbers::pi / 2.0;
        double degrees = std::remainder(-a / kDegree, 360.0);
        // Rounded to tenths of a degree.
        degrees = std::round(degrees * 10.0) / 10.0;
        m_rotation = degrees;
        update();
        emit rotationChanged(degrees, final);
        return;
    }
    const double r = d.width() / 2.0 * kRim;
    double x = offset.x() / r;
    double y = offset.y() / r;
    const double length = std::hypot(x, y);
    // A point outside the inner circle is pulled back onto it, so the combined tilt never passes
    // maxTilt.
    if (length > 1.0) {
        x /= length;
        y /= length;
    }
    // The horizontal offset sets the Y tilt and the vertical offset sets the X tilt, mirroring
    // paintEvent, in tenths of a degree.
    m_tiltY = std::round(x * m_maxTilt * 10.0) / 10.0;
    m_tiltX = std::round(y * m_maxTilt * 10.0) / 10.0;
    update();
    emit tiltChanged(m_tiltX, m_tiltY, final);
}

}  // namespace pm::ui
