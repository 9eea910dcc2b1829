#pragma once

#include <QWidget>

namespace pm::ui {

class SplineView;

// The spline editor's curve window: draws the curve and takes the mouse for the SplineCurve.
class SplineCanvas : public QWidget {
public:
    SplineCanvas(SplineView& view, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // A double click on a key or a handle gives the key back its automatic tangent.
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    SplineView& m_view;
};

}  // namespace pm::ui
