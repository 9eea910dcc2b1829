#pragma once

#include <QMainWindow>
#include <QPointer>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "ui/framework/CommandRouter.h"
#include "ui/framework/GuideMemory.h"
#include "ui/framework/MessageWord.h"
#include "ui/framework/PaneCatalogue.h"
#include "ui/shell/EditorPanes.h"
#include "ui/shell/LayoutStore.h"
#include "ui/shell/RecentProjects.h"

class QAction;
class QDockWidget;
class QLabel;
class QMenu;
class QToolBar;

namespace pm {
class AppRegistry;
}

namespace pm::ui {

class ChangeHubAdaptor;
class CPanZoomDoc;
class HelpWindow;
class PaneView;
struct ViewContext;

// The editor's main window: the menus and keys of every command, five toolbars, five docking
// panes, the status bar, and the file commands of the document. Commands go through the router:
// the pane with the focus, then the panes in order, then this frame.
class CMainFrame : public QMainWindow, public CommandTarget {
    Q_OBJECT
public:
    // Layouts and answers are kept in the application's user registry. The window makes the
    // panes of the catalogue, each with the one ViewContext it keeps for them.
    explicit CMainFrame(CPanZoomDoc& document, const PaneCatalogue& panes = editorPanes(),
                        QWidget* parent = nullptr);
    ~CMainFrame() override;

    QAction* action(int id) const;
    const CommandRouter& router() const { return m_router; }
    // Opens a project after asking to save the open one's changes; false when not opened.
    bool openProject(const QString& path);

    std::optional<CommandState> commandState(int id) const override;
    bool runCommand(int id) override;

    // Refreshes the enabled and checked states and the texts that follow the project.
    void refreshCommands();
    // The text of a status-bar pane (0 the prompts, 4 the time, 5 the mode, ...).
    QString statusPaneText(int pane) const;
    bool statusPaneEnabled(int pane) const;
    // Shows a message in the prompt pane until the next one.
    void showStatusMessage(const QString& text);
    // The time pane's dialog: moves the cursor to a time typed in the current time display;
    // false when the text is no time.
    bool moveCursorTo(const QString& text);

    // Asks for guide `id` to be shown once the events queued before it are handled. A trigger
    // (an id, with the bar or other source it came from) fires once a run.
    void postGuide(int id, const void* source = nullptr);
    // The help pages: contents, index, and the topic of a key; false when help cannot be shown
    // (the reason is shown).
    bool showHelp(int key = 0, bool index = false);

    // Layouts. Once the window shows: keeps the factory arrangement and brings back the user's.
    void startLayouts();
    bool saveLayout(const std::string& section);
    // False (and nothing changed) when the section holds no layout that reads back.
    bool loadLayout(const std::string& section);
    // Keeps the current layout as a named custom one and lists it in the Window menu.
    bool addLayout(const QString& name);
    bool deleteLayout(int index);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void createActions();
    void createMenus();
    void createToolBars();
    void createViewContext();
    void createPanes(const PaneCatalogue& panes);
    PaneView* makePane(const PaneEntry& entry, QWidget* parent);
    void createStatusBar();
    QToolBar* toolBar(int id, const QString& objectName, const QString& caption,
                      const std::vector<int>& commands);
    QWidget* barOf(int id) const;
    // Asks whether to save unsaved changes: false when the user cancels (or the save fails).
    bool maybeSave();
    bool saveProject(bool askForName);
    void showError(const QString& text);
    void updateCaption();
    void updateModePane();
    void updateTimePane();
    void askForCursorTime();
    void rebuildLayoutMenu();
    void chooseLayoutToDelete();
    void rebuildRecentMenu();
    // Opens without asking about the open project's changes (the caller has).
    bool openChecked(const QString& path);
    LayoutStore::Layout currentLayout() const;
    // Asks whether the current layout may be replaced.
    bool mayReplaceLayout();
    // The factory and the user's layout sections: dialog mode keeps its own.
    std::string factorySection() const;
    std::string defaultSection() const;
    // Every pane bar's docking options, in a layout's section.
    bool saveBarOptions(const std::string& section);
    bool dialogMode() const;
    // Dialog mode's Apply Changes: saves as Save Project does, then closes the window.
    void applyChanges();
    std::optional<CommandState> helpCommandState(int id) const;
    bool runHelpCommand(int id);

    CPanZoomDoc& m_document;
    std::unique_ptr<ChangeHubAdaptor> m_changes;
    std::unique_ptr<ViewContext> m_viewContext;
    CommandRouter m_router;
    std::map<int, QAction*> m_actions;
    std::map<int, QWidget*> m_bars;
    std::vector<PaneView*> m_panes;
    std::vector<QLabel*> m_statusPanes;
    LayoutStore m_layouts;
    MessageMemory m_messages;
    // Whether Reset Messages has answers to forget; read once and after each change.
    bool m_messagesKept = false;
    RecentProjects m_recent;
    GuideMemory m_guides;
    // Whether Reset Guide has guides to bring back; read once and after each change.
    bool m_guidesPutAway = false;
    std::set<std::pair<int, const void*>> m_guideTriggers;
    QPointer<HelpWindow> m_help;
    QMenu* m_fileMenu = nullptr;
    std::vector<QAction*> m_recentItems;
    QMenu* m_windowMenu = nullptr;
    std::vector<QAction*> m_customLayouts;
};

}  // namespace pm::ui
