/*
 * Drives TimelineView as a user would, with QTest mouse events on its display widget and with
 * runCommand, then checks the keys, the command states, the clipboard and the undo history. The
 * Timeline fixture wires a document, a scene selection, a change hub, a clipboard and a dialog
 * stub into a ViewContext. The stub answers each message from a table and records the order in
 * which messages were asked. keyAt maps a Blur key's time to the pixel where it is drawn, so
 * clicks and drags land on real marks.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <map>

#include "app/ItemList.h"
#include "app/SceneSelection.h"
#include "core/KeyframeDesc.h"
#include "core/MotionParameter.h"
#include "core/MotionTables.h"
#include "core/Project.h"
#include "core/ProjectContext.h"
#include "core/Scene.h"
#include "document/ProjectDocument.h"
#include "document/UndoHistory.h"
#include "ui/framework/ChangeHubAdaptor.h"
#include "ui/framework/CommandIds.h"
#include "ui/views/TimelineNames.h"
#include "ui/views/TimelineState.h"
#include "ui/views/TimelineView.h"

namespace pm::ui {
namespace {

// The timeline over a scene of 10 s whose Blur has keys at 0, 0.5 and 1, edited.
struct Timeline {
    ProjectDocument document;
    SceneSelection selection;
    ChangeHubAdaptor changes{document.context(), &selection};
    ProgramClipboard clipboard;
    // The answers by message; OK to any other.
    std::map<int, int> answers;
    std::vector<int> asked;
    ViewContext context{
        .document = document,
        .selection = selection,
        .changes = changes,
        .dialogs = {.message =
                        [this](std::uint32_t word, std::uint32_t, const std::string&) {
                            // The message id is the low 16 bits of the word; each id is logged in
                            // asked, and its answer comes from answers when one is set.
                            const int id = static_cast<int>(word & 0xFFFF);
                            asked.push_back(id);
                            return answers.count(id) != 0 ? answers[id] : 1;
                        }},
        .clipboard = &clipboard};
    // Held by pointer so the view can be built in the constructor, after the scene it shows is
    // ready.
    std::unique_ptr<TimelineView> view;

    Timeline() {
        Project& project = document.context().project();
        while (project.sceneCount() > 1) {
            project.deleteScene(0, true);
        }
        Scene& s = *project.sceneAt(0);
        s.setLength(10 * kTicksPerSecond);
        for (const float t : {0.0f, 0.5f, 1.0f}) {
            KeyframeDesc key;
            key.value = 10.0f + t * 20.0f;
            key.mask = KF_VALUE;
            s.setKeyAtTime(Blur, t, key);
        }
        // The scene is selected before the view exists, and the view is resized and shown so that
        // its display has the geometry the mouse coordinates assume.
        project.selectScene(s.id());
        view = std::make_unique<TimelineView>("Project", context);
        view->resize(800, 300);
        view->show();
        // Filters open, so that Blur's row shows.
        TimelineRows& rows = view->state().rows;
        for (int i = 0; i < static_cast<int>(rows.rows().size()); ++i) {
            // Finds Filters by group index rather than by position, since row positions shift as
            // groups open.
            if (rows.rows()[i].group && rows.rows()[i].index == GroupFilters) {
                rows.toggle(i);
            }
        }
        // Lets queued show and layout events run before the tests press anything.
        QCoreApplication::processEvents();
        document.history().clear();
        document.history().record(4006);
    }
    Scene& scene() { return document.context().project().current(); }
    std::vector<float> times() {
        std::vector<float> t;
        KeyframeDesc key;
        for (int i = 0; scene().getKey(Blur, i, key); ++i) {
            t.push_back(key.time);
        }
        return t;
    }
    // Where the key of Blur at `time` is drawn in the keys' column.
    QPoint keyAt(float time) {
        // x is the axis pixel of the time plus the margin; y skips the ruler and then the rows
        // above Blur's, counted from the first shown row, and adds half a row to land mid-row.
        const TimelineState& s = view->state();
        const auto shown = s.rows.shown();
        int line = 0;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (!s.rows.rows()[shown[i]].group && s.rows.rows()[shown[i]].index == Blur) {
                line = static_cast<int>(i) - s.rows.firstShown();
            }
        }
        return {static_cast<int>(std::lround(s.axis.xOf(time))) + TimelineState::kMargin,
                TimelineState::kRulerHeight + line * TimelineState::kRowHeight +
                    TimelineState::kRowHeight / 2};
    }
    // A command with no state counts as disabled.
    bool enabled(int id) {
        const auto state = view->commandState(id);
        return state && state->enabled;
    }
};

TEST(TimelineView, AKeyDraggedWithTheMouseMovesAsOneStep) {
    Timeline t;
    QWidget& keys = t.view->display();
    const QPoint from = t.keyAt(0.5f);
    const QPoint to = t.keyAt(0.7f);
    QTest::mousePress(&keys, Qt::LeftButton, {}, from);
    // The move goes in 10-pixel steps so the view sees several moves; it still yields one undo
    // step, and undo puts the key back at 0.5.
    for (int x = from.x() + 10; x <= to.x(); x += 10) {
        QTest::mouseMove(&keys, QPoint(x, from.y()));
    }
    QTest::mouseMove(&keys, to);
    QTest::mouseRelease(&keys, Qt::LeftButton, {}, to);
    EXPECT_NEAR(t.times()[1], 0.7, 0.01);
    EXPECT_EQ(t.document.history().undoCount(), 1);
    EXPECT_EQ(t.document.history().undoName(), "Keyframes Modified");
    ASSERT_TRUE(t.document.history().undo());
    EXPECT_EQ(t.times(), (std::vector<float>{0.0f, 0.5f, 1.0f}));
    // A click on a key makes it the selection; Delete removes it as one step.
    QTest::mouseClick(&keys, Qt::LeftButton, {}, t.keyAt(1.0f));
    EXPECT_TRUE(t.enabled(cmd::kDeleteKeys));
    ASSERT_TRUE(t.view->runCommand(cmd::kDeleteKeys));
    EXPECT_EQ(t.times(), (std::vector<float>{0.0f, 0.5f}));
    EXPECT_EQ(t.document.history().undoName(), "Keyframe Deleted");
    // A click on nothing clears the selection: nothing to delete or copy.
    QTest::mouseClick(&keys, Qt::LeftButton, {}, t.keyAt(0.25f));
    EXPECT_FALSE(t.enabled(cmd::kDeleteKeys));
    EXPECT_FALSE(t.enabled(cmd::kCopy));
}

TEST(TimelineView, CopiedKeysPasteAtTheCursorAndTheQuestionsAreAsked) {
    Timeline t;
    QWidget& keys = t.view->display();
    // Paste stays off until something is copied.
    EXPECT_FALSE(t.enabled(cmd::kPaste));
    // Ctrl adds the second key to the first.
    QTest::mouseClick(&keys, Qt::LeftButton, {}, t.keyAt(0.0f));
    QTest::mouseClick(&keys, Qt::LeftButton, Qt::ControlModifier, t.keyAt(0.5f));
    ASSERT_TRUE(t.enabled(cmd::kCopy));
    ASSERT_TRUE(t.view->runCommand(cmd::kCopy));
    ASSERT_TRUE(t.clipboard.holds(ItemList::Kind::Keyframes));
    EXPECT_EQ(t.clipboard.content()->keys.size(), 2u);
    EXPECT_TRUE(t.enabled(cmd::kPaste));
    // At 0.75 the copy lands on the last key (523) and runs past the end (524): OK to the
    // first and Cancel to the second leave out what falls beyond.
    t.scene().setCursor(0.75f);
    t.answers[524] = 2;
    ASSERT_TRUE(t.view->runCommand(cmd::kPaste));
    // Both questions must come, and in this order.
    EXPECT_EQ(t.asked, (std::vector<int>{523, 524}));
    EXPECT_EQ(t.times(), (std::vector<float>{0.0f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(t.document.history().undoName(), "Paste Keyframes");
    // Cut: the selection goes to the clipboard and out of the track, one step.
    t.scene().unselectAll();
    QTest::mouseClick(&keys, Qt::LeftButton, {}, t.keyAt(0.75f));
    ASSERT_TRUE(t.view->runCommand(cmd::kCut));
    EXPECT_EQ(t.times(), (std::vector<float>{0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(t.document.history().undoName(), "Cut Keyframes");
}

TEST(TimelineView, ScaleToFitHoldsTheWholeTimeUntilItIsTurnedOff) {
    Timeline t;
    // Scale to fit starts on and shows the whole span; a zoom in halves the window and turns it
    // off, and Fit shows the whole span again.
    ASSERT_TRUE(t.view->scaleToFit());
    EXPECT_TRUE(t.view->state().axis.window().whole());
    ASSERT_TRUE(t.view->runCommand(cmd::kTimelineZoomIn));
    EXPECT_FALSE(t.view->scaleToFit());
    EXPECT_DOUBLE_EQ(t.view->state().axis.window().count(),
                     t.view->state().axis.totalFrames() / 2.0);
    ASSERT_TRUE(t.view->runCommand(cmd::kTimelineFit));
    EXPECT_TRUE(t.view->state().axis.window().whole());
    // Playing locks the keys' edits.
    t.changes.appStateChanged(AppState::Playing);
    QTest::mouseClick(&t.view->display(), Qt::LeftButton, {}, t.keyAt(0.5f));
    EXPECT_FALSE(t.enabled(cmd::kCopy));
}

}  // namespace
}  // namespace pm::ui
