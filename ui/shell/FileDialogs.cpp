#include "ui/shell/FileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "app/RememberedFolders.h"

namespace pm::ui {

namespace {

QString startingPoint(RememberedFolders& folders, const FileKind& kind, const QString& current) {
    if (!current.isEmpty() && QFileInfo(current).absoluteDir().exists()) {
        return current;
    }
    QString folder = QString::fromStdString(folders.folder(kind.folderKey));
    // A remembered folder that has gone (or the default one never made) would end up as the
    // proposed file name: start at home instead.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = QDir::homePath();
    }
    return current.isEmpty() ? folder : folder + '/' + QFileInfo(current).fileName();
}

QString remembered(RememberedFolders& folders, const FileKind& kind, const QString& chosen) {
    if (!chosen.isEmpty()) {
        folders.rememberFolderOf(kind.folderKey, chosen.toStdString());
    }
    return chosen;
}

}  // namespace

QString chooseFileToOpen(QWidget* parent, RememberedFolders& folders, const FileKind& kind,
                         const QString& title, const QString& current) {
    return remembered(
        folders, kind,
        QFileDialog::getOpenFileName(parent, title, startingPoint(folders, kind, current),
                                     QString::fromUtf8(kind.filter)));
}

QStringList chooseFilesToOpen(QWidget* parent, RememberedFolders& folders, const FileKind& kind,
                              const QString& title) {
    const QStringList chosen = QFileDialog::getOpenFileNames(
        parent, title, startingPoint(folders, kind, {}), QString::fromUtf8(kind.filter));
    if (!chosen.isEmpty()) {
        remembered(folders, kind, chosen.front());
    }
    return chosen;
}

QString chooseFileToSave(QWidget* parent, RememberedFolders& folders, const FileKind& kind,
                         const QString& title, const QString& current) {
    // The program's own default folder (the templates folder, say) is made on the first save
    // into it; a folder the user chose and later removed is not made again behind their back.
    if (folders.isDefault(kind.folderKey)) {
        QDir().mkpath(QString::fromStdString(folders.folder(kind.folderKey)));
    }
    return remembered(
        folders, kind,
        QFileDialog::getSaveFileName(parent, title, startingPoint(folders, kind, current),
                                     QString::fromUtf8(kind.filter)));
}

}  // namespace pm::ui
