#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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
    addScene(doc);
    EXPECT_TRUE(doc.modified());
    EXPECT_EQ(doc.undoName(), "Keyframe Added");

    QString error;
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

    test::TestEditor second;
    CPanZoomDoc& other = second.doc;
    ASSERT_TRUE(other.open(path, &error)) << error.toStdString();
    EXPECT_FALSE(other.modified());
    EXPECT_EQ(other.context().project().sceneCount(), base + 1);
    EXPECT_FALSE(other.canUndo());
}

TEST(CPanZoomDoc, ABrokenFileIsNamedAndLeavesANewProject) {
    QTemporaryDir dir;
    const QString path = dir.filePath("broken.mzp");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a project at all");
    f.close();
    test::TestEditor editor;
    CPanZoomDoc& doc = editor.doc;
    const int base = doc.context().project().sceneCount();
    addScene(doc);
    QString error;
    EXPECT_FALSE(doc.open(path, &error));
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    EXPECT_EQ(doc.context().project().sceneCount(), base);
    EXPECT_FALSE(doc.modified());
    EXPECT_FALSE(doc.hasPath());
}

TEST(CPanZoomDoc, AFailedSaveKeepsTheOldFileAndTheUnsavedMark) {
    QTemporaryDir dir;
    const QString path = dir.filePath("show.mzp");
    test::TestEditor editor;
    CPanZoomDoc& doc = editor.doc;
    addScene(doc);
    QString error;
    ASSERT_TRUE(doc.saveAs(path, &error));
    const QByteArray saved = fileBytes(path);
    addScene(doc);
    // A folder where the file should go.
    const QString folder = dir.filePath("folder.mzp");
    ASSERT_TRUE(QDir().mkdir(folder));
    EXPECT_FALSE(doc.saveAs(folder, &error));
    EXPECT_TRUE(error.contains(folder)) << error.toStdString();
    EXPECT_TRUE(doc.modified());
    EXPECT_EQ(fileBytes(path), saved);
    EXPECT_EQ(doc.path(), path);
}

}  // namespace
}  // namespace pm::ui
