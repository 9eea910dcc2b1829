/*
 * Tests the template library's file operations and the folder watcher, each on a fresh folder
 * under the system temp directory that the Folder fixture creates and removes. Copies, moves,
 * deletes and renames report conflicts and failures through Questions callbacks, whose answers
 * decide whether the operation goes on or stops.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "app/FolderWatcher.h"
#include "app/LibraryFiles.h"

namespace pm::library {
namespace {

struct Folder {
    // A random suffix gives each fixture its own folder.
    Path root = std::filesystem::temp_directory_path() /
                ("pm-library-" + std::to_string(std::random_device{}()));
    Folder() { std::filesystem::create_directories(root); }
    ~Folder() { std::filesystem::remove_all(root); }
    // Creates missing parent folders first, so nested names such as in/a.mzt work.
    Path make(const std::string& name, const std::string& text = "x") const {
        const Path p = root / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
        return p;
    }
    static std::string read(const Path& p) {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST(LibraryFiles, AFolderListsItsTemplatesAndFoldersByName) {
    Folder f;
    f.make("b.mzt");
    f.make("A.MZT");
    f.make(".hidden.mzt");
    f.make("notes.txt");
    f.make("Pans/left.mzt");
    std::filesystem::create_directories(f.root / ".cache");
    // Only .mzt files count, in any case, with hidden ones skipped, and they come sorted by name;
    // a missing folder gives an empty list rather than an error.
    EXPECT_EQ(templatesIn(f.root), (std::vector<Path>{f.root / "A.MZT", f.root / "b.mzt"}));
    // Hidden folders such as .cache are left out.
    EXPECT_EQ(foldersIn(f.root), std::vector<Path>{f.root / "Pans"});
    EXPECT_TRUE(templatesIn(f.root / "gone").empty());
}

TEST(LibraryFiles, CopiesAndMovesAskBeforeOverwritingAndGoOnAfterAFailure) {
    Folder f;
    const Path a = f.make("in/a.mzt", "new a");
    const Path b = f.make("in/b.mzt", "b");
    f.make("out/a.mzt", "old a");
    std::filesystem::create_directories(f.root / "out");
    int asked = 0;
    // Abort at the existing one: nothing moves, both files stay.
    Questions abort{[&](const Path&) { return ++asked, false; }, {}};
    EXPECT_TRUE(copyInto({a, b}, f.root / "out", true, abort).empty());
    EXPECT_EQ(Folder::read(f.root / "out/a.mzt"), "old a");
    EXPECT_TRUE(std::filesystem::exists(a));
    // Yes replaces it; a file that is gone fails once, Ignore goes on with the next.
    std::vector<Path> failed;
    Questions yes{[&](const Path&) { return ++asked, true; },
                  [&](const Path& file, const std::string&) {
                      failed.push_back(file);
                      return true;
                  }};
    // The gone file fails and the failure callback returns true, so b is still moved; asked
    // reaches 2, one question from each call.
    const std::vector<Path> moved =
        copyInto({a, f.root / "in/gone.mzt", b}, f.root / "out", true, yes);
    EXPECT_EQ(moved, (std::vector<Path>{f.root / "out/a.mzt", f.root / "out/b.mzt"}));
    EXPECT_EQ(failed, std::vector<Path>{f.root / "in/gone.mzt"});
    EXPECT_EQ(Folder::read(f.root / "out/a.mzt"), "new a");
    EXPECT_FALSE(std::filesystem::exists(a));  // moved: at its new place only
    EXPECT_EQ(asked, 2);
    // A copy keeps the source.
    const Path c = f.make("in/c.mzt", "c");
    // With no conflict and no failure, empty callbacks are never called.
    EXPECT_EQ(copyInto({c}, f.root / "out", false, {}).size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(c));
    EXPECT_EQ(Folder::read(f.root / "out/c.mzt"), "c");

    // Onto another disk (when the machine has one at hand): the file is at one place or the
    // other, never at neither.
    struct stat here {
    }, there{};
    // Different st_dev values mean another filesystem, where a rename cannot move the file, so
    // copyInto has to copy and then remove the source.
    if (::stat(f.root.c_str(), &here) == 0 && ::stat("/dev/shm", &there) == 0 &&
        here.st_dev != there.st_dev) {
        const Path away =
            Path("/dev/shm") / ("pm-library-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(away);
        const std::vector<Path> across = copyInto({c}, away, true, {});
        EXPECT_EQ(across.size(), 1u);
        EXPECT_EQ(Folder::read(away / "c.mzt"), "c");
        EXPECT_FALSE(std::filesystem::exists(c));
        EXPECT_TRUE(templatesIn(away).size() == 1u);  // no partial file left beside it
        std::filesystem::remove_all(away);
    }
}

TEST(LibraryFiles, DeletesRenamesAndFolders) {
    Folder f;
    const Path one = f.make("one.mzt");
    const Path three = f.make("three.mzt");
    int failures = 0;
    Questions ignore{{}, [&](const Path&, const std::string&) { return ++failures, true; }};
    // The count is of files actually deleted; the missing two.mzt calls the failure callback once
    // and the loop goes on to three.
    EXPECT_EQ(deleteFiles({one, f.root / "two.mzt", three}, ignore), 2);
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(std::filesystem::exists(three));

    const Path a = f.make("a.mzt");
    f.make("b.mzt");
    const struct {
        std::string name;
        bool confirm;
        Rename result;
    } cases[] = {
        {"b.mzt", true, Rename::Exists},      {"x/y.mzt", true, Rename::NotAllowed},
        {"", true, Rename::NotAllowed},       {"a.txt", false, Rename::Cancelled},
        {"renamed.mzt", false, Rename::Done},
    };
    // Tracks the file through successful renames, so later cases rename the current name.
    Path now = a;
    for (const auto& c : cases) {
        EXPECT_EQ(rename(now, c.name, [&] { return c.confirm; }), c.result) << c.name;
        if (c.result == Rename::Done) {
            now = now.parent_path() / c.name;
        }
    }
    EXPECT_TRUE(std::filesystem::exists(f.root / "renamed.mzt"));
    EXPECT_TRUE(std::filesystem::exists(f.root / "b.mzt"));

    const auto first = newFolder(f.root);
    const auto second = newFolder(f.root);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->filename(), "New Folder");
    // The second folder gets a numbered name because "New Folder" already exists.
    EXPECT_EQ(second->filename(), "New Folder (2)");
    std::ofstream(*second / "t.mzt") << "x";
    // The folder is removed even though it still holds a template.
    EXPECT_TRUE(deleteFolder(*second));
    EXPECT_FALSE(std::filesystem::exists(*second));
}

TEST(LibraryFiles, ANewLibraryStartsWithTheShippedTemplates) {
    Folder f;
    f.make("shipped/Zoom/In.mzt", "zoom");
    f.make("shipped/.made");
    const Path library = f.root / "user/Templates";
    // The shipped tree is copied into a library that does not exist yet, with the hidden .made
    // file skipped.
    ASSERT_TRUE(ensureLibrary(library, f.root / "shipped"));
    EXPECT_EQ(templatesIn(library / "Zoom"), std::vector<Path>{library / "Zoom/In.mzt"});
    EXPECT_FALSE(std::filesystem::exists(library / ".made"));
    // One that exists is the user's: left as it is.
    std::filesystem::remove(library / "Zoom/In.mzt");
    // The library exists now, so nothing is copied again and the deleted template stays gone.
    ASSERT_TRUE(ensureLibrary(library, f.root / "shipped"));
    EXPECT_TRUE(templatesIn(library / "Zoom").empty());
}

// What happens in the tree, from outside, is seen: in the folder, and in a folder made after
// the watch began.
TEST(FolderWatcher, SeesFilesAddedWrittenAndRemovedAnywhereInTheTree) {
    Folder f;
    f.make("Zoom/in.mzt");
    FolderWatcher watcher(f.root);
    ASSERT_GE(watcher.descriptor(), 0);
    EXPECT_FALSE(watcher.changed());
    f.make("Zoom/out.mzt");
    EXPECT_TRUE(watcher.changed());
    // changed() reports pending events once; with nothing new since the last call it is false.
    EXPECT_FALSE(watcher.changed());
    std::filesystem::create_directories(f.root / "Later");
    // A folder made after the watch began is itself watched, as the change inside it below shows.
    EXPECT_TRUE(watcher.changed());
    f.make("Later/pan.mzt");
    EXPECT_TRUE(watcher.changed());
    std::filesystem::remove(f.root / "Zoom/in.mzt");
    EXPECT_TRUE(watcher.changed());
    // A folder that is not there is not watched, and says nothing.
    FolderWatcher none(f.root / "gone");
    // A missing folder gets descriptor -1 and never reports a change.
    EXPECT_EQ(none.descriptor(), -1);
    EXPECT_FALSE(none.changed());
}

}  // namespace
}  // namespace pm::library
