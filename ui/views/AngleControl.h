#pragma once

#include <QWidget>

namespace pm::ui {

// The camera's three angles on one disc: the handle's place is the tilt (across for the Y tilt,
// down for the X tilt, the rim at the largest tilt), the tick on the rim the rotation. Dragging
// the handle tilts, dragging on the rim turns.
class AngleControl : public QWidget {
    Q_OBJECT
public:
    explicit AngleControl(QWidget* parent = nullptr);

    // Degrees: the tilts up to `maxTilt` either way, the rotation within half a turn.
    void setAngles(double tiltX, double tiltY, double rotation);
    void setMaxTilt(double degrees) { m_maxTilt = degrees; }
    double tiltX() const { return m_tiltX; }
    double tiltY() const { return m_tiltY; }
    double rotation() const { return m_rotation; }
    QSize sizeHint() const override { return {120, 120}; }

signals:
    // The user moved the angles; `final` at the end of the drag.
    void tiltChanged(double tiltX, double tiltY, bool final);
    void rotationChanged(double rotation, bool final);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Drag { None, Tilt, Turn };
    QRectF disc() const;
    void follow(QPointF at, bool final);

    double m_tiltX = 0.0;
    double m_tiltY = 0.0;
    double m_rotation = 0.0;
    double m_maxTilt = 60.0;
    Drag m_drag = Drag::None;
};

}  // namespace pm::ui
