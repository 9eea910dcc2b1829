#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace pm {
class RememberedFolders;
}

namespace pm::ui {

// File dialogs that start in the folder last used for their kind of file ("BmpPath",
// "SoundPath", "PzpPath", ...) and remember the folder of the file chosen.
struct FileKind {
    const char* folderKey;
    const char* filter;
};

inline constexpr FileKind kPictureFiles{
    "BmpPath",
    "Pictures (*.jpg *.jpeg *.jpe *.png *.bmp *.tif *.tiff *.tga *.gif *.webp *.psd *.pcx *.ppm "
    "*.JPG *.JPEG *.PNG *.BMP *.TIF *.TIFF *.TGA *.GIF);;All files (*)"};
inline constexpr FileKind kSoundFiles{
    "SoundPath",
    "Sound files (*.wav *.mp3 *.ogg *.oga *.flac *.m4a *.aac *.opus *.wma *.mp4 *.mov *.mkv "
    "*.avi *.WAV *.MP3 *.OGG *.FLAC *.M4A);;All files (*)"};
inline constexpr FileKind kTemplateFiles{"MotionTemplatePath",
                                         "Template Files (*.mzt *.MZT);;All files (*)"};
inline constexpr FileKind kProjectFiles{"PzpPath",
                                        "Pictomove projects (*.mzp *.MZP);;All files (*)"};
// What File > Open takes: projects, and project templates to start one from.
inline constexpr FileKind kOpenableFiles{
    "PzpPath",
    "Projects and project templates (*.mzp *.MZP *.mzs *.MZS);;Pictomove projects (*.mzp "
    "*.MZP);;Project templates (*.mzs *.MZS);;All files (*)"};

// An existing file to open; empty when the user cancels. `current` proposes a file (its folder is
// used instead of the remembered one when it has one).
QString chooseFileToOpen(QWidget* parent, RememberedFolders& folders, const FileKind& kind,
                         const QString& title, const QString& current = {});
// Existing files to open, several at once; empty when the user cancels.
QStringList chooseFilesToOpen(QWidget* parent, RememberedFolders& folders, const FileKind& kind,
                              const QString& title);
// A file to write; empty when the user cancels.
QString chooseFileToSave(QWidget* parent, RememberedFolders& folders, const FileKind& kind,
                         const QString& title, const QString& current = {});

}  // namespace pm::ui
