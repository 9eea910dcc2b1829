#pragma once

#include <array>
#include <memory>

#include "app/PreferenceParticipant.h"
#include "ui/framework/PaneView.h"
#include "ui/views/GestureEdit.h"
#include "ui/views/SplineCurve.h"

class QAbstractButton;
class QLabel;
class QListWidget;
class QStackedLayout;
class QToolButton;

namespace pm::ui {

class SplineCanvas;
class ViewBar;

// The "Spline Configuration" pane, while a scene is edited: the curve of one motion value over
// the scene's time, drawn through the track's own evaluation, with its keys and the tangent
// handles of its spline segments. Four switches say what a drag may change: a key's time, its
// value, a tangent's angle, its length. Scale To Fit, the zoom buttons and the two view bars
// choose the part shown; dragging the background pans it while zoomed.
class SplineView : public PaneView, public PreferenceParticipant {
    Q_OBJECT
public:
    SplineView(const QString& caption, ViewContext& context, QWidget* parent = nullptr);
    ~SplineView() override;

    SplineCurve& curve() { return m_curve; }
    SplineCanvas& canvas() const { return *m_canvas; }
    QListWidget& parameters() const { return *m_list; }
    bool showsCurve() const;
    bool scaleToFit() const;
    void setScaleToFit(bool on);
    // The switches: time, value, angle, length.
    QAbstractButton* switchButton(int index) const { return m_switches[index]; }
    // The readouts of the time and value under the mouse.
    QString timeText() const;
    QString valueText() const;
    void showReadouts(double time, double curveValue);
    QSize sizeHint() const override { return {480, 200}; }

    // "EnableX", "EnableY", "EnableSlope", "EnableLength" of "Timeline".
    void exchangePreferences(StoreKey& settings, bool save) override;

    GestureEdit& edits() { return m_edits; }
    // A value as the pane shows it: degrees for the angles.
    double displayValue(double value) const;
    bool locked() const { return m_locked; }
    // The curve's window after a change of the scene, its length or the time display.
    void follow();
    void zoom(bool in);

private:
    void followSwitches();
    void followEditMode();

    SplineCurve m_curve;
    GestureEdit m_edits;
    QStackedLayout* m_stack = nullptr;
    QLabel* m_projectLine = nullptr;
    QListWidget* m_list = nullptr;
    std::array<QAbstractButton*, 4> m_switches{};
    QLabel* m_time = nullptr;
    QLabel* m_value = nullptr;
    SplineCanvas* m_canvas = nullptr;
    QToolButton* m_fit = nullptr;
    QToolButton* m_zoomIn = nullptr;
    QToolButton* m_zoomOut = nullptr;
    ViewBar* m_horizontalBar = nullptr;
    ViewBar* m_verticalBar = nullptr;
    bool m_locked = false;
};

}  // namespace pm::ui
