// The main frame's status bar: the prompts, the time, the mode and the panes that belong to a
// scene's workspace.
#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <algorithm>
#include <vector>

#include "app/CPanZoomApp.h"
#include "core/ProjectContext.h"
#include "core/StringTable.h"
#include "ui/framework/CommandIds.h"
#include "ui/framework/TimeEdit.h"
#include "ui/shell/CMainFrame.h"
#include "ui/shell/CPanZoomDoc.h"

namespace pm::ui {

namespace {

// Status bar panes: width in pixels, 0 stretching.
const int kStatusWidths[] = {0, 60, 60, 16, 100, 60, 85};
constexpr int kPromptPane = 0;
constexpr int kPixelPane = 1;
constexpr int kZoomPane = 2;
constexpr int kTimeReferencePane = 3;
constexpr int kTimePane = 4;
constexpr int kModePane = 5;

// The mode pane's text id for an application state and edit mode; 0 leaves the text as it is.
int modeTextFor(AppState appState, EditMode editMode) {
    constexpr int kEdit = 202, kEditScene = 203, kEditProject = 204, kPlay = 205, kBusy = 206;
    switch (appState) {
        case AppState::Idle:
            return editMode == EditMode::Project ? kEditProject
                   : editMode == EditMode::Scene ? kEditScene
                                                 : kEdit;
        case AppState::Held:
            return 0;
        case AppState::Playing:
        case AppState::PlayingAlone:
            return kPlay;
        case AppState::Busy:
            return kBusy;
        default:
            return kEdit;
    }
}

}  // namespace

void CMainFrame::createStatusBar() {
    for (const int width : kStatusWidths) {
        auto* label = new QLabel(statusBar());
        if (width > 0) {
            label->setMinimumWidth(width);
            statusBar()->addPermanentWidget(label);
        } else {
            statusBar()->addWidget(label, 1);
        }
        m_statusPanes.push_back(label);
    }
    m_bars.emplace(cmd::kShowStatusBar, statusBar());
    // The time reference's menu on its icon pane, the mode's on the mode pane; typing a time on
    // the time pane.
    m_statusPanes[kTimeReferencePane]->installEventFilter(this);
    m_statusPanes[kTimePane]->installEventFilter(this);
    m_statusPanes[kModePane]->installEventFilter(this);
    m_statusPanes[kTimePane]->setToolTip(tr("Click to move the cursor to a time you type"));
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        // "Taskbar Time" on the time reference's pane, "Taskbar Mode" on the mode's.
        const bool timeMenu = watched == m_statusPanes[kTimeReferencePane];
        if (timeMenu || watched == m_statusPanes[kModePane]) {
            QMenu menu(this);
            const std::vector<int> items =
                timeMenu
                    ? std::vector<int>{cmd::kProjectTime, cmd::kSceneTime}
                    : std::vector<int>{cmd::kPlay, cmd::kStop, cmd::kEditProject, cmd::kEditScene};
            for (const int id : items) {
                menu.addAction(action(id));
            }
            refreshCommands();
            menu.exec(QCursor::pos());
            return true;
        }
        if (watched == m_statusPanes[kTimePane] && m_document.app().appState() == AppState::Idle) {
            askForCursorTime();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool CMainFrame::moveCursorTo(const QString& text) {
    CPanZoomApp& app = m_document.app();
    Project& project = app.context().project();
    const std::optional<TickTime> typed = readTypedTime(app, text);
    if (!typed) {
        return false;
    }
    const bool sceneEditing = project.currentSceneId() >= 0;
    const TickTime length =
        sceneEditing ? project.lengthOf(project.current().id()) : project.projectLength();
    TickTime at = *typed;
    // Typed in project time while a scene is edited: count from the scene's start.
    if (sceneEditing && !(app.editMode() == EditMode::Scene && app.sceneTime())) {
        at -= project.startOf(project.current().id());
    }
    if (length <= 0) {
        return false;
    }
    const double fraction =
        std::clamp(static_cast<double>(at) / static_cast<double>(length), 0.0, 1.0);
    return project.current().setCursor(static_cast<float>(fraction));
}

void CMainFrame::askForCursorTime() {
    CPanZoomApp& app = m_document.app();
    Project& project = app.context().project();
    const bool sceneEditing = project.currentSceneId() >= 0;
    const TickTime length =
        sceneEditing ? project.lengthOf(project.current().id()) : project.projectLength();
    // The times the display shows for the edited object: from its start, or from the project's.
    const TickTime origin = sceneEditing && !(app.editMode() == EditMode::Scene && app.sceneTime())
                                ? project.startOf(project.current().id())
                                : 0;
    const auto at = static_cast<TickTime>(static_cast<double>(project.current().cursor()) *
                                          static_cast<double>(length));
    // A text that is no time, or a time outside the object, is said so in the dialog.
    if (const auto typed =
            askTime(this, app, tr("Go to Time"), origin + at, origin, origin + length);
        typed && length > 0) {
        project.current().setCursor(
            static_cast<float>(static_cast<double>(*typed - origin) / static_cast<double>(length)));
    }
}

void CMainFrame::updateTimePane() {
    CPanZoomApp& app = m_document.app();
    const Project& project = app.context().project();
    const Scene& current = project.current();
    // In scene editing with scene time on, times count from the scene's start.
    const bool sceneTime = app.editMode() == EditMode::Scene && app.sceneTime();
    const TickTime length =
        project.currentSceneId() >= 0 ? project.lengthOf(current.id()) : project.projectLength();
    TickTime at = static_cast<TickTime>(static_cast<double>(current.cursor()) * length);
    if (!sceneTime && project.currentSceneId() >= 0) {
        at += project.startOf(current.id());
    }
    m_statusPanes[kTimePane]->setText(QString::fromStdString(app.formatTime(at)));
}

void CMainFrame::updateModePane() {
    const CPanZoomApp& app = m_document.app();
    const bool projectEditing = app.editMode() == EditMode::Project;
    const int text = modeTextFor(app.appState(), app.editMode());
    if (text != 0) {
        m_statusPanes[kModePane]->setText(QString::fromUtf8(strings::find(text)));
    }
    // The pixel position and the zoom belong to a scene's workspace.
    const bool sceneIdle = app.appState() == AppState::Idle && !projectEditing;
    m_statusPanes[kPixelPane]->setEnabled(sceneIdle);
    m_statusPanes[kZoomPane]->setEnabled(sceneIdle);
}

QString CMainFrame::statusPaneText(int pane) const {
    return m_statusPanes.at(static_cast<std::size_t>(pane))->text();
}

bool CMainFrame::statusPaneEnabled(int pane) const {
    return m_statusPanes.at(static_cast<std::size_t>(pane))->isEnabled();
}

void CMainFrame::showStatusMessage(const QString& text) {
    m_statusPanes[kPromptPane]->setText(text);
}

}  // namespace pm::ui
