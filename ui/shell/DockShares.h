#pragma once

#include <QObject>
#include <QTimer>
#include <map>

class QDockWidget;
class QMainWindow;

namespace pm::ui {

// Keeps each docked pane's share of the main window: the width it takes of the window's width
// (docked left or right) or the height of its height (top or bottom), as the user last set it
// (a drag of the edge between panes, a pane docked elsewhere) or a layout brought it. Whenever
// the window's size changes the panes take their shares of it: grown back after being made
// small, they no longer leave the central view all the room.
class DockShares : public QObject {
    Q_OBJECT
public:
    explicit DockShares(QMainWindow& window);

    // The shares as the panes stand now (after a layout is loaded).
    void remember();
    double shareOf(const QDockWidget* dock) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(QDockWidget* dock);
    void rememberOne(const QDockWidget* dock);
    void rememberLater();
    void apply();

    QMainWindow& m_window;
    std::map<const QDockWidget*, double> m_shares;
    QTimer m_settle;
};

}  // namespace pm::ui
