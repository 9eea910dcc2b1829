#pragma once

#include <QWidget>
#include <optional>

namespace pm::ui {

class ViewWindow;

// The small bar under the timeline and beside the spline editor's curve: the whole range as a
// track, the part shown as a thumb, the cursor as a line. Dragging the thumb's ends resizes the
// window, dragging the thumb moves it, a press beside it centres it there; a double click on the
// thumb shows all or the least; the wheel moves it by half a window a notch.
class ViewBar : public QWidget {
    Q_OBJECT
public:
    ViewBar(ViewWindow& window, Qt::Orientation orientation, QWidget* parent = nullptr);

    // The cursor's place in the range's units; none hides it.
    void setCursor(std::optional<double> cursor);
    QSize sizeHint() const override;

signals:
    // The user changed the window.
    void windowChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    enum class Grab { None, Start, End, Thumb };
    double length() const;
    double along(QPointF at) const;
    double unitAt(QPointF at) const;
    double pixelOf(double unit) const;
    Grab zone(QPointF at) const;

    ViewWindow& m_window;
    Qt::Orientation m_orientation;
    std::optional<double> m_cursor;
    Grab m_grab = Grab::None;
    double m_grabUnit = 0.0;
    double m_grabFirst = 0.0;
    double m_grabCount = 0.0;
};

}  // namespace pm::ui
