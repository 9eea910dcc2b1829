/*
 * Checks the autosave cycle across simulated editor runs that share one autosave folder. Each run
 * claims the folder, copies unsaved changes on demand and can "crash" by dropping its saver and
 * files without releasing them. A later run's offerRestore then finds the left copy and asks once
 * per orphan; the answer decides whether the copy is restored, kept for later or discarded. The
 * tests also check that saving drops the copy and that the project's own file is never written by
 * the autosave.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <filesystem>
#include <memory>

#include "core/MessageIds.h"
#include "core/ProjectContext.h"
#include "document/ProjectDocument.h"
#include "document/UndoHistory.h"
#include "ui/shell/Autosaver.h"
#include "ui/shell/tests/TestEditor.h"

namespace pm::ui {
namespace {

namespace fs = std::filesystem;

using test::addScene;

using test::fileBytes;

// One editor run: its application, document and autosave session in a shared folder.
struct EditorRun {
    test::TestEditor editor;
    // Held by pointer so crash() can destroy it without a release, which leaves the copy behind as
    // an orphan.
    std::unique_ptr<AutosaveFiles> files;
    std::unique_ptr<Autosaver> saver;

    explicit EditorRun(const fs::path& folder) : files(std::make_unique<AutosaveFiles>(folder)) {
        EXPECT_TRUE(files->claim());
        // The timer is off: the test says when the interval has passed.
        saver = std::make_unique<Autosaver>(editor.doc, *files, std::chrono::milliseconds(0));
    }
    // The saver goes first because it was built on *files. Skipping release() is what leaves the
    // copy for the next run to find.
    void crash() {
        saver.reset();
        files.reset();
    }
};

TEST(Autosaver, ACopyOfUnsavedChangesComesBackAfterACrash) {
    QTemporaryDir shared;
    const fs::path folder = shared.filePath("autosave").toStdString();
    const QString project = shared.filePath("show.mzp");

    auto first = std::make_unique<EditorRun>(folder);
    CPanZoomDoc& doc = first->editor.doc;
    // Nothing unsaved, nothing copied.
    ASSERT_TRUE(first->saver->saveNow());
    EXPECT_FALSE(fs::exists(first->files->copyPath()));

    addScene(doc);
    QString error;
    ASSERT_TRUE(doc.saveAs(project, &error)) << error.toStdString();
    const QByteArray saved = fileBytes(project);
    addScene(doc);
    addScene(doc);
    // The count includes the two unsaved scenes, so matching it after the restore proves they came
    // back.
    const int scenes = doc.context().project().sceneCount();
    ASSERT_TRUE(first->saver->saveNow());
    EXPECT_TRUE(fs::exists(first->files->copyPath()));
    // The user's own file is never written by the autosave, and the document keeps it.
    EXPECT_EQ(fileBytes(project), saved);
    EXPECT_EQ(doc.path(), project);
    EXPECT_TRUE(doc.modified());
    first->crash();

    EditorRun second(folder);
    int asked = 0;
    // The callback gives the answer for each orphan and counts the calls. offerRestore returns
    // true here, when a copy was restored.
    ASSERT_TRUE(offerRestore(nullptr, *second.files, second.editor.doc,
                             [&](const AutosaveFiles::Orphan& orphan) {
                                 ++asked;
                                 EXPECT_EQ(orphan.originalPath, project.toStdString());
                                 return RestoreAnswer::Restore;
                             }));
    EXPECT_EQ(asked, 1);
    CPanZoomDoc& restored = second.editor.doc;
    EXPECT_EQ(restored.context().project().sceneCount(), scenes);
    EXPECT_EQ(restored.path(), project);
    EXPECT_EQ(restored.title(), "show.mzp");
    // The restored document stays modified, so its recovered changes are not taken as already
    // saved.
    EXPECT_TRUE(restored.modified());
    // Saved, it goes where it came from, and nothing is left to restore.
    ASSERT_TRUE(restored.save(&error)) << error.toStdString();
    EXPECT_FALSE(restored.modified());
    // The bytes now differ from the first save because the recovered scenes were written to the
    // original path.
    EXPECT_NE(fileBytes(project), saved);
    // A clean end of session, unlike crash(), so the third run finds nothing to offer.
    second.files->release();

    EditorRun third(folder);
    EXPECT_TRUE(third.files->orphans().empty());
}

// The second run restores and crashes before any new copy is made. The orphan must still carry the
// original path so the third run can save to it.
TEST(Autosaver, ARestoredProjectKeepsItsFileThroughASecondCrash) {
    QTemporaryDir shared;
    const fs::path folder = shared.filePath("autosave").toStdString();
    const QString project = shared.filePath("show.mzp");
    {
        EditorRun first(folder);
        addScene(first.editor.doc);
        QString error;
        ASSERT_TRUE(first.editor.doc.saveAs(project, &error)) << error.toStdString();
        addScene(first.editor.doc);
        ASSERT_TRUE(first.saver->saveNow());
        first.crash();
    }
    const auto restoreAndNameIt = [&](EditorRun& run) {
        int asked = 0;
        EXPECT_TRUE(offerRestore(nullptr, *run.files, run.editor.doc,
                                 [&](const AutosaveFiles::Orphan& orphan) {
                                     ++asked;
                                     EXPECT_EQ(orphan.originalPath, project.toStdString());
                                     return RestoreAnswer::Restore;
                                 }));
        EXPECT_EQ(asked, 1);
    };
    {
        // Restored, and gone again before the next copy.
        EditorRun second(folder);
        restoreAndNameIt(second);
        second.crash();
    }
    EditorRun third(folder);
    restoreAndNameIt(third);
    CPanZoomDoc& restored = third.editor.doc;
    EXPECT_EQ(restored.path(), project);
    EXPECT_EQ(restored.title(), "show.mzp");
    EXPECT_TRUE(restored.modified());
    QString error;
    ASSERT_TRUE(restored.save(&error)) << error.toStdString();
    // A fresh editor reads the file back, to check that the save wrote the restored scenes.
    test::TestEditor check;
    ASSERT_TRUE(check.doc.open(project, &error)) << error.toStdString();
    EXPECT_EQ(check.doc.context().project().sceneCount(),
              restored.context().project().sceneCount());
}

TEST(Autosaver, SavingDropsTheCopyAndAnswersDecideWhatStays) {
    QTemporaryDir shared;
    const fs::path folder = shared.filePath("autosave").toStdString();
    {
        // The first run's copy disappears at saveAs, and its later change is never copied, so it
        // leaves no orphan.
        EditorRun run(folder);
        addScene(run.editor.doc);
        ASSERT_TRUE(run.saver->saveNow());
        ASSERT_TRUE(fs::exists(run.files->copyPath()));
        QString error;
        ASSERT_TRUE(run.editor.doc.saveAs(shared.filePath("kept.mzp"), &error));
        EXPECT_FALSE(fs::exists(run.files->copyPath()));  // saved: nothing to recover
        addScene(run.editor.doc);  // a never-copied change is lost with the crash, as it must be
        run.crash();
    }
    {
        // Never saved, so its orphan has an empty original path; it is the only orphan the next
        // run sees.
        EditorRun untitled(folder);
        addScene(untitled.editor.doc);
        ASSERT_TRUE(untitled.saver->saveNow());
        untitled.crash();
    }
    EditorRun next(folder);
    // Later keeps the copy and restores nothing, so the call returns false.
    EXPECT_FALSE(offerRestore(nullptr, *next.files, next.editor.doc,
                              [&](const AutosaveFiles::Orphan& orphan) {
                                  EXPECT_TRUE(orphan.originalPath.empty());
                                  return RestoreAnswer::Later;
                              }));
    ASSERT_EQ(next.files->orphans().size(), 1u);  // kept for later
    // Discard deletes the copy without touching the current document, which stays unmodified.
    EXPECT_FALSE(offerRestore(nullptr, *next.files, next.editor.doc,
                              [](const AutosaveFiles::Orphan&) { return RestoreAnswer::Discard; }));
    EXPECT_TRUE(next.files->orphans().empty());
    EXPECT_FALSE(next.editor.doc.modified());
}

}  // namespace
}  // namespace pm::ui
