/*
 * Runs the video export path end to end. A fixture loads the ffmpeg and picture exporter modules,
 * gives the project two 1 s scenes, and makes exporters from settings written into an in-memory
 * store. The dialog tests drive file, format and preset choices, answering the dialog's questions
 * through a timer that waits for the next modal window. The run tests call runExport or
 * runDirectExport, press Cancel from a timer or shrink the file size limit to mimic a full disk.
 * They then check the video with ffprobe, the files left behind and that the app is idle again.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <filesystem>

#include "core/Project.h"
#include "core/ProjectContext.h"
#include "export/ExporterFormat.h"
#include "export/ExporterInstance.h"
#include "export/ExporterManager.h"
#include "store/MemoryStorage.h"
#include "store/StoreKey.h"
#include "ui/framework/MessageBox.h"
#include "ui/framework/ProgressWindow.h"
#include "ui/shell/ConfigurationSheet.h"
#include "ui/shell/ExportRun.h"
#include "ui/shell/RenderVideoDialog.h"
#include "ui/shell/StatusProgress.h"
#include "ui/shell/tests/TestEditor.h"

namespace pm::ui {
namespace {

// The editor with our own exporter modules, and a project of two 1 s scenes.
struct Export {
    test::TestEditor editor;
    // Declared before the manager, so the host exists when the manager is built with it.
    HeadlessHostServices host;
    ExporterManager manager{host};
    Export() {
        EXPECT_TRUE(manager.addModule(PICTOMOVE_BUILD_DIR "/plugins/ffmpeg.mzx"));
        EXPECT_TRUE(manager.addModule(PICTOMOVE_BUILD_DIR "/plugins/images.mzx"));
        Project& project = editor.doc.context().project();
        // Every scene is removed first, so each test starts from the same two-second project
        // whatever the editor opens with.
        while (project.sceneCount() > 0) {
            project.deleteScene(0, true);
        }
        for (int i = 0; i < 2; ++i) {
            // Each scene goes at the current end, so the two follow each other: 0 to 1 s, then 1
            // to 2 s.
            project.insertSceneAt(project.projectLength(), "", kTicksPerSecond);
        }
    }
    std::string file(const char* name) const { return editor.dir.filePath(name).toStdString(); }
    // An exporter of the format writing frames of that size at that rate.
    std::shared_ptr<ExporterInstance> exporter(const char* format, int width, int height, int fps) {
        // Null when the identifier matches no loaded format; the settings are then skipped and
        // null is returned.
        std::shared_ptr<ExporterInstance> made =
            manager.createExporter(manager.findByIdentifier(format));
        if (made) {
            MemoryStorage store;
            store.open();
            StoreKeyPtr settings = store.root();
            settings->setInt("Width", width);
            settings->setInt("Height", height);
            // The rate becomes a per-frame duration in ticks: at 10 fps, a tenth of
            // kTicksPerSecond.
            settings->setInt64("FrameDuration", kTicksPerSecond / fps);
            // Loaded while the in-memory store is still alive, since the store ends with this
            // block.
            made->loadSettings(settings.get());
        }
        return made;
    }
    // A long last scene, so that a run can be cancelled under way.
    void lengthen() {
        Project& project = editor.doc.context().project();
        // With 60 s added, the run lasts long enough for a timer to catch it part way through.
        project.insertSceneAt(project.projectLength(), "", 60 * kTicksPerSecond);
    }
};

// The user presses Cancel once the run is past `share` of its way.
void cancelPast(ProgressWindow& progress, QTimer& press, double share) {
    // A QTimer fires only while events are processed, so this cancels only a run that lets the
    // event loop turn. The progress window is captured by reference and must outlive the timer.
    QObject::connect(&press, &QTimer::timeout, [&progress, share] {
        // share is a fraction of the run: with 0.02, the first poll after the run passes 2 %
        // presses Cancel.
        if (progress.position() > share) {
            progress.cancel();
        }
    });
    press.start(5);
}

// Answers the next message with its first button and keeps its text.
void answerFirst(QString* text) {
    test::whenModalOpens([text](QWidget* modal) {
        // Any other modal is closed so it cannot block the test. The pointed-to text must stay
        // valid until the message appears.
        if (auto* box = qobject_cast<MessageDialog*>(modal)) {
            *text = box->text();
            box->buttons().front()->click();
        } else {
            modal->close();
        }
    });
}

// What ffprobe finds in a video: frames, width and height.
struct Probe {
    // A value of -1 marks one that could not be read.
    int frames = -1, width = -1, height = -1;
};
Probe probe(const std::string& path) {
    // Only the first video stream is probed, and its frames are counted by actually decoding them.
    const std::string command =
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
        "stream=nb_read_frames,width,height -of csv=p=0 '" +
        path + "'";
    Probe p;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        // The three comma-separated numbers are read as width, height and frame count. Any other
        // output resets all three to -1, and a failed popen leaves them at -1 too.
        if (std::fscanf(pipe, "%d,%d,%d", &p.width, &p.height, &p.frames) != 3) {
            p = Probe{};
        }
        pclose(pipe);
    }
    return p;
}

TEST(RenderVideoDialog, TheFileTakesTheFormatsExtensionAndWhatTheProjectReadsIsRefused) {
    Export e;
    RenderVideoDialog dialog(e.editor.doc, &e.manager);
    ASSERT_TRUE(dialog.hasFormats());
    // Our MP4 writer comes first when nothing was used before.
    EXPECT_TRUE(dialog.formats().currentText().contains("*.mp4"));
    // The suggested file name follows the chosen format's extension.
    EXPECT_TRUE(dialog.file().text().endsWith(".mp4"));
    // Without a preset, the video has the project's own size.
    const Project& project = e.editor.doc.context().project();
    EXPECT_TRUE(dialog.summary().startsWith(
        QString("%1 x %2").arg(project.defaultOutputWidth()).arg(project.defaultOutputHeight())))
        << dialog.summary().toStdString();
    // Given without an extension, the name is completed with .mp4, as dialog.path shows below.
    dialog.file().setText(QString::fromStdString(e.file("holiday")));
    // The project has no sound and the writer adds a silent track: asked, and OK.
    QString question;
    answerFirst(&question);
    // accept asks its question modally, so the answer has to be set up beforehand.
    dialog.accept();
    EXPECT_TRUE(question.contains("empty audio track")) << question.toStdString();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.path(), e.file("holiday.mp4"));
    ASSERT_TRUE(dialog.exporter());

    // The project's own file: refused, with a message.
    QString error;
    // Saved so the project has a file of its own for the dialog to recognise.
    ASSERT_TRUE(e.editor.doc.saveAs(QString::fromStdString(e.file("show.mzp")), &error));
    RenderVideoDialog again(e.editor.doc, &e.manager);
    again.file().setText(QString::fromStdString(e.file("show.mzp")));
    QString said;
    answerFirst(&said);
    again.accept();
    // A refused file leaves the dialog open instead of accepting.
    EXPECT_NE(again.result(), QDialog::Accepted);
    EXPECT_TRUE(said.contains("show.mzp")) << said.toStdString();
    // An existing file asks before it is overwritten: No keeps the dialog open.
    std::fclose(std::fopen(e.file("old.mp4").c_str(), "w"));
    again.file().setText(QString::fromStdString(e.file("old.mp4")));
    test::whenModalOpens([](QWidget* modal) {
        auto* box = qobject_cast<MessageDialog*>(modal);
        ASSERT_NE(box, nullptr);
        box->buttons().back()->click();  // No
    });
    again.accept();
    EXPECT_NE(again.result(), QDialog::Accepted);
}

TEST(RenderVideoDialog, PresetsAreAddedUnderNamesOfTheirOwnAndDeleted) {
    Export e;
    // Held in a unique_ptr so it can be destroyed mid-test, keeping its presets before the next
    // dialog reads them.
    auto dialog_ = std::make_unique<RenderVideoDialog>(e.editor.doc, &e.manager);
    RenderVideoDialog& dialog = *dialog_;
    const int before = dialog.presets().count();
    ASSERT_TRUE(dialog.addPreset("Mine"));
    ASSERT_TRUE(dialog.addPreset("mine"));  // the same name but for case: made unique
    EXPECT_EQ(dialog.presets().count(), before + 2);
    // The second name gets " (1)" appended and becomes the current preset.
    EXPECT_EQ(dialog.presets().currentText(), "mine (1)");
    EXPECT_TRUE(dialog.deleteButton().isEnabled());
    QString said;
    answerFirst(&said);  // OK
    // Deleting asks for confirmation and names the preset; the first button confirms.
    ASSERT_TRUE(dialog.deletePreset());
    EXPECT_TRUE(said.contains("mine (1)"));
    EXPECT_EQ(dialog.presets().count(), before + 1);
    // Kept for the next time the dialog opens.
    dialog_.reset();
    RenderVideoDialog next(e.editor.doc, &e.manager);
    EXPECT_EQ(next.presets().count(), before + 1);
}

TEST(RenderVideo, AnExportWritesTheVideoAndACancelLeavesNoFile) {
    Export e;
    // Each call makes a fresh exporter from the same settings: 320 x 180 at 10 fps.
    const auto settings = [&] { return e.exporter("pictomove.ffmpeg.mp4", 320, 180, 10); };
    ASSERT_TRUE(settings());
    const std::string video = e.file("out.mp4");
    {
        // The progress window lives in its own block, so it is gone before the file is probed.
        ProgressWindow progress;
        const ExportOutcome outcome =
            runExport(e.editor.app, e.editor.doc.document(), settings(), video, progress);
        ASSERT_EQ(outcome.kind, ExportOutcome::Kind::Written) << outcome.problem;
    }
    const double seconds = ticksToSeconds(e.editor.doc.context().project().projectLength());
    const Probe p = probe(video);
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.height, 180);
    // The two-second project at 10 fps gives about 20 frames, allowing one either way.
    EXPECT_NEAR(p.frames, seconds * 10, 1.0);
    // The program is idle again.
    EXPECT_EQ(e.editor.app.appState(), AppState::Idle);

    // Cancelled once it is under way, on a longer show: no file is left.
    e.lengthen();
    const std::string cancelled = e.file("cancelled.mp4");
    ProgressWindow progress;
    QTimer press;
    // Cancels at 2 % of the now 62 s project, well before the writer is done.
    cancelPast(progress, press, 0.02);
    const ExportOutcome outcome =
        runExport(e.editor.app, e.editor.doc.document(), settings(), cancelled, progress);
    EXPECT_EQ(outcome.kind, ExportOutcome::Kind::Cancelled);
    // The partly written output is removed.
    EXPECT_FALSE(std::filesystem::exists(cancelled));
}

TEST(RenderVideo, ACancelledPictureSequenceTakesItsPicturesAwayAndLeavesOtherFiles) {
    Export e;
    std::shared_ptr<ExporterInstance> exporter = e.exporter("pictomove.images.png", 160, 90, 25);
    ASSERT_TRUE(exporter);
    e.lengthen();
    const std::filesystem::path folder = e.file("frames");
    std::filesystem::create_directories(folder);
    std::fclose(std::fopen((folder / "shot notes.txt").string().c_str(), "w"));  // the user's
    ProgressWindow progress;
    QTimer press;
    cancelPast(progress, press, 0.05);
    const ExportOutcome outcome = runExport(e.editor.app, e.editor.doc.document(), exporter,
                                            (folder / "shot.png").string(), progress);
    EXPECT_EQ(outcome.kind, ExportOutcome::Kind::Cancelled);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        left.push_back(entry.path().filename().string());
    }
    // Only the user's file remains: the pictures the run wrote are gone, and a file it did not
    // write is kept.
    EXPECT_EQ(left, std::vector<std::string>{"shot notes.txt"});
}

TEST(RenderVideo, ADirectExporterRunsWithTheStatusBarsProgress) {
    Export e;
    // This test module adds a direct exporter, which runDirectExport drives without any output
    // path.
    ASSERT_TRUE(e.manager.addModule(PICTOMOVE_BUILD_DIR "/export/testplugins/a_good.mzx"));
    // The first loaded format of the direct kind.
    const auto format = e.manager.formatOfKind(kDirectExporter, 0);
    ASSERT_TRUE(format);
    std::unique_ptr<ExporterInstance> exporter = e.manager.createExporter(format);
    ASSERT_TRUE(exporter);
    QMainWindow window;
    // Progress is shown in a status bar instead of a progress window.
    StatusProgress progress(*window.statusBar());
    const ExportOutcome outcome =
        runDirectExport(e.editor.app, e.editor.doc.document(), *exporter, progress);
    EXPECT_EQ(outcome.kind, ExportOutcome::Kind::Written) << outcome.problem;
    EXPECT_EQ(e.editor.app.appState(), AppState::Idle);
    // The status bar's progress is taken down once the run ends.
    EXPECT_FALSE(progress.active());
}

// The exporter tells the reason itself, through the host's message box.
TEST(RenderVideo, AFullDiskOrAMissingFolderEndsTheRunAndLeavesNoFile) {
    Export e;
    e.lengthen();
    // The frames are large enough, and the project long enough, for the output to pass 64 KB.
    std::shared_ptr<ExporterInstance> exporter = e.exporter("pictomove.ffmpeg.mp4", 640, 360, 25);
    ASSERT_TRUE(exporter);
    // The disk fills after 64 KB: a write past it fails as on a full disk (and the signal the
    // system would send for it is ignored, as a program that checks its writes does).
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    ::getrlimit(RLIMIT_FSIZE, &before);
    rlimit limit = before;
    // Only the soft limit is lowered, so setting the saved values back afterwards works.
    limit.rlim_cur = 64 * 1024;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const std::string video = e.file("full.mp4");
    ProgressWindow progress;
    const ExportOutcome outcome =
        runExport(e.editor.app, e.editor.doc.document(), exporter, video, progress);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(outcome.kind, ExportOutcome::Kind::Failed);
    // The failed run removes what it had written.
    EXPECT_FALSE(std::filesystem::exists(video));
    EXPECT_EQ(e.editor.app.appState(), AppState::Idle);
    // A folder that is not there fails the same way, and the editor goes on.
    ProgressWindow again;
    EXPECT_EQ(
        runExport(e.editor.app, e.editor.doc.document(),
                  e.exporter("pictomove.ffmpeg.mp4", 320, 180, 10), e.file("gone/x.mp4"), again)
            .kind,
        ExportOutcome::Kind::Failed);
    EXPECT_EQ(e.editor.app.appState(), AppState::Idle);
}

TEST(ConfigurationSheet, OurExportersDescribeTheirPagesAndOkGivesTheSettingsBack) {
    Export e;
    // Each format's pages hold what its encoder takes.
    const auto keys = [&](const char* format) {
        std::vector<std::string> all;
        auto exporter = e.manager.createExporter(e.manager.findByIdentifier(format));
        for (const ConfigurationPage& page : exporter->configurationPages()) {
            for (const ConfigurationPage::Field& field : page.fields) {
                all.push_back(page.title + "/" + field.key);
            }
        }
        return all;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(
        keys("pictomove.ffmpeg.mp4"),
        (V{"Video/Width", "Video/Height", "Video/FrameDuration", "Video/Quality", "Video/Speed",
           "Sound/Audio", "Sound/AudioBitrate", "Sound/SampleRate", "Sound/Channels"}));
    EXPECT_EQ(keys("pictomove.ffmpeg.y4m"),
              (V{"Video/Width", "Video/Height", "Video/FrameDuration"}));
    EXPECT_EQ(keys("pictomove.images.jpg"), (V{"Pictures/Width", "Pictures/Height",
                                               "Pictures/FrameDuration", "Pictures/Quality"}));

    std::shared_ptr<ExporterInstance> exporter = e.exporter("pictomove.ffmpeg.mp4", 1280, 720, 30);
    {
        // Cancel: nothing changes.
        ConfigurationSheet sheet(*exporter);
        ASSERT_TRUE(sheet.hasPages());
        static_cast<QSpinBox*>(sheet.field("Width"))->setValue(640);
        // reject discards the edit, so the exporter still describes itself as 1280 x 720.
        sheet.reject();
        EXPECT_TRUE(
            QString::fromStdString(exporter->configurationSummary()).startsWith("1280 x 720"));
    }
    ConfigurationSheet sheet(*exporter);
    // The frame duration field shows frames per second: the exporter was given 30 fps and the
    // field reads 30.0.
    EXPECT_EQ(static_cast<QDoubleSpinBox*>(sheet.field("FrameDuration"))->value(), 30.0);
    static_cast<QSpinBox*>(sheet.field("Width"))->setValue(640);
    static_cast<QSpinBox*>(sheet.field("Height"))->setValue(360);
    static_cast<QDoubleSpinBox*>(sheet.field("FrameDuration"))->setValue(25.0);
    // Speed is a combo box of named choices, so it is set by its text.
    static_cast<QComboBox*>(sheet.field("Speed"))->setCurrentText("slow");
    static_cast<QCheckBox*>(sheet.field("Audio"))->setChecked(false);
    // On accept the sheet writes the values back into the exporter, as the summary and the saved
    // settings show.
    sheet.accept();
    EXPECT_TRUE(QString::fromStdString(exporter->configurationSummary())
                    .startsWith("640 x 360, 25 frames per second, quality 20, no sound"))
        << exporter->configurationSummary();
    MemoryStorage store;
    store.open();
    StoreKeyPtr saved = store.root();
    exporter->saveSettings(saved.get());
    // Zeroed so the string is terminated even if nothing is read.
    char speed[32] = {};
    saved->getString("Speed", speed, sizeof speed, nullptr);
    EXPECT_STREQ(speed, "slow");
}

TEST(RenderVideoDialog, ConfiguredSettingsAreTheUsersOwnUntilAddedAsAPreset) {
    Export e;
    RenderVideoDialog dialog(e.editor.doc, &e.manager);
    ASSERT_TRUE(dialog.configButton().isEnabled());
    ASSERT_TRUE(dialog.addPreset("Web"));
    // The settings now are that preset, so adding is no longer offered.
    EXPECT_FALSE(dialog.addButton().isEnabled());
    // Stands for an accepted configuration sheet. The settings are no longer a preset, so none is
    // selected, adding is offered and deleting is not.
    dialog.configured();
    EXPECT_EQ(dialog.presets().currentIndex(), -1);
    EXPECT_TRUE(dialog.addButton().isEnabled());
    EXPECT_FALSE(dialog.deleteButton().isEnabled());
}

TEST(RenderVideoDialog, ABrokenPresetFileIsToldAndLeftAsItIs) {
    Export e;
    auto exporter = e.manager.createExporter(e.manager.findByIdentifier("pictomove.ffmpeg.mp4"));
    // The preset file sits under the config folder that TestEditor points the CFG macro at. It
    // goes in Settings and is named after the exporter's preset name with .EPF.
    const std::filesystem::path file =
        std::filesystem::path(e.file("config")) / "Settings" / (exporter->presetName() + ".EPF");
    std::filesystem::create_directories(file.parent_path());
    std::FILE* out = std::fopen(file.c_str(), "w");
    std::fputs("not a preset store", out);
    std::fclose(out);
    QString said;
    // Set up before the dialog is made, since the dialog reports the broken file as it opens.
    answerFirst(&said);
    RenderVideoDialog dialog(e.editor.doc, &e.manager);
    // Lets pending events run, so the message is shown and answered before the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.presets().count(), 0);
    EXPECT_TRUE(said.contains(QString::fromStdString(file.filename().string())))
        << said.toStdString();
    std::FILE* in = std::fopen(file.c_str(), "r");
    char text[64] = {};
    std::fgets(text, sizeof text, in);
    std::fclose(in);
    // The file reads back unchanged, so the dialog did not overwrite it.
    EXPECT_STREQ(text, "not a preset store");
}

}  // namespace
}  // namespace pm::ui
