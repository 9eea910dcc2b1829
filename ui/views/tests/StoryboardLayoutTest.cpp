#include <gtest/gtest.h>

#include "app/SceneSelection.h"
#include "core/Project.h"
#include "core/ProjectContext.h"
#include "ui/views/StoryboardItems.h"
#include "ui/views/StoryboardLayout.h"
#include "ui/views/StoryboardSelectionRules.h"

namespace pm::ui {
namespace {

constexpr int kBar = 15;

TEST(StoryboardLayout, CellsRowsAndScrollingFollowTheAreasShape) {
    // 64-pixel thumbnails without text: cells of 82, overlaps of 27, pitches 109 and 92.
    const StoryboardLayout wide = StoryboardLayout::compute(2, false, 20, 600, 120, kBar);
    EXPECT_EQ(wide.cellWidth, 82);
    EXPECT_EQ(wide.overlapWidth, 27);
    EXPECT_EQ(wide.columnPitch, 109);
    EXPECT_EQ(wide.rowPitch, 92);
    // One row fits (120 - 34 < 2 x 92), and the area is wider than tall: one long row.
    EXPECT_FALSE(wide.vertical);
    EXPECT_EQ(wide.rows, 1);
    EXPECT_EQ(wide.columns, 20);
    EXPECT_EQ(wide.contentWidth, 109 * 20 + 10);
    EXPECT_TRUE(wide.horizontalBar);
    EXPECT_FALSE(wide.verticalBar);

    // Text under the thumbnails adds 20 pixels to the cell.
    EXPECT_EQ(StoryboardLayout::compute(2, true, 1, 600, 120, kBar).rowPitch, 112);

    const struct {
        int size, count, width, height;
        bool vertical;
        int rows, columns;
        bool verticalBar;
    } cases[] = {
        {2, 20, 600, 400, true, 4, 5, false},  // 5 columns (590 / 109), rows to fit 20
        {2, 30, 600, 400, true, 6, 5, true},   // taller than the area: a bar
        {2, 5, 600, 400, true, 1, 5, false},
        {2, 0, 600, 400, true, 0, 5, false},  // an empty project
        {0, 3, 100, 300, true, 3, 1, true},   // taller than wide: one column of large cells
        {3, 40, 300, 600, true, 14, 3, true},
        // The bar takes its width, and one column less fits beside it (449 - 15 < 4 x 109 + 10).
        {2, 40, 449, 400, true, 14, 3, true},
        // One row under a horizontal bar: the bottom margin alone needs no second bar.
        {2, 20, 600, 115, false, 1, 20, false},
        {2, 0, 600, 115, false, 1, 1, false},  // empty, one row: still a column for drop marks
    };
    for (const auto& c : cases) {
        const StoryboardLayout l =
            StoryboardLayout::compute(c.size, false, c.count, c.width, c.height, kBar);
        EXPECT_EQ(l.vertical, c.vertical) << c.count << " in " << c.width << "x" << c.height;
        EXPECT_EQ(l.rows, c.rows) << c.count << " in " << c.width << "x" << c.height;
        EXPECT_EQ(l.columns, c.columns) << c.count << " in " << c.width << "x" << c.height;
        EXPECT_EQ(l.verticalBar, c.verticalBar) << c.count << " in " << c.width << "x" << c.height;
    }
}

TEST(StoryboardLayout, HitTestFindsScenesAndTheOverlapsBetweenThem) {
    // Two rows of three: 64-pixel thumbnails, cells 82 x 82, pitches 109 and 92.
    const StoryboardLayout l = StoryboardLayout::compute(2, false, 5, 340, 300, kBar);
    ASSERT_EQ(l.columns, 3);
    using Item = StoryboardLayout::Item;
    const struct {
        int x, y;
        Item item;
        int index;
    } cases[] = {
        {10, 10, Item::Scene, 0},      {91, 91, Item::Scene, 0},       // the cell's corners
        {5, 50, Item::Nothing, -1},    {50, 5, Item::Nothing, -1},     // the margin
        {100, 51, Item::Overlap, 0},   {100, 20, Item::Nothing, -1},   // beside the overlap box
        {119, 50, Item::Scene, 1},     {50, 97, Item::Nothing, -1},    // between rows
        {130, 110, Item::Scene, 4},    {320, 140, Item::Nothing, -1},  // no sixth scene
        {210, 143, Item::Nothing, -1},  // the last scene has no overlap after it
        {319, 51, Item::Overlap, 2},    // at a row's end, the overlap into the next row
    };
    for (const auto& c : cases) {
        const StoryboardLayout::Hit hit = l.hitTest(c.x, c.y, 5);
        EXPECT_EQ(hit.item, c.item) << c.x << "," << c.y;
        EXPECT_EQ(hit.index, c.index) << c.x << "," << c.y;
    }
    // A rubber band takes whole rows and columns.
    EXPECT_EQ(l.scenesIn(150, 20, 60, 120, 5), (std::vector<int>{0, 1, 3, 4}));
    EXPECT_EQ(l.scenesIn(300, 150, 330, 290, 5), (std::vector<int>{}));
    EXPECT_EQ(l.scenesIn(0, 0, 5, 5, 5), (std::vector<int>{}));  // the margin alone
    // Drops go after the scene whose middle they are past; -1 is before the first.
    const struct {
        int x, y, target;
    } drops[] = {
        {50, 5, -1},   {40, 50, -1},  {60, 50, 0},
        {200, 50, 1},  {330, 50, 2},  {40, 120, 2},  // a row's start: after the row before
        {200, 120, 4}, {330, 120, 4}, {50, 290, 4},  // past the last scene: after it
    };
    for (const auto& d : drops) {
        EXPECT_EQ(l.dropTarget(d.x, d.y, 5), d.target) << d.x << "," << d.y;
    }
    // Starting beside the first column's cells leaves them out.
    EXPECT_EQ(l.scenesIn(95, 20, 150, 120, 5), (std::vector<int>{1, 4}));
}

TEST(StoryboardSelectionRules, ClicksAndKeysSelectAsUsersExpect) {
    enum Action { Press, Release, Click, PressEmpty, Band, Right, Move };
    struct Step {
        Action action;
        int index;
        bool shift, ctrl;
        std::vector<int> selected;  // afterwards
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"a click selects only that scene",
         {{Click, 2, false, false, {2}}, {Click, 4, false, false, {4}}}},
        {"shift extends from the anchor, replacing",
         {{Click, 1, false, false, {1}},
          {Click, 3, true, false, {1, 2, 3}},
          {Click, 0, true, false, {0, 1}}}},
        {"ctrl toggles on release and keeps the rest",
         {{Click, 1, false, false, {1}},
          {Click, 3, false, true, {1, 3}},
          {Press, 1, false, true, {1, 3}},
          {Release, 1, false, true, {3}}}},
        {"ctrl and shift add a range and move the anchor",
         {{Click, 0, false, false, {0}},
          {Press, 4, false, true, {0}},
          {Press, 2, true, true, {0, 2, 3, 4}},
          {Press, 5, true, false, {2, 3, 4, 5}}}},
        {"a plain click in a selection keeps it until release",
         {{Click, 1, false, false, {1}},
          {Click, 3, true, false, {1, 2, 3}},
          {Press, 2, false, false, {1, 2, 3}},
          {Release, 2, false, false, {2}}}},
        {"empty space clears, unless shift or ctrl",
         {{Click, 1, false, false, {1}},
          {PressEmpty, -1, true, false, {1}},
          {PressEmpty, -1, false, false, {}}}},
        {"a band selects, and with ctrl toggles",
         {{Click, 1, false, false, {1}},
          {Band, 0, false, false, {0, 1, 2}},
          {Band, 1, false, true, {0, 3}}}},
        {"a right press leaves a selection that holds the scene",
         {{Click, 1, false, false, {1}},
          {Click, 3, true, false, {1, 2, 3}},
          {Right, 2, false, false, {1, 2, 3}},
          {Right, 5, false, false, {5}},
          {Right, 0, false, false, {0}},
          {Right, 4, false, true, {0}},
          // The one selected scene goes even when another scene was made current since.
          {Move, 3, false, true, {0}},
          {Right, 4, false, false, {4}}}},
        {"keys: plain selects only, shift extends, ctrl moves alone",
         {{Move, 2, false, false, {2}},
          {Move, 4, true, false, {2, 3, 4}},
          {Move, 0, false, true, {2, 3, 4}},
          {Move, 1, true, false, {1, 2}}}},
    };
    for (const auto& c : cases) {
        SceneSelection selection;
        selection.reset({10, 11, 12, 13, 14, 15});
        StoryboardSelectionRules rules(selection);
        for (const Step& s : c.steps) {
            switch (s.action) {
                case Press:
                    rules.pressScene(s.index, s.shift, s.ctrl);
                    break;
                case Release:
                    rules.releaseScene(s.index, s.shift, s.ctrl);
                    break;
                case Click:
                    rules.pressScene(s.index, s.shift, s.ctrl);
                    rules.releaseScene(s.index, s.shift, s.ctrl);
                    break;
                case PressEmpty:
                    rules.pressEmpty(s.shift, s.ctrl);
                    break;
                case Band:
                    // Band n spans scenes n to n + 2.
                    rules.pressEmpty(s.shift, s.ctrl);
                    rules.band({s.index, s.index + 1, s.index + 2}, s.ctrl);
                    break;
                case Right:
                    rules.rightPress(s.index, s.ctrl);
                    break;
                case Move:
                    rules.moveTo(s.index, s.shift, s.ctrl);
                    break;
            }
            EXPECT_EQ(selection.selectedPositions(), s.selected) << c.name;
        }
    }
}

TEST(StoryboardSelectionRules, ScenesAreNotMovedBetweenTwoSelectedOnes) {
    SceneSelection selection;
    selection.reset({1, 2, 3, 4, 5});
    EXPECT_FALSE(StoryboardSelectionRules::moveAllowed(selection, 0));  // nothing to move
    selection.set(1, true);
    selection.set(2, true);
    const struct {
        int target;
        bool allowed;
    } cases[] = {{-2, false}, {-1, true}, {0, true}, {1, false}, {2, true}, {4, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(StoryboardSelectionRules::moveAllowed(selection, c.target), c.allowed)
            << c.target;
    }
}

TEST(StoryboardSelectionRules, KeyTargetsStayInTheProject) {
    using Key = StoryboardSelectionRules::Key;
    const struct {
        Key key;
        int current, count, columns;
        bool oneRow;
        int target;
    } cases[] = {
        {Key::Right, 2, 10, 4, false, 3},  {Key::Left, 0, 10, 4, false, 0},
        {Key::Down, 2, 10, 4, false, 6},   {Key::Down, 8, 10, 4, false, 9},
        {Key::Up, 6, 10, 4, false, 2},     {Key::Up, 6, 10, 10, true, 5},  // one row: one scene
        {Key::Home, 6, 10, 4, false, 0},   {Key::End, 0, 10, 4, false, 9},
        {Key::Right, -1, 10, 4, false, 0},  // nothing current: the first
        {Key::Right, 0, 0, 1, true, -1},    // no scenes: nowhere
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            StoryboardSelectionRules::keyTarget(c.key, c.current, c.count, c.columns, c.oneRow),
            c.target)
            << static_cast<int>(c.key) << " from " << c.current;
    }
}

TEST(StoryboardItem, TargetTimesShowTheItemAloneOrItsTransition) {
    constexpr TickTime kSecond = 27'000'000;
    ProjectContext context;
    ASSERT_TRUE(context.initialise(false));
    Project& project = context.project();
    while (project.sceneCount() > 0) {
        project.deleteScene(0, true);
    }
    // 0-4 s, 3-8 s (a 1 s overlap), then a gap, 10-12 s.
    ASSERT_GE(project.addScene("", 0, 4 * kSecond), 0);
    ASSERT_GE(project.addScene("", 3 * kSecond, 5 * kSecond), 0);
    ASSERT_GE(project.addScene("", 10 * kSecond, 2 * kSecond), 0);
    const struct {
        StoryboardItem item;
        TickTime time;
    } cases[] = {
        {{0, false}, 0},
        {{1, false}, 4 * kSecond},  // after the overlap with the scene before
        {{2, false}, 10 * kSecond},
        {{0, true}, 3 * kSecond},  // the transition starts with the next scene
        {{1, true}, 8 * kSecond},  // no overlap: the scene's end
        {{7, false}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.item.targetTime(project), c.time) << c.item.index << " " << c.item.overlap;
    }
    // Items at times: a transition is the overlap after the scene leaving.
    const double length = static_cast<double>(project.projectLength());
    const StoryboardItem during = StoryboardItem::at(project, 3.5 * kSecond / length);
    EXPECT_EQ(during.index, 0);
    EXPECT_TRUE(during.overlap);
    const StoryboardItem alone = StoryboardItem::at(project, 5.0 * kSecond / length);
    EXPECT_EQ(alone.index, 1);
    EXPECT_FALSE(alone.overlap);
}

}  // namespace
}  // namespace pm::ui
