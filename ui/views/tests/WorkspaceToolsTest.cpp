/*
 * Tests the workspace tools (scale/move, rotate/move, anchor point, camera, pan, magnifier and
 * path) together with GestureEdit's step names, the ConfigValues unit conversions and AutoScroll's
 * speed-up. Host implements ToolHost over a one-scene document at actual pixels in a 1000 x 800
 * window, and it records the cursor, the selected tool and the overlay redraws the tools ask for.
 * The drag helper feeds a tool the hover, press, moves and release that a mouse gives. Tools write
 * through the host's GestureEdit, so tests check parameter values at the cursor, undo counts, step
 * names and exact undo.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

#include "core/KeyframeDesc.h"
#include "core/MotionParameter.h"
#include "core/ProjectContext.h"
#include "core/Scene.h"
#include "document/ProjectDocument.h"
#include "document/UndoHistory.h"
#include "ui/views/AutoScroll.h"
#include "ui/views/ConfigValues.h"
#include "ui/views/GestureEdit.h"
#include "ui/views/MagnifierTool.h"
#include "ui/views/PanTool.h"
#include "ui/views/PathTool.h"
#include "ui/views/TransformTools.h"

namespace pm::ui {
namespace {

using Point = WorkspaceGeometry::Point;

// The window around a tool: a scene of its own at a known zoom and scroll position.
struct Host : ToolHost {
    // GestureEdit is built from the document, so the document must be declared first.
    ProjectDocument document;
    GestureEdit gesture{document};
    WorkspaceGeometry view;
    std::optional<WorkspaceCursor> cursor;
    std::optional<ToolId> selected;
    int redraws = 0;
    // Five degrees in radians, returned by degreeStep; with Shift, rotation keeps to multiples of
    // it.
    double degree = 5.0 * std::numbers::pi / 180.0;

    Host() {
        Project& project = document.context().project();
        while (project.sceneCount() > 1) {
            project.deleteScene(0, true);
        }
        project.selectScene(project.idAt(0));
        // 16-pixel bars; actualPixels sets zoom 1, so one screen pixel is 1/width of the picture
        // across and 1/height down.
        view.setWindow(1000, 800, 16);
        view.setPicture(scene()->picture().width(), scene()->picture().height());
        view.actualPixels();
        document.history().clear();
        document.history().record(4006);
    }
    const WorkspaceGeometry& workArea() const override { return view; }
    Scene* scene() const override {
        // scene() is a const override, but the project can only be reached through a non-const
        // document.
        Project& project = const_cast<ProjectDocument&>(document).context().project();
        return project.sceneById(project.currentSceneId());
    }
    GestureEdit& edits() override { return gesture; }
    void showCursor(WorkspaceCursor c) override { cursor = c; }
    void scrollTo(int x, int y) override { view.scrollTo(x, y); }
    void zoomToRect(const WorkspaceGeometry::Rect& rect) override { view.zoomToRect(rect); }
    void overlayChanged() override { ++redraws; }
    void selectTool(ToolId id) override { selected = id; }
    double degreeStep() const override { return degree; }

    // The value at the scene's cursor, which is where the tools write.
    float value(int parameter) const { return scene()->evaluate(parameter, scene()->cursor()); }
    ViewfinderFrame frame() const { return ViewfinderFrame::of(*scene(), view); }
    // Every key of every parameter, to tell an undo that gave back the exact keys.
    std::vector<std::vector<float>> keys() const {
        std::vector<std::vector<float>> all;
        for (int p = 0; p < kParameterCount; ++p) {
            std::vector<float> track;
            KeyframeDesc key;
            for (int i = 0; scene()->getKey(p, i, key); ++i) {
                track.insert(track.end(), {key.time, key.value, key.slope, key.inLength,
                                           key.outLength, float(key.mode)});
            }
            all.push_back(track);
        }
        return all;
    }
    // undoName is optional, so an empty history reads as "".
    std::string undoName() { return document.history().undoName().value_or(""); }
};

ToolInput at(Point p, bool ctrl = false, bool shift = false) {
    return {p.x, p.y, ctrl, shift};
}

Point plus(Point p, double dx, double dy) {
    return {p.x + dx, p.y + dy};
}

// Presses at `from`, moves through each point and lets go at the last.
void drag(WorkspaceTool& tool, Point from, const std::vector<Point>& through, bool ctrl = false,
          bool shift = false) {
    // A hover comes first, so the tool has set its cursor and zone before the press. With no
    // points to pass through, leftUp falls at the start, which makes a click.
    tool.mouseMove(at(from, ctrl, shift));
    tool.leftDown(at(from, ctrl, shift));
    for (const Point& p : through) {
        tool.mouseMove(at(p, ctrl, shift));
    }
    tool.leftUp(at(through.empty() ? from : through.back(), ctrl, shift));
}

// The centre zone reaches just under 10 pixels. The corner zone covers 3² + 2.4² = 15 squared
// pixels but not 4² = 16, and a point 4 pixels inside the frame from a corner counts as Inside.
TEST(TransformTool, HitTestFindsTheCentreACornerTheInsideAndTheOutside) {
    Host host;
    const ViewfinderFrame f = host.frame();
    ASSERT_TRUE(f.valid);
    const Point c = f.centre;
    const Point tl = f.corners[0];
    const struct {
        const char* what;
        Point p;
        TransformTool::Zone zone;
    } cases[] = {
        {"the centre", c, TransformTool::Zone::Centre},
        {"9.9 pixels from the centre", plus(c, 9.9, 0), TransformTool::Zone::Centre},
        {"10 pixels from the centre", plus(c, 10, 0), TransformTool::Zone::Inside},
        {"a corner", tl, TransformTool::Zone::Corner},
        {"3 and 2.4 pixels off a corner (15)", plus(tl, -3, -std::sqrt(6.0)),
         TransformTool::Zone::Corner},
        {"4 pixels off a corner, outside", plus(tl, -4, 0), TransformTool::Zone::Outside},
        {"4 pixels into the frame from a corner", plus(tl, 4, 4), TransformTool::Zone::Inside},
        {"far away", plus(tl, -200, -200), TransformTool::Zone::Outside},
    };
    for (const auto& t : cases) {
        EXPECT_EQ(TransformTool::hitTest(f, t.p), t.zone) << t.what;
    }
}

// Each tool maps a zone, with or without Ctrl, to a drag kind and a cursor.
TEST(TransformTool, EachToolsPressStartsWhatItsTableSays) {
    using D = TransformTool::Drag;
    Host host;
    ScaleMoveTool scaleMove(host);
    RotateMoveTool rotateMove(host);
    AnchorPointTool anchor(host);
    CameraTool camera(host);
    const ViewfinderFrame f = host.frame();
    const Point inside = plus(f.centre, 40, 30);
    const struct {
        TransformTool* tool;
        Point p;
        bool ctrl;
        D drag;
        WorkspaceCursor cursor;
    } cases[] = {
        {&scaleMove, inside, false, D::Move, WorkspaceCursor::Move},
        {&scaleMove, f.corners[2], false, D::Scale, WorkspaceCursor::Scale},
        {&scaleMove, f.corners[2], true, D::ScaleRotate, WorkspaceCursor::ScaleRotate},
        {&scaleMove, inside, true, D::Anchor, WorkspaceCursor::AnchorDrag},
        {&rotateMove, f.corners[1], false, D::Rotate, WorkspaceCursor::Rotate},
        {&rotateMove, f.centre, false, D::Move, WorkspaceCursor::Move},
        {&anchor, inside, false, D::Anchor, WorkspaceCursor::AnchorDrag},
        {&anchor, f.centre, true, D::ReversedAnchor, WorkspaceCursor::AnchorDrag},
        {&anchor, f.corners[0], false, D::Scale, WorkspaceCursor::Scale},
        {&camera, f.centre, false, D::CameraHandle, WorkspaceCursor::CameraHandle},
        {&camera, f.corners[3], false, D::ScaleRotate, WorkspaceCursor::ScaleRotate},
        {&camera, inside, true, D::Anchor, WorkspaceCursor::AnchorDrag},
        {&camera, f.centre, true, D::CameraHandle, WorkspaceCursor::CameraHandle},
    };
    for (const auto& t : cases) {
        // The hover is checked before the press, so the cursor is the one the tool shows at rest.
        t.tool->mouseMove(at(t.p, t.ctrl));
        EXPECT_EQ(host.cursor, t.cursor) << int(t.tool->id()) << " at rest";
        t.tool->leftDown(at(t.p, t.ctrl));
        EXPECT_EQ(t.tool->drag(), t.drag) << int(t.tool->id());
        // Moves and anchor drags scroll at the window's edges; corners do not.
        EXPECT_EQ(t.tool->flags() != 0,
                  t.drag == D::Move || t.drag == D::Anchor || t.drag == D::ReversedAnchor);
        t.tool->leftUp(at(t.p, t.ctrl));
    }
    // A click moved nothing and recorded nothing.
    EXPECT_EQ(host.document.history().undoCount(), 0);
    // Outside: the tool's own cursor, the anchor's with Ctrl except in the Anchor Point tool.
    const Point out = plus(f.corners[0], -100, -100);
    scaleMove.mouseMove(at(out));
    EXPECT_EQ(host.cursor, WorkspaceCursor::ScaleMoveRest);
    scaleMove.mouseMove(at(out, true));
    EXPECT_EQ(host.cursor, WorkspaceCursor::AnchorDrag);
    anchor.mouseMove(at(out, true));
    EXPECT_EQ(host.cursor, WorkspaceCursor::AnchorRest);
    // Ctrl pressed over a corner switches the cursor at once.
    scaleMove.mouseMove(at(f.corners[2]));
    EXPECT_EQ(host.cursor, WorkspaceCursor::Scale);
    // The Control key alone changes the cursor to ScaleRotate, with no mouse move needed.
    scaleMove.keyDown(ToolKey::Control, at(f.corners[2], true));
    EXPECT_EQ(host.cursor, WorkspaceCursor::ScaleRotate);
    EXPECT_EQ(scaleMove.statusText(), 354);
    scaleMove.keyUp(ToolKey::Control, at(f.corners[2]));
    EXPECT_EQ(host.cursor, WorkspaceCursor::Scale);
}

TEST(TransformTool, AMoveFollowsTheMouseAsOneStepThatUndoesExactly) {
    Host host;
    ScaleMoveTool tool(host);
    const auto before = host.keys();
    const float x0 = host.value(PosX);
    const float y0 = host.value(PosY);
    const Point c = host.frame().centre;
    const double z = host.view.zoom();
    const double w = host.view.pictureWidth();
    const double h = host.view.pictureHeight();
    // The drag moves 60 right and 40 up in all; dividing by the zoom and the picture size turns
    // pixels into picture fractions, so PosX grows by 60 / (z × w).
    drag(tool, plus(c, 5, 5), {plus(c, 20, 10), plus(c, 65, -35)});
    EXPECT_NEAR(host.value(PosX), x0 + 60.0 / (z * w), 1e-5);
    EXPECT_NEAR(host.value(PosY), y0 - 40.0 / (z * h), 1e-5);
    // The scene starts with keys at the cursor: the step changed them.
    EXPECT_EQ(host.document.history().undoCount(), 1);
    EXPECT_EQ(host.undoName(), "Keyframes Modified");
    ASSERT_TRUE(host.document.history().undo());
    EXPECT_EQ(host.keys(), before);
}

// Each case gets a fresh Host. A move of 1 right and 2 down writes nothing, a tie locks to the
// vertical axis, and a wider move changes PosX only.
TEST(TransformTool, ShiftLocksAMoveToTheAxisThatMovedMore) {
    const struct {
        const char* what;
        double dx, dy;
        bool moves, across;
    } cases[] = {
        {"1 right and 2 down is not yet a move", 1, 2, false, false},
        {"2 right and 2 down is a tie: up and down", 2, 2, true, false},
        {"5 right and 1 down: across", 5, 1, true, true},
    };
    for (const auto& t : cases) {
        Host host;
        ScaleMoveTool tool(host);
        const float x0 = host.value(PosX);
        const float y0 = host.value(PosY);
        const Point c = host.frame().centre;
        drag(tool, plus(c, 20, 0), {plus(c, 20 + t.dx, t.dy)}, false, true);
        if (!t.moves) {
            EXPECT_EQ(host.document.history().undoCount(), 0) << t.what;
            continue;
        }
        EXPECT_EQ(host.value(PosX) != x0, t.across) << t.what;
        EXPECT_EQ(host.value(PosY) != y0, !t.across) << t.what;
    }
}

TEST(TransformTool, ACornerScalesAndTurnsAboutThePositionPoint) {
    Host host;
    ScaleMoveTool scaleMove(host);
    Scene& scene = *host.scene();
    // Scale starts at 0.85 here, so the Shift case shows rounding: doubling gives 1.7, and the
    // nearest power of two is 2.
    const float s0 = host.value(Scale);
    ASSERT_FLOAT_EQ(s0, 0.85f);
    const Point c = host.frame().centre;
    const Point corner = host.frame().corners[2];
    const Point halfway{(c.x + corner.x) / 2.0, (c.y + corner.y) / 2.0};
    // Half the distance to the centre: twice the zoom; with Shift the nearest power of two.
    drag(scaleMove, corner, {halfway});
    EXPECT_NEAR(host.value(Scale), 2.0 * s0, 1e-3);
    // Each part is undone so the next one starts from the same scale.
    ASSERT_TRUE(host.document.history().undo());
    drag(scaleMove, corner, {halfway}, false, true);
    EXPECT_FLOAT_EQ(host.value(Scale), 2.0f);
    ASSERT_TRUE(host.document.history().undo());
    // Far out it stops at the parameter's end, not beyond.
    const Point far{c.x + (corner.x - c.x) * 1e-4, c.y + (corner.y - c.y) * 1e-4};
    drag(scaleMove, corner, {far});
    EXPECT_FLOAT_EQ(host.value(Scale), scene.track(Scale).maximum());
    ASSERT_TRUE(host.document.history().undo());

    // A turn and a half counter-clockwise about the centre, in steps of a twelfth of a turn.
    RotateMoveTool rotate(host);
    const Point grab = host.frame().corners[1];
    const double r = std::hypot(grab.x - c.x, grab.y - c.y);
    const double a0 = std::atan2(c.y - grab.y, grab.x - c.x);
    std::vector<Point> round;
    // Eighteen 30-degree steps make 540 degrees counter-clockwise. Angle ends at -3π, so the tool
    // carries whole turns instead of wrapping, and counter-clockwise on screen makes the angle
    // negative.
    for (int i = 1; i <= 18; ++i) {
        const double a = a0 + i * std::numbers::pi / 6.0;
        round.push_back({c.x + r * std::cos(a), c.y - r * std::sin(a)});
    }
    drag(rotate, grab, round);
    EXPECT_NEAR(host.value(Angle), -3.0 * std::numbers::pi, 2e-3);
    ASSERT_TRUE(host.document.history().undo());
    // A quarter turn clockwise: the grabbed corner follows the mouse round.
    const Point quarter{c.x + (c.y - grab.y) * -1.0 + 0.0, c.y + (grab.x - c.x)};
    drag(rotate, grab, {quarter});
    // The grabbed corner's screen angle about the centre matches the mouse's within 0.01 radians.
    const ViewfinderFrame turned = host.frame();
    const double a = std::atan2(turned.corners[1].y - c.y, turned.corners[1].x - c.x);
    EXPECT_NEAR(a, std::atan2(quarter.y - c.y, quarter.x - c.x), 0.01);
    // With Shift the angle keeps to the Degree step.
    ASSERT_TRUE(host.document.history().undo());
    // 0.12 radians is about 6.9 degrees, more than one 5-degree step, so the snapped angle is a
    // nonzero multiple of the step.
    const Point little{c.x + r * std::cos(a0 - 0.12), c.y - r * std::sin(a0 - 0.12)};
    drag(rotate, grab, {little}, false, true);
    const double steps = host.value(Angle) / host.degree;
    EXPECT_NEAR(steps, std::round(steps), 1e-4);
    EXPECT_NE(host.value(Angle), 0.0f);
}

TEST(TransformTool, AnAnchorDragLeavesTheViewfinderWhereItIs) {
    Host host;
    ScaleMoveTool tool(host);
    const ViewfinderFrame before = host.frame();
    const Point c = before.centre;
    // A Ctrl drag in the Scale/Move tool is an anchor drag. The offsets grow, every corner stays
    // within 0.05 pixels, and the centre, which is the position point, follows the mouse by (30,
    // 20).
    drag(tool, plus(c, 30, 20), {plus(c, 60, 40)}, true);
    EXPECT_GT(host.value(OffX), 0.0f);
    EXPECT_GT(host.value(OffY), 0.0f);
    const ViewfinderFrame after = host.frame();
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(after.corners[i].x, before.corners[i].x, 0.05) << i;
        EXPECT_NEAR(after.corners[i].y, before.corners[i].y, 0.05) << i;
    }
    // The anchor (the position point) went where the mouse went.
    EXPECT_NEAR(after.centre.x, c.x + 30, 0.05);
    EXPECT_NEAR(after.centre.y, c.y + 20, 0.05);

    // The Anchor Point tool with Ctrl moves the viewfinder over the picture instead, the anchor
    // staying on its picture point.
    AnchorPointTool anchor(host);
    const float x = host.value(PosX);
    const float offX = host.value(OffX);
    // Dragging back by (-30, -20) doubles the offset that the first drag made. PosX stays put, and
    // the whole frame shifts by the drag.
    drag(anchor, after.centre, {plus(after.centre, -30, -20)}, true);
    EXPECT_FLOAT_EQ(host.value(PosX), x);
    EXPECT_NEAR(host.value(OffX), 2.0f * offX, 1e-5);
    EXPECT_NEAR(host.frame().corners[0].x, before.corners[0].x - 30, 0.05);
    EXPECT_NEAR(host.frame().corners[0].y, before.corners[0].y - 20, 0.05);
}

TEST(TransformTool, TheCameraHandleTiltsByTheFormula) {
    Host host;
    CameraTool tool(host);
    const Point c = host.frame().centre;
    // A drag of 30 right and 20 up gives asin(-0.3) and asin(0.2), which is pixels over a
    // 100-pixel reach with x negated and screen y flipped.
    drag(tool, c, {plus(c, 30, -20)});
    EXPECT_NEAR(host.value(CamAngleA), std::asin(-0.3), 1e-5);
    EXPECT_NEAR(host.value(CamAngleB), std::asin(0.2), 1e-5);
    // The handle is drawn where it was dragged to.
    const Point handle = TransformTool::cameraHandle(*host.scene(), host.frame().centre);
    EXPECT_NEAR(handle.x, c.x + 30, 1e-3);
    EXPECT_NEAR(handle.y, c.y - 20, 1e-3);
    // Beyond 100 pixels the handle stops; the angles stay in their range.
    drag(tool, handle, {plus(c, 400, 0)});
    EXPECT_FLOAT_EQ(host.value(CamAngleA), host.scene()->track(CamAngleA).minimum());
}

TEST(TransformTool, ArrowKeysMoveByOnePixelEachAStep) {
    Host host;
    RotateMoveTool tool(host);
    const float x0 = host.value(PosX);
    // Each arrow press is its own undo step; at zoom 1 a pixel is 1/pictureWidth of the picture,
    // so two presses add 2/w.
    EXPECT_TRUE(tool.keyDown(ToolKey::Right, {}));
    EXPECT_TRUE(tool.keyDown(ToolKey::Right, {}));
    EXPECT_NEAR(host.value(PosX), x0 + 2.0 / host.view.pictureWidth(), 1e-6);
    EXPECT_EQ(host.document.history().undoCount(), 2);
    // At the end of the range a key does nothing.
    ASSERT_TRUE(host.gesture.setValues(*host.scene(), {{PosY, -2.0f}}));
    host.gesture.finish();
    const int steps = host.document.history().undoCount();
    EXPECT_TRUE(tool.keyDown(ToolKey::Up, {}));
    EXPECT_FLOAT_EQ(host.value(PosY), -2.0f);
    EXPECT_EQ(host.document.history().undoCount(), steps);
}

TEST(GestureEdit, TheStepIsNamedAfterWhatTheWritesDid) {
    Host host;
    Scene& scene = *host.scene();
    GestureEdit& edit = host.gesture;
    ASSERT_TRUE(scene.setCursor(0.5f));
    // Blur is in no locked group: each write is one key.
    edit.setValues(scene, {{Blur, 10.0f}});
    EXPECT_EQ(edit.pending(), 4001);
    edit.setValues(scene, {{Blur, 20.0f}});
    EXPECT_EQ(edit.pending(), 4001);
    ASSERT_TRUE(scene.setCursor(0.7f));
    edit.setValues(scene, {{Blur, 30.0f}});
    EXPECT_EQ(edit.pending(), 4002);
    edit.finish();
    EXPECT_EQ(host.undoName(), "Keyframes Added");
    // 500 is beyond Blur's range, so the value written is 100; the id changes and the step becomes
    // "Keyframes Modified".
    edit.setValues(scene, {{Blur, 500.0f}});
    EXPECT_EQ(edit.pending(), 4010);
    // Past the end of the range: the end.
    EXPECT_FLOAT_EQ(scene.evaluate(Blur, 0.7f), 100.0f);
    edit.finish();
    EXPECT_EQ(host.undoName(), "Keyframes Modified");
    // A gesture that changed nothing records nothing.
    edit.finish();
    EXPECT_EQ(host.document.history().undoCount(), 2);
}

TEST(NavigationTools, PanDragsTheScrollPositionAndTheMagnifierZooms) {
    Host host;
    PanTool pan(host);
    EXPECT_EQ(host.cursor, WorkspaceCursor::Pan);
    const int x0 = host.view.scrollX();
    const int y0 = host.view.scrollY();
    // The mouse moves by (-50, -20) and the scroll position by (+50, +20), so the picture follows
    // the mouse.
    drag(pan, {500, 400}, {{480, 390}, {450, 380}});
    EXPECT_EQ(host.view.scrollX(), x0 + 50);
    EXPECT_EQ(host.view.scrollY(), y0 + 20);

    MagnifierTool magnifier(host);
    // A click zooms in twice about the point, which comes to the middle.
    const double z = host.view.zoom();
    const Point picked = host.view.fromScreen(300, 200);
    // A click with no moves doubles the zoom, and the point under the mouse comes to within 2
    // pixels of the view's middle.
    drag(magnifier, {300, 200}, {});
    EXPECT_NEAR(host.view.zoom(), 2.0 * z, 0.01 * z);
    const Point middle = host.view.toScreen(picked.x, picked.y);
    EXPECT_NEAR(middle.x, host.view.viewWidth() / 2.0, 2.0);
    EXPECT_NEAR(middle.y, host.view.viewHeight() / 2.0, 2.0);
    // Ctrl+click zooms out; Ctrl shows the other cursor at once.
    magnifier.keyDown(ToolKey::Control, {});
    EXPECT_EQ(host.cursor, WorkspaceCursor::ZoomOut);
    drag(magnifier, {500, 400}, {}, true);
    EXPECT_NEAR(host.view.zoom(), z, 0.02 * z);
    // A box zooms to the box: 100 pixels each way fill the window's height.
    const double before = host.view.zoom();
    // While the box is dragged the overlay holds one rectangle; after release it is empty.
    magnifier.leftDown(at({100, 100}));
    magnifier.mouseMove(at({150, 150}));
    EXPECT_EQ(magnifier.overlay().size(), 1u);
    EXPECT_EQ(host.cursor, WorkspaceCursor::Move);
    magnifier.leftUp(at({200, 200}));
    EXPECT_TRUE(magnifier.overlay().empty());
    // The window is wider than it is tall, so its height decides: 100 pixels grow to fill
    // viewHeight.
    EXPECT_NEAR(host.view.zoom(), before * host.view.viewHeight() / 100.0, 1e-9);
    // A right click selects the partner tool.
    magnifier.rightUp(at({0, 0}));
    EXPECT_EQ(host.selected, ToolId::Pan);
}

// A path of three points: PosX keyed at 0, 0.5 and 1, PosY at 0 and 1 only; one undo step.
void threePoints(Host& host, InterpolationMode mode = InterpolationMode::Spline) {
    Scene& scene = *host.scene();
    scene.deleteAllKeys();
    const auto key = [&](int parameter, float time, float value) {
        KeyframeDesc desc;
        desc.time = time;
        desc.value = value;
        desc.mode = mode;
        desc.mask = KF_VALUE | KF_TIME | KF_MODE;
        ASSERT_NE(scene.setKeyAtTime(parameter, time, desc), 0);
    };
    key(PosX, 0.0f, 0.2f);
    key(PosX, 0.5f, 0.5f);
    key(PosX, 1.0f, 0.8f);
    key(PosY, 0.0f, 0.3f);
    key(PosY, 1.0f, 0.7f);
    // The position's group lock gave PosY a key beside PosX's at 0.5.
    ASSERT_EQ(scene.keyCount(PosY), 3);
    ASSERT_TRUE(scene.deleteKey(PosY, 1));
    host.document.history().record(4010);
}

TEST(MotionPath, PointsAtEveryPositionKeyDrawnByTheirModes) {
    Host host;
    Scene& scene = *host.scene();
    threePoints(host);
    const MotionPath path(scene);
    ASSERT_EQ(path.points().size(), 3u);
    // Point 1 (time 0.5) has a PosX key but no PosY key, so its v is PosY's value there.
    EXPECT_TRUE(path.points()[1].keyX);
    EXPECT_FALSE(path.points()[1].keyY);
    // Where PosY has no key, its value there.
    EXPECT_FLOAT_EQ(path.points()[1].v, scene.evaluate(PosY, 0.5f));
    EXPECT_EQ(path.segment(0).shape, MotionPath::Shape::Curve);
    // The curve runs from the point to the next through the position in between.
    const std::vector<Point> curve = path.curve(0, host.view);
    ASSERT_GT(curve.size(), 2u);
    const Point first = host.view.toScreen(0.2, 0.3);
    EXPECT_NEAR(curve.front().x, first.x, 1e-3);
    const Point middle = curve[curve.size() / 2];
    const Point u = host.view.fromScreen(middle.x, middle.y);
    EXPECT_GT(u.x, 0.2);
    EXPECT_LT(u.x, 0.5);
    // No step shorter than a thirtieth of a second: half a 5-second scene is at most 76 steps.
    EXPECT_LE(curve.size(), 2u + 75u);

    const struct {
        InterpolationMode mode;
        MotionPath::Shape shape;
    } modes[] = {
        {InterpolationMode::Constant, MotionPath::Shape::Dotted},
        {InterpolationMode::Linear, MotionPath::Shape::Dashed},
    };
    // Constant draws dotted and Linear dashed. A constant PosY with a moving PosX draws an elbow
    // that goes across first and records PosX's mode as moving.
    for (const auto& m : modes) {
        threePoints(host, m.mode);
        EXPECT_EQ(MotionPath(scene).segment(0).shape, m.shape) << int(m.mode);
    }
    // PosY constant, PosX moving: across first.
    threePoints(host, InterpolationMode::Linear);
    KeyframeDesc constant;
    constant.mode = InterpolationMode::Constant;
    constant.mask = KF_MODE;
    ASSERT_NE(scene.setKeyAtTime(PosY, 0.0f, constant), 0);
    EXPECT_EQ(MotionPath(scene).segment(0).shape, MotionPath::Shape::ElbowAcross);
    EXPECT_EQ(MotionPath(scene).segment(0).moving, InterpolationMode::Linear);
}

TEST(PathTool, APressHitsWithinFourPixelsAndDragsThePointAtItsTime) {
    const struct {
        double off;
        bool hits;
    } presses[] = {{0, true}, {4, true}, {4.5, false}, {5, false}, {-4, true}};
    // Each press goes off by the same amount in x and in y: 4 pixels each way still hits the point
    // at 0.5 and starts a point drag, while 4.5 misses.
    for (const auto& t : presses) {
        Host host;
        Scene& scene = *host.scene();
        threePoints(host);
        PathTool tool(host);
        const MotionPath::PathPoint& q = MotionPath(scene).points()[1];
        const Point p = host.view.toScreen(q.u, q.v);
        tool.leftDown(at(plus(p, t.off, -t.off)));
        EXPECT_EQ(tool.selected() == 0.5f, t.hits) << t.off;
        EXPECT_EQ(tool.drag() == PathTool::Drag::Point, t.hits) << t.off;
        tool.leftUp(at(plus(p, t.off, -t.off)));
    }
    Host host;
    Scene& scene = *host.scene();
    threePoints(host);
    // With the cursor at 0.25, the write still goes to the point's own time of 0.5.
    ASSERT_TRUE(scene.setCursor(0.25f));
    PathTool tool(host);
    const auto before = host.keys();
    const Point p = host.view.toScreen(0.5, scene.evaluate(PosY, 0.5f));
    drag(tool, p, {plus(p, 20, 10), plus(p, 40, 30)});
    // Written at the point's time, not the cursor's; PosY gains a key there.
    const Point moved = host.view.fromScreen(p.x + 40, p.y + 30);
    EXPECT_NEAR(scene.evaluate(PosX, 0.5f), moved.x, 1e-5);
    EXPECT_NEAR(scene.evaluate(PosY, 0.5f), moved.y, 1e-5);
    // PosY had no key at 0.5, so one is added there and the step is named "Keyframe Added"; undo
    // restores every key exactly.
    EXPECT_EQ(MotionPath(scene).points()[1].keyY, true);
    EXPECT_EQ(host.undoName(), "Keyframe Added");
    ASSERT_TRUE(host.document.history().undo());
    EXPECT_EQ(host.keys(), before);
    // A press on nothing clears the selection.
    tool.leftDown(at({5, 5}));
    tool.leftUp(at({5, 5}));
    // selected() goes negative when nothing is selected.
    EXPECT_LT(tool.selected(), 0.0f);
}

TEST(PathTool, HandlesShapeTheTangentAndTheWholePathMovesWithCtrl) {
    Host host;
    Scene& scene = *host.scene();
    threePoints(host);
    PathTool tool(host);
    const MotionPath path(scene);
    const Point last = host.view.toScreen(path.points()[2].u, path.points()[2].v);
    // Select the last point; its incoming handle is drawn (both segments spline).
    tool.leftDown(at(last));
    tool.leftUp(at(last));
    const auto handle = MotionPath(scene).incoming(2, host.view);
    ASSERT_TRUE(handle && handle->drawn);
    drag(tool, handle->at, {plus(last, -50, -20)});
    KeyframeDesc kx;
    KeyframeDesc ky;
    ASSERT_TRUE(scene.getKey(PosX, 2, kx));
    ASSERT_TRUE(scene.getKey(PosY, 1, ky));
    EXPECT_FLOAT_EQ(kx.slope, 100.0f);
    EXPECT_EQ(kx.userDefined, 1);
    EXPECT_EQ(ky.userDefined, 1);
    // The incoming handle counts from the mouse to the point; the longer side by the ratio.
    const double w = host.view.pictureWidth();
    const double h = host.view.pictureHeight();
    ASSERT_GE(w, h);
    // The handle reaches 50 pixels across and 20 up, at 0.03 per pixel: PosY's length is 0.03 × 20
    // = 0.6, and PosX's, being on the longer side, is scaled by h/w.
    EXPECT_NEAR(kx.inLength, 0.03 * 50.0 * h / w, 1e-5);
    EXPECT_NEAR(ky.inLength, 0.03 * 20.0, 1e-5);
    // The handle is drawn where it was dropped.
    const auto shaped = MotionPath(scene).incoming(2, host.view);
    EXPECT_NEAR(shaped->at.x, last.x - 50, 1.0);
    EXPECT_NEAR(shaped->at.y, last.y - 20, 1.0);
    EXPECT_EQ(kx.value, 0.8f);  // values stay
    ASSERT_TRUE(host.document.history().undo());

    // Ctrl drags every position key by the movement.
    drag(tool, {10, 10}, {{30, 10}, {40, 20}}, true);
    const double z = host.view.zoom();
    ASSERT_TRUE(scene.getKey(PosX, 0, kx));
    EXPECT_NEAR(kx.value, 0.2 + 30.0 / (z * w), 1e-5);
    ASSERT_TRUE(scene.getKey(PosY, 1, ky));
    EXPECT_NEAR(ky.value, 0.7 + 10.0 / (z * h), 1e-5);
    EXPECT_EQ(host.undoName(), "Keyframes Modified");
}

// At 0.5 only PosX has a key, so one key goes ("Keyframe Deleted"); at 1.0 both have one, so PosY
// drops to 1 key. The second Delete finds no selection and returns false.
TEST(PathTool, DeleteRemovesTheSelectedPointsKeysAsOneStep) {
    const struct {
        float time;
        const char* step;
        int xLeft, yLeft;
    } cases[] = {
        {0.5f, "Keyframe Deleted", 2, 2},  // PosX alone had a key there
        {1.0f, "Keyframes Deleted", 2, 1},
    };
    for (const auto& t : cases) {
        Host host;
        Scene& scene = *host.scene();
        threePoints(host);
        PathTool tool(host);
        const MotionPath path(scene);
        const auto& q = path.points()[path.indexAt(t.time)];
        const Point p = host.view.toScreen(q.u, q.v);
        tool.leftDown(at(p));
        tool.leftUp(at(p));
        EXPECT_TRUE(tool.keyDown(ToolKey::Delete, {}));
        EXPECT_EQ(host.undoName(), t.step);
        EXPECT_EQ(scene.keyCount(PosX), t.xLeft);
        EXPECT_EQ(scene.keyCount(PosY), t.yLeft);
        EXPECT_LT(tool.selected(), 0.0f);
        EXPECT_FALSE(tool.keyDown(ToolKey::Delete, {}));
    }
}

TEST(ConfigValues, TheZAngleSplitsIntoTurnsAndTheRest) {
    const struct {
        double angle;
        int turns;
        double rest;
    } cases[] = {
        {-7.5, 1, 7.5 - 2.0 * std::numbers::pi},  // 1 turn and 1.2168 (69.7 degrees)
        {7.5, -1, -(7.5 - 2.0 * std::numbers::pi)},
        {-3.5, 1, 3.5 - 2.0 * std::numbers::pi},  // past half a turn: the rest comes back
        {0.0, 0, 0.0},
        {-1.0, 0, 1.0},
    };
    for (const auto& c : cases) {
        // In every case turns is -angle/(2π) rounded to the nearest whole turn, and rest is -angle
        // minus those turns: -7.5 gives 7.5/6.283 ≈ 1.19, so 1 turn and a rest of 7.5 - 2π ≈
        // 1.217. joinAngle must invert the split exactly.
        const SplitAngle split = splitAngle(c.angle);
        EXPECT_EQ(split.turns, c.turns) << c.angle;
        EXPECT_NEAR(split.rest, c.rest, 1e-12) << c.angle;
        EXPECT_NEAR(joinAngle(split), c.angle, 1e-12) << c.angle;
    }
    EXPECT_NEAR(splitAngle(-7.5).rest * 180.0 / std::numbers::pi, 69.7, 0.05);
}

TEST(ConfigValues, ControlsShowAndWriteTheirOwnUnits) {
    Host host;
    Scene& scene = *host.scene();
    const ConfigValues values(scene);
    const double w = scene.picture().width();
    // PosX is shown in pixels, as value × width rounded; its range of -2w..3w is -2..3 in picture
    // fractions.
    EXPECT_EQ(values.shown(ConfigControl::PosX), std::round(host.value(PosX) * w));
    const ControlRange x = values.range(ConfigControl::PosX);
    EXPECT_EQ(x.minimum, -2.0 * w);
    EXPECT_EQ(x.maximum, 3.0 * w);
    // A reading past the end writes the end; pixels become fractions of the picture.
    const struct {
        ConfigControl control;
        double reading;
        int parameter;
        double value;
    } writes[] = {
        {ConfigControl::PosX, 100.0, PosX, 100.0 / w},
        {ConfigControl::PosY, 1e9, PosY, 3.0},
        {ConfigControl::OffX, -5.0, OffX, -1.0},
        {ConfigControl::AngleA, 30.0, CamAngleA, std::numbers::pi / 6.0},
        {ConfigControl::Blur, 12.0, Blur, 12.0},
        {ConfigControl::Turns, 2.0, Angle, -4.0 * std::numbers::pi},
        {ConfigControl::AngleZ, 90.0, Angle, -std::numbers::pi / 2.0},
    };
    // Readings convert to the parameter's units and clamp: 1e9 pixels of PosY stops at 3, OffX -5
    // at -1, 30 degrees becomes π/6, and turns and the Z angle are negated (2 turns is -4π).
    for (const auto& c : writes) {
        const GestureEdit::Value v = values.written(c.control, c.reading);
        EXPECT_EQ(v.parameter, c.parameter) << int(c.control);
        EXPECT_NEAR(v.value, c.value, 1e-5) << int(c.control);
    }
    // The zoom factor and the Z angle's parts come back as they were written.
    host.gesture.setValues(scene, {values.written(ConfigControl::Scale, 2.5)});
    EXPECT_NEAR(values.shown(ConfigControl::Scale), 2.5, 1e-5);
    // -7.5 shows 1 turn; writing the Z angle as -10 degrees keeps that turn and shows -10 back.
    host.gesture.setValues(scene, {{Angle, -7.5f}});
    EXPECT_EQ(values.shown(ConfigControl::Turns), 1.0);
    host.gesture.setValues(scene, {values.written(ConfigControl::AngleZ, -10.0)});
    EXPECT_EQ(values.shown(ConfigControl::Turns), 1.0);
    EXPECT_NEAR(values.shown(ConfigControl::AngleZ), -10.0, 1e-4);
}

TEST(AutoScroll, SpeedsUpFromOnePixelPer100MsToSevenPer25) {
    // The edges are exclusive at the size: x = 100 of a 100-wide area is past the right edge, -1
    // is past the left, and (0, 0) is inside.
    EXPECT_EQ(AutoScroll::edgesOf(-1, 5, 100, 50), AutoScroll::kLeft);
    EXPECT_EQ(AutoScroll::edgesOf(100, 50, 100, 50), AutoScroll::kRight | AutoScroll::kBottom);
    EXPECT_EQ(AutoScroll::edgesOf(0, 0, 100, 50), 0u);
    AutoScroll scroll;
    scroll.follow(AutoScroll::kTop);
    std::vector<std::pair<int, int>> ticks;  // interval, pixels
    // Each tick shortens the interval by 5 ms from 100. At 80 ms the step grows from 1 pixel to 3,
    // and from the fifteenth tick on it holds at 25 ms and 7 pixels.
    for (int i = 0; i < 17; ++i) {
        const int interval = scroll.interval();
        ticks.emplace_back(interval, scroll.tick());
    }
    EXPECT_EQ(ticks.front(), std::make_pair(100, 1));
    EXPECT_EQ(ticks[3], std::make_pair(85, 1));
    EXPECT_EQ(ticks[4], std::make_pair(80, 3));
    EXPECT_EQ(ticks[15], std::make_pair(25, 7));
    EXPECT_EQ(ticks[16], std::make_pair(25, 7));
    // Back inside and out again: slow again.
    scroll.follow(0);
    EXPECT_FALSE(scroll.running());
    scroll.follow(AutoScroll::kLeft);
    EXPECT_EQ(scroll.interval(), 100);
}

}  // namespace
}  // namespace pm::ui
