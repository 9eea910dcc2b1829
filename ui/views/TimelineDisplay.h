#pragma once

#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>

#include "ui/views/TimelineKeys.h"

namespace pm::ui {

class KeyMove;
struct TimelineState;

// The timeline's keys: the ruler over the first row (its labels, the markers, the cursor), then
// the keys of each row shown along the axis, with their segments drawn by their modes. The mouse
// moves the cursor and the markers on the ruler, and selects and moves keys below it.
class TimelineDisplay : public QWidget {
    Q_OBJECT
public:
    TimelineDisplay(TimelineState& state, QWidget* parent = nullptr);
    ~TimelineDisplay() override;

    // Where the last context menu was opened, for the commands it offers.
    struct MenuPlace {
        float time = 0.0f;
        int row = -1;
        int marker = -1;
    };
    const MenuPlace& menuPlace() const { return m_menuPlace; }
    // The context menus: the ruler's, a marker's, the selected keys', a segment's interpolation,
    // the paste menu.
    enum class Menu { Ruler, Marker, Selected, Interpolation, Paste };
    // The row (index into rows()) at a height below the ruler; -1 elsewhere.
    int rowAt(int y) const;
    // The marker of the edited object near x on the ruler, or -1.
    int markerAt(double x) const;

signals:
    void menuRequested(pm::ui::TimelineDisplay::Menu menu, QPoint globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

private:
    enum class Press { None, Ruler, Marker, Key, Empty, Band, Moving };
    void paintRuler(QPainter& painter);
    void paintRow(QPainter& painter, int row, int y);
    double snapped(double time, bool shift, unsigned flags) const;
    void moveCursorTo(double x, bool shift);
    void rulerScroll();

    TimelineState& m_state;
    Press m_press = Press::None;
    QPointF m_pressAt;
    QPointF m_mouse;
    bool m_ctrl = false;
    TimelineKeys::Hit m_hit;
    std::unique_ptr<KeyMove> m_move;
    // The marker being moved: its time when pressed, and now.
    long long m_markerFrom = 0;
    long long m_markerTo = 0;
    QTimer m_scroll;
    int m_scrollDirection = 0;
    MenuPlace m_menuPlace;
};

}  // namespace pm::ui
