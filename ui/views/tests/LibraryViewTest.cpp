/*
 * Tests the template library view on a library folder, under a temporary directory, that does not
 * exist until the view is given it with the shipped templates. The `Library` fixture also builds a
 * four-scene project, a clipboard and a message dialog. The dialog records each message's text and
 * answers with the first button unless `answer` is set. The tests cover listing and icons, files
 * added from outside, applying templates to selected scenes as one undo step, and renaming,
 * deleting, copying, pasting and folder commands on real files.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <filesystem>

#include "app/ItemList.h"
#include "app/SceneSelection.h"
#include "core/MotionParameter.h"
#include "core/Project.h"
#include "core/ProjectContext.h"
#include "core/Scene.h"
#include "document/ProjectDocument.h"
#include "document/ShippedTemplates.h"
#include "document/UndoHistory.h"
#include "ui/framework/ChangeHubAdaptor.h"
#include "ui/framework/MessageWord.h"
#include "ui/framework/ViewContext.h"
#include "ui/views/LibraryView.h"

namespace pm::ui {
namespace {

using Path = std::filesystem::path;
using Action = LibraryView::Action;

// Events are processed in 10 ms slices until done or until `ms` has passed. `done()` is checked
// once more at the end, so a condition met just at the deadline still counts.
bool pumpUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

// A library made from the shipped templates, over a project of four scenes.
struct Library {
    QTemporaryDir dir;
    Path shipped = Path(dir.filePath("shipped").toStdString());
    Path root = Path(dir.filePath("library").toStdString());
    ProjectDocument document;
    Project& project = document.context().project();
    SceneSelection selection;
    ChangeHubAdaptor changes{document.context(), &selection};
    ProgramClipboard clipboard;
    std::vector<std::string> messages;
    // Zero means each message gets its first button; any other value is returned as the answer
    // instead.
    int answer = 0;
    ViewContext context{
        .document = document,
        .selection = selection,
        .changes = changes,
        .dialogs = {.message =
                        [this](std::uint32_t word, std::uint32_t, const std::string& text) {
                            messages.push_back(text);
                            return answer != 0 ? answer : MessageWord{word}.buttons().front();
                        }},
        .clipboard = &clipboard};
    std::unique_ptr<LibraryView> view;

    Library() {
        std::string problem;
        // On failure the problem text is printed with the failed expectation.
        EXPECT_TRUE(templates::writeShippedTemplates(shipped, &problem)) << problem;
        // Scenes are appended until there are four, however many the new document starts with.
        while (project.sceneCount() < 4) {
            project.insertSceneAt(project.projectLength(), "", 5 * kTicksPerSecond);
        }
        document.history().record(4024);
        view = std::make_unique<LibraryView>(context);
        view->resize(800, 400);
        // The library folder does not exist yet; the first test expects it to be filled from the
        // shipped templates.
        view->setRoot(root, shipped);
        view->show();
    }
    std::vector<std::string> names() const {
        std::vector<std::string> n;
        // Only file names are kept, so comparisons do not depend on the temporary path.
        for (const Path& p : view->listed()) {
            n.push_back(p.filename().string());
        }
        return n;
    }
};

TEST(LibraryView, ANewLibraryIsFullAndListsAFolderWithItsPictures) {
    Library l;
    // The top holds folders only: the first of them shows.
    EXPECT_EQ(l.view->folder(), l.root / "Pan");
    EXPECT_GE(l.view->tree().topLevelItem(0)->childCount(), 5);
    EXPECT_EQ(l.names().size(), 8u);
    EXPECT_EQ(l.names().front(), "Pan Down Left.mzt");
    // Pictures arrive later than the listing, so this waits up to 5 s before checking the first
    // icon.
    EXPECT_TRUE(pumpUntil([&] { return l.view->picturesDone(); }, 5000));
    EXPECT_FALSE(l.view->list().item(0)->icon().isNull());
    // A folder outside the library lists the library's own.
    l.view->showFolder(l.dir.path().toStdString());
    // A folder outside the library falls back to the library root, which holds no templates
    // itself.
    EXPECT_EQ(l.view->folder(), l.root);
    EXPECT_TRUE(l.view->listed().empty());
}

TEST(LibraryView, TemplatesAddedFromOutsideShowWithinASecond) {
    Library l;
    l.view->showFolder(l.root / "Zoom");
    const std::size_t before = l.view->listed().size();
    // The file is copied behind the view's back; the view must notice it within 1000 ms of pumped
    // events.
    std::filesystem::copy_file(l.root / "Pan/Pan Left.mzt", l.root / "Zoom/Outside.mzt");
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(pumpUntil([&] { return l.view->listed().size() == before + 1; }, 1000));
    EXPECT_LT(clock.elapsed(), 1000);
    // A folder made outside shows in the tree too.
    std::filesystem::create_directories(l.root / "Mine");
    EXPECT_TRUE(pumpUntil(
        [&] {
            return l.view->tree().findItems("Mine", Qt::MatchRecursive | Qt::MatchExactly).size() ==
                   1;
        },
        1000));
}

TEST(LibraryView, SelectedTemplatesGoOntoTheSelectedScenesAsOneStep) {
    Library l;
    l.view->showFolder(l.root / "Zoom");
    EXPECT_FALSE(l.view->enabled(Action::ApplyToScenes));  // no template, no scene
    l.view->select({l.root / "Zoom/Zoom In.mzt", l.root / "Zoom/Zoom Out.mzt"});
    EXPECT_FALSE(l.view->enabled(Action::ApplyToScenes));  // still no scene
    std::vector<int> ids;
    for (int i = 0; i < l.project.sceneCount(); ++i) {
        ids.push_back(l.project.idAt(i));
    }
    l.selection.reset(ids);  // as the program keeps it beside the table
    // The second and fourth scenes are selected, in that order.
    l.selection.selectIds({ids[1], ids[3]});
    ASSERT_TRUE(l.view->enabled(Action::ApplyToScenes));
    const int steps = l.document.history().undoCount();
    l.view->run(Action::ApplyToScenes);
    EXPECT_EQ(l.document.history().undoCount(), steps + 1);
    EXPECT_EQ(l.document.history().undoName(), "Template Applied");
    // In order from the last selected scene: scene 4 zooms in, scene 2 out.
    const auto grows = [&](int index) {
        const Scene& s = *l.project.sceneAt(index);
        // A scene counts as zooming in when its scale at the end exceeds its scale at the start.
        return s.evaluate(Scale, 1.0f) > s.evaluate(Scale, 0.0f);
    };
    EXPECT_TRUE(grows(3));
    EXPECT_FALSE(grows(1));
    EXPECT_TRUE(l.view->enabled(Action::RandomApply));
}

TEST(LibraryView, FilesAreRenamedDeletedCopiedAndPasted) {
    Library l;
    l.view->showFolder(l.root / "Zoom");
    // Renamed in place: the name is typed without its extension, which stays.
    QListWidgetItem* item = l.view->list().findItems("Zoom In", Qt::MatchExactly).front();
    // Setting the item's text renames the file. The ".mzt" extension is kept although it is not
    // typed.
    item->setText("Zoom Into");
    EXPECT_TRUE(std::filesystem::exists(l.root / "Zoom/Zoom Into.mzt"));
    // Onto a name that exists: refused with a message, both kept.
    item = l.view->list().findItems("Zoom Into", Qt::MatchExactly).front();
    item->setText("Zoom Out");
    // The refused rename shows exactly one message, and both files stay.
    EXPECT_EQ(l.messages.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(l.root / "Zoom/Zoom Into.mzt"));
    // Copy and paste into another folder.
    l.view->select({l.root / "Zoom/Zoom Out.mzt"});
    l.view->run(Action::Copy);
    ASSERT_TRUE(l.clipboard.holds(ItemList::Kind::Templates));
    l.view->showFolder(l.root / "Pan");
    ASSERT_TRUE(l.view->enabled(Action::Paste));
    l.view->run(Action::Paste);
    EXPECT_TRUE(std::filesystem::exists(l.root / "Pan/Zoom Out.mzt"));
    EXPECT_TRUE(std::filesystem::exists(l.root / "Zoom/Zoom Out.mzt"));
    // After pasting, the new copy is the selection, which the Delete below acts on.
    EXPECT_EQ(l.view->selected(), std::vector<Path>{l.root / "Pan/Zoom Out.mzt"});
    // Pasting it again asks before overwriting (the first button: Yes).
    l.view->run(Action::Paste);
    EXPECT_NE(l.messages.back().find("Zoom Out.mzt"), std::string::npos);
    // Delete asks first (OK).
    l.view->run(Action::Delete);
    EXPECT_FALSE(std::filesystem::exists(l.root / "Pan/Zoom Out.mzt"));
    // A new folder, and its removal.
    l.view->run(Action::NewFolder);
    // A new folder is made inside the current one and shown. Deleting it returns to its parent.
    EXPECT_EQ(l.view->folder(), l.root / "Pan/New Folder");
    l.view->run(Action::DeleteFolder);
    EXPECT_FALSE(std::filesystem::exists(l.root / "Pan/New Folder"));
    EXPECT_EQ(l.view->folder(), l.root / "Pan");
}

}  // namespace
}  // namespace pm::ui
