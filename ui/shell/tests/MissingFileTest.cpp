/*
 * Tests MissingFileDialog and how opening a project asks about linked files that cannot be found.
 * The first test drives the dialog directly: Browse fills the path field, Retry accepts with that
 * path, and giving up rejects with an empty answer; only a picture gets the folder-search box.
 * MovedPictures saves a project that links three PNG files by path and then renames their folder.
 * The other tests open that project with a replaced missing-file asker that either points into the
 * moved folder or gives up. They count the questions and the pictures that load.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>

#include "core/MessageIds.h"
#include "core/ProjectContext.h"
#include "document/ProjectDocument.h"
#include "document/UndoHistory.h"
#include "render/tests/PictureFiles.h"
#include "ui/shell/MissingFileDialog.h"
#include "ui/shell/tests/TestEditor.h"

namespace pm::ui {
namespace {

namespace fs = std::filesystem;
using Kind = MissingFileDialog::Kind;

TEST(MissingFileDialog, BrowseRetryAndGiveUp) {
    // An empty reason leaves out the reason label, the true argument starts the search box
    // checked, and the callback stands in for a file browser.
    MissingFileDialog picture(Kind::Picture, "/gone/a.jpg", "", true, [](const QString& shown) {
        EXPECT_EQ(shown, "/gone/a.jpg");
        return QString("/found/a.jpg");
    });
    EXPECT_EQ(picture.windowTitle(), "Could not find or open file");
    EXPECT_EQ(picture.reasonLabel(), nullptr);
    ASSERT_NE(picture.searchBox(), nullptr);
    EXPECT_TRUE(picture.searchBox()->isChecked());
    EXPECT_EQ(picture.giveUpButton()->text(), "&Use Default Image");
    // Browse hands the shown path to the callback and puts its result in the field.
    picture.browseButton()->click();
    EXPECT_EQ(picture.pathField()->text(), "/found/a.jpg");
    picture.retryButton()->click();
    EXPECT_EQ(picture.result(), QDialog::Accepted);
    EXPECT_EQ(picture.answer(), "/found/a.jpg");
    EXPECT_TRUE(picture.searchSameFolder());

    // A sound has no folder search; giving up answers with no path, as Escape does.
    MissingFileDialog sound(Kind::Sound, "/gone/a.wav", "It holds no sound that can be played.",
                            true, nullptr);
    ASSERT_NE(sound.reasonLabel(), nullptr);
    EXPECT_EQ(sound.reasonLabel()->text(), "It holds no sound that can be played.");
    EXPECT_EQ(sound.searchBox(), nullptr);
    EXPECT_FALSE(sound.searchSameFolder());
    EXPECT_EQ(sound.giveUpButton()->text(), "&Don't Use Audio");
    sound.giveUpButton()->click();
    EXPECT_EQ(sound.result(), QDialog::Rejected);
    EXPECT_TRUE(sound.answer().isEmpty());
}

// A project linking three pictures whose folder was moved away after saving.
struct MovedPictures {
    pm::test::TempFolder temp;
    fs::path before = fs::path(temp.file("before"));
    fs::path after = fs::path(temp.file("after"));
    QString project = QString::fromStdString(temp.file("show.mzp"));
    int base = 0;

    explicit MovedPictures(test::TestEditor& editor) {
        fs::create_directories(before);
        // One 200 by 150 PNG, written under three names.
        const auto bytes = pm::test::encodePicture(200, 150, 24, FIF_PNG, pm::test::gradient);
        Project& p = editor.doc.context().project();
        base = p.sceneCount();
        for (const char* name : {"a.png", "b.png", "c.png"}) {
            pm::test::writeFile((before / name).string(), bytes);
            // Each picture is appended at the end of the project for one second; a negative index
            // means failure, and the project's error text is printed.
            EXPECT_GE(p.insertSceneAt(p.projectLength(), (before / name).string(), kTicksPerSecond),
                      0)
                << editor.doc.context().errors().text();
        }
        editor.doc.document().history().record(msg::kKeyframeAdded);
        // Images are kept out of the project, so the file refers to the pictures by path, and
        // moving the folder below leaves them missing on open.
        editor.app.setImagesInProject(false);
        QString error;
        EXPECT_TRUE(editor.doc.saveAs(project, &error)) << error.toStdString();
        // The folder is renamed only after the save, so the saved paths point to where the
        // pictures no longer are.
        fs::rename(before, after);
    }
};

// Counts the scenes from index from whose picture is not the built-in default.
int picturesShown(CPanZoomDoc& doc, int from) {
    const Project& p = doc.context().project();
    int shown = 0;
    for (int i = from; i < p.sceneCount(); ++i) {
        shown += p.sceneAt(i)->picture().isDefault() ? 0 : 1;
    }
    return shown;
}

TEST(MissingFile, ALocatedPictureLeadsToTheOthersWhenTheUserAsks) {
    struct Case {
        bool searchSameFolder;
        int questions;
    };
    // With the same-folder search on, the first answer finds the other two, so one question is
    // asked; with it off, each of the three pictures is asked about.
    for (const Case c : {Case{true, 1}, Case{false, 3}}) {
        test::TestEditor editor;
        MovedPictures moved(editor);
        int asked = 0;
        editor.app.setMissingFileAsker([&](Kind kind, const QString& path, const QString& reason,
                                           bool) {
            EXPECT_EQ(kind, Kind::Picture);
            EXPECT_FALSE(reason.isEmpty());
            ++asked;
            // The answer is the same file name inside the moved folder.
            const QString leaf = QString::fromStdString(fs::path(path.toStdString()).filename());
            return EditorApp::MissingFileAnswer{
                QString::fromStdString((moved.after).string()) + '/' + leaf, c.searchSameFolder};
        });
        QString error;
        ASSERT_TRUE(editor.doc.open(moved.project, &error)) << error.toStdString();
        EXPECT_EQ(asked, c.questions) << c.searchSameFolder;
        EXPECT_EQ(picturesShown(editor.doc, moved.base), 3);
        // The box's state is kept as the preference.
        EXPECT_EQ(editor.app.settings().replaceAutoCheck, c.searchSameFolder);
    }
}

TEST(MissingFile, GivingUpShowsTheBuiltInPictureAndTheProjectStillOpens) {
    test::TestEditor editor;
    MovedPictures moved(editor);
    int asked = 0;
    editor.app.setMissingFileAsker([&](Kind, const QString&, const QString&, bool) {
        ++asked;
        // An empty answer gives up on that picture.
        return EditorApp::MissingFileAnswer{};
    });
    QString error;
    ASSERT_TRUE(editor.doc.open(moved.project, &error)) << error.toStdString();
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(editor.doc.context().project().sceneCount(), moved.base + 3);
    // All three scenes fall back to the default picture, and giving up is not recorded as a
    // failure.
    EXPECT_EQ(picturesShown(editor.doc, moved.base), 0);
    EXPECT_FALSE(editor.doc.context().errors().hasFailure());
}

}  // namespace
}  // namespace pm::ui
