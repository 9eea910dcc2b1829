#pragma once

#include <QObject>

#include "ui/framework/CommandRouter.h"

class QMenu;
class QWidget;

namespace pm::ui {

class CPanZoomDoc;
class MessageMemory;

// The commands of the main window that edit the project without a pane of their own: Reset
// Keyframes of a group, the fullscreen keyframe and Crop Excess Time on the edited scene, the
// markers, Load Image and Load Audio, and Restore Default Settings. Each edit is one undo step;
// each command is enabled only where it can work.
class ProjectCommands : public QObject, public CommandTarget {
    Q_OBJECT
public:
    ProjectCommands(QWidget& window, CPanZoomDoc& document, MessageMemory& messages);

    std::optional<CommandState> commandState(int id) const override;
    bool runCommand(int id) override;
    // The Export menu: an item for each of the first ten direct exporters, or "<None>".
    void rebuildExportMenu(QMenu& menu);
    // Runs the n-th direct exporter, with the status bar's progress.
    void exportDirect(int n);

signals:
    // Restore Default Settings gave every participant its factory values.
    void preferencesRestored();

private:
    bool idle() const;
    bool sceneEdited() const;
    // The scene Load Image changes: the edited one, else the one the cursor shows.
    int pictureScene() const;
    void loadImage();
    void loadAudio();
    void audioProperties();
    // Render Video: the Export To File dialog, then the run with its progress window.
    void renderVideo();
    // Load Template (onto the scene edited, or the one at the cursor) and Save As Template.
    void loadTemplate();
    void saveTemplate();
    void clearMarkers();
    void restoreDefaults();

    QWidget& m_window;
    CPanZoomDoc& m_document;
    MessageMemory& m_messages;
};

}  // namespace pm::ui
