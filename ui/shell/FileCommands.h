#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include "ui/framework/CommandRouter.h"
#include "ui/shell/RecentProjects.h"

class QAction;
class QMenu;
class QMimeData;
class QWidget;

namespace pm::ui {

class CPanZoomDoc;

// The main window's project file commands: New, Open (from the dialog, the recent list or a
// drop), Save, Save As and dialog mode's Apply Changes, with the question about unsaved changes
// and the recent projects. Failures are shown over `window` with the reason, which names the
// file; a failed save leaves the project marked as changed.
class FileCommands : public QObject, public CommandTarget {
    Q_OBJECT
public:
    FileCommands(QWidget& window, CPanZoomDoc& document);

    // Asks whether to save the changes to the project of `title`: QMessageBox's Save, Discard or
    // Cancel. A message box unless replaced (tests).
    using SaveQuestion = std::function<int(const QString& title)>;
    void setSaveQuestion(SaveQuestion ask) { m_askToSave = std::move(ask); }

    std::optional<CommandState> commandState(int id) const override;
    bool runCommand(int id) override;

    // Opens a project after asking to save the open one's changes; false when not opened.
    bool openProject(const QString& path);
    // Asks whether to save unsaved changes: false when the user cancels (or the save fails).
    bool maybeSave();
    bool saveProject(bool askForName);
    // The File menu's recent projects, put in before `placeholder`, which shows while there is
    // none.
    void rebuildRecentMenu(QMenu& file, QAction& placeholder);
    // A drop of one project file opens it.
    static bool isProjectDrop(const QMimeData* data);
    void drop(const QMimeData* data);

private:
    // Opens without asking about the open project's changes (the caller has).
    bool openChecked(const QString& path);
    void showFailure(const QString& text);
    bool dialogMode() const;
    // An export is running: the project stays the one it reads.
    bool busy() const;

    QWidget& m_window;
    CPanZoomDoc& m_document;
    RecentProjects m_recent;
    SaveQuestion m_askToSave;
    std::vector<QAction*> m_recentItems;
};

}  // namespace pm::ui
