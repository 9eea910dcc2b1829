#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "app/SceneSelection.h"
#include "core/Project.h"
#include "core/ProjectContext.h"
#include "core/TickTime.h"
#include "document/ProjectDocument.h"
#include "ui/framework/ChangeHubAdaptor.h"
#include "ui/framework/CommandIds.h"
#include "ui/views/StoryboardArea.h"
#include "ui/views/StoryboardView.h"

namespace pm::ui {
namespace {

// A storyboard over a project of `count` one-second scenes, shown at a fixed size.
struct Board {
    ProjectDocument document;
    ProjectContext& context = document.context();
    SceneSelection selection;
    ChangeHubAdaptor changes{context};
    int edits = 0;
    std::vector<int> commands;
    StoryboardView view;

    explicit Board(int count)
        : view("Project", changes,
               StoryboardHost{context,
                              selection,
                              {},
                              [this] { ++edits; },
                              [this](int id) { commands.push_back(id); }}) {
        Project& project = context.project();
        while (project.sceneCount() > 0) {
            project.deleteScene(0, true);
        }
        for (int i = 0; i < count; ++i) {
            project.insertSceneAt(project.projectLength(), "", kTicksPerSecond);
        }
        view.resize(600, 300);
        view.show();
        QCoreApplication::processEvents();
    }
    StoryboardArea& area() { return view.area(); }
    // The centre of a scene's cell in the area's viewport.
    QPoint centreOf(int index) {
        const StoryboardLayout::Rect r = area().layout().cell(index);
        return area().toViewport({r.x + r.width / 2, r.y + r.height / 2});
    }
    void click(int index, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(area().viewport(), Qt::LeftButton, modifiers, centreOf(index));
    }
    double cursorSeconds() {
        return context.project().cursor() * ticksToSeconds(context.project().projectLength());
    }
};

TEST(StoryboardView, ClicksSelectScenesAndMoveTheCursorToThem) {
    Board board(6);
    EXPECT_EQ(board.view.label(), "6");
    board.click(2);
    EXPECT_EQ(board.selection.selectedPositions(), (std::vector<int>{2}));
    EXPECT_EQ(board.area().current().index, 2);
    // The scene's first moment alone: after the overlap with the one before, if any.
    const Project& project = board.context.project();
    const double expected = ticksToSeconds(std::max(project.startAt(2), project.endAt(1)));
    EXPECT_NEAR(board.cursorSeconds(), expected, 1e-3);
    EXPECT_EQ(board.area().previewed(), 2);
    board.click(4, Qt::ShiftModifier);
    EXPECT_EQ(board.view.label(), "3/6");
    board.click(3, Qt::ControlModifier);
    EXPECT_EQ(board.selection.selectedPositions(), (std::vector<int>{2, 4}));

    // The strip's buttons and keys.
    board.view.button(cmd::kInvertSceneSelection)->click();
    EXPECT_EQ(board.selection.selectedPositions(), (std::vector<int>{0, 1, 3, 5}));
    EXPECT_EQ(board.view.label(), "4/6");
    QTest::keyClick(board.area().viewport(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(board.view.label(), "6");
    QTest::keyClick(board.area().viewport(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(board.view.label(), "6/6");
    EXPECT_FALSE(board.view.button(cmd::kInsertScene)->isEnabled());

    // Keys move the current scene; Shift extends from the anchor.
    QTest::keyClick(board.area().viewport(), Qt::Key_Home);
    EXPECT_EQ(board.area().current().index, 0);
    EXPECT_EQ(board.selection.selectedPositions(), (std::vector<int>{0}));
    QTest::keyClick(board.area().viewport(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(board.area().viewport(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(board.selection.selectedPositions(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(board.area().previewed(), 2);

    // A double click edits the scene; while a scene is edited, a click edits another and the
    // selection stays.
    QTest::mouseDClick(board.area().viewport(), Qt::LeftButton, {}, board.centreOf(5));
    EXPECT_EQ(board.edits, 1);
    board.context.project().selectScene(project.idAt(5));
    board.click(1);
    EXPECT_EQ(board.context.project().currentSceneId(), project.idAt(1));
    EXPECT_EQ(board.selection.selectedPositions(), (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(board.view.commandState(cmd::kSelectAllScenes)->enabled);
}

TEST(StoryboardView, FollowsTheProjectAndKeepsTheSelectionWithItsScenes) {
    Board board(4);
    Project& project = board.context.project();
    board.click(1);
    board.click(3, Qt::ControlModifier);
    const int second = project.idAt(1);
    // Deleting the first scene elsewhere keeps the two selected.
    project.deleteScene(0, true);
    EXPECT_EQ(board.view.label(), "2/3");
    EXPECT_EQ(board.selection.selectedIds().front(), second);
    // A rubber band over empty space to the right of the last cell selects what it spans.
    const StoryboardLayout& l = board.area().layout();
    const QPoint from = board.area().toViewport({l.cell(2).x + l.cellWidth + 5, 3});
    const QPoint to = board.centreOf(0);
    QTest::mousePress(board.area().viewport(), Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to),
                     QPointF(board.area().viewport()->mapToGlobal(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(board.area().viewport(), &move);
    QTest::mouseRelease(board.area().viewport(), Qt::LeftButton, {}, to);
    EXPECT_EQ(board.view.label(), "3/3");
    // A replaced project starts with nothing selected.
    board.document.newProject();
    EXPECT_EQ(board.selection.selectedCount(), 0);

    // Thumbnail size and display info cycle, and relayout.
    const int pitch = board.area().layout().columnPitch;
    board.view.runCommand(cmd::kCycleThumbnailSize);
    EXPECT_EQ(board.area().sizeIndex(), 3);
    EXPECT_LT(board.area().layout().columnPitch, pitch);
    board.view.runCommand(cmd::kCycleThumbnailSize);
    EXPECT_EQ(board.area().sizeIndex(), 0);
    board.view.runCommand(cmd::kCycleDisplayInfo);
    EXPECT_EQ(board.area().info(), StoryboardArea::kInfoNone);
}

TEST(StoryboardView, ScrollsLongShowsAndPaintsEveryThumbnail) {
    Board board(60);
    StoryboardArea& area = board.area();
    ASSERT_TRUE(area.layout().verticalBar);
    QTest::keyClick(area.viewport(), Qt::Key_End);
    EXPECT_EQ(area.current().index, 59);
    EXPECT_GT(area.verticalScrollBar()->value(), 0);  // the last scene brought into view
    const StoryboardLayout::Rect last = area.layout().cell(59);
    EXPECT_TRUE(
        area.viewport()->rect().contains(area.toViewport({last.x, last.y + last.height - 1})));
    QTest::keyClick(area.viewport(), Qt::Key_Home);
    EXPECT_EQ(area.verticalScrollBar()->value(), 0);
    // The thumbnails are drawn: the cell's middle is not the cell's plain background.
    const QImage shot = board.view.grab().toImage();
    const QPoint inArea = area.mapTo(&board.view, board.centreOf(0));
    const QColor background = area.palette().color(QPalette::Button);
    EXPECT_NE(shot.pixelColor(inArea), background);
}

}  // namespace
}  // namespace pm::ui

namespace pm::ui {
namespace {

TEST(StoryboardView, AClickDuringPlaybackPlaysOnFromTheSceneClicked) {
    Board board(4);
    board.area().setLocked(true, true);
    board.click(2, Qt::ShiftModifier);
    EXPECT_EQ(board.commands, (std::vector<int>{cmd::kStop, cmd::kPlay}));
    EXPECT_EQ(board.area().current().index, 2);
    const Project& project = board.context.project();
    EXPECT_NEAR(board.cursorSeconds(), ticksToSeconds(project.soloStartAt(2)), 1e-3);
    EXPECT_EQ(board.selection.selectedCount(), 0);  // playback selects nothing
    // While exporting, clicks do nothing.
    board.commands.clear();
    board.area().setLocked(true, false);
    board.click(0);
    EXPECT_TRUE(board.commands.empty());
    EXPECT_EQ(board.area().current().index, 2);
}

TEST(StoryboardView, LeavesTheWindowsOtherKeysToTheWindow) {
    Board board(3);
    QWidget window;
    board.view.setParent(&window);
    int fired = 0;
    auto* editProject = new QAction(&window);
    editProject->setShortcut(QKeySequence("Backspace"));
    QObject::connect(editProject, &QAction::triggered, [&] { ++fired; });
    window.addAction(editProject);
    window.show();
    QApplication::setActiveWindow(&window);
    board.area().setFocus();
    QCoreApplication::processEvents();
    QTest::keyClick(board.area().viewport(), Qt::Key_Backspace);
    EXPECT_EQ(fired, 1);
    board.view.setParent(nullptr);  // the board owns it
}

}  // namespace
}  // namespace pm::ui
