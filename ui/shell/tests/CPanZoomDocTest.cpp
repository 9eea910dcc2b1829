/*
 * Tests that CPanZoomDoc's unsaved mark follows saving, undo and redo, and that a failed open or
 * save names the path once and leaves the open project and any saved file as they were. Each test
 * builds a TestEditor, makes undoable changes with addScene, then drives saveAs, open, undo and
 * redo against files in a QTemporaryDir. After each step it checks modified(), title(), the scene
 * count and the error text. One test blocks writing to a folder and makes the file's free-space
 * query return zero, checking that the folder's permission error is reported rather than a
 * shortage of space.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "core/MessageIds.h"
#include "core/ProjectContext.h"
#include "document/ProjectDocument.h"
#include "document/UndoHistory.h"
#include "ui/shell/CPanZoomDoc.h"
#include "ui/shell/tests/TestEditor.h"

namespace pm::ui {
namespace {

using test::addScene;

using test::fileBytes;

TEST(CPanZoomDoc, SaveOpenUndoAndRedoFollowTheUnsavedMark) {
    QTemporaryDir dir;
    const QString path = dir.filePath("show.mzp");
    test::TestEditor editor;
    CPanZoomDoc& doc = editor.doc;
    EXPECT_EQ(doc.title(), "Untitled");
    EXPECT_FALSE(doc.modified());
    // A new project may start with the default scene.
    const int base = doc.context().project().sceneCount();
    // The added scene is one undoable step, so the document becomes modified and offers that
    // step's name for undo.
    addScene(doc);
    EXPECT_TRUE(doc.modified());
    EXPECT_EQ(doc.undoName(), "Keyframe Added");

    QString error;
    // A successful saveAs clears the mark and gives the title the file's name.
    ASSERT_TRUE(doc.saveAs(path, &error)) << error.toStdString();
    EXPECT_FALSE(doc.modified());
    EXPECT_EQ(doc.title(), "show.mzp");

    // Undone past the save and redone back to it: unsaved, then saved again.
    ASSERT_TRUE(doc.undo());
    EXPECT_TRUE(doc.modified());
    EXPECT_EQ(doc.context().project().sceneCount(), base);
    ASSERT_TRUE(doc.redo());
    EXPECT_FALSE(doc.modified());
    EXPECT_EQ(doc.context().project().sceneCount(), base + 1);

    // Undone, then a different step recorded where the saved one stood: unsaved.
    ASSERT_TRUE(doc.undo());
    addScene(doc);
    EXPECT_TRUE(doc.modified());

    // A second editor reads the file back: it holds the scene count from save time, not the step
    // recorded after it, and starts with nothing to undo.
    test::TestEditor second;
    CPanZoomDoc& other = second.doc;
    ASSERT_TRUE(other.open(path, &error)) << error.toStdString();
    EXPECT_FALSE(other.modified());
    EXPECT_EQ(other.context().project().sceneCount(), base + 1);
    EXPECT_FALSE(other.canUndo());
}

TEST(CPanZoomDoc, ABrokenFileIsNamedOnceAndLeavesTheOpenProjectAsItWas) {
    QTemporaryDir dir;
    const QString path = dir.filePath("broken.mzp");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Bytes that are no project, so the open must fail.
    f.write("not a project at all");
    f.close();
    test::TestEditor editor;
    CPanZoomDoc& doc = editor.doc;
    const int base = doc.context().project().sceneCount();
    // Unsaved work that the failed open has to leave in place.
    addScene(doc);
    QString error;
    EXPECT_FALSE(doc.open(path, &error));
    // The path must appear exactly once, followed by the reason in parentheses.
    EXPECT_EQ(error.count(path), 1) << error.toStdString();
    EXPECT_TRUE(error.contains(path + ": not a Pictomove project, or a damaged one ("))
        << error.toStdString();
    // The unsaved work is still there, and still unsaved.
    EXPECT_EQ(doc.context().project().sceneCount(), base + 1);
    EXPECT_TRUE(doc.modified());
    EXPECT_TRUE(doc.canUndo());
    // The failed open did not adopt the broken file's path.
    EXPECT_FALSE(doc.hasPath());
    // A folder is said to be one.
    EXPECT_FALSE(doc.open(dir.path(), &error));
    EXPECT_TRUE(error.contains(dir.path() + ": it is a folder")) << error.toStdString();
}

TEST(CPanZoomDoc, ASaveIntoAFolderThatTakesNoFileSaysSo) {
    // The permission bits below do not stop root, so the save would succeed and the test would be
    // meaningless.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "running as root, whom a folder's permissions do not stop";
    }
    QTemporaryDir dir;
    const QString locked = dir.filePath("locked");
    ASSERT_TRUE(QDir().mkdir(locked));
    // Read and enter only, with no write bit, so no file can be created inside.
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    test::TestEditor editor;
    CPanZoomDoc& doc = editor.doc;
    addScene(doc);
    // A read-only file system tells of no free space at all.
    ProjectFile::Options options = doc.document().file().options();
    // Zero free megabytes would read as too little space; the last check asserts that the
    // permission error is reported instead.
    options.freeMegabytes = [](const std::filesystem::path&) -> std::optional<std::int64_t> {
        return 0;
    };
    doc.document().file().setOptions(options);
    const QString path = locked + "/show.mzp";
    QString error;
    EXPECT_FALSE(doc.saveAs(path, &error));
    // Write permission is restored so that the temporary folder can be removed when dir goes out
    // of scope.
    QFile::setPermissions(locked,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(error.count(path), 1) << error.toStdString();
    // The message names the folder and gives the system's text for EACCES.
    EXPECT_TRUE(error.contains("the folder " + locked + " cannot be written (" +
                               QString::fromUtf8(std::strerror(EACCES)) + ")"))
        << error.toStdString();
    EXPECT_FALSE(error.contains("Insufficient")) << error.toStdString();
}

TEST(CPanZoomDoc, AFailedSaveKeepsTheOldFileAndTheUnsavedMark) {
    QTemporaryDir dir;
    const QString path = dir.filePath("show.mzp");
    test::TestEditor editor;
    CPanZoomDoc& doc = editor.doc;
    addScene(doc);
    QString error;
    ASSERT_TRUE(doc.saveAs(path, &error));
    // The first save's bytes, kept so the failed save can be shown not to have touched the file.
    const QByteArray saved = fileBytes(path);
    addScene(doc);
    // A folder where the file should go.
    const QString folder = dir.filePath("folder.mzp");
    ASSERT_TRUE(QDir().mkdir(folder));
    // A folder at the target path makes saveAs fail.
    EXPECT_FALSE(doc.saveAs(folder, &error));
    EXPECT_TRUE(error.contains(folder)) << error.toStdString();
    EXPECT_TRUE(doc.modified());
    EXPECT_EQ(fileBytes(path), saved);
    // The document keeps its old path, because a failed saveAs does not take the new one.
    EXPECT_EQ(doc.path(), path);
}

}  // namespace
}  // namespace pm::ui
