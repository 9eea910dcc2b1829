/*
 * Carries out the File menu's project commands for one window and document. commandState enables
 * New and Open only outside dialog mode and while no export is running. runCommand sends each id
 * to maybeSave, openChecked or saveProject. Every path that replaces the project first passes
 * through maybeSave, and a Cancel or a failed save there stops it. Successful opens and saves add
 * the absolute path to the recent list, which rebuildRecentMenu turns into numbered File menu
 * actions; each action, like a dropped file, opens through openProject.
 */
#include "ui/shell/FileCommands.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "app/AppRegistry.h"
#include "app/AppStates.h"
#include "app/CPanZoomApp.h"
#include "ui/framework/CommandIds.h"
#include "ui/framework/MessageBox.h"
#include "ui/framework/ProgressWindow.h"
#include "ui/shell/CPanZoomDoc.h"
#include "ui/shell/FileDialogs.h"

namespace pm::ui {

namespace {

// Case-insensitive, so "Show.MZS" also counts as a template.
bool isTemplate(const QString& path) {
    return path.endsWith(".mzs", Qt::CaseInsensitive);
}

// Only local files ending in .mzp or .mzs qualify; remote URLs never do.
bool isProjectFile(const QUrl& url) {
    return url.isLocalFile() && (url.toLocalFile().endsWith(".mzp", Qt::CaseInsensitive) ||
                                 isTemplate(url.toLocalFile()));
}

}  // namespace

FileCommands::FileCommands(QWidget& window, CPanZoomDoc& document)
    : m_window(window), m_document(document), m_recent(document.app().registry()) {}

bool FileCommands::dialogMode() const {
    return m_document.app().dialogMode();
}

// Returns nullopt for ids this target does not handle. Save and Save As stay enabled even while
// busy.
std::optional<CommandState> FileCommands::commandState(int id) const {
    switch (id) {
        case cmd::kNew:
        case cmd::kOpen:
            // Dialog mode edits the one project it was handed; and no other project comes while
            // an export reads this one.
            return CommandState{!dialogMode() && !busy(), false};
        case cmd::kSave:
        case cmd::kSaveAs:
            return CommandState{!dialogMode(), false};
        case cmd::kApplyChanges:
            return CommandState{dialogMode(), false};
        default:
            return std::nullopt;
    }
}

// New, Open and Apply Changes report true however the user answered. Save and Save As return
// whether the save succeeded, and unknown ids return false.
bool FileCommands::runCommand(int id) {
    switch (id) {
        case cmd::kNew:
            if (maybeSave()) {
                m_document.newDocument();
            }
            return true;
        case cmd::kOpen: {
            if (!maybeSave()) {
                return true;
            }
            const QString path = chooseFileToOpen(&m_window, m_document.app().folders(),
                                                  kOpenableFiles, tr("Open Project"));
            if (!path.isEmpty()) {
                openChecked(path);
            }
            return true;
        }
        case cmd::kSave:
            // A document without a path asks for a name, so that Save behaves like Save As.
            return saveProject(!m_document.hasPath());
        case cmd::kSaveAs:
            return saveProject(true);
        case cmd::kApplyChanges:
            // Saves as Save Project does, then closes the window.
            if (saveProject(!m_document.hasPath())) {
                m_window.close();
            }
            return true;
        default:
            return false;
    }
}

bool FileCommands::busy() const {
    return m_document.app().appState() == AppState::Busy;
}

bool FileCommands::openProject(const QString& path) {
    // The busy check comes first, so no save question appears during an export, and a Cancel in
    // maybeSave stops before anything is opened.
    return !busy() && maybeSave() && openChecked(path);
}

bool FileCommands::openChecked(const QString& path) {
    // The settings an open touches (the recent list, remembered folders) reach the file once.
    const AppRegistry::Batch batch(m_document.app().registry());
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QString error;
    // A project template starts a new project: the template itself is never saved over.
    if (isTemplate(absolute)) {
        if (!m_document.openTemplate(absolute, &error)) {
            showFailure(error);
            return false;
        }
        return true;
    }
    if (!m_document.open(absolute, &error)) {
        // A path that fails to open is taken off the recent list, so a file that has been moved or
        // deleted stops being offered.
        m_recent.remove(absolute.toStdString());
        showFailure(error);
        return false;
    }
    m_recent.add(absolute.toStdString());
    return true;
}

void FileCommands::rebuildRecentMenu(QMenu& file, QAction& placeholder) {
    // The old items are deleted before the rebuild, so items never pile up across rebuilds.
    for (QAction* a : m_recentItems) {
        delete a;
    }
    m_recentItems.clear();
    const std::vector<std::string> paths = m_recent.list();
    placeholder.setVisible(paths.empty());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const QString path = QString::fromStdString(paths[i]);
        auto* a = new QAction(
            QStringLiteral("&%1 %2").arg(i + 1).arg(QString(path).replace('&', "&&")), &file);
        a->setStatusTip(path);
        // The path is captured by value. A click goes through openProject, so the busy and
        // unsaved-changes checks still apply.
        connect(a, &QAction::triggered, this, [this, path] { openProject(path); });
        file.insertAction(&placeholder, a);
        m_recentItems.push_back(a);
    }
}

bool FileCommands::maybeSave() {
    if (!m_document.modified()) {
        return true;
    }
    // The replacement question, when set, takes the place of the message box. Either one must
    // return the QMessageBox button values.
    const int answer =
        m_askToSave
            ? m_askToSave(m_document.title())
            : QMessageBox::question(&m_window, tr("Pictomove"),
                                    tr("Save the changes to %1?").arg(m_document.title()),
                                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                    QMessageBox::Save);
    if (answer == QMessageBox::Cancel) {
        return false;
    }
    // Discard returns true without saving. Save saves, asking for a name when there is no path,
    // and returns false if that dialog is cancelled or the save fails.
    return answer == QMessageBox::Discard || saveProject(!m_document.hasPath());
}

bool FileCommands::saveProject(bool askForName) {
    QString path = m_document.path();
    if (askForName) {
        path = chooseFileToSave(&m_window, m_document.app().folders(), kProjectFiles,
                                tr("Save Project As"), path);
        if (path.isEmpty()) {
            return false;
        }
        // The extension is added only when missing: "show" becomes "show.mzp", and "show.MZP" is
        // kept as it is.
        if (!path.endsWith(".mzp", Qt::CaseInsensitive)) {
            path += ".mzp";
        }
    }
    QString error;
    const AppRegistry::Batch batch(m_document.app().registry());
    ProgressWindow progress(&m_window);
    progress.setShowDelay(std::chrono::milliseconds(500));
    if (!m_document.saveAs(path, &error, &progress)) {
        showFailure(error);
        return false;
    }
    // The absolute path is stored, the same form openChecked uses.
    m_recent.add(QFileInfo(path).absoluteFilePath().toStdString());
    return true;
}

void FileCommands::showFailure(const QString& text) {
    showErrorText(&m_window, text);
}

bool FileCommands::isProjectDrop(const QMimeData* data) {
    // A null data pointer is treated as a drop with no URLs.
    const QList<QUrl> urls = data != nullptr ? data->urls() : QList<QUrl>{};
    // Exactly one URL is required; dropping several files, even all projects, opens none of them.
    return urls.size() == 1 && isProjectFile(urls.front());
}

void FileCommands::drop(const QMimeData* data) {
    if (isProjectDrop(data)) {
        // Goes through openProject, so a drop is refused while busy or when the save question is
        // cancelled.
        openProject(data->urls().front().toLocalFile());
    }
}

}  // namespace pm::ui
