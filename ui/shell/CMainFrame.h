#pragma once

#include <QMainWindow>
#include <map>
#include <memory>
#include <vector>

#include "ui/framework/CommandRouter.h"
#include "ui/framework/MessageWord.h"
#include "ui/framework/PaneCatalogue.h"
#include "ui/shell/EditorPanes.h"

class QAction;
class QLabel;
class QMenu;
class QToolBar;

namespace pm::ui {

class ChangeHubAdaptor;
class CPanZoomDoc;
class DockShares;
class FileCommands;
class HelpCommands;
class LayoutCommands;
class ProjectCommands;
class PaneView;
struct ViewContext;

// The editor's main window: the menus and keys of every command, five toolbars, the docking
// panes of its catalogue around the central view, and the status bar. Commands go through the
// router: the pane with the focus, then the panes in order, then this frame, which passes its
// file, layout, help and project commands to a controller each.
class PreferenceSheet;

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

    // Closes as the user would, keeping the layout and the preferences, but without the question
    // about unsaved changes (a log-out: the caller has kept a copy of them).
    void leaveWithoutAsking();
    FileCommands& files() { return *m_files; }

    // Guides and help (HelpCommands).
    void postGuide(int id, const void* source = nullptr);
    bool showHelp(int key = 0, bool index = false);
    // Layouts (LayoutCommands).
    void startLayouts();
    bool saveLayout(const std::string& section);
    bool loadLayout(const std::string& section);
    bool addLayout(const QString& name);
    bool deleteLayout(int index);
    // Each docked pane's share of the window, which it takes back when the window grows.
    const DockShares& dockShares() const { return *m_dockShares; }

    // Preferences: the sheet with every page in the participants' order (the application's own
    // values, the time display, then each pane's, the active view's last); what OK does after
    // the pages applied (the preferences saved, the page kept for next time).
    std::unique_ptr<PreferenceSheet> makePreferenceSheet();
    void preferencesApplied(const PreferenceSheet& sheet);
    void showPreferences();

signals:
    // The preferences changed (the sheet's OK, Restore Default Settings).
    void preferencesChanged();

protected:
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
    void updateCaption();
    void updateModePane();
    void updateTimePane();
    void askForCursorTime();
    bool dialogMode() const;
    // Commands the frame itself carries: exit, the edit modes, the time display, Project
    // Settings, undo and redo, About, and showing and hiding the bars.
    std::optional<CommandState> ownCommandState(int id) const;
    bool runOwnCommand(int id);

    CPanZoomDoc& m_document;
    std::unique_ptr<ChangeHubAdaptor> m_changes;
    std::unique_ptr<ViewContext> m_viewContext;
    // The answers kept for messages, for every window of the program.
    MessageMemory m_messages;
    std::unique_ptr<FileCommands> m_files;
    std::unique_ptr<LayoutCommands> m_layouts;
    std::unique_ptr<HelpCommands> m_help;
    std::unique_ptr<ProjectCommands> m_project;
    // File > Export: the direct exporters.
    QMenu* m_exportMenu = nullptr;
    DockShares* m_dockShares = nullptr;
    CommandRouter m_router;
    std::map<int, QAction*> m_actions;
    std::map<int, QWidget*> m_bars;
    std::vector<PaneView*> m_panes;
    std::vector<QLabel*> m_statusPanes;
    bool m_leaving = false;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_windowMenu = nullptr;
};

}  // namespace pm::ui
