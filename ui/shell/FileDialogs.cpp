#include "ui/shell/FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>

#include "app/RememberedFolders.h"

namespace pm::ui {

namespace {

QString startingPoint(RememberedFolders& folders, const FileKind& kind, const QString& current) {
    if (!current.isEmpty() && QFileInfo(current).absoluteDir().exists()) {
        return current;
    }
    const QString folder = QString::fromStdString(folders.folder(kind.folderKey));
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

QString chooseFileToSave(QWidget* parent, RememberedFolders& folders, const FileKind& kind,
                         const QString& title, const QString& current) {
    return remembered(
        folders, kind,
        QFileDialog::getSaveFileName(parent, title, startingPoint(folders, kind, current),
                                     QString::fromUtf8(kind.filter)));
}

}  // namespace pm::ui
