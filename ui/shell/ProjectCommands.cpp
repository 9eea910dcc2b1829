/*
 * Handles the project commands it is given by id: key resets and additions per parameter group,
 * added time, markers, picture, template and audio loading, video rendering, direct exports and
 * restoring defaults. commandState decides whether each id is enabled, mostly requiring an idle
 * application and a scene that is edited or under the cursor. runCommand sends the same ids to
 * edit functions, or to private helpers that show dialogs first. Ids outside this set get no
 * state, and runCommand returns false for them. For pictures and templates, errors collected in
 * the project context are cleared before the edit and shown after it fails.
 */
#include "ui/shell/ProjectCommands.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QUrl>
#include <QWidget>

#include "app/CPanZoomApp.h"
#include "app/EditModes.h"
#include "app/KeyEdits.h"
#include "app/ProjectEdits.h"
#include "app/ProjectSettings.h"
#include "app/SceneEdits.h"
#include "core/MotionParameter.h"
#include "core/Project.h"
#include "core/ProjectContext.h"
#include "core/Scene.h"
#include "core/StringTable.h"
#include "document/TemplateFile.h"
#include "export/ExporterFormat.h"
#include "export/ExporterInstance.h"
#include "export/ExporterManager.h"
#include "ui/framework/CommandIds.h"
#include "ui/framework/MessageBox.h"
#include "ui/framework/MessageWord.h"
#include "ui/framework/ProgressWindow.h"
#include "ui/framework/SkinStyle.h"
#include "ui/framework/TimeEdit.h"
#include "ui/shell/AudioPropertiesDialog.h"
#include "ui/shell/CPanZoomDoc.h"
#include "ui/shell/ExportRun.h"
#include "ui/shell/FileDialogs.h"
#include "ui/shell/RenderVideoDialog.h"
#include "ui/shell/StatusProgress.h"

namespace pm::ui {

namespace {

// Parameter groups for Reset Keys and Add Keyframes, matching the six cases of addKeyValues, whose
// default case is All.
constexpr int kGroupCount = 6;
// The number of kTimes entries, and of Add Time command ids.
constexpr int kAddTimes = 7;
// The Export menu holds the first ten direct exporters (33040 to 33049).
constexpr int kDirectExports = 10;
// Add Time's amounts, in command order.
constexpr TickTime kTimes[kAddTimes] = {
    kTicksPerSecond / 10, kTicksPerSecond / 2,  kTicksPerSecond,     2 * kTicksPerSecond,
    5 * kTicksPerSecond,  10 * kTicksPerSecond, 60 * kTicksPerSecond};

// The values Add Keyframes keys, by command (All, Position, Scale, Camera, Anchor, Filter).
std::vector<int> addKeyValues(int index) {
    // Index 2 keys only Scale, while index 0, and any index outside 1 to 5, keys every parameter
    // from 0 up to kParameterCount - 1.
    switch (index) {
        case 1:
            return {PosX, PosY};
        case 2:
            return {Scale};
        case 3:
            return {CamAngleA, CamAngleB, Angle};
        case 4:
            return {OffX, OffY};
        case 5:
            return {Blur};
        default: {
            std::vector<int> all;
            for (int p = 0; p < kParameterCount; ++p) {
                all.push_back(p);
            }
            return all;
        }
    }
}
constexpr std::uint32_t kQuestion = 0u << 16;
constexpr std::uint32_t kYesNo = MessageWord::kYesButton | MessageWord::kNoButton;
// "Are you sure you want to delete all markers in the current project?"
constexpr std::uint32_t kClearMarkersQuestion = 530 | kQuestion | kYesNo;
// "The current preferences will be lost if you restore the factory settings. ..."
constexpr std::uint32_t kRestoreQuestion = 501 | kQuestion | kYesNo;

}  // namespace

ProjectCommands::ProjectCommands(QWidget& window, CPanZoomDoc& document, MessageMemory& messages)
    : m_window(window), m_document(document), m_messages(messages) {}

// Idle is stricter than not Busy: most commands need it, while Add Marker and Restore Defaults
// only need the application not to be Busy.
bool ProjectCommands::idle() const {
    return m_document.app().appState() == AppState::Idle;
}

bool ProjectCommands::sceneEdited() const {
    return m_document.context().project().currentSceneId() >= 0;
}

// The scene being edited or, when none is (a negative id), the scene at the project cursor. A
// negative result disables the picture and template commands.
int ProjectCommands::pictureScene() const {
    const Project& project = m_document.context().project();
    return sceneEdited() ? project.currentSceneId()
                         : EditModes::sceneAtCursor(project, project.cursor());
}

std::optional<CommandState> ProjectCommands::commandState(int id) const {
    const ProjectContext& context = m_document.context();
    // Every state here is only an enabled flag, and its second field is always false.
    const auto enabled = [](bool on) { return CommandState{on, false}; };
    // Whole id ranges share one rule: key resets, key additions and Add Time need an idle
    // application and an edited scene, as do Add Custom Time and the fullscreen key.
    if ((id >= cmd::kResetKeysFirst && id < cmd::kResetKeysFirst + kGroupCount) ||
        (id >= cmd::kAddKeysFirst && id < cmd::kAddKeysFirst + kGroupCount) ||
        (id >= cmd::kAddTimeFirst && id < cmd::kAddTimeFirst + kAddTimes) ||
        id == cmd::kAddCustomTime) {
        return enabled(idle() && sceneEdited());
    }
    switch (id) {
        case cmd::kFullscreenKey:
            return enabled(idle() && sceneEdited());
        case cmd::kCropExcessTime:
            return enabled(idle() && ProjectEdits::canCropExcessTime(context.project()));
        case cmd::kAddMarker:
            return enabled(m_document.app().appState() != AppState::Busy);
        case cmd::kClearMarkers:
            return enabled(idle() && !context.markers().all().empty());
        case cmd::kNextMarker:
        case cmd::kPreviousMarker:
            // Enabled only when a marker lies in that direction, found by the same call that
            // runCommand uses to move the cursor.
            return enabled(ProjectEdits::markerBeside(context, id == cmd::kNextMarker).has_value());
        case cmd::kLoadImage:
            return enabled(idle() && pictureScene() >= 0);
        case cmd::kLoadAudio:
        case cmd::kAudioProperties:
            return enabled(idle());
        case cmd::kRenderVideo: {
            const ExporterManager* exporters = m_document.app().loadedExporters();
            // Rendering needs loaded exporters that offer at least one file-exporter format.
            return enabled(idle() && exporters != nullptr &&
                           exporters->nextFormatOfKind(kFileExporter, -1) >= 0);
        }
        case cmd::kLoadTemplate:
        case cmd::kSaveTemplate:
            return enabled(idle() && pictureScene() >= 0);
        case cmd::kRestoreDefaults:
            return enabled(m_document.app().appState() != AppState::Busy);
        default:
            return std::nullopt;
    }
}

bool ProjectCommands::runCommand(int id) {
    // Range ids map by offset: kResetKeysFirst + 1 resets group 1, and kAddTimeFirst + 3 adds
    // kTimes[3], which is two seconds.
    if (id >= cmd::kResetKeysFirst && id < cmd::kResetKeysFirst + kGroupCount) {
        return ProjectEdits::resetKeys(m_document.document(), id - cmd::kResetKeysFirst);
    }
    if (id >= cmd::kAddKeysFirst && id < cmd::kAddKeysFirst + kGroupCount) {
        // Keys go at the current scene's cursor for the group's parameters, and the command counts
        // as handled whatever that did.
        KeyEdits::addAtCursor(m_document.document(), m_document.context().project().current(),
                              addKeyValues(id - cmd::kAddKeysFirst));
        return true;
    }
    if (id >= cmd::kAddTimeFirst && id < cmd::kAddTimeFirst + kAddTimes) {
        return ProjectEdits::addTime(m_document.document(), kTimes[id - cmd::kAddTimeFirst]);
    }
    switch (id) {
        case cmd::kAddCustomTime:
            // askTime gets one second, a hundredth of a second and the longest project length. A
            // cancelled prompt adds nothing but still reports the command as handled.
            if (const auto amount =
                    askTime(&m_window, m_document.app(), QObject::tr("Add Time"), kTicksPerSecond,
                            kTicksPerSecond / 100, SceneEdits::kMaxProjectLength)) {
                ProjectEdits::addTime(m_document.document(), *amount);
            }
            return true;
        case cmd::kFullscreenKey:
            return ProjectEdits::addFullscreenKey(m_document.document());
        case cmd::kCropExcessTime:
            return ProjectEdits::cropExcessTime(m_document.document());
        case cmd::kAddMarker:
            return ProjectEdits::addMarker(m_document.document());
        case cmd::kClearMarkers:
            clearMarkers();
            return true;
        case cmd::kNextMarker:
        case cmd::kPreviousMarker:
            if (const auto at =
                    ProjectEdits::markerBeside(m_document.context(), id == cmd::kNextMarker)) {
                // Only the current scene's cursor moves; with no marker beside it, nothing moves.
                m_document.context().project().current().setCursor(*at);
            }
            return true;
        case cmd::kLoadImage:
            loadImage();
            return true;
        case cmd::kLoadAudio:
            loadAudio();
            return true;
        case cmd::kAudioProperties:
            audioProperties();
            return true;
        case cmd::kRenderVideo:
            renderVideo();
            return true;
        case cmd::kRestoreDefaults:
            restoreDefaults();
            return true;
        case cmd::kLoadTemplate:
            loadTemplate();
            return true;
        case cmd::kSaveTemplate:
            saveTemplate();
            return true;
        default:
            return false;
    }
}

void ProjectCommands::clearMarkers() {
    // Clears only on Yes; any other answer leaves the markers as they are.
    if (showMessage(&m_window, m_messages, {kClearMarkersQuestion}, 0,
                    QString::fromUtf8(strings::find(530))) == MessageWord::kYes) {
        ProjectEdits::clearMarkers(m_document.document());
    }
}

void ProjectCommands::loadImage() {
    ProjectContext& context = m_document.context();
    // The scene is looked up before the file dialog so that its current picture path can seed the
    // dialog; a missing scene ends here without any dialog.
    const int id = pictureScene();
    const Scene* scene = context.project().sceneById(id);
    if (scene == nullptr) {
        return;
    }
    const QString path =
        chooseFileToOpen(&m_window, m_document.app().folders(), kPictureFiles, tr("Load Image"),
                         QString::fromStdString(scene->picture().path()));
    if (path.isEmpty()) {
        return;
    }
    // Cleared first so that showError lists only what this replacement reported.
    context.errors().clear();
    if (!SceneEdits::replacePicture(m_document.document(), id, path.toStdString())) {
        showError(&m_window, context.errors());
    }
}

void ProjectCommands::loadTemplate() {
    ProjectContext& context = m_document.context();
    const int id = pictureScene();
    const QString path = chooseFileToOpen(&m_window, m_document.app().folders(), kTemplateFiles,
                                          tr("Load Template"));
    // Unlike loadImage, the scene is checked only after the user has chosen a file.
    if (path.isEmpty() || context.project().sceneById(id) == nullptr) {
        return;
    }
    context.errors().clear();
    if (!SceneEdits::applyTemplate(m_document.document(), id, path.toStdString())) {
        showError(&m_window, context.errors());
    }
    // Cleared again afterwards so that the reported errors do not linger in the context for later
    // operations.
    context.errors().clear();
}

void ProjectCommands::saveTemplate() {
    ProjectContext& context = m_document.context();
    Scene* scene = context.project().sceneById(pictureScene());
    if (scene == nullptr) {
        return;
    }
    QString path = chooseFileToSave(&m_window, m_document.app().folders(), kTemplateFiles,
                                    tr("Save As Template"));
    if (path.isEmpty()) {
        return;
    }
    // Adds the template extension unless it is already there in any case: "title" becomes
    // "title.mzt", and "TITLE.MZT" stays as it is.
    if (!path.endsWith(".mzt", Qt::CaseInsensitive)) {
        path += ".mzt";
    }
    context.errors().clear();
    if (!templates::saveMotionTemplate(*scene, path.toStdString())) {
        showError(&m_window, context.errors());
    }
    context.errors().clear();
}

void ProjectCommands::loadAudio() {
    ProjectDocument& document = m_document.document();
    // apply gets both the settings as read and a copy that differs only in the sound file; its
    // callback returns false here, where the one in audioProperties returns true.
    const ProjectSettings before = ProjectSettings::read(document);
    const QString path =
        chooseFileToOpen(&m_window, m_document.app().folders(), kSoundFiles, tr("Load Audio"),
                         QString::fromStdString(before.soundFile));
    if (path.isEmpty()) {
        return;
    }
    ProjectSettings after = before;
    after.soundFile = path.toStdString();
    const auto applied = ProjectSettings::apply(document, before, after, [] { return false; });
    if (!applied.problems.empty()) {
        showErrorText(&m_window, QString::fromStdString(applied.problems));
    }
}

void ProjectCommands::audioProperties() {
    ProjectDocument& document = m_document.document();
    const ProjectSettings before = ProjectSettings::read(document);
    ProjectSettings after = before;
    // The dialog edits the copy in place, and cancelling returns before anything is applied to the
    // document.
    AudioPropertiesDialog dialog(m_document.app(), after, &document.sound(), &m_window);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // A new project length was agreed to in the dialog already.
    const auto applied = ProjectSettings::apply(document, before, after, [] { return true; });
    if (!applied.problems.empty()) {
        showErrorText(&m_window, QString::fromStdString(applied.problems));
    }
}

void ProjectCommands::renderVideo() {
    CPanZoomApp& app = m_document.app();
    RenderVideoDialog dialog(m_document, app.exporters(), &m_window);
    // With no formats the dialog is never shown, and a dialog accepted without an exporter does
    // nothing either.
    if (!dialog.hasFormats() || dialog.exec() != QDialog::Accepted || !dialog.exporter()) {
        return;
    }
    ProgressWindow progress(&m_window);
    const std::string path = dialog.path();
    const ExportOutcome outcome =
        runExport(app, m_document.document(), dialog.exporter(), path, progress);
    QApplication::beep();  // the run is over, whatever it came to
    const QString file = QString::fromStdString(path);
    switch (outcome.kind) {
        case ExportOutcome::Kind::Cancelled:
            return;
        case ExportOutcome::Kind::Failed:
            // The problem text, when there is one, follows the path after a blank line.
            showErrorText(&m_window,
                          tr("Could not write %1.%2")
                              .arg(file, outcome.problem.empty()
                                             ? QString()
                                             : "\n\n" + QString::fromStdString(outcome.problem)));
            return;
        case ExportOutcome::Kind::Written:
            break;
    }
    // The video is there: open it, or its folder, with the desktop's own programs.
    QMessageBox done(QMessageBox::Information, tr("Pictomove"),
                     tr("The video is written:\n%1").arg(file), QMessageBox::NoButton, &m_window);
    QPushButton* open = done.addButton(tr("Open Video"), QMessageBox::AcceptRole);
    QPushButton* folder = done.addButton(tr("Open Folder"), QMessageBox::ActionRole);
    done.addButton(QMessageBox::Close);
    done.exec();
    // Close, or dismissing the box, matches neither button and opens nothing.
    if (done.clickedButton() == open) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    } else if (done.clickedButton() == folder) {
        // Opens the folder that holds the video rather than the video itself.
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
    }
}

void ProjectCommands::rebuildExportMenu(QMenu& menu) {
    // Rebuilt from scratch each time, so the entries follow the exporters loaded at that moment.
    menu.clear();
    const ExporterManager* exporters = m_document.app().loadedExporters();
    for (int n = 0; n < kDirectExports; ++n) {
        const auto format = exporters ? exporters->formatOfKind(kDirectExporter, n) : nullptr;
        // Stops at the first index without a direct format, and at once when no exporters are
        // loaded.
        if (!format) {
            break;
        }
        QAction* item =
            menu.addAction(QString::fromStdString(format->displayName).replace('&', "&&"), this,
                           [this, n] { exportDirect(n); });
        // The enabled state is fixed when the menu is built, so exportDirect checks idle again.
        item->setEnabled(idle());
    }
    if (menu.isEmpty()) {
        // A disabled placeholder keeps the menu from being empty.
        menu.addAction(tr("<None>"))->setEnabled(false);
    }
}

void ProjectCommands::exportDirect(int n) {
    CPanZoomApp& app = m_document.app();
    ExporterManager* exporters = app.exporters();
    auto* window = qobject_cast<QMainWindow*>(&m_window);
    // The format is looked up again by index when the export runs. The run needs a main window
    // because its progress goes to that window's status bar.
    const auto format = exporters ? exporters->formatOfKind(kDirectExporter, n) : nullptr;
    if (!format || window == nullptr || !idle()) {
        return;
    }
    std::unique_ptr<ExporterInstance> exporter = exporters->createExporter(format);
    if (!exporter) {
        showErrorText(
            &m_window,
            tr("%1 could not be started.").arg(QString::fromStdString(format->displayName)));
        return;
    }
    StatusProgress progress(*window->statusBar());
    const ExportOutcome outcome = runDirectExport(app, m_document.document(), *exporter, progress);
    // A failure without problem text, a cancel or a success shows nothing here.
    if (outcome.kind == ExportOutcome::Kind::Failed && !outcome.problem.empty()) {
        showErrorText(&m_window, QString::fromStdString(outcome.problem));
    }
}

void ProjectCommands::restoreDefaults() {
    CPanZoomApp& app = m_document.app();
    // The application asks its question through this callback, passing a message id, and only Yes
    // lets it go on.
    const bool restored = app.restoreDefaultSettings([this](int messageId) {
        return showMessage(&m_window, m_messages, {kRestoreQuestion}, 0,
                           QString::fromUtf8(strings::find(messageId))) == MessageWord::kYes;
    });
    if (restored) {
        // After a restore, the desktop colours are applied again from the restored settings, and
        // listeners are told.
        useDesktopColours(app.settings().desktopColours);
        emit preferencesRestored();
    }
}

}  // namespace pm::ui
