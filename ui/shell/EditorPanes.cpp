// Which view lives in which pane of the main window. A new view gets its row here (or joins the
// Project pane beside the storyboard) and nothing else in the window changes: the window makes
// each pane's view with the shared ViewContext, docks it, offers it commands, and keeps its
// preferences in the slot given.
#include "ui/shell/EditorPanes.h"

#include <QObject>

#include "core/Project.h"
#include "core/ProjectContext.h"
#include "document/ProjectDocument.h"
#include "ui/framework/ChangeHubAdaptor.h"
#include "ui/framework/CommandIds.h"
#include "ui/views/CViewMain.h"
#include "ui/views/ConfigurationPane.h"
#include "ui/views/InfoBar.h"
#include "ui/views/PreviewPane.h"
#include "ui/views/ProjectPane.h"
#include "ui/views/SplineView.h"
#include "ui/views/StoryboardView.h"
#include "ui/views/TimelineView.h"

namespace pm::ui {

namespace {

// The storyboard while the project is edited, the timeline while a scene is; the pane's tabs
// show the other (the timeline of the whole project, say).
PaneView* makeProjectPane(const QString& caption, ViewContext& context, QWidget* parent) {
    auto* pane = new ProjectPane(caption, context, parent);
    auto* storyboard = new StoryboardView(caption, context, pane);
    auto* timeline = new TimelineView(caption, context, pane);
    pane->addView(storyboard, QObject::tr("Storyboard"));
    pane->addView(timeline, QObject::tr("Timeline"));
    const auto follow = [pane, storyboard, timeline, &context] {
        const bool scene = context.document.context().project().currentSceneId() >= 0;
        pane->showView(scene ? static_cast<PaneView*>(timeline) : storyboard);
    };
    QObject::connect(&context.changes, &ChangeHubAdaptor::currentSceneChanged, pane, follow);
    QObject::connect(&context.changes, &ChangeHubAdaptor::projectReplaced, pane, follow);
    follow();
    return pane;
}

// The workspace while a scene is edited.
PaneView* makeMain(const QString& caption, ViewContext& context, QWidget* parent) {
    return new CViewMain(caption, context, parent);
}

PaneView* makeConfiguration(const QString& caption, ViewContext& context, QWidget* parent) {
    return new ConfigurationPane(caption, context, parent);
}

PaneView* makeSpline(const QString& caption, ViewContext& context, QWidget* parent) {
    return new SplineView(caption, context, parent);
}

PaneView* makeInfo(const QString& caption, ViewContext& context, QWidget* parent) {
    return new InfoBar(caption, context, parent);
}

PaneView* makePreview(const QString& caption, ViewContext& context, QWidget* parent) {
    return new PreviewPane(caption, context, parent);
}

}  // namespace

const PaneCatalogue& editorPanes() {
    static const PaneCatalogue catalogue{
        .panes =
            {
                {cmd::kPaneProject, "BarProject", QT_TR_NOOP("Project"), Qt::BottomDockWidgetArea,
                 PreferenceSlot::ProjectBar, makeProjectPane, ""},
                {cmd::kShowPreview, "BarPreview", QT_TR_NOOP("Preview"), Qt::RightDockWidgetArea,
                 PreferenceSlot::PreviewBar, makePreview, ""},
                {cmd::kShowConfig, "BarConfig", QT_TR_NOOP("Configuration"),
                 Qt::RightDockWidgetArea, PreferenceSlot::ConfigBar, makeConfiguration, ""},
                {cmd::kShowSpline, "BarSpline", QT_TR_NOOP("Spline Configuration"),
                 Qt::BottomDockWidgetArea, PreferenceSlot::SplineBar, makeSpline, ""},
                {cmd::kShowInfo, "BarInfo", QT_TR_NOOP("Info"), Qt::LeftDockWidgetArea,
                 PreferenceSlot::InfoBar, makeInfo, ""},
            },
        .central = {0, "ViewMain", "", Qt::NoDockWidgetArea, PreferenceSlot::ActiveView, makeMain,
                    ""},
    };
    return catalogue;
}

}  // namespace pm::ui
