/*
 * Keeps each docked pane's share of the main window and puts the panes back to it after the window
 * is resized. A filter on the window restarts a zero-interval single-shot timer on every resize,
 * so apply runs once the new size is laid out; a mouse release on the window, or a pane docked
 * elsewhere or floated, queues remember for the next turn of the event loop. remember follows each
 * dock widget child and records width over window width for left and right areas, height over
 * window height for top and bottom; apply turns those fractions back into pixels through
 * resizeDocks.
 */
#include "ui/shell/DockShares.h"

#include <QDockWidget>
#include <QEvent>
#include <QMainWindow>
#include <cmath>

namespace pm::ui {

namespace {

bool sideways(Qt::DockWidgetArea area) {
    return area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
}

}  // namespace

DockShares::DockShares(QMainWindow& window) : QObject(&window), m_window(window) {
    m_window.installEventFilter(this);
    m_settle.setSingleShot(true);
    m_settle.setInterval(0);
    connect(&m_settle, &QTimer::timeout, this, &DockShares::apply);
}

void DockShares::follow(QDockWidget* dock) {
    // The signals are connected only while the pane has no share yet; on destruction its entry is
    // erased, so apply never touches a deleted pane.
    if (m_shares.find(dock) == m_shares.end()) {
        connect(dock, &QObject::destroyed, this, [this, dock] { m_shares.erase(dock); });
        // Docked elsewhere or floated: the panes' shares are as they now stand.
        connect(dock, &QDockWidget::dockLocationChanged, this, &DockShares::rememberLater);
        connect(dock, &QDockWidget::topLevelChanged, this, &DockShares::rememberLater);
    }
}

void DockShares::rememberLater() {
    // Queued so the sizes are read after the drag or move has been laid out, not before.
    QTimer::singleShot(0, this, &DockShares::remember);
}

void DockShares::rememberOne(const QDockWidget* dock) {
    // A hidden or floating pane, or a window of zero size, keeps its last share; this also keeps
    // the division below from dividing by zero.
    if (!dock->isVisible() || dock->isFloating() || m_window.width() <= 0 ||
        m_window.height() <= 0) {
        return;
    }
    const Qt::DockWidgetArea area = m_window.dockWidgetArea(const_cast<QDockWidget*>(dock));
    if (area == Qt::NoDockWidgetArea) {
        return;
    }
    // A pane 300 px wide docked right in a 1200 px window gets 0.25.
    m_shares[dock] = sideways(area) ? double(dock->width()) / m_window.width()
                                    : double(dock->height()) / m_window.height();
}

void DockShares::remember() {
    for (QDockWidget* dock : m_window.findChildren<QDockWidget*>()) {
        follow(dock);
        rememberOne(dock);
    }
}

double DockShares::shareOf(const QDockWidget* dock) const {
    const auto it = m_shares.find(dock);
    // A pane never measured gets 0.
    return it == m_shares.end() ? 0.0 : it->second;
}

bool DockShares::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &m_window) {
        return false;
    }
    if (event->type() == QEvent::Resize) {
        // The panes settle once the window has its new size; then they get their shares.
        m_settle.start();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        // The end of a drag of the edge between panes (the window's own mouse events are those
        // of its separators): the user chose new shares.
        rememberLater();
    }
    return false;
}

void DockShares::apply() {
    QList<QDockWidget*> across, down;
    QList<int> widths, heights;
    for (const auto& [dock, share] : m_shares) {
        auto* d = const_cast<QDockWidget*>(dock);
        if (!d->isVisible() || d->isFloating()) {
            continue;
        }
        const Qt::DockWidgetArea area = m_window.dockWidgetArea(d);
        if (sideways(area)) {
            across << d;
            // A share of 0.25 in a window 1600 px wide asks for 400 px.
            widths << static_cast<int>(std::lround(share * m_window.width()));
        } else if (area != Qt::NoDockWidgetArea) {
            down << d;
            heights << static_cast<int>(std::lround(share * m_window.height()));
        }
    }
    if (!across.isEmpty()) {
        m_window.resizeDocks(across, widths, Qt::Horizontal);
    }
    if (!down.isEmpty()) {
        m_window.resizeDocks(down, heights, Qt::Vertical);
    }
}

}  // namespace pm::ui
