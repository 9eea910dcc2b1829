#pragma once

#include <memory>

#include "ui/framework/PaneView.h"
#include "ui/views/TimelineDisplay.h"

class QLabel;
class QScrollBar;
class QToolButton;

namespace pm::ui {

class TimelineNames;
class ViewBar;
struct TimelineState;

// The timeline, in the "Project" pane while a scene is edited: the edited object's values and
// groups as rows, with their keys along the time axis under the ruler. Keys are selected, moved
// in time, deleted, cut, copied and pasted here, and a segment gets its interpolation; the ruler
// moves the cursor and the markers. Scale To Fit, the zoom buttons and the view bar choose the
// part of the time shown.
class TimelineView : public PaneView {
    Q_OBJECT
public:
    TimelineView(const QString& caption, ViewContext& context, QWidget* parent = nullptr);
    ~TimelineView() override;

    TimelineState& state() const { return *m_state; }
    TimelineDisplay& display() const { return *m_display; }
    TimelineNames& names() const { return *m_names; }
    bool scaleToFit() const;
    void setScaleToFit(bool on);
    QSize sizeHint() const override { return {640, 160}; }

    std::optional<CommandState> commandState(int id) const override;
    bool runCommand(int id) override;
    CommandScope commandScope() const override { return CommandScope::Timeline; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    void refreshRows();
    void showMenu(TimelineDisplay::Menu menu, QPoint at);
    bool anySelected() const;
    void paste();
    void zoom(bool in);

    std::unique_ptr<TimelineState> m_state;
    TimelineNames* m_names = nullptr;
    TimelineDisplay* m_display = nullptr;
    QScrollBar* m_rowsBar = nullptr;
    QLabel* m_picture = nullptr;
    QToolButton* m_fit = nullptr;
    QToolButton* m_zoomIn = nullptr;
    QToolButton* m_zoomOut = nullptr;
    ViewBar* m_bar = nullptr;
};

}  // namespace pm::ui
