/*
 * Builds the main window and routes every command id to the object that handles it. The
 * constructor creates the actions from the command table first, then the menus, tool bars, status
 * bar, shared ViewContext and panes, because each later step looks up what an earlier one made.
 * Every action runs through m_router. commandState and runCommand offer an id to the file, layout,
 * help and project controllers in turn, then fall back to the frame's own switch. refreshCommands
 * pulls every action's enabled and checked state back through the router; it runs after commands,
 * undo steps, focus moves, menu openings and document changes. Closing saves the layout and asks
 * about unsaved changes unless leaveWithoutAsking was used.
 */
#include "ui/shell/CMainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QInputDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QTimer>
#include <QToolBar>

#include "app/CPanZoomApp.h"
#include "app/EditModes.h"
#include "app/ItemList.h"
#include "app/Preferences.h"
#include "core/Project.h"
#include "core/ProjectContext.h"
#include "store/StoreKey.h"
#include "ui/framework/ChangeHubAdaptor.h"
#include "ui/framework/CommandActions.h"
#include "ui/framework/CommandIds.h"
#include "ui/framework/CommandTable.h"
#include "ui/framework/DropActions.h"
#include "ui/framework/MessageBox.h"
#include "ui/framework/PaneBar.h"
#include "ui/framework/PaneView.h"
#include "ui/framework/PreferenceSheet.h"
#include "ui/framework/ProgressWindow.h"
#include "ui/framework/SkinStyle.h"
#include "ui/framework/TimeEdit.h"
#include "ui/framework/ViewContext.h"
#include "ui/shell/CPanZoomDoc.h"
#include "ui/shell/DockShares.h"
#include "ui/shell/FileCommands.h"
#include "ui/shell/FileDialogs.h"
#include "ui/shell/HelpCommands.h"
#include "ui/shell/LayoutCommands.h"
#include "ui/shell/PreferencePages.h"
#include "ui/shell/ProjectCommands.h"
#include "ui/shell/ProjectSettingsDialog.h"

namespace pm::ui {

namespace {

// Handed to postGuide when scene editing is switched to. The project-editing and pane guides below
// are posted the same way.
constexpr int kSceneEditingGuide = 503;
// Where the Preferences dialog keeps the page it was left on.
constexpr char kTabCache[] = "GUI\\TabCache";
constexpr char kPreferencesPage[] = "Preferences";
constexpr int kPaneGuide = 506;
constexpr int kProjectEditingGuide = 504;

// A laptop's 768 lines, say: the panes start with their smaller sizes.
bool compactScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // primaryScreen is null when no screen exists, and that counts as not compact.
    // availableGeometry leaves out task bars, so a 768-line screen gives less than 800 and counts
    // as compact. This is read once, when the view context is built.
    return screen != nullptr && screen->availableGeometry().height() < 800;
}

}  // namespace

CMainFrame::CMainFrame(CPanZoomDoc& document, const PaneCatalogue& panes, QWidget* parent)
    : QMainWindow(parent),
      m_document(document),
      m_changes(
          std::make_unique<ChangeHubAdaptor>(document.context(), &document.app().sceneSelection())),
      m_messages(document.app().registry()),
      m_files(std::make_unique<FileCommands>(*this, document)),
      m_layouts(std::make_unique<LayoutCommands>(*this, document.app().registry(), m_messages,
                                                 document.app().dialogMode())),
      m_help(std::make_unique<HelpCommands>(*this, document.app(), m_messages)),
      m_project(std::make_unique<ProjectCommands>(*this, document, m_messages)) {
    setObjectName("MainWindow");
    setAcceptDrops(true);
    // The router must know the frame before any action fires, since every trigger connected in
    // createActions calls it.
    m_router.setFrame(this);
    // Actions come first because menus, tool bars and the view context's action lookup all find
    // them by id through action().
    createActions();
    createMenus();
    createToolBars();
    // The status bar first: the panes show their first texts in it.
    createStatusBar();
    // The view context must exist before createPanes, since every pane is built holding a
    // reference to it.
    createViewContext();
    createPanes(panes);
    // m_windowMenu was set in createMenus and stays null if no menu starts with the default layout
    // command.
    m_layouts->setMenu(m_windowMenu);
    m_dockShares = new DockShares(*this);
    connect(m_layouts.get(), &LayoutCommands::changed, this, [this] {
        refreshCommands();
        // A layout's panes settle, then their shares are kept.
        QTimer::singleShot(0, m_dockShares, [this] { m_dockShares->remember(); });
    });
    connect(m_help.get(), &HelpCommands::changed, this, &CMainFrame::refreshCommands);
    connect(m_project.get(), &ProjectCommands::preferencesRestored, this,
            &CMainFrame::preferencesChanged);
    // The first switch to each edit mode in a run has its guide.
    connect(m_changes.get(), &ChangeHubAdaptor::editModeChanged, this, [this](EditMode mode) {
        postGuide(mode == EditMode::Scene ? kSceneEditingGuide : kProjectEditingGuide);
    });
    connect(m_changes.get(), &ChangeHubAdaptor::changed, this, &CMainFrame::refreshCommands);
    // The lambda holds this, so the listener is cleared again in the destructor.
    document.app().setUndoListener([this] { refreshCommands(); });
    // The cursor's time in the current time display.
    connect(m_changes.get(), &ChangeHubAdaptor::cursorMoved, this, &CMainFrame::updateTimePane);
    connect(m_changes.get(), &ChangeHubAdaptor::timeDisplayChanged, this,
            &CMainFrame::updateTimePane);
    connect(m_changes.get(), &ChangeHubAdaptor::projectReplaced, this, &CMainFrame::updateTimePane);
    connect(&m_document, &CPanZoomDoc::stateChanged, this, &CMainFrame::refreshCommands);
    // The pane that holds the focus is offered each command first.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        PaneView* pane = nullptr;
        // Walks up from the newly focused widget to the nearest PaneView. Focus outside every
        // pane, or no focus at all (now is null), gives the router a null focus.
        for (QWidget* w = now; w != nullptr && pane == nullptr; w = w->parentWidget()) {
            pane = qobject_cast<PaneView*>(w);
        }
        m_router.setFocus(pane);
        refreshCommands();
    });
    resize(fittedToScreen(QRect(0, 0, 1280, 800)).size());
    // Sets the first enabled states, the caption and the time display before the window is shown.
    refreshCommands();
    updateTimePane();
}

CMainFrame::~CMainFrame() {
    // The windows the frame still holds (a guide, say) go after its members: the focus they give
    // back on the way must not reach a frame already half gone.
    disconnect(qApp, nullptr, this, nullptr);
    m_document.app().setUndoListener({});
    // The panes' preferences stay with the program only while the panes exist.
    for (PaneView* pane : m_panes) {
        // Detaches each pane that is a PreferenceParticipant, matching the attach made in
        // makePane.
        if (auto* participant = dynamic_cast<PreferenceParticipant*>(pane)) {
            m_document.app().preferences().detach(participant);
        }
    }
}

// Null for an id with no action. Menus and tool bars skip such ids.
QAction* CMainFrame::action(int id) const {
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void CMainFrame::createActions() {
    for (const Command& command : commandTable()) {
        QAction* a = makeCommandAction(command, this);
        const int id = command.id;
        // Each trigger routes the id, then refreshes every action, since one command can change
        // what the others allow.
        connect(a, &QAction::triggered, this, [this, id] {
            m_router.run(id);
            refreshCommands();
        });
        // Window keys work whatever menu or bar shows the action; a view's own keys work only
        // inside that view, which takes its actions itself.
        if (command.scope == CommandScope::Window) {
            addAction(a);
        }
        m_actions.emplace(id, a);
    }
}

void CMainFrame::createMenus() {
    // Dialog mode builds its own reduced menu set from the same actions.
    for (const Menu& menu : dialogMode() ? dialogMenu() : mainMenu()) {
        QMenu* m = menuBar()->addMenu(QString::fromStdString(menu.title));
        // Menus are recognised by their first id. The one starting with the default layout command
        // is the Window menu, and the one starting with New is the File menu.
        if (!menu.ids.empty() && menu.ids.front() == cmd::kLayoutDefault) {
            m_windowMenu = m;
        }
        if (!menu.ids.empty() && menu.ids.front() == cmd::kNew) {
            m_fileMenu = m;
            // The recent-file entries are rebuilt each time the File menu opens, placed by the
            // first recent action. That action is dereferenced unchecked, so kRecentFirst must be
            // in the command table.
            connect(m, &QMenu::aboutToShow, this, [this] {
                m_files->rebuildRecentMenu(*m_fileMenu, *action(cmd::kRecentFirst));
            });
        }
        // Refreshing as each menu opens keeps the states current even when a change sent no
        // signal.
        connect(m, &QMenu::aboutToShow, this, &CMainFrame::refreshCommands);
        for (const int id : menu.ids) {
            if (id == 0) {
                m->addSeparator();
            } else if (QAction* a = action(id)) {
                m->addAction(a);
            }
            // The direct exporters follow Render Video.
            if (id == cmd::kRenderVideo) {
                m_exportMenu = m->addMenu(tr("E&xport"));
                connect(m_exportMenu, &QMenu::aboutToShow, this,
                        [this] { m_project->rebuildExportMenu(*m_exportMenu); });
                // Filled once now as well, so the submenu has its entries before it is first
                // opened.
                m_project->rebuildExportMenu(*m_exportMenu);
            }
        }
    }
}

// Builds a bar from command ids, with 0 as a separator. The bar is filed under the id of the
// command that shows it, so barOf and runOwnCommand can toggle it.
QToolBar* CMainFrame::toolBar(int id, const QString& objectName, const QString& caption,
                              const std::vector<int>& commands) {
    QToolBar* bar = addToolBar(caption);
    bar->setObjectName(objectName);
    for (const int c : commands) {
        if (c == 0) {
            bar->addSeparator();
        } else if (QAction* a = action(c)) {
            bar->addAction(a);
        }
    }
    m_bars.emplace(id, bar);
    return bar;
}

void CMainFrame::createToolBars() {
    using namespace cmd;
    // Dialog mode edits the one project it was handed: no project file buttons.
    toolBar(kShowMainBar, "Main", tr("Main"),
            dialogMode() ? std::vector<int>{kUndo, kRedo}
                         : std::vector<int>{kNew, kOpen, kSave, 0, kUndo, kRedo});
    toolBar(kShowNavigationBar, "Navigation", tr("Navigation"),
            {kBegin, kPreviousScene, kPlay, kStop, kNextScene, kEnd});
    toolBar(kShowModeBar, "EditMode", tr("Edit Mode"), {kEditProject, kEditScene});
    toolBar(kShowPreviewBar, "PreviewOptions", tr("Preview Options"),
            {kPreviewOptionFirst, kPreviewOptionFirst + 1, kPreviewOptionFirst + 2,
             kPreviewOptionFirst + 3, kPreviewOptionFirst + 4, kPreviewOptionFirst + 5});
    // Starts a new row; the tools bar is then moved to the left edge, because addToolBar with an
    // area moves a bar already in the window.
    addToolBarBreak();
    QToolBar* tools = toolBar(kShowToolsBar, "Toolbar", tr("Toolbar"),
                              {kToolFirst, kToolFirst + 1, kToolFirst + 2, kToolFirst + 3,
                               kToolFirst + 4, kToolFirst + 5, kToolFirst + 6});
    addToolBar(Qt::LeftToolBarArea, tools);
}

void CMainFrame::createViewContext() {
    CPanZoomApp& app = m_document.app();
    // Every pane receives these references and callbacks. The lambdas capture this or app by
    // reference, so the context must not outlive the frame.
    m_viewContext = std::make_unique<ViewContext>(ViewContext{
        .document = m_document.document(),
        .selection = app.sceneSelection(),
        .changes = *m_changes,
        .imageCache = &app.imageCache(),
        .formatTime = [&app](TickTime t) { return app.formatTime(t); },
        .frameDuration = [&app] { return app.displayFrameDuration(); },
        .setAppState = [&app](AppState state) { app.setAppState(state); },
        .runCommand =
            [this](int id) {
                // Triggering the action, rather than calling the router, also refreshes commands
                // through the triggered connection.
                if (QAction* a = action(id)) {
                    a->trigger();
                }
            },
        .action = [this](int id) { return action(id); },
        .dialogs =
            {
                .choosePictures =
                    [this, &app](const std::string& title, const std::string& current,
                                 bool several) {
                        std::vector<std::string> files;
                        const QString caption = QString::fromStdString(title);
                        // With several set, every chosen file is returned; otherwise at most one,
                        // with the dialog starting at current. A cancelled dialog gives an empty
                        // vector.
                        if (several) {
                            for (const QString& file :
                                 chooseFilesToOpen(this, app.folders(), kPictureFiles, caption)) {
                                files.push_back(file.toStdString());
                            }
                        } else if (const QString file =
                                       chooseFileToOpen(this, app.folders(), kPictureFiles, caption,
                                                        QString::fromStdString(current));
                                   !file.isEmpty()) {
                            files.push_back(file.toStdString());
                        }
                        return files;
                    },
                .askTime =
                    [this, &app](const std::string& title, TickTime initial, TickTime minimum,
                                 TickTime maximum) {
                        return askTime(this, app, QString::fromStdString(title), initial, minimum,
                                       maximum);
                    },
                .message =
                    [this](std::uint32_t word, std::uint32_t flags, const std::string& text) {
                        return showMessage(this, m_messages, MessageWord{word}, flags,
                                           QString::fromStdString(text));
                    },
                .sceneProperties =
                    [this](int sceneId) {
                        ProjectSettingsDialog dialog(m_document, this, sceneId);
                        dialog.exec();
                    },
            },
        .showStatus =
            [this](int pane, const std::string& text) {
                // A pane index outside the status bar's panes is ignored.
                if (pane >= 0 && pane < static_cast<int>(m_statusPanes.size())) {
                    m_statusPanes[static_cast<std::size_t>(pane)]->setText(
                        QString::fromStdString(text));
                }
            },
        .showGuide = [this](int id) { postGuide(id); },
        .clipboard = &app.clipboard(),
        .timeOrigin =
            [&app] {
                const Project& project = app.context().project();
                // With a current scene and scene time off, the origin is that scene's start. With
                // no scene (id below 0) or scene time on, it is 0.
                const bool sceneTime = app.editMode() == EditMode::Scene && app.sceneTime();
                return project.currentSceneId() >= 0 && !sceneTime
                           ? project.startOf(project.currentSceneId())
                           : TickTime{0};
            },
        .refreshCommands = [this] { refreshCommands(); },
        .tooltips = [&app] { return app.settings().enableTooltips; },
        .expandPath = [&app](const std::string& path) { return app.macros().expand(path); },
        .compactScreen = compactScreen(),
    });
}

PaneView* CMainFrame::makePane(const PaneEntry& entry, QWidget* parent) {
    const QString caption = tr(entry.caption);
    // Entries without a factory get a plain PaneView.
    PaneView* pane = entry.make ? entry.make(caption, *m_viewContext, parent)
                                : new PaneView(caption, *m_viewContext, parent);
    // placeholder is a C string; an empty one leaves the pane without placeholder text.
    if (*entry.placeholder != '\0') {
        pane->setPlaceholder(tr(entry.placeholder));
    }
    auto* participant = dynamic_cast<PreferenceParticipant*>(pane);
    // A pane is attached only when its entry names preferences. If the user settings key opens,
    // the pane then exchanges its preferences with it straight away.
    if (participant != nullptr && entry.preferences) {
        CPanZoomApp& app = m_document.app();
        app.preferences().attach(*entry.preferences, participant);
        if (StoreKeyPtr settings = app.registry().openUserKey(kSettingsSection, false)) {
            participant->exchangePreferences(*settings, false);
        }
    }
    return pane;
}

void CMainFrame::createPanes(const PaneCatalogue& panes) {
    for (const PaneEntry& entry : panes.panes) {
        // Each docked pane sits in a PaneBar filed under its bar id, so its command toggles it
        // just like a tool bar.
        auto* bar = new PaneBar(entry.barId, tr(entry.caption), this);
        bar->setObjectName(entry.profileName);
        PaneView* pane = makePane(entry, bar);
        bar->setWidget(pane);
        addDockWidget(entry.area, bar);
        // The first click in each docked pane's caption has its guide.
        connect(bar, &PaneBar::captionPressed, this, [this, bar] { postGuide(kPaneGuide, bar); });
        connect(bar, &PaneBar::helpRequested, this, [this](int key) { showHelp(key); });
        m_router.addPane(pane);
        m_panes.push_back(pane);
        m_bars.emplace(entry.barId, bar);
    }
    // The central pane has no bar and cannot be toggled, but it is still routed and kept in
    // m_panes for preferences and detaching.
    PaneView* central = makePane(panes.central, this);
    central->setObjectName(panes.central.profileName);
    central->setBackgroundRole(QPalette::Dark);
    m_router.addPane(central);
    m_panes.push_back(central);
    setCentralWidget(central);
}

std::unique_ptr<PreferenceSheet> CMainFrame::makePreferenceSheet() {
    CPanZoomApp& app = m_document.app();
    auto sheet = std::make_unique<PreferenceSheet>(this);
    addApplicationPage(*sheet, app);
    // The time display leads the project bar's pages, as the timeline will.
    addTimeDisplayPage(*sheet, app);
    // Slot 0 is skipped. Each later slot adds the pages of the pane holding it, so pages come in
    // slot order rather than pane order.
    for (int slot = 1; slot < kPreferenceSlotCount; ++slot) {
        PreferenceParticipant* participant =
            app.preferences().participant(static_cast<PreferenceSlot>(slot));
        for (PaneView* pane : m_panes) {
            // Without the null test, an empty slot would match every pane that is not a
            // participant, since the cast gives null for those.
            if (dynamic_cast<PreferenceParticipant*>(pane) == participant &&
                participant != nullptr) {
                pane->addPreferencePages(*sheet);
            }
        }
    }
    return sheet;
}

void CMainFrame::preferencesApplied(const PreferenceSheet& sheet) {
    CPanZoomApp& app = m_document.app();
    app.savePreferences();
    // The title of the page left open is stored, so the next showPreferences reopens it; a
    // negative index stores nothing.
    if (sheet.currentPage() >= 0) {
        app.registry().writeString(kTabCache, kPreferencesPage,
                                   sheet.pageTitle(sheet.currentPage()).toStdString());
    }
    refreshCommands();
    updateTimePane();
    emit preferencesChanged();
}

void CMainFrame::showPreferences() {
    std::unique_ptr<PreferenceSheet> sheet = makePreferenceSheet();
    const auto last = m_document.app().registry().readString(AppRegistry::Root::User, kTabCache,
                                                             kPreferencesPage);
    // Without a stored title, showPage is not called.
    if (last) {
        sheet->showPage(QString::fromStdString(*last));
    }
    // A cancelled sheet saves and signals nothing.
    if (sheet->exec() == QDialog::Accepted) {
        preferencesApplied(*sheet);
    }
}

QWidget* CMainFrame::barOf(int id) const {
    const auto it = m_bars.find(id);
    return it == m_bars.end() ? nullptr : it->second;
}

std::optional<CommandState> CMainFrame::commandState(int id) const {
    // The first controller that claims the id answers, in the order files, layouts, help, project,
    // then the frame itself.
    for (const CommandTarget* controller : std::initializer_list<const CommandTarget*>{
             m_files.get(), m_layouts.get(), m_help.get(), m_project.get()}) {
        if (auto state = controller->commandState(id)) {
            return state;
        }
    }
    return ownCommandState(id);
}

bool CMainFrame::runCommand(int id) {
    for (CommandTarget* controller : std::initializer_list<CommandTarget*>{
             m_files.get(), m_layouts.get(), m_help.get(), m_project.get()}) {
        // Ownership is decided by commandState returning a value at all, so the owner runs the id
        // even if the state it reports is disabled.
        if (controller->commandState(id)) {
            return controller->runCommand(id);
        }
    }
    return runOwnCommand(id);
}

std::optional<CommandState> CMainFrame::ownCommandState(int id) const {
    using namespace cmd;
    // Busy blocks exit, undo and redo. Settings and preferences need Idle, so any other state,
    // playing included, disables them.
    const bool busy = m_document.app().appState() == AppState::Busy;
    switch (id) {
        case kAbout:
            return CommandState{true, false};
        case kDesktopColours:
            return CommandState{true, usingDesktopColours()};
        case kExit:
            return CommandState{!busy, false};
        case kProjectSettings:
        case kPreferences:
            return CommandState{m_document.app().appState() == AppState::Idle, false};
        case kProjectTime:
        case kSceneTime: {
            // Scene time counts only while a scene is edited.
            const CPanZoomApp& app = m_document.app();
            const bool sceneTime = app.editMode() == EditMode::Scene && app.sceneTime();
            // In project mode, Project Time is checked and Scene Time is disabled. In scene mode
            // with scene time on, Scene Time is enabled and checked, and Project Time is
            // unchecked.
            return id == kProjectTime ? CommandState{true, !sceneTime}
                                      : CommandState{app.editMode() == EditMode::Scene, sceneTime};
        }
        case kEditProject:
        case kEditScene: {
            const CPanZoomApp& app = m_document.app();
            const bool playing = isPlaying(app.appState());
            const bool scenes = m_document.context().project().sceneCount() > 0;
            // Both modes are off while playing, and Edit Scene also needs at least one scene.
            return id == kEditProject
                       ? CommandState{!playing, app.editMode() == EditMode::Project}
                       : CommandState{!playing && scenes, app.editMode() == EditMode::Scene};
        }
        // Not while an export reads the project.
        case kUndo:
            return CommandState{m_document.canUndo() && !busy, false};
        case kRedo:
            return CommandState{m_document.canRedo() && !busy, false};
        default:
            break;
    }
    if (QWidget* bar = barOf(id)) {
        // The spline pane belongs to scene editing; closed, it can always be shown again.
        const bool sceneEditing = m_document.app().editMode() == EditMode::Scene;
        // The spline bar in project mode is enabled only while hidden, so it can be shown there
        // but not hidden. Every other bar is always enabled and is checked while visible.
        return CommandState{id != kShowSpline || sceneEditing || !bar->isVisible(),
                            bar->isVisible()};
    }
    // nullopt tells the caller that the frame does not handle this id.
    return std::nullopt;
}

bool CMainFrame::runOwnCommand(int id) {
    using namespace cmd;
    switch (id) {
        case kDesktopColours:
            // Toggles the colours first, then passes the resulting setting to the app.
            useDesktopColours(!usingDesktopColours());
            m_document.app().setDesktopColours(usingDesktopColours());
            return true;
        case kPreferences:
            showPreferences();
            return true;
        case kExit:
            close();
            return true;
        case kEditProject:
            EditModes::editProject(m_document.app());
            return true;
        case kEditScene:
            EditModes::editScene(m_document.app());
            return true;
        case kProjectTime:
        case kSceneTime:
            m_document.app().setSceneTime(id == kSceneTime);
            // Updates the display at once with the new time origin.
            updateTimePane();
            return true;
        case kProjectSettings: {
            ProjectSettingsDialog dialog(m_document, this);
            dialog.exec();
            return true;
        }
        case kUndo:
        case kRedo: {
            // A step that takes long (many scenes to bring back) shows the progress window; it
            // cannot be cancelled, since a step is never left half done.
            ProgressWindow progress(this);
            // The window appears only if the step lasts longer than half a second.
            progress.setShowDelay(std::chrono::milliseconds(500));
            const QString name = id == kUndo ? m_document.undoName() : m_document.redoName();
            progress.begin((id == kUndo ? tr("Undo %1") : tr("Redo %1")).arg(name).toStdString());
            progress.enableCancel(false);
            const bool done = id == kUndo ? m_document.undo(&progress) : m_document.redo(&progress);
            // end() runs whether or not the step succeeded, and the result goes back to the
            // caller.
            progress.end();
            return done;
        }
        case kAbout:
            QMessageBox::about(
                this, tr("About Pictomove"),
                tr("<p><b>Pictomove</b> %1</p><p>Moves a camera over still pictures to make "
                   "videos.</p><p>This program uses the FreeImage library.</p>")
                    .arg(QString::fromStdString(m_document.app().version()).toHtmlEscaped()));
            return true;
        default:
            break;
    }
    if (QWidget* bar = barOf(id)) {
        // Docked panes toggle their PaneBar, and tool bars toggle themselves; either way the
        // trigger's connection refreshes the check mark.
        if (auto* dock = qobject_cast<QDockWidget*>(bar)) {
            dock->setVisible(!dock->isVisible());
        } else {
            bar->setVisible(!bar->isVisible());
        }
        return true;
    }
    return false;
}

void CMainFrame::refreshCommands() {
    for (const auto& [id, a] : m_actions) {
        const CommandState s = m_router.state(id);
        a->setEnabled(s.enabled);
        // Only checkable actions take the checked state.
        if (a->isCheckable()) {
            a->setChecked(s.checked);
        }
    }
    // The undo and redo items name their step.
    const auto named = [this](int id, const QString& name) {
        // findCommand and action are dereferenced unchecked, so undo, redo and paste must be in
        // the table.
        const Command* c = findCommand(id);
        QString text = QString::fromStdString(c->text);
        if (!name.isEmpty()) {
            // Ampersands are doubled so they show as text instead of marking a shortcut key. For
            // example, a step named "Pan & Zoom" is appended as " Pan && Zoom".
            text += ' ' + QString(name).replace('&', "&&");
        }
        action(id)->setText(text);
    };
    named(cmd::kUndo, m_document.undoName());
    named(cmd::kRedo, m_document.redoName());
    // Paste says what the clipboard holds.
    const auto content = m_document.app().clipboard().content();
    // An empty clipboard leaves the paste item with its plain command text.
    named(cmd::kPaste, content ? tr(itemKindName(content->kind)) : QString());
    updateModePane();
    updateCaption();
}

bool CMainFrame::dialogMode() const {
    return m_document.app().dialogMode();
}

bool CMainFrame::openProject(const QString& path) {
    return m_files->openProject(path);
}

void CMainFrame::postGuide(int id, const void* source) {
    m_help->postGuide(id, source);
}

bool CMainFrame::showHelp(int key, bool index) {
    return m_help->showHelp(key, index);
}

void CMainFrame::startLayouts() {
    m_layouts->start();
    // Deferred to the next event-loop turn, as in the constructor's layout handler, so the started
    // layout's docks settle first.
    QTimer::singleShot(0, m_dockShares, [this] { m_dockShares->remember(); });
}

bool CMainFrame::saveLayout(const std::string& section) {
    return m_layouts->save(section);
}

bool CMainFrame::loadLayout(const std::string& section) {
    return m_layouts->load(section);
}

bool CMainFrame::addLayout(const QString& name) {
    return m_layouts->add(name);
}

bool CMainFrame::deleteLayout(int index) {
    return m_layouts->remove(index);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (FileCommands::isProjectDrop(event->mimeData())) {
        // Only project drops are accepted, and only as copies.
        acceptAsCopy(event);
    }
}

void CMainFrame::dropEvent(QDropEvent* event) {
    // The mime data reaches FileCommands only once the drop was accepted as a copy.
    if (FileCommands::isProjectDrop(event->mimeData()) && acceptAsCopy(event)) {
        m_files->drop(event->mimeData());
    }
}

void CMainFrame::updateCaption() {
    // Qt replaces [*] with a modified mark while windowModified is true, and drops it otherwise.
    setWindowTitle(tr("%1[*] - Pictomove").arg(m_document.title()));
    setWindowModified(m_document.modified());
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // While an export writes, the window stays: its Cancel ends the run first.
    if (!m_leaving && m_document.app().appState() == AppState::Busy) {
        event->ignore();
        return;
    }
    // The layout and the preferences are kept before the question about the project, whatever
    // its answer; a cancelled close keeps them again at the next one.
    m_layouts->save(m_layouts->defaultSection());
    m_document.app().close();
    // With m_leaving set, the close is accepted without asking. Otherwise maybeSave decides, and a
    // refusal keeps the window open.
    if (m_leaving || m_files->maybeSave()) {
        event->accept();
    } else {
        event->ignore();
    }
}

void CMainFrame::leaveWithoutAsking() {
    // Set before close() so closeEvent skips both the busy check and the save question.
    m_leaving = true;
    close();
}

}  // namespace pm::ui
