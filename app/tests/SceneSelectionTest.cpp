#include <gtest/gtest.h>

#include <functional>

#include "app/SceneSelection.h"

namespace pm {
namespace {

TEST(SceneSelection, SelectsInvertsAndLabelsByPosition) {
    SceneSelection s;
    s.reset({10, 11, 12, 13, 14});
    EXPECT_EQ(s.label(), "5");
    s.set(1, true);
    s.set(3, true);
    s.set(3, true);  // twice counts once
    s.set(7, true);  // outside the table
    EXPECT_EQ(s.selectedCount(), 2);
    s.invert();
    EXPECT_EQ(s.selectedPositions(), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(s.label(), "3/5");
    s.selectRange(4, 1);
    EXPECT_EQ(s.selectedCount(), 5);
    s.toggle(2);
    EXPECT_EQ(s.selectedIds(), (std::vector<int>{10, 11, 13, 14}));
    s.selectOnly(2);
    EXPECT_EQ(s.selectedIds(), (std::vector<int>{12}));
    s.selectIds({14, 10, 99});
    EXPECT_EQ(s.selectedPositions(), (std::vector<int>{0, 4}));
    s.clear();
    EXPECT_EQ(s.label(), "5");
    s.selectAll();
    EXPECT_EQ(s.label(), "5/5");

    SceneSelection empty;
    empty.reset({});
    empty.invert();
    EXPECT_EQ(empty.label(), "0");
}

TEST(SceneSelection, FollowsScenesDeletedInsertedAndMovedElsewhere) {
    SceneSelection s;
    s.reset({1, 2, 3, 4});
    s.set(1, true);  // id 2
    s.set(3, true);  // id 4
    // Id 3 deleted, id 9 inserted first, id 2 moved to the end.
    s.follow({9, 1, 4, 2});
    EXPECT_EQ(s.selectedPositions(), (std::vector<int>{2, 3}));
    EXPECT_EQ(s.selectedCount(), 2);
    // Deleting every selected scene leaves nothing selected, and a new scene with a freed id
    // does not inherit it once the table was seen without it.
    s.follow({9, 1});
    EXPECT_EQ(s.selectedCount(), 0);
    s.follow({9, 1, 4});
    EXPECT_FALSE(s.isSelected(2));
    // A replaced project starts with nothing selected.
    s.set(0, true);
    s.reset({9, 1, 4});
    EXPECT_EQ(s.selectedCount(), 0);
}

TEST(SceneSelection, TellsItsListenersOnceForEachChangeOfTheSelectedScenes) {
    SceneSelection s;
    s.reset({10, 11, 12, 13});
    int told = 0;
    const int token = s.addListener([&told] { ++told; });
    // Each action and whether it changes which scenes are selected.
    const struct {
        const char* what;
        std::function<void()> action;
        bool changes;
    } cases[] = {
        {"select all", [&] { s.selectAll(); }, true},
        {"select all again", [&] { s.selectAll(); }, false},
        {"a range over selected scenes", [&] { s.selectRange(0, 3); }, false},
        {"select only one", [&] { s.selectOnly(2); }, true},
        {"the same one", [&] { s.selectOnly(2); }, false},
        {"outside the table", [&] { s.set(9, true); }, false},
        {"a scene moved elsewhere",
         [&] {
             s.follow({12, 10, 11, 13});
         },
         false},
        {"the selected scene deleted elsewhere",
         [&] {
             s.follow({10, 11, 13});
         },
         true},
        {"nothing to clear", [&] { s.clear(); }, false},
        {"invert", [&] { s.invert(); }, true},
        {"a new project", [&] { s.reset({20}); }, true},
    };
    for (const auto& c : cases) {
        told = 0;
        c.action();
        EXPECT_EQ(told, c.changes ? 1 : 0) << c.what;
    }
    s.removeListener(token);
    told = 0;
    s.selectAll();
    EXPECT_EQ(told, 0);
}

}  // namespace
}  // namespace pm
