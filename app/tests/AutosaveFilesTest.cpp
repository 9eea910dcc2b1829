#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/AutosaveFiles.h"
#include "app/tests/AppTestEnvironment.h"

namespace pm {
namespace {

namespace fs = std::filesystem;

TEST(AutosaveFiles, OnlyASessionThatEndedWithoutClosingLeavesAnOrphan) {
    test::ScratchHome home;
    const fs::path folder = home.root() / "autosave";
    auto running = std::make_unique<AutosaveFiles>(folder);
    ASSERT_TRUE(running->claim());
    test::writeFile(running->copyPath(), "copy one");
    ASSERT_TRUE(running->writeNote("/home/me/show.mzp"));

    // While its editor runs, nobody else may take its copy.
    AutosaveFiles other(folder);
    ASSERT_TRUE(other.claim());
    EXPECT_TRUE(other.orphans().empty());

    // A clean close leaves nothing to offer.
    {
        AutosaveFiles closed(folder);
        ASSERT_TRUE(closed.claim());
        test::writeFile(closed.copyPath(), "closed");
        closed.release();
    }
    // A session that saved everything before it crashed has no copy: only its lock is left, and
    // it is cleared away.
    {
        AutosaveFiles saved(folder);
        ASSERT_TRUE(saved.claim());
        test::writeFile(saved.copyPath(), "saved");
        saved.discardCopy();
    }
    EXPECT_TRUE(other.orphans().empty());

    // The crash: the process goes without release().
    const fs::path copy = running->copyPath();
    running.reset();
    const auto orphans = other.orphans();
    ASSERT_EQ(orphans.size(), 1u);
    EXPECT_EQ(orphans[0].copy, copy);
    EXPECT_EQ(orphans[0].originalPath, "/home/me/show.mzp");

    // Restoring moves the copy into the restoring session, which keeps it until it closes.
    const auto kept = other.adopt(orphans[0]);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(test::readFile(*kept), "copy one");
    EXPECT_FALSE(fs::exists(copy));
    other.discardCopy();
    EXPECT_TRUE(fs::exists(*kept));
    other.release();
    EXPECT_FALSE(fs::exists(*kept));
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST(AutosaveFiles, ARestoredCopyKeepsTheFileItStandsForThroughEveryCrash) {
    test::ScratchHome home;
    const fs::path folder = home.root() / "autosave";
    {
        AutosaveFiles first(folder);
        ASSERT_TRUE(first.claim());
        test::writeFile(first.copyPath(), "work");
        ASSERT_TRUE(first.writeNote("/home/me/show.mzp"));
    }
    for (int crash = 0; crash < 3; ++crash) {
        // Restored, then gone again before a newer copy was written.
        AutosaveFiles next(folder);
        ASSERT_TRUE(next.claim());
        const auto orphans = next.orphans();
        ASSERT_EQ(orphans.size(), 1u) << crash;
        EXPECT_EQ(orphans[0].originalPath, "/home/me/show.mzp") << crash;
        const auto kept = next.adopt(orphans[0]);
        ASSERT_TRUE(kept.has_value()) << crash;
        EXPECT_EQ(test::readFile(*kept), "work");
        // Nothing unsaved since: this session's own copy is dropped, the restored one stays.
        next.discardCopy();
    }
    AutosaveFiles last(folder);
    ASSERT_TRUE(last.claim());
    const auto orphans = last.orphans();
    ASSERT_EQ(orphans.size(), 1u);
    last.dismiss(orphans[0]);
    last.release();
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST(AutosaveFiles, DismissedOrphansAreGoneAndTheFolderIsPrivate) {
    test::ScratchHome home;
    const fs::path folder = home.root() / "autosave";
    {
        AutosaveFiles crashed(folder);
        ASSERT_TRUE(crashed.claim());
        test::writeFile(crashed.copyPath(), "lost work");
        // A project never saved has no file of its own.
        ASSERT_TRUE(crashed.writeNote(""));
    }
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    AutosaveFiles next(folder);
    ASSERT_TRUE(next.claim());
    auto orphans = next.orphans();
    ASSERT_EQ(orphans.size(), 1u);
    EXPECT_EQ(orphans[0].originalPath, "");
    next.dismiss(orphans[0]);
    EXPECT_TRUE(next.orphans().empty());
}

TEST(AutosaveFiles, AFolderThatCannotBeMadeIsReported) {
    test::ScratchHome home;
    test::writeFile(home.root() / "file", "in the way");
    AutosaveFiles files(home.root() / "file" / "autosave");
    std::string why;
    EXPECT_FALSE(files.claim(&why));
    EXPECT_NE(why.find("autosave"), std::string::npos) << why;
    EXPECT_FALSE(files.writeNote("x"));
}

}  // namespace
}  // namespace pm
