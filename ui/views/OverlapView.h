#pragma once

#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>

#include "ui/views/OverlapPair.h"
#include "ui/views/TimeAxis.h"

class QToolButton;

namespace pm::ui {

class OverlapDrag;
class ViewBar;
struct ViewContext;

// The overlap pane beside the storyboard: on a time axis of its own, the end of scene A above,
// the start of scene B below and their transition between, for the overlap the storyboard or the
// cursor made current. Dragging the transition moves it whole, dragging either edge lengthens or
// shortens it; each drag is one undo step. The ruler moves the cursor; Scale To Fit, the zoom
// buttons, the wheel and the view bar choose the part of the time shown.
class OverlapView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRulerHeight = 17;
    static constexpr int kMargin = 6;

    explicit OverlapView(ViewContext& context, QWidget* parent = nullptr);
    ~OverlapView() override;

    // The pair shown; none while the project has fewer than two scenes.
    const std::optional<OverlapPair>& pair() const { return m_pair; }
    const TimeAxis& axis() const { return m_axis; }
    bool scaleToFit() const;
    void setScaleToFit(bool on);
    void zoom(bool in);
    // Where the mouse finds a zone (for tests and tooltips); the point is the widget's.
    OverlapZone zoneAt(QPointF at) const;
    // The middle of a zone's grip in widget points; none when it is not shown.
    std::optional<QPointF> gripOf(OverlapZone zone) const;
    void setLocked(bool locked) { m_locked = locked; }
    QSize sizeHint() const override { return {240, 160}; }
    QSize minimumSizeHint() const override { return {120, 100}; }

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
    enum class Press { None, Cursor, Edge, Scroll };
    // The pair at the cursor, once the cursor moved or the project was replaced.
    void pickAtCursor();
    // The same pair after a change elsewhere, or the one at the cursor when it is gone.
    void followProject();
    void showPair(std::optional<OverlapPair> pair, bool frame);
    void frameWindow();
    void windowChanged();
    QRectF drawing() const;
    int bandAt(double y) const;
    double xOfTicks(TickTime ticks) const;
    TickTime ticksAt(double x) const;
    TickTime snapped(TickTime ticks, bool shift) const;
    void moveCursorTo(double x, bool shift);
    void dragTo(double x, bool shift);
    void scrollStep();

    ViewContext& m_context;
    TimeAxis m_axis;
    std::optional<OverlapPair> m_pair;
    // The pair's scenes, by id, so that edits elsewhere do not change which pair shows.
    int m_idA = -1;
    int m_idB = -1;
    bool m_locked = false;
    Press m_press = Press::None;
    std::unique_ptr<OverlapDrag> m_drag;
    // What the grabbed edge lies from the mouse at the press.
    TickTime m_grabOffset = 0;
    QPointF m_mouse;
    double m_scrollFrom = 0.0;
    QTimer m_scroll;
    double m_menuX = 0.0;
    QToolButton* m_fit = nullptr;
    QToolButton* m_zoomIn = nullptr;
    QToolButton* m_zoomOut = nullptr;
    ViewBar* m_bar = nullptr;
};

}  // namespace pm::ui
