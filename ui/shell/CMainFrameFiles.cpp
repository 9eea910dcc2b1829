// The main frame's file commands: new, open (from the dialog, the recent list or a drop), save.
#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>

#include "app/AppRegistry.h"
#include "app/CPanZoomApp.h"
#include "ui/framework/CommandIds.h"
#include "ui/framework/ProgressWindow.h"
#include "ui/shell/CMainFrame.h"
#include "ui/shell/CPanZoomDoc.h"
#include "ui/shell/FileDialogs.h"

namespace pm::ui {

namespace {

// Accepts only local files whose name ends in .mzp in any letter case, so "Plan.MZP" on disk
// passes while a web address or a "plan.txt" does not.
bool isProjectFile(const QUrl& url) {
    return url.isLocalFile() && url.toLocalFile().endsWith(".mzp", Qt::CaseInsensitive);
}

}  // namespace

// The save question comes first; if the user cancels it or the save fails, the short-circuit stops
// before anything is read and the open project stays as it was.
bool CMainFrame::openProject(const QString& path) {
    return maybeSave() && openChecked(path);
}

// The path is made absolute so that one file reached through different relative paths gives one
// recent-list entry; a file that fails to open is taken off the recent list.
bool CMainFrame::openChecked(const QString& path) {
    // The settings an open touches (the recent list, remembered folders) reach the file once.
    const AppRegistry::Batch batch(m_document.app().registry());
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QString error;
    if (!m_document.open(absolute, &error)) {
        m_recent.remove(absolute.toStdString());
        showError(error);
        return false;
    }
    m_recent.add(absolute.toStdString());
    return true;
}

// The menu is rebuilt from scratch: old items are deleted, and new ones go just before the
// kRecentFirst placeholder, which is shown only when the list is empty. Items are numbered from 1
// as mnemonics, and any '&' in a path is doubled so it shows literally. Each item captures its
// path by value and opens through openProject, so the save question is asked first.
void CMainFrame::rebuildRecentMenu() {
    for (QAction* a : m_recentItems) {
        delete a;
    }
    m_recentItems.clear();
    QAction* placeholder = action(cmd::kRecentFirst);
    const std::vector<std::string> paths = m_recent.list();
    placeholder->setVisible(paths.empty());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const QString path = QString::fromStdString(paths[i]);
        auto* a = new QAction(
            QStringLiteral("&%1 %2").arg(i + 1).arg(QString(path).replace('&', "&&")), this);
        a->setStatusTip(path);
        connect(a, &QAction::triggered, this, [this, path] { openProject(path); });
        m_fileMenu->insertAction(placeholder, a);
        m_recentItems.push_back(a);
    }
}

// An unmodified project needs no question. Save is the default answer; Discard goes on without
// saving; Save asks for a file name only when the project has none, and returns false if that
// dialog is cancelled or the save fails.
bool CMainFrame::maybeSave() {
    if (!m_document.modified()) {
        return true;
    }
    const auto answer = QMessageBox::question(
        this, tr("Pictomove"), tr("Save the changes to %1?").arg(m_document.title()),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Cancel) {
        return false;
    }
    return answer == QMessageBox::Discard || saveProject(!m_document.hasPath());
}

// An empty result from the dialog means it was cancelled. The extension is added only when
// missing, so "plan" becomes "plan.mzp" and "plan.MZP" is kept. The progress window waits 500 ms,
// so quick saves show nothing.
bool CMainFrame::saveProject(bool askForName) {
    QString path = m_document.path();
    if (askForName) {
        path = chooseFileToSave(this, m_document.app().folders(), kProjectFiles,
                                tr("Save Project As"), path);
        if (path.isEmpty()) {
            return false;
        }
        if (!path.endsWith(".mzp", Qt::CaseInsensitive)) {
            path += ".mzp";
        }
    }
    QString error;
    const AppRegistry::Batch batch(m_document.app().registry());
    ProgressWindow progress(this);
    progress.setShowDelay(std::chrono::milliseconds(500));
    if (!m_document.saveAs(path, &error, &progress)) {
        showError(error);
        return false;
    }
    m_recent.add(QFileInfo(path).absoluteFilePath().toStdString());
    return true;
}

void CMainFrame::showError(const QString& text) {
    QMessageBox::warning(this, tr("Pictomove"), text);
}

// The drag is accepted only for exactly one project file; several files, or any other kind, are
// refused.
void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() == 1 && isProjectFile(urls.front())) {
        event->acceptProposedAction();
    }
}

// The drop goes through openProject, so unsaved changes are asked about before the dropped file is
// read.
void CMainFrame::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() == 1 && isProjectFile(urls.front())) {
        event->acceptProposedAction();
        openProject(urls.front().toLocalFile());
    }
}

}  // namespace pm::ui
