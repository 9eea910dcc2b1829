#include "ui/views/CViewMain.h"

#include <QLabel>
#include <QStackedLayout>

#include "core/Project.h"
#include "core/ProjectContext.h"
#include "document/ProjectDocument.h"
#include "ui/framework/ChangeHubAdaptor.h"
#include "ui/framework/CommandIds.h"
#include "ui/views/WorkspaceView.h"

namespace pm::ui {

namespace {

// The status bar's panes the workspace fills.
constexpr int kPixelPane = 1;
constexpr int kZoomPane = 2;

}  // namespace

CViewMain::CViewMain(const QString& caption, ViewContext& context, QWidget* parent)
    : PaneView(caption, context, parent),
      m_stack(new QStackedLayout(this)),
      m_workspace(new WorkspaceView(context, this)),
      m_projectLine(new QLabel(this)) {
    setBackgroundRole(QPalette::Dark);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_projectLine->setText(
        tr("Double-click a scene in the storyboard, or press Enter, to edit its motion here."));
    m_projectLine->setAlignment(Qt::AlignCenter);
    m_projectLine->setWordWrap(true);
    m_projectLine->setForegroundRole(QPalette::PlaceholderText);
    m_stack->addWidget(m_projectLine);
    m_stack->addWidget(m_workspace);
    const auto status = [this](int pane, const QString& text) {
        if (this->context().showStatus) {
            this->context().showStatus(pane, text.toStdString());
        }
    };
    connect(m_workspace, &WorkspaceView::pointChanged, this,
            [status](const QString& text) { status(kPixelPane, text); });
    connect(m_workspace, &WorkspaceView::zoomChanged, this,
            [status](const QString& text) { status(kZoomPane, text); });
    connect(&changes(), &ChangeHubAdaptor::editModeChanged, this, &CViewMain::followEditMode);
    connect(&changes(), &ChangeHubAdaptor::projectReplaced, this, &CViewMain::followEditMode);
    connect(&changes(), &ChangeHubAdaptor::currentSceneChanged, this, &CViewMain::followEditMode);
    followEditMode();
}

bool CViewMain::showsWorkspace() const {
    return m_stack->currentWidget() == m_workspace;
}

void CViewMain::followEditMode() {
    // The edit mode follows the current scene.
    const bool scene = context().document.context().project().currentSceneId() >= 0;
    m_stack->setCurrentWidget(scene ? static_cast<QWidget*>(m_workspace) : m_projectLine);
    setFocusProxy(scene ? m_workspace : nullptr);
}

std::optional<CommandState> CViewMain::commandState(int id) const {
    switch (id) {
        case cmd::kZoomIn:
            return CommandState{showsWorkspace() && m_workspace->geometry().canZoomIn(), false};
        case cmd::kZoomOut:
            return CommandState{showsWorkspace() && m_workspace->geometry().canZoomOut(), false};
        case cmd::kFitToWindow:
        case cmd::kActualPixels:
        case cmd::kCentre:
            return CommandState{showsWorkspace() && m_workspace->geometry().hasPicture(), false};
        default:
            return std::nullopt;
    }
}

bool CViewMain::runCommand(int id) {
    switch (id) {
        case cmd::kZoomIn:
            m_workspace->zoomIn();
            return true;
        case cmd::kZoomOut:
            m_workspace->zoomOut();
            return true;
        case cmd::kFitToWindow:
            m_workspace->fitToWindow();
            return true;
        case cmd::kActualPixels:
            m_workspace->actualPixels();
            return true;
        case cmd::kCentre:
            m_workspace->centre();
            return true;
        default:
            return false;
    }
}

}  // namespace pm::ui
