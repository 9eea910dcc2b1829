#pragma once

#include <QWidget>

namespace pm::ui {

struct TimelineState;

// The timeline's names column: a row for each group and value shown, the groups with their
// open/close box and their lock box. A click on a group's box opens or closes it; on its lock, it
// locks or unlocks the group (no undo step).
class TimelineNames : public QWidget {
    Q_OBJECT
public:
    TimelineNames(TimelineState& state, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {160, 120}; }

signals:
    // Rows opened or closed: the keys' column shows the same rows.
    void rowsChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The row (index into rows()) at a height; -1 below the last.
    int rowAt(int y) const;
    int boxLeft(int row) const;

    TimelineState& m_state;
};

}  // namespace pm::ui
