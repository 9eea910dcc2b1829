#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMimeData>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <fstream>
#include <memory>
#include <optional>

#include "app/ItemList.h"
#include "app/ProjectSettings.h"
#include "app/SceneSelection.h"
#include "audio/tests/AudioFixtures.h"
#include "core/KeyframeDesc.h"
#include "core/MotionParameter.h"
#include "core/Project.h"
#include "core/ProjectContext.h"
#include "core/Scene.h"
#include "core/TickTime.h"
#include "document/ProjectDocument.h"
#include "document/TemplateFile.h"
#include "document/UndoHistory.h"
#include "ui/framework/ChangeHubAdaptor.h"
#include "ui/framework/CommandIds.h"
#include "ui/framework/MessageWord.h"
#include "ui/framework/ViewContext.h"
#include "ui/views/OverlapView.h"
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
    // The files the user picks, the messages shown and the answer given (else the last button:
    // Cancel or Ignore).
    std::vector<std::string> picked;
    std::vector<std::string> messages;
    int answer = 0;
    // The time dialogs shown, and the time typed (none: Cancel).
    struct Asked {
        std::string title;
        TickTime initial, minimum, maximum;
    };
    std::vector<Asked> asked;
    std::optional<TickTime> typed;
    // The scenes whose properties were asked for.
    std::vector<int> properties;
    ViewContext viewContext{
        .document = document,
        .selection = selection,
        .changes = changes,
        .runCommand =
            [this](int id) {
                commands.push_back(id);
                if (id == cmd::kEditScene) {
                    ++edits;
                }
            },
        .dialogs = {.choosePictures = [this](const std::string&, const std::string&,
                                             bool) { return picked; },
                    .askTime =
                        [this](const std::string& title, TickTime initial, TickTime minimum,
                               TickTime maximum) {
                            asked.push_back({title, initial, minimum, maximum});
                            return typed;
                        },
                    .message =
                        [this](std::uint32_t word, std::uint32_t, const std::string& text) {
                            messages.push_back(text);
                            return answer != 0 ? answer : MessageWord{word}.buttons().back();
                        },
                    .sceneProperties = [this](int id) { properties.push_back(id); }}};
    StoryboardView view;

    explicit Board(int count) : view("Project", viewContext) {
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
    // A move with the left button held, which QTest cannot send.
    void dragTo(QPoint to) {
        QMouseEvent move(QEvent::MouseMove, QPointF(to),
                         QPointF(area().viewport()->mapToGlobal(to)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(area().viewport(), &move);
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
    // Tooltips name the scene and its times, or the transition's length.
    EXPECT_TRUE(board.area().tipAt(board.centreOf(2)).startsWith("Scene 3: built-in picture"));
    const StoryboardLayout::Rect box = board.area().layout().overlap(2);
    EXPECT_TRUE(board.area()
                    .tipAt(board.area().toViewport({box.x + 2, box.y + box.height / 2}))
                    .startsWith("Transition 3 to 4"));
    EXPECT_TRUE(board.area().tipAt({1, 1}).isEmpty());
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
    EXPECT_FALSE(board.view.button(cmd::kInsertScene)->isEnabled());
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
    board.dragTo(to);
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
    // A rubber band pulled below the area scrolls it down until released.
    QTest::mousePress(area.viewport(), Qt::LeftButton, {}, {3, 3});
    const QPoint below(40, area.viewport()->height() + 30);
    board.dragTo(below);
    QTest::qWait(350);
    EXPECT_GT(area.verticalScrollBar()->value(), 3 * 30);  // three ticks of at least 30 pixels
    const int stopped = area.verticalScrollBar()->value();
    QTest::mouseRelease(area.viewport(), Qt::LeftButton, {}, below);
    // The band took the first column's scenes down to where it ended, in the scrolled area.
    const std::size_t spanned =
        area.layout().scenesIn(3, 3, below.x(), below.y() + stopped, 60).size();
    EXPECT_GT(spanned, 3u);
    EXPECT_EQ(board.selection.selectedCount(), static_cast<int>(spanned));
    QTest::qWait(250);
    EXPECT_EQ(area.verticalScrollBar()->value(), stopped);
    QTest::keyClick(area.viewport(), Qt::Key_Home);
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

TEST(StoryboardView, AfterADeleteThePreviewShowsTheFirstSceneLeftAfterTheOneItShowed) {
    // Scenes 0 to 4; the preview shows one of them, and some go.
    const struct {
        int shown;
        std::vector<int> deleted;
        int current;  // the place of the scene current after the delete
        int was;      // and where it stood before
    } cases[] = {
        {1, {1, 2, 4}, 1, 3},     // the first left after it
        {1, {0, 1}, 0, 2},        // not the scene that comes to stand where it was
        {3, {1, 2, 3, 4}, 0, 0},  // none left after it: the last before it
        {0, {2}, 0, 0},           // it stays
    };
    for (const auto& c : cases) {
        Board board(5);
        const Project& project = board.context.project();
        const int kept = project.idAt(c.was);
        board.click(c.shown);
        ASSERT_EQ(board.area().previewed(), c.shown);
        board.selection.clear();
        for (const int i : c.deleted) {
            board.selection.set(i, true);
        }
        board.answer = MessageWord::kOk;
        ASSERT_TRUE(board.view.runCommand(cmd::kDeleteScene));
        ASSERT_EQ(project.sceneCount(), 5 - static_cast<int>(c.deleted.size()));
        EXPECT_EQ(board.area().current().index, c.current) << c.shown;
        EXPECT_EQ(project.idAt(board.area().current().index), kept) << c.shown;
        EXPECT_EQ(board.selection.selectedPositions(), std::vector<int>{c.current}) << c.shown;
        EXPECT_EQ(board.area().previewed(), c.current) << c.shown;
    }
}

TEST(StoryboardView, InsertsPicturesAndDeletesScenesOneStepEach) {
    QTemporaryDir folder;
    const auto picture = [&](const char* name, Qt::GlobalColor colour) {
        QImage image(160, 120, QImage::Format_RGB32);  // pictures start at 100 x 100
        image.fill(colour);
        const QString path = folder.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path.toStdString();
    };
    const std::string a = picture("a.png", Qt::red);
    const std::string b = picture("b.png", Qt::blue);
    const std::string broken = folder.filePath("broken.png").toStdString();
    std::ofstream(broken) << "not a picture";

    Board board(3);
    const Project& project = board.context.project();
    UndoHistory& history = board.document.history();
    board.click(0);
    // Insert Scene: the picked files go in after the current scene, and become the selection;
    // the broken one and the text are each named once with what is wrong, and skipped (Ignore).
    const std::string notes = folder.filePath("notes.txt").toStdString();
    std::ofstream(notes) << "a shopping list";
    board.picked = {a, broken, notes, b};
    ASSERT_TRUE(board.view.commandState(cmd::kInsertScene)->enabled);
    ASSERT_TRUE(board.view.runCommand(cmd::kInsertScene));
    ASSERT_EQ(project.sceneCount(), 5);
    EXPECT_EQ(project.sceneAt(1)->picture().path(), a);
    EXPECT_EQ(project.sceneAt(2)->picture().path(), b);
    EXPECT_EQ(board.selection.selectedPositions(), (std::vector<int>{1, 2}));
    EXPECT_EQ(board.view.label(), "2/5");
    ASSERT_EQ(board.messages.size(), 2u);
    const auto once = [](const std::string& text, const std::string& name) {
        const auto first = text.find(name);
        return first != std::string::npos && text.find(name, first + 1) == std::string::npos;
    };
    EXPECT_TRUE(once(board.messages[0], "broken.png")) << board.messages[0];
    EXPECT_NE(board.messages[0].find("not a picture"), std::string::npos) << board.messages[0];
    EXPECT_TRUE(once(board.messages[1], "notes.txt")) << board.messages[1];
    EXPECT_NE(board.messages[1].find("not a picture"), std::string::npos);
    EXPECT_EQ(history.undoName(), "Scene Added");

    // Delete Scenes asks first: Cancel keeps them, OK deletes them.
    ASSERT_TRUE(board.view.runCommand(cmd::kDeleteScene));
    EXPECT_EQ(project.sceneCount(), 5);
    EXPECT_EQ(board.messages.back(), "Deleting all selected scenes?");
    board.answer = MessageWord::kOk;
    ASSERT_TRUE(board.view.runCommand(cmd::kDeleteScene));
    EXPECT_EQ(project.sceneCount(), 3);
    EXPECT_EQ(history.undoName(), "Scene Deleted");
    EXPECT_EQ(board.selection.selectedCount(), 1);  // the scene now current
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(project.sceneCount(), 5);

    // Copy and Paste: copies of the selected scenes after the current one, selected.
    board.click(4);
    ASSERT_TRUE(board.view.runCommand(cmd::kCopy));
    board.click(0);
    ASSERT_TRUE(board.view.commandState(cmd::kPaste)->enabled);
    ASSERT_TRUE(board.view.runCommand(cmd::kPaste));
    ASSERT_EQ(project.sceneCount(), 6);
    EXPECT_EQ(board.selection.selectedPositions(), (std::vector<int>{1}));
    EXPECT_EQ(history.undoName(), "Scene Added");
    ASSERT_TRUE(history.undo());

    // Files dropped from a file manager go in where they are dropped: past the middle of the
    // first cell, after it. A project file among them is left to the window.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(b)),
                  QUrl::fromLocalFile(folder.filePath("show.mzp"))});
    const StoryboardLayout::Rect first = board.area().layout().cell(0);
    const QPoint at = board.area().toViewport({first.x + first.width - 5, first.y + 10});
    ASSERT_TRUE(board.area().drop(&data, at));
    QCoreApplication::processEvents();  // taken at once, inserted once the drop has returned
    ASSERT_EQ(project.sceneCount(), 6);
    EXPECT_EQ(project.sceneAt(1)->picture().path(), b);
}

TEST(StoryboardView, DraggedScenesMoveAfterTheDropPlaceAsOneStep) {
    Board board(5);
    const Project& project = board.context.project();
    const int moved = project.idAt(1);
    QTest::mousePress(board.area().viewport(), Qt::LeftButton, {}, board.centreOf(1));
    board.dragTo(board.centreOf(1) + QPoint(30, 0));
    EXPECT_EQ(board.selection.selectedPositions(), (std::vector<int>{1}));
    // Past the middle of the fourth cell: after it.
    const QPoint drop = board.centreOf(3) + QPoint(board.area().layout().cellWidth / 4, 0);
    board.dragTo(drop);
    EXPECT_EQ(board.area().dropTarget(), 3);
    QTest::mouseRelease(board.area().viewport(), Qt::LeftButton, {}, drop);
    EXPECT_EQ(project.indexOf(moved), 3);
    EXPECT_EQ(board.selection.selectedPositions(), (std::vector<int>{3}));
    EXPECT_EQ(board.document.history().undoName(), "Scene Moved");
    EXPECT_EQ(board.area().dropTarget(), -2);
}

TEST(StoryboardView, LengthsTransitionsAndPicturesChangeThroughTheirDialogs) {
    Board board(3);  // 1 s scenes overlapping by half a second
    const Project& project = board.context.project();
    UndoHistory& history = board.document.history();
    constexpr TickTime s = kTicksPerSecond;
    board.click(1);
    // Change Length on the current scene: its length offered, at least twice its transitions.
    board.typed = 3 * s;
    ASSERT_TRUE(board.view.runCommand(cmd::kChangeSceneLength));
    ASSERT_EQ(board.asked.size(), 1u);
    EXPECT_EQ(board.asked[0].title, "Scene Length");
    EXPECT_EQ(board.asked[0].initial, s);
    EXPECT_EQ(board.asked[0].minimum, s);
    EXPECT_EQ(project.lengthOf(project.idAt(1)), 3 * s);
    EXPECT_EQ(history.undoName(), "Scene Length Changed");
    // Cancel changes nothing.
    board.typed.reset();
    ASSERT_TRUE(board.view.runCommand(cmd::kChangeSceneLength));
    EXPECT_EQ(project.lengthOf(project.idAt(1)), 3 * s);

    board.typed = s / 4;
    ASSERT_TRUE(board.view.runCommand(cmd::kChangeOverlapLength));
    EXPECT_EQ(board.asked.back().title, "Transition Length");
    EXPECT_EQ(board.asked.back().maximum, s / 2);  // half the shorter scene
    EXPECT_EQ(project.overlapAfter(1), s / 4);
    EXPECT_EQ(history.undoName(), "Transition Length Changed");

    // A press held half a second on a transition's box edits that transition alone; a quick
    // click does not.
    const StoryboardLayout::Rect box = board.area().layout().overlap(0);
    const QPoint onBox = board.area().toViewport({box.x + box.width / 2, box.y + box.height / 2});
    const std::size_t shown = board.asked.size();
    QTest::mouseClick(board.area().viewport(), Qt::LeftButton, {}, onBox);
    QTest::qWait(600);
    EXPECT_EQ(board.asked.size(), shown);
    board.typed = s / 5;
    QTest::mousePress(board.area().viewport(), Qt::LeftButton, {}, onBox);
    QTest::qWait(600);
    QTest::mouseRelease(board.area().viewport(), Qt::LeftButton, {}, onBox);
    ASSERT_EQ(board.asked.size(), shown + 1);
    EXPECT_EQ(project.overlapAfter(0), s / 5);
    EXPECT_EQ(project.overlapAfter(1), s / 4);

    // Change Image with a file that is no picture: the reason is shown, the scene keeps its own.
    QTemporaryDir folder;
    const std::string broken = folder.filePath("broken.png").toStdString();
    std::ofstream(broken) << "not a picture";
    board.picked = {broken};
    ASSERT_TRUE(board.view.runCommand(cmd::kChangeSceneImage));
    ASSERT_EQ(board.messages.size(), 1u);
    EXPECT_NE(board.messages[0].find("broken.png"), std::string::npos);
    EXPECT_TRUE(project.sceneAt(1)->picture().isDefault());
    EXPECT_EQ(history.undoName(), "Transition Length Changed");

    // Properties shows the current scene's; not while several are selected.
    ASSERT_TRUE(board.view.commandState(cmd::kSceneProperties)->enabled);
    ASSERT_TRUE(board.view.runCommand(cmd::kSceneProperties));
    EXPECT_EQ(board.properties, std::vector<int>{project.idAt(board.area().current().index)});
    board.selection.selectAll();
    EXPECT_FALSE(board.view.commandState(cmd::kSceneProperties)->enabled);
}

TEST(StoryboardView, MotionTemplatesDroppedOnAScene) {
    QTemporaryDir folder;
    Board board(3);
    const Project& project = board.context.project();
    const std::string motion = folder.filePath("pan.mzt").toStdString();
    ASSERT_TRUE(templates::saveMotionTemplate(*project.sceneAt(0), motion));
    const std::string broken = folder.filePath("broken.mzt").toStdString();
    std::ofstream(broken) << "not a template";
    const auto dropped = [](const std::string& file) {
        auto data = std::make_unique<QMimeData>();
        data->setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
        return data;
    };
    // Beside the scenes a template is not taken.
    EXPECT_FALSE(board.area().drop(dropped(motion).get(), {2, 2}));
    ASSERT_TRUE(board.area().drop(dropped(motion).get(), board.centreOf(2)));
    QCoreApplication::processEvents();
    EXPECT_EQ(board.document.history().undoName(), "Template Applied");
    EXPECT_EQ(project.sceneCount(), 3);  // applied, not inserted
    // A file that is no template is named, and nothing is recorded.
    const int steps = board.document.history().undoCount();
    ASSERT_TRUE(board.area().drop(dropped(broken).get(), board.centreOf(1)));
    QCoreApplication::processEvents();
    ASSERT_EQ(board.messages.size(), 1u);
    EXPECT_NE(board.messages[0].find("broken.mzt"), std::string::npos) << board.messages[0];
    EXPECT_EQ(board.document.history().undoCount(), steps);
}

// A template whose motion holds Scale at `scale` in the middle.
std::string templateOf(Board& board, const QTemporaryDir& folder, const char* name, float scale) {
    Scene& scene = *board.context.project().sceneAt(0);
    KeyframeDesc key;
    key.value = scale;
    key.mask = KF_VALUE;
    scene.setKeyAtTime(Scale, 0.5f, key);
    const std::string path = folder.filePath(name).toStdString();
    EXPECT_TRUE(templates::saveMotionTemplate(scene, path));
    return path;
}

TEST(StoryboardView, ItemsFromTheProgramsViewsAndPastedTemplates) {
    QTemporaryDir folder;
    Board board(7);
    const Project& project = board.context.project();
    const std::string a = templateOf(board, folder, "a.mzt", 2.0f);
    const std::string b = templateOf(board, folder, "b.mzt", 4.0f);
    const auto scale = [&](int index) { return project.sceneAt(index)->evaluate(Scale, 0.5f); };
    ItemList list;
    list.kind = ItemList::Kind::Templates;
    list.files = {a, b};
    // Templates may go onto a scene only.
    EXPECT_TRUE(board.area().itemDragOver(list, board.centreOf(3)));
    EXPECT_FALSE(board.area().itemDragOver(list, {2, 2}));
    // Onto an unselected scene: the first template, on that scene alone.
    ASSERT_TRUE(board.area().itemDrop(list, board.centreOf(3), false));
    QCoreApplication::processEvents();
    EXPECT_FLOAT_EQ(scale(3), 2.0f);
    // Pasted onto the selection (1, 4, 6) in order, from the last: 6 A, 4 B, 1 A; one step.
    board.selection.clear();
    for (const int i : {1, 4, 6}) {
        board.selection.set(i, true);
    }
    ProgramClipboard clipboard;
    auto copied = std::make_shared<ItemList>(list);
    board.viewContext.clipboard = &clipboard;
    clipboard.set(copied);
    const int steps = board.document.history().undoCount();
    ASSERT_TRUE(board.view.commandState(cmd::kPaste)->enabled);
    ASSERT_TRUE(board.view.runCommand(cmd::kPaste));
    EXPECT_FLOAT_EQ(scale(6), 2.0f);
    EXPECT_FLOAT_EQ(scale(4), 4.0f);
    EXPECT_FLOAT_EQ(scale(1), 2.0f);
    EXPECT_EQ(board.document.history().undoCount(), steps + 1);
    EXPECT_EQ(board.document.history().undoName(), "Template Applied");

    // Pictures of the program's views go in between the scenes.
    ItemList pictures;
    pictures.kind = ItemList::Kind::Pictures;
    pictures.files = {folder.filePath("none.png").toStdString()};
    EXPECT_TRUE(board.area().itemDragOver(pictures, board.centreOf(2)));
    EXPECT_GE(board.area().dropTarget(), 1);
    board.area().itemDragLeave();
    EXPECT_EQ(board.area().dropTarget(), -2);
}

TEST(StoryboardView, FilesOfOtherKindsAreNamedOnceAndThePicturesStillGoIn) {
    QTemporaryDir folder;
    Board board(1);
    const QString picture = folder.filePath("sea.png");
    QImage(160, 120, QImage::Format_RGB32).save(picture);
    std::ofstream(folder.filePath("notes.txt").toStdString()) << "text";
    std::ofstream(folder.filePath("list.csv").toStdString()) << "1,2";
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(picture), QUrl::fromLocalFile(folder.filePath("notes.txt")),
                  QUrl::fromLocalFile(folder.filePath("list.csv"))});
    ASSERT_TRUE(board.area().drop(&data, board.centreOf(0)));
    QCoreApplication::processEvents();
    ASSERT_EQ(board.messages.size(), 1u);
    EXPECT_NE(board.messages[0].find("notes.txt"), std::string::npos);
    EXPECT_NE(board.messages[0].find("list.csv"), std::string::npos);
    EXPECT_EQ(board.context.project().sceneCount(), 2);
}

TEST(StoryboardView, ADroppedSoundBecomesTheProjectsSoundAsOneStep) {
    test::TempFolder folder;
    const std::string song = folder.file("song.wav");
    const AudioFormat format{44100, 2, 16};
    test::writeWav(song, format, test::makeSignal(format, 44100));
    Board board(2);
    board.document.history().record(msg::kSceneAdded);
    const int steps = board.document.history().undoCount();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(song))});
    ASSERT_TRUE(board.area().drop(&data, board.centreOf(0)));
    QCoreApplication::processEvents();
    EXPECT_TRUE(board.messages.empty());
    EXPECT_EQ(ProjectSettings::read(board.document).soundFile, song);
    EXPECT_EQ(board.document.history().undoCount(), steps + 1);
    EXPECT_EQ(board.context.project().sceneCount(), 2);  // no scene for it
    ASSERT_TRUE(board.document.history().undo());
    EXPECT_EQ(ProjectSettings::read(board.document).soundFile, "");

    // A sound that cannot be read is named, and the project keeps none.
    const std::string broken = folder.file("broken.wav");
    test::writeBytes(broken, {'R', 'I', 'F', 'F', 0, 0});
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(broken))});
    ASSERT_TRUE(board.area().drop(&data, board.centreOf(0)));
    QCoreApplication::processEvents();
    ASSERT_EQ(board.messages.size(), 1u);
    EXPECT_NE(board.messages[0].find("broken.wav"), std::string::npos) << board.messages[0];
    EXPECT_EQ(ProjectSettings::read(board.document).soundFile, "");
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

TEST(StoryboardView, TheOverlapPaneDragsTheCurrentTransitionsEdgesAsOneStepEach) {
    Board board(0);
    Project& project = board.context.project();
    for (int i = 0; i < 3; ++i) {
        project.insertSceneAt(project.projectLength(), "", 5 * kTicksPerSecond);
    }
    board.document.history().record(msg::kSceneAdded);
    board.view.resize(900, 300);
    OverlapView& pane = board.view.overlap();
    // The cursor in the last scene shows the transition before it.
    project.setCursor(0.99f);
    QCoreApplication::processEvents();
    ASSERT_TRUE(pane.pair().has_value());
    EXPECT_EQ(pane.pair()->indexA, 1);
    board.click(0);
    ASSERT_EQ(pane.pair()->indexA, 0);
    const TickTime startB = project.startAt(1);
    const TickTime endB = project.endAt(1);
    const TickTime endA = project.endAt(0);

    // B's start dragged 40 pixels earlier, Shift held against magnetism: B's end stays.
    const QPoint grip = pane.gripOf(OverlapZone::StartB)->toPoint();
    EXPECT_EQ(pane.zoneAt(grip), OverlapZone::StartB);
    const int steps = board.document.history().undoCount();
    QTest::mousePress(&pane, Qt::LeftButton, Qt::ShiftModifier, grip);
    for (int dx = 10; dx <= 40; dx += 10) {
        QTest::mouseMove(&pane, grip - QPoint(dx, 0));
    }
    QTest::mouseRelease(&pane, Qt::LeftButton, Qt::ShiftModifier, grip - QPoint(40, 0));
    const double perPixel =
        pane.axis().length() / pane.axis().pixelsPerFrame() / pane.axis().totalFrames();
    EXPECT_NEAR(static_cast<double>(startB - project.startAt(1)), 40 * perPixel, 2 * perPixel);
    EXPECT_EQ(project.endAt(1), endB);
    EXPECT_EQ(project.endAt(0), endA);
    EXPECT_EQ(board.document.history().undoCount(), steps + 1);
    EXPECT_EQ(board.document.history().undoName(), "Overlap Moved");

    // The whole transition dragged far right stops where B keeps half of itself for it.
    pane.setScaleToFit(true);
    const QPoint middle = pane.gripOf(OverlapZone::Move)->toPoint();
    EXPECT_EQ(pane.zoneAt(middle), OverlapZone::Move);
    QTest::mousePress(&pane, Qt::LeftButton, Qt::ShiftModifier, middle);
    QTest::mouseMove(&pane, middle + QPoint(300, 0));
    QTest::mouseRelease(&pane, Qt::LeftButton, Qt::ShiftModifier, middle + QPoint(300, 0));
    const TickTime overlap = project.overlapAfter(0);
    EXPECT_EQ(project.startAt(1), endB - 2 * std::max(overlap, project.overlapAfter(1)));
    EXPECT_EQ(board.document.history().undoCount(), steps + 2);
    ASSERT_TRUE(board.document.history().undo());
    ASSERT_TRUE(board.document.history().undo());
    EXPECT_EQ(project.startAt(1), startB);
    EXPECT_EQ(project.endAt(0), endA);
}

TEST(StoryboardView, FactoryTimesAreWholeFramesAndACompactScreenStartsSmall) {
    Board board(1);
    EXPECT_EQ(board.view.defaultLength(), 5 * kTicksPerSecond);  // hundredths: whole already
    EXPECT_EQ(board.area().sizeIndex(), 2);
    EXPECT_EQ(board.area().info(), StoryboardArea::kInfoIndex);
    // 29.97 frames a second: 150 frames and 30 frames, a little over 5 s and 1 s.
    ViewContext ntsc = board.viewContext;
    ntsc.frameDuration = [] { return TickTime{900'900}; };
    ntsc.compactScreen = true;
    StoryboardView view("Project", ntsc);
    EXPECT_EQ(view.defaultLength(), 150 * 900'900);
    EXPECT_EQ(view.defaultOverlap(), 30 * 900'900);
    EXPECT_EQ(view.area().sizeIndex(), 3);
    EXPECT_EQ(view.area().info(), StoryboardArea::kInfoNone);
}

}  // namespace
}  // namespace pm::ui
