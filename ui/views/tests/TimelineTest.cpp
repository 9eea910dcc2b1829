/*
 * Tests the timeline's row tree, key hit-testing and selection, key moves and the spline curve
 * editor, each against one real scene. Two fixtures supply the data: Keys builds a one-scene
 * document with PosX keys, a time axis and a GestureEdit, and Curve builds on Keys with Blur keys
 * and a SplineCurve. Edits pass through GestureEdit, so each test can check the keys, the undo
 * step's name and that undo gives back what was there before.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/KeyframeDesc.h"
#include "core/MotionParameter.h"
#include "core/MotionTables.h"
#include "core/Project.h"
#include "core/ProjectContext.h"
#include "core/Scene.h"
#include "document/ProjectDocument.h"
#include "document/UndoHistory.h"
#include "ui/views/GestureEdit.h"
#include "ui/views/KeyMove.h"
#include "ui/views/SplineCurve.h"
#include "ui/views/TimeAxis.h"
#include "ui/views/TimelineKeys.h"
#include "ui/views/TimelineRows.h"

namespace pm::ui {
namespace {

// Turns the indices of the shown rows into names and prefixes group rows with "+", so each
// expectation shows which rows are groups and which hold values.
std::vector<std::string> shownNames(const TimelineRows& rows) {
    std::vector<std::string> names;
    for (const int i : rows.shown()) {
        names.push_back((rows.rows()[i].group ? "+" : "") + rows.rows()[i].name);
    }
    return names;
}

// Closing All hides every other row but keeps Position's open state, so opening All again brings
// back the same eight rows, X and Y included.
TEST(TimelineRows, GroupsOpenAndCloseAsTheNamesColumnShowsThem) {
    MotionTables tables;
    TimelineRows rows(tables);
    using V = std::vector<std::string>;
    EXPECT_EQ(shownNames(rows),
              (V{"+All", "+Position", "+Scale", "+Camera", "+Anchor Point", "+Filters"}));
    rows.toggle(1);  // Position opens
    EXPECT_EQ(shownNames(rows),
              (V{"+All", "+Position", "X", "Y", "+Scale", "+Camera", "+Anchor Point", "+Filters"}));
    rows.toggle(0);  // All closes everything else
    EXPECT_EQ(shownNames(rows), (V{"+All"}));
    rows.toggle(0);  // and opens it again, Position still open
    EXPECT_EQ(shownNames(rows).size(), 8u);
    // Row 0 (All) stands for every parameter, while row 2 (Position's X) stands for PosX alone.
    EXPECT_EQ(rows.parameters(0).size(), std::size_t(kParameterCount));
    EXPECT_EQ(rows.parameters(2), std::vector<int>{PosX});
    // Scrolling keeps the rows filling what fits.
    rows.setFitting(5);
    // With eight rows shown and five fitting, a scroll to 10 is clamped to 8 - 5 = 3, so the last
    // five rows fill the view; once All closes, only one row is left and the first shown row drops
    // to 0.
    rows.scrollTo(10);
    EXPECT_EQ(rows.firstShown(), 3);
    rows.toggle(0);
    EXPECT_EQ(rows.firstShown(), 0);
}

// One scene, 30 frames a second over 10 s, its PosX keys at 0, 0.3, 0.6 and 1.
struct Keys {
    // The document is declared first because rows and edits are built from it, and members are
    // initialised in declaration order.
    ProjectDocument document;
    Scene* scene = nullptr;
    TimeAxis axis;
    TimelineRows rows{document.context().tables()};
    GestureEdit edits{document};

    Keys() {
        Project& project = document.context().project();
        // Removes scenes until one is left, so that sceneAt(0) is the only scene the tests touch.
        while (project.sceneCount() > 1) {
            project.deleteScene(0, true);
        }
        scene = project.sceneAt(0);
        scene->setLength(10 * kTicksPerSecond);
        scene->deleteAllKeys();
        // Unlocking the Position group keeps a PosX key from adding a PosY key beside it; the hit
        // test relies on Y having no key at 0.3.
        document.context().tables().setLocked(GroupPosition, false);
        for (const float t : {0.0f, 0.3f, 0.6f, 1.0f}) {
            KeyframeDesc key;
            key.value = t;
            key.mask = KF_VALUE;
            scene->setKeyAtTime(PosX, t, key);
        }
        // A 10-second span at 30 frames a second gives 300 frames over 600 pixels, which is 2
        // pixels a frame; times are fractions of the span, so xOf(0.3) is frame 90 at pixel 180.
        axis.setSpan(scene->length(), kTicksPerSecond / 30);
        axis.setWidth(600);
        // Clearing the history means that the undo counts the tests check start from the test's
        // own edits and not from the setup.
        document.history().clear();
        document.history().record(4006);
    }
    // Reads keys by index until getKey fails, so the times come back in index order.
    std::vector<float> times(int parameter = PosX) const {
        std::vector<float> t;
        KeyframeDesc key;
        for (int i = 0; scene->getKey(parameter, i, key); ++i) {
            t.push_back(key.time);
        }
        return t;
    }
};

// The mark is 3 pixels, so a hit reaches 6 pixels either side: 6.0 hits and 6.5 misses. A press on
// the group row reports a Group hit on the same key.
TEST(TimelineKeys, AMarkIsHitWithinTwoMarkSizes) {
    Keys k;
    const int valueRow = 2;  // Position's X
    const int groupRow = 1;  // Position
    const double at = k.axis.xOf(0.3);
    const struct {
        int row;
        double x;
        TimelineKeys::Hit::Kind kind;
    } cases[] = {
        {valueRow, at, TimelineKeys::Hit::Kind::Value},
        {valueRow, at + 6.0, TimelineKeys::Hit::Kind::Value},  // 2 x 3 pixels
        {valueRow, at - 6.5, TimelineKeys::Hit::Kind::Nothing},
        {groupRow, at + 2.0, TimelineKeys::Hit::Kind::Group},
        {3, at, TimelineKeys::Hit::Kind::Nothing},  // Y has no key there
        {valueRow, -20.0, TimelineKeys::Hit::Kind::Nothing},
        {valueRow, k.axis.xOf(1.0) + 4.0, TimelineKeys::Hit::Kind::Value},  // past the end
    };
    for (const auto& c : cases) {
        const auto hit = TimelineKeys::hitTest(*k.scene, k.rows, k.axis, c.row, c.x, 16);
        EXPECT_EQ(hit.kind, c.kind) << c.row << " " << c.x;
        // Only hits near 0.3 are checked for time and parameters; the case past the end hits the
        // key at 1.0 and is left out by the xOf(0.9) bound.
        if (hit.kind != TimelineKeys::Hit::Kind::Nothing && c.x < k.axis.xOf(0.9)) {
            EXPECT_FLOAT_EQ(hit.time, 0.3f);
            EXPECT_EQ(hit.parameters, std::vector<int>{PosX});
        }
    }
}

// selectOnly replaces the selection and toggle flips one key. The bounds of selectRange may come
// in either order (0.9 and 0.25 still take 0.3 and 0.6), and a final true keeps the earlier
// selection while it adds 1.0.
TEST(TimelineKeys, SelectionByClickCtrlAndRubberBand) {
    Keys k;
    Scene& s = *k.scene;
    const auto hitAt = [&](double t) {
        return TimelineKeys::hitTest(s, k.rows, k.axis, 2, k.axis.xOf(t), 16);
    };
    const auto selection = [&] {
        std::vector<float> on;
        KeyframeDesc key;
        for (int i = 0; s.getKey(PosX, i, key); ++i) {
            if (key.selected != 0) {
                on.push_back(key.time);
            }
        }
        return on;
    };
    TimelineKeys::selectOnly(s, hitAt(0.3));
    EXPECT_EQ(selection(), std::vector<float>{0.3f});
    TimelineKeys::toggle(s, hitAt(0.6));
    EXPECT_EQ(selection(), (std::vector<float>{0.3f, 0.6f}));
    EXPECT_TRUE(TimelineKeys::selected(s, hitAt(0.6)));
    TimelineKeys::toggle(s, hitAt(0.3));
    EXPECT_EQ(selection(), std::vector<float>{0.6f});
    TimelineKeys::selectRange(s, {PosX, PosY}, 0.9, 0.25, false);
    EXPECT_EQ(selection(), (std::vector<float>{0.3f, 0.6f}));
    TimelineKeys::selectRange(s, {PosX}, 1.0, 0.95, true);
    EXPECT_EQ(selection(), (std::vector<float>{0.3f, 0.6f, 1.0f}));
}

// One frame is 1/300 of the span. The key at 0.6 sits between the keys at 0.3 and 1.0, and it must
// stay a frame from each, which gives rooms of 0.4 - frame and 0.3 - frame.
TEST(KeyMove, TheSelectionMovesWithinItsRoomAsOneStep) {
    const double frame = 1.0 / 300.0;
    {
        // The last key dragged right stops at the end.
        Keys k;
        ASSERT_TRUE(k.scene->selectKey(PosX, 2));
        KeyMove move(*k.scene, 0.6, frame);
        EXPECT_NEAR(move.rightRoom(), 0.4 - frame, 1e-6);
        EXPECT_NEAR(move.leftRoom(), 0.3 - frame, 1e-6);
        EXPECT_TRUE(move.moveTo(*k.scene, k.edits, 0.8));
        // Dragged left past the previous key: one frame after it.
        EXPECT_TRUE(move.moveTo(*k.scene, k.edits, 0.1));
        EXPECT_NEAR(k.times()[1], 0.3, 1e-6);
        EXPECT_NEAR(k.times()[2], 0.3 + frame, 1e-6);
        // The key already rests one frame after 0.3, so moveTo returns false when there is nothing
        // left to move.
        EXPECT_FALSE(move.moveTo(*k.scene, k.edits, 0.0));  // no further
    }
    // With 0.6 and 1.0 selected and the drag anchored at 1.0, the right room is 0, so 1.2 fails.
    // Dragging to 0.8 shifts both keys by -0.2, which puts them at 0.4 and 0.8.
    Keys k;
    const auto before = k.times();
    ASSERT_TRUE(k.scene->selectKey(PosX, 2));
    ASSERT_TRUE(k.scene->selectKey(PosX, 3));
    KeyMove move(*k.scene, 1.0, frame);
    EXPECT_DOUBLE_EQ(move.rightRoom(), 0.0);
    EXPECT_FALSE(move.moveTo(*k.scene, k.edits, 1.2));
    EXPECT_TRUE(move.moveTo(*k.scene, k.edits, 0.9));
    EXPECT_TRUE(move.moveTo(*k.scene, k.edits, 0.8));
    EXPECT_NEAR(k.times()[2], 0.4, 1e-6);
    EXPECT_NEAR(k.times()[3], 0.8, 1e-6);
    // finish() closes the drag, so both moveTo calls add up to a single undo step, and undoing it
    // brings back the original times.
    k.edits.finish();
    EXPECT_EQ(k.document.history().undoName(), "Keyframes Modified");
    EXPECT_EQ(k.document.history().undoCount(), 1);
    ASSERT_TRUE(k.document.history().undo());
    EXPECT_EQ(k.times(), before);
}

// A curve 600 x 300 over Blur of a 101-frame scene (frame 0.01) with keys at 0, 0.2, 0.3 and 1.
struct Curve {
    Keys k;
    SplineCurve curve;
    Curve() {
        k.scene->deleteAllKeys();
        for (const float t : {0.0f, 0.2f, 0.3f, 1.0f}) {
            KeyframeDesc key;
            key.value = 50.0f;
            key.mask = KF_VALUE;
            k.scene->setKeyAtTime(Blur, t, key);
        }
        curve.setSize(600.0, 300.0);
        curve.setParameter(Blur);
        curve.setFrame(0.01);
        k.document.history().record(4001);
    }
    Scene& scene() { return *k.scene; }
    float time(int i) {
        KeyframeDesc key;
        k.scene->getKey(Blur, i, key);
        return key.time;
    }
    // Drags through a midpoint before the end point, so each drag takes two move events the way a
    // mouse drag does, then releases to end the gesture.
    void drag(SplineCurve::Point from, SplineCurve::Point to) {
        curve.press(scene(), from);
        curve.drag(scene(), k.edits, {(from.x + to.x) / 2, (from.y + to.y) / 2});
        curve.drag(scene(), k.edits, to);
        curve.release(k.edits);
    }
};

// The window is twice Blur's 0..100 range, which is -50..150 over 300 pixels. vertical().set(0.25,
// 0.5) then starts at -50 + 0.25 × 200 = 0 and spans 100, so the bottom edge reads 0 and 100 lands
// at the top. For Scale, curveValue and userValue undo each other, and 3.5 comes back as 3.5.
TEST(SplineCurve, TheWindowCoversTwiceTheRangeAndALogarithmOnItsOwnScale) {
    Curve c;
    Scene& s = c.scene();
    // Blur 0..100: the bottom edge is -50, the top 150.
    EXPECT_DOUBLE_EQ(c.curve.curveAt(s, 300.0), -50.0);
    EXPECT_DOUBLE_EQ(c.curve.curveAt(s, 0.0), 150.0);
    EXPECT_DOUBLE_EQ(c.curve.yOf(s, 50.0), 150.0);
    c.curve.vertical().set(0.25, 0.5);  // the range itself
    EXPECT_DOUBLE_EQ(c.curve.curveAt(s, 300.0), 0.0);
    EXPECT_DOUBLE_EQ(c.curve.yOf(s, 100.0), 0.0);
    EXPECT_DOUBLE_EQ(c.curve.timeAt(c.curve.xOf(0.37)), 0.37);
    c.curve.setParameter(Scale);
    EXPECT_DOUBLE_EQ(c.curve.curveValue(s, 1.9), 1.0);
    EXPECT_NEAR(c.curve.userValue(s, c.curve.curveValue(s, 3.5)), 3.5, 1e-12);
}

// All switches off: a press on a key takes nothing. Once zoomed in, the press counts as
// Background, a pan that release then ends.
TEST(SplineCurve, TheSwitchesDecideWhatADragChanges) {
    Curve c;
    const SplineCurve::Point key = c.curve.keyAt(c.scene(), 2);
    // All four off: nothing is taken, and nothing pans while the whole curve shows.
    c.curve.setSwitches({false, false, false, false});
    EXPECT_EQ(c.curve.press(c.scene(), key).part, SplineCurve::Part::Nothing);
    c.curve.horizontal().zoomIn(0.0);
    EXPECT_EQ(c.curve.press(c.scene(), c.curve.keyAt(c.scene(), 0)).part,
              SplineCurve::Part::Background);
    c.curve.release(c.k.edits);
    c.curve.horizontal().showAll();
    // Time on: the key keeps a frame (0.01) from the keys at 0.2 and 1.
    c.curve.setSwitches({true, false, false, false});
    // Key 2 (0.3) dragged to 0.1 stops a frame after 0.2, at 0.21; the last key cannot pass 1.0;
    // dragged to 0.999, key 2 stops a frame before 1.0, at 0.99.
    c.drag(key, {c.curve.xOf(0.1), key.y});
    EXPECT_NEAR(c.time(2), 0.21, 1e-6);
    c.drag(c.curve.keyAt(c.scene(), 3), {c.curve.xOf(1.2), key.y});
    EXPECT_FLOAT_EQ(c.time(3), 1.0f);
    c.drag(c.curve.keyAt(c.scene(), 2), {c.curve.xOf(0.999), key.y});
    EXPECT_NEAR(c.time(2), 0.99, 1e-6);
    EXPECT_EQ(c.k.document.history().undoName(), "Keyframes Modified");
    // Value on: the key's value follows the mouse, the time stays.
    c.curve.setSwitches({false, true, false, false});
    const SplineCurve::Point second = c.curve.keyAt(c.scene(), 1);
    // The mouse also moves 30 pixels sideways, yet with only the value switch on the key's time
    // stays at 0.2.
    c.drag(second, {second.x + 30, c.curve.yOf(c.scene(), 80.0)});
    EXPECT_NEAR(c.scene().evaluate(Blur, 0.2f), 80.0, 1e-3);
    EXPECT_FLOAT_EQ(c.time(1), 0.2f);
}

// With the two tangent switches on, handle(s, 1, true) is the outgoing handle of the key at 0.2;
// the drag marks the key userDefined.
TEST(SplineCurve, ATangentDragShapesTheCurveAsTheHandleShows) {
    Curve c;
    Scene& s = c.scene();
    c.curve.setSwitches({false, false, true, true});
    const auto out = c.curve.handle(s, 1, true);
    ASSERT_TRUE(out);
    const float before = s.evaluate(Blur, 0.25f);
    // The outgoing handle lifted: the curve rises after the key, and is drawn where dropped.
    const SplineCurve::Point to{out->x + 10.0, out->y - 40.0};
    c.drag(*out, to);
    EXPECT_GT(s.evaluate(Blur, 0.25f), before);
    const auto moved = c.curve.handle(s, 1, true);
    EXPECT_NEAR(moved->x, to.x, 0.01);
    EXPECT_NEAR(moved->y, to.y, 0.01);
    KeyframeDesc key;
    ASSERT_TRUE(s.getKey(Blur, 1, key));
    EXPECT_EQ(key.userDefined, 1);
    // A double click gives the key its automatic tangent back, one step; the curve is as it was.
    const int steps = c.k.document.history().undoCount();
    // clearTangent adds exactly one undo step and puts back the automatic tangent's curve; a
    // second call finds nothing to clear and returns false.
    EXPECT_TRUE(c.curve.clearTangent(s, c.k.edits, c.curve.keyAt(s, 1)));
    EXPECT_EQ(c.k.document.history().undoCount(), steps + 1);
    EXPECT_FLOAT_EQ(s.evaluate(Blur, 0.25f), before);
    EXPECT_FALSE(c.curve.clearTangent(s, c.k.edits, c.curve.keyAt(s, 1)));
    c.drag(*out, to);
    // An incoming handle dragged past its key stays a pixel left of it.
    const SplineCurve::Point at = c.curve.keyAt(s, 1);
    const auto in = c.curve.handle(s, 1, false);
    ASSERT_TRUE(in);
    // An incoming handle pulled 50 pixels right of its key is held one pixel to the key's left.
    c.drag(*in, {at.x + 50.0, at.y - 10.0});
    EXPECT_NEAR(c.curve.handle(s, 1, false)->x, at.x - 1.0, 0.01);
}

}  // namespace
}  // namespace pm::ui
