/*
 * Tests the info bar's project and scene pages over three 5-second scenes and a trimmed 3-second
 * sound. The `Info` fixture writes the sound into a temporary folder and applies it through
 * project settings. It then shows the bar with a time formatter of whole seconds and tenths. The
 * tests move the cursor, delete scenes, switch the app state and select a scene, then compare the
 * strings the bar shows.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTabWidget>

#include "app/ProjectSettings.h"
#include "app/SceneSelection.h"
#include "audio/tests/AudioFixtures.h"
#include "core/Project.h"
#include "core/ProjectContext.h"
#include "document/ProjectDocument.h"
#include "ui/framework/ChangeHubAdaptor.h"
#include "ui/views/InfoBar.h"

namespace pm::ui {
namespace {

// Ticks in one second: 5 * s is five seconds.
constexpr TickTime s = kTicksPerSecond;

// Three scenes of 5 s overlapping by 1 s (they start at 0, 4 and 8), and a sound of 3 s trimmed
// to its second half; times shown as whole and tenth seconds.
struct Info {
    test::TempFolder folder;
    ProjectDocument document;
    Project& project = document.context().project();
    SceneSelection selection;
    ChangeHubAdaptor changes{document.context(), &selection};
    ViewContext context{.document = document,
                        .selection = selection,
                        .changes = changes,
                        .formatTime = [](TickTime t) {
                            // Whole seconds, a dot, then tenths truncated. For example, 13 s gives
                            // "13.0" and 1.5 s gives 1 + "." + (s/2 * 10 / s = 5), that is "1.5".
                            return std::to_string(t / s) + "." + std::to_string(t % s * 10 / s);
                        }};
    std::unique_ptr<InfoBar> bar;

    Info() {
        while (project.sceneCount() > 0) {
            project.deleteScene(0, true);
        }
        for (int i = 0; i < 3; ++i) {
            // Each scene is appended at the current end. With 1 s overlaps the total is 5 + 5 + 5
            // - 2 = 13 s, shown as "13.0".
            project.insertSceneAt(project.projectLength(), "", 5 * s);
        }
        const std::string song = folder.file("song.wav");
        const AudioFormat format{8000, 1, 16};
        // Three seconds of 8000 Hz mono 16-bit samples, so 24000 samples.
        test::writeWav(song, format, test::makeSignal(format, 3 * 8000));
        const ProjectSettings before = ProjectSettings::read(document);
        ProjectSettings after = before;
        after.soundFile = song;
        // The sound is trimmed to play from 1.5 s to 3 s of the file.
        after.soundIn = 3 * s / 2;
        after.soundOut = 3 * s;
        ProjectSettings::apply(document, before, after, [] { return false; });
        bar = std::make_unique<InfoBar>("Info", context);
        bar->resize(240, 300);
        bar->show();
        QCoreApplication::processEvents();
    }
    void cursorAt(TickTime t) {
        // The cursor is a fraction of the project length: 6 s of 13 s is about 0.4615.
        project.setCursor(static_cast<float>(static_cast<double>(t) / project.projectLength()));
        QCoreApplication::processEvents();
    }
};

TEST(InfoBar, TheProjectPageListsTheProjectAndItsSound) {
    Info info;
    const InfoFacts::ProjectPage expected{"Untitled", "13.0", "3", "song.wav", "1.5"};
    EXPECT_EQ(info.bar->projectShown(), expected);
    // Two scenes overlapping by 1 s leave 5 + 5 - 1 = 9 s.
    info.project.deleteScene(2, true);
    QCoreApplication::processEvents();
    EXPECT_EQ(info.bar->projectShown().scenes, "2");
    EXPECT_EQ(info.bar->projectShown().length, "9.0");
}

TEST(InfoBar, TheScenePageFollowsTheCursorTheEditedSceneAndPlayback) {
    Info info;
    info.bar->pages().setCurrentIndex(1);
    // At 1 s only the first scene (0 to 5 s) covers the cursor.
    info.cursorAt(s);
    const InfoFacts::ScenePage first{"built-in picture", "5.0", "1", "0.0", "5.0"};
    EXPECT_EQ(info.bar->sceneShown(), first);
    // Across a boundary the page changes; within the scene it stays.
    info.cursorAt(6 * s);
    EXPECT_EQ(info.bar->sceneShown().index, "2");
    EXPECT_EQ(info.bar->sceneShown().begin, "4.0");
    info.cursorAt(7 * s);
    // 7 s is still in the second scene. The shown index is zero-based, so 1 matches the text "2".
    EXPECT_EQ(info.bar->sceneIndexShown(), 1);
    // Playing: nothing; stopped: the scene under the cursor again.
    emit info.changes.appStateChanged(AppState::Playing);
    EXPECT_EQ(info.bar->sceneShown(), InfoFacts::ScenePage{});
    // While playing, the page stays empty even though the cursor moves into the third scene (8 to
    // 13 s).
    info.cursorAt(12 * s);
    EXPECT_EQ(info.bar->sceneShown(), InfoFacts::ScenePage{});
    emit info.changes.appStateChanged(AppState::Idle);
    EXPECT_EQ(info.bar->sceneShown().index, "3");
    // A scene edited: that scene, wherever the cursor was.
    info.project.selectScene(info.project.idAt(0));
    QCoreApplication::processEvents();
    EXPECT_EQ(info.bar->sceneShown().index, "1");
}

}  // namespace
}  // namespace pm::ui
