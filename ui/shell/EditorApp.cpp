/*
 * Answers the application's questions about missing pictures and sounds through a replaceable
 * asker, by default the missing-file dialog. Each answer becomes the chosen path and a result of
 * 1, or an empty path and 0. For pictures, the dialog's search-same-folder box is stored as the
 * preference, and a chosen file's path is remembered as a search path when the box is ticked.
 */
#include "ui/shell/EditorApp.h"

#include <QWidget>

#include "ui/shell/FileDialogs.h"

namespace pm::ui {

EditorApp::EditorApp(AppRegistry registry) : CPanZoomApp(std::move(registry)) {
    // Installing the default here means m_ask is set from construction on.
    setMissingFileAsker(nullptr);
}

void EditorApp::setMissingFileAsker(MissingFileAsker asker) {
    // An empty function brings back the dialog.
    if (asker) {
        m_ask = std::move(asker);
        return;
    }
    m_ask = [this](MissingFileDialog::Kind kind, const QString& path, const QString& reason,
                   bool searchSameFolder) {
        return askWithDialog(kind, path, reason, searchSameFolder);
    };
}

EditorApp::MissingFileAnswer EditorApp::askWithDialog(MissingFileDialog::Kind kind,
                                                      const QString& path, const QString& reason,
                                                      bool searchSameFolder) {
    const FileKind& files = kind == MissingFileDialog::Kind::Picture ? kPictureFiles : kSoundFiles;
    // The pointer is null once the window is gone, and the dialog then has no parent.
    QWidget* parent = m_parent.data();
    MissingFileDialog dialog(
        kind, path, reason, searchSameFolder,
        [this, parent, &files](const QString& shown) {
            return chooseFileToOpen(parent, folders(), files, QObject::tr("Open"), shown);
        },
        parent);
    dialog.exec();
    return {dialog.answer(), dialog.searchSameFolder()};
}

std::int32_t EditorApp::askForMissingImage(const std::string& shownPath, const std::string& reason,
                                           std::string& path) {
    const MissingFileAnswer answer =
        m_ask(MissingFileDialog::Kind::Picture, QString::fromStdString(shownPath),
              QString::fromStdString(reason), settings().replaceAutoCheck);
    // Both buttons keep the box's state as the preference.
    setReplaceAutoCheck(answer.searchSameFolder);
    path = answer.path.toStdString();
    if (!path.empty() && answer.searchSameFolder) {
        rememberSearchPath(path);
    }
    // 1 when the user chose a file, 0 to go on without it.
    return path.empty() ? 0 : 1;
}

std::int32_t EditorApp::askForMissingSound(const std::string& shownPath, const std::string& reason,
                                           std::string& path) {
    const MissingFileAnswer answer =
        m_ask(MissingFileDialog::Kind::Sound, QString::fromStdString(shownPath),
              QString::fromStdString(reason), false);
    path = answer.path.toStdString();
    return path.empty() ? 0 : 1;
}

}  // namespace pm::ui
