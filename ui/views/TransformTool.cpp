/*
 * Gives the viewfinder tools their shared behaviour. ViewfinderFrame::of maps the scene's
 * evaluated corners at the cursor time to screen points, and hitTest sorts a mouse point into
 * centre, corner, inside or outside. Each subclass's dragFor turns that zone, with Ctrl, into a
 * Drag. leftDown records the values at the press; step then sends each mouse move to moveStep,
 * anchorStep, cornerStep or cameraStep, which write parameters through host().edits() and ask for
 * the overlay to be redrawn. Without a drag, Ctrl and Shift only refresh the cursor and arrow keys
 * nudge the position.
 */
#include "ui/views/TransformTool.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/MotionContext.h"
#include "core/MotionParameter.h"
#include "core/MotionTables.h"
#include "core/Scene.h"
#include "render/CameraGeometry.h"
#include "ui/views/GestureEdit.h"

namespace pm::ui {

namespace {

using Point = WorkspaceGeometry::Point;

// Compared with distance2, so the centre catches points within 10 pixels.
constexpr double kCentreReach2 = 100.0;  // squared pixels
// Also squared pixels: a corner catches points within sqrt(15), about 3.87 pixels.
constexpr double kCornerReach2 = 15.0;
// Plain pixels, per axis for the corner snap and squared for the camera handle test.
constexpr double kCornerSnap = 4.0;
// Summed |dx| + |dy| in pixels that a Shift move must pass before its axis is chosen.
constexpr double kShiftLockStart = 3.0;
constexpr double kFineAngle = 0.0017453292522222226;  // 0.1 degree
// Pixel length of the camera handle at full tilt; cameraStep also clamps the drag to this radius.
constexpr double kHandleReach = 100.0;
// Range a corner drag clamps the scale to.
constexpr double kMinScale = 0.01;
constexpr double kMaxScale = 100.0;

// Status texts.
constexpr int kMoveText = 352;
constexpr int kScaleMoveText = 353;
constexpr int kScaleText = 354;
constexpr int kRotateMoveText = 355;
constexpr int kScaleRotateText = 357;
constexpr int kCameraText = 358;
constexpr int kCameraHandleText = 359;

double distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

double distance2(Point a, Point b) {
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

// The mouse's angle about a point, counter-clockwise on the screen.
double angleAbout(Point centre, Point p) {
    // Screen y grows downwards, so it is flipped: a point straight above the centre gives pi/2.
    return std::atan2(centre.y - p.y, p.x - centre.x);
}

// Either the All group or the Camera group being locked counts.
bool cameraLocked(const Scene& scene) {
    const MotionTables& tables = scene.context().motionTables();
    return tables.group(GroupAll).locked() || tables.group(GroupCamera).locked();
}

}  // namespace

// An invalid frame is returned when there is no picture or the scene has no length; callers test
// valid before using the points.
ViewfinderFrame ViewfinderFrame::of(const Scene& scene, const WorkspaceGeometry& geometry) {
    ViewfinderFrame frame;
    if (!geometry.hasPicture() || scene.length() <= 0) {
        return frame;
    }
    // c holds x, y pairs, so corner k is c[2k], c[2k + 1].
    const FrameCorners c = evalSceneCorners(scene, scene.cursor(), 0.0);
    // The corners come top left, top right, bottom left, bottom right.
    const int order[] = {0, 1, 3, 2};
    // Reordered to TL, TR, BR, BL so that the four points run round the edge, as the polygon test
    // and overlay need.
    for (int i = 0; i < 4; ++i) {
        frame.corners[i] = geometry.toScreen(c[2 * order[i]], c[2 * order[i] + 1]);
    }
    // The centre is the evaluated position, not the middle of the corners.
    frame.centre = geometry.toScreen(scene.evaluate(PosX, scene.cursor()),
                                     scene.evaluate(PosY, scene.cursor()));
    frame.valid = true;
    return frame;
}

bool ViewfinderFrame::contains(Point p) const {
    if (!valid) {
        return false;
    }
    // Crossings of a ray to the right.
    bool inside = false;
    // Even-odd test: j trails i, so the edges are 3-0, 0-1, 1-2 and 2-3.
    for (int i = 0, j = 3; i < 4; j = i++) {
        const Point& a = corners[i];
        const Point& b = corners[j];
        // The first half skips edges that do not straddle p.y, horizontal ones included, so b.y -
        // a.y is never zero in the division.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
            inside = !inside;
        }
    }
    return inside;
}

TransformTool::TransformTool(ToolHost& host) : DragTool(host), m_cursor(WorkspaceCursor::Move) {}

TransformTool::Zone TransformTool::hitTest(const ViewfinderFrame& frame, Point p, int* corner) {
    if (!frame.valid) {
        return Zone::Outside;
    }
    // The centre is tested first, so in a frame small enough for a corner to lie within 10 pixels
    // of the centre, the press goes to the centre.
    if (distance2(p, frame.centre) < kCentreReach2) {
        return Zone::Centre;
    }
    // The first corner in range wins.
    for (int i = 0; i < 4; ++i) {
        if (distance2(p, frame.corners[i]) <= kCornerReach2) {
            if (corner != nullptr) {
                *corner = i;
            }
            return Zone::Corner;
        }
    }
    return frame.contains(p) ? Zone::Inside : Zone::Outside;
}

double TransformTool::powerOfTwo(double scale) {
    // Written so that NaN fails too; zero, negative and NaN scales come back unchanged.
    if (!(scale > 0.0)) {
        return scale;
    }
    // Rounds log2(2 * scale), then halves: 0.75 gives log2(1.5) + 0.5 = 1.08, trunc 1, result 1;
    // 0.7 gives 0.99, trunc 0, result 0.5; 3 gives 3.08, result 4.
    return std::pow(2.0, std::trunc(std::log2(2.0 * scale) + 0.5)) / 2.0;
}

Point TransformTool::cameraHandle(const Scene& scene, Point centre) {
    const float t = scene.cursor();
    // With no tilt, u and v are zero and the handle sits on the centre; full tilt pushes it up to
    // kHandleReach pixels.
    const double u = -kHandleReach * std::sin(scene.evaluate(CamAngleA, t));
    const double v = -kHandleReach * std::sin(scene.evaluate(CamAngleB, t));
    const double z = scene.evaluate(Angle, t);
    // (u, v) is turned by the viewfinder's Angle so that the handle turns with the frame.
    return {centre.x + std::cos(z) * u - std::sin(z) * v,
            centre.y + std::sin(z) * u + std::cos(z) * v};
}

unsigned TransformTool::flags() const {
    // Only drags that follow the mouse across the picture ask for auto-scrolling; scale, rotate
    // and camera drags do not.
    const bool scrolls =
        m_drag == Drag::Move || m_drag == Drag::Anchor || m_drag == Drag::ReversedAnchor;
    return scrolls ? kAutoScroll : 0;
}

WorkspaceCursor TransformTool::cursorFor(Drag drag) const {
    switch (drag) {
        case Drag::Move:
            return WorkspaceCursor::Move;
        case Drag::Scale:
            return WorkspaceCursor::Scale;
        case Drag::Rotate:
            return WorkspaceCursor::Rotate;
        case Drag::ScaleRotate:
            return WorkspaceCursor::ScaleRotate;
        case Drag::Anchor:
        case Drag::ReversedAnchor:
            return WorkspaceCursor::AnchorDrag;
        case Drag::CameraHandle:
            return WorkspaceCursor::CameraHandle;
        case Drag::None:
            break;
    }
    // No drag shows the tool's cursor for outside the viewfinder.
    return restCursor();
}

int TransformTool::statusText() const {
    switch (m_cursor) {
        case WorkspaceCursor::Scale:
            return kScaleText;
        case WorkspaceCursor::ScaleRotate:
            // The ScaleMove tool shows scale text for this cursor, the other tools the
            // scale-and-rotate text.
            return id() == ToolId::ScaleMove ? kScaleText : kScaleRotateText;
        case WorkspaceCursor::Move:
            return kMoveText;
        case WorkspaceCursor::CameraHandle:
            return kCameraHandleText;
        case WorkspaceCursor::RotateMoveRest:
            return kRotateMoveText;
        case WorkspaceCursor::ScaleMoveRest:
            return kScaleMoveText;
        case WorkspaceCursor::CameraRest:
            return kCameraText;
        default:
            return 0;
    }
}

void TransformTool::showRestCursor(const ToolInput& in) {
    Scene* scene = host().scene();
    const ViewfinderFrame frame =
        scene != nullptr ? ViewfinderFrame::of(*scene, geometry()) : ViewfinderFrame{};
    const Zone zone = hitTest(frame, {in.x, in.y});
    Drag drag = dragFor(zone, in.ctrl);
    // Within 4 pixels of the camera handle, the Camera tool's handle wins over the zone.
    if (id() == ToolId::Camera && scene != nullptr && frame.valid &&
        distance2({in.x, in.y}, cameraHandle(*scene, frame.centre)) <= kCornerSnap * kCornerSnap) {
        drag = Drag::CameraHandle;
    }
    // Ctrl outside the viewfinder shows the anchor cursor, though dragFor may start nothing there.
    m_cursor = zone == Zone::Outside && in.ctrl && anchorCursorOutside()
                   ? WorkspaceCursor::AnchorDrag
                   : cursorFor(drag);
    host().showCursor(m_cursor);
}

void TransformTool::leftDown(const ToolInput& in) {
    Scene* scene = host().scene();
    if (scene == nullptr) {
        return;
    }
    const ViewfinderFrame frame = ViewfinderFrame::of(*scene, geometry());
    int corner = 0;
    Point p{in.x, in.y};
    const Zone zone = hitTest(frame, p, &corner);
    m_drag = dragFor(zone, in.ctrl);
    const Point handle = cameraHandle(*scene, frame.centre);
    // Same handle test as showRestCursor, so the cursor shown before the press matches the drag
    // started.
    if (id() == ToolId::Camera && frame.valid &&
        distance2(p, handle) <= kCornerSnap * kCornerSnap) {
        m_drag = Drag::CameraHandle;
    }
    if (m_drag == Drag::None) {
        return;
    }
    // A Corner hit is already within sqrt(15) < 4 pixels, so this holds for each corner press and
    // the press is taken at the corner itself.
    if (zone == Zone::Corner && std::abs(p.x - frame.corners[corner].x) <= kCornerSnap &&
        std::abs(p.y - frame.corners[corner].y) <= kCornerSnap) {
        p = frame.corners[corner];
    }
    const float t = scene->cursor();
    m_press = {in.x, in.y};
    m_last = in;
    m_startX = scene->evaluate(PosX, t);
    m_startY = scene->evaluate(PosY, t);
    m_startScale = scene->evaluate(Scale, t);
    // Negated because angleAbout turns counter-clockwise on the screen; cornerStep negates back
    // before writing.
    m_startRotation = -scene->evaluate(Angle, t);
    m_startDistance = distance(p, frame.centre);
    m_pressAngle = m_lastAngle = angleAbout(frame.centre, p);
    m_turns = 0;
    // Shift at the press leaves the axis undecided (0) until moveStep sees enough movement;
    // otherwise the move is free.
    m_axisLock = in.shift ? 0 : -1;
    m_moving = m_drag == Drag::Move;
    // The offset keeps the grabbed point under the mouse: the centre, or the handle, follows mouse
    // minus m_grab.
    m_grab = m_drag == Drag::CameraHandle ? Point{p.x - handle.x, p.y - handle.y}
                                          : Point{p.x - frame.centre.x, p.y - frame.centre.y};
    m_cursor = cursorFor(m_drag);
    host().showCursor(m_cursor);
}

void TransformTool::step(const ToolInput& in) {
    Scene* scene = host().scene();
    if (scene == nullptr || !geometry().hasPicture()) {
        return;
    }
    switch (m_drag) {
        case Drag::Move:
        case Drag::Anchor:
        case Drag::ReversedAnchor: {
            // Ctrl, read again at every move, turns a move into an anchor drag and back.
            const Drag now = dragFor(Zone::Inside, in.ctrl);
            if (now == Drag::Move) {
                if (!m_moving) {
                    // Back from moving the anchor: grabbed where the mouse is now.
                    const ViewfinderFrame frame = ViewfinderFrame::of(*scene, geometry());
                    m_grab = {m_last.x - frame.centre.x, m_last.y - frame.centre.y};
                    m_moving = true;
                }
                moveStep(*scene, in);
            } else {
                m_moving = false;
                anchorStep(*scene, in, now == Drag::ReversedAnchor);
            }
            // A None from the table keeps the current drag kind.
            if (now != Drag::None) {
                m_drag = now;
            }
            break;
        }
        case Drag::Scale:
        case Drag::Rotate:
        case Drag::ScaleRotate:
            cornerStep(*scene, in);
            break;
        case Drag::CameraHandle:
            cameraStep(*scene, in);
            break;
        case Drag::None:
            return;
    }
    host().overlayChanged();
}

void TransformTool::moveStep(Scene& scene, const ToolInput& in) {
    const WorkspaceGeometry& g = geometry();
    if (m_axisLock == 0) {
        const double dx = std::abs(in.x - m_press.x);
        const double dy = std::abs(in.y - m_press.y);
        // Example: dx 5, dy 2 passes 3 and locks across (1); dx 1, dy 2 stays undecided and
        // nothing is written.
        if (dx + dy <= kShiftLockStart) {
            return;
        }
        m_axisLock = dx > dy ? 1 : 2;
    }
    // The new centre in scene units: the mouse less the grab offset, mapped back from the screen.
    const Point at = g.fromScreen(in.x - m_grab.x, in.y - m_grab.y);
    // Lock 1 keeps y at its press value, lock 2 keeps x; -1 moves both.
    const double x = m_axisLock == 2 ? m_startX : at.x;
    const double y = m_axisLock == 1 ? m_startY : at.y;
    host().edits().setValues(scene, {{PosX, static_cast<float>(x)}, {PosY, static_cast<float>(y)}});
}

void TransformTool::anchorStep(Scene& scene, const ToolInput& in, bool reversed) {
    const ViewfinderFrame frame = ViewfinderFrame::of(scene, geometry());
    if (!frame.valid) {
        return;
    }
    const Point& tl = frame.corners[0];
    const double width = distance(tl, frame.corners[1]);
    const double height = distance(tl, frame.corners[3]);
    // A collapsed frame has no axes to divide by, so the step is skipped.
    if (width < 1e-9 || height < 1e-9) {
        return;
    }
    // The viewfinder's own axes on the screen, and the mouse's movement along them.
    const Point ex{(frame.corners[1].x - tl.x) / width, (frame.corners[1].y - tl.y) / width};
    const Point ey{(frame.corners[3].x - tl.x) / height, (frame.corners[3].y - tl.y) / height};
    const double mx = in.x - m_last.x;
    const double my = in.y - m_last.y;
    const double sign = reversed ? -1.0 : 1.0;
    const float t = scene.cursor();
    const KeyframeTrack& trackX = scene.track(OffX);
    const KeyframeTrack& trackY = scene.track(OffY);
    const double offX = scene.evaluate(OffX, t);
    const double offY = scene.evaluate(OffY, t);
    // Offsets are in half viewfinder widths and heights.
    const double newX = std::clamp(offX + sign * 2.0 * (mx * ex.x + my * ex.y) / width,
                                   double(trackX.minimum()), double(trackX.maximum()));
    const double newY = std::clamp(offY + sign * 2.0 * (mx * ey.x + my * ey.y) / height,
                                   double(trackY.minimum()), double(trackY.maximum()));
    if (reversed) {
        // The anchor goes the other way over the picture; the position stays.
        host().edits().setValues(
            scene, {{OffX, static_cast<float>(newX)}, {OffY, static_cast<float>(newY)}});
        return;
    }
    // The position goes with the anchor by as much as the anchor moved, so that the viewfinder
    // stays where it is.
    const double ax = (newX - offX) * width / 2.0;
    const double ay = (newY - offY) * height / 2.0;
    const WorkspaceGeometry& g = geometry();
    // Screen pixels become position units by dividing by zoom times picture size, the inverse of
    // the screen mapping.
    const double px =
        scene.evaluate(PosX, t) + (ax * ex.x + ay * ey.x) / (g.zoom() * g.pictureWidth());
    const double py =
        scene.evaluate(PosY, t) + (ax * ex.y + ay * ey.y) / (g.zoom() * g.pictureHeight());
    host().edits().setValues(scene, {{OffX, static_cast<float>(newX)},
                                     {OffY, static_cast<float>(newY)},
                                     {PosX, static_cast<float>(px)},
                                     {PosY, static_cast<float>(py)}});
}

void TransformTool::cornerStep(Scene& scene, const ToolInput& in) {
    // The centre stays at the press position for the whole drag; the scale and angle grow from the
    // press values.
    const Point centre = geometry().toScreen(m_startX, m_startY);
    const Point p{in.x, in.y};
    double scale = m_startScale;
    if (m_drag == Drag::Scale || m_drag == Drag::ScaleRotate) {
        const double d = distance(p, centre);
        if (d > 1e-9) {
            // Scale grows as the mouse nears the centre. Example: pressed 100 px out at scale 1,
            // the mouse at 50 px gives 2. A mouse on the centre keeps the press scale.
            scale = std::clamp(m_startScale * m_startDistance / d, kMinScale, kMaxScale);
            if (in.shift) {
                scale = powerOfTwo(scale);
            }
        }
    }
    double rotation = 0.0;
    if (m_drag == Drag::Rotate || m_drag == Drag::ScaleRotate) {
        const double angle = angleAbout(centre, p);
        // Crossing the half-turn line counts a turn, so that the angle grows past a full turn.
        if (angle - m_lastAngle > std::numbers::pi) {
            --m_turns;
        } else if (angle - m_lastAngle < -std::numbers::pi) {
            ++m_turns;
        }
        m_lastAngle = angle;
        // Steps of 0.1 degree, measured from the press angle.
        rotation = m_startRotation + std::round((angle - m_pressAngle) / kFineAngle) * kFineAngle;
        // Shift snaps to the host's degree step, unless that step is zero or less; the whole turns
        // are added after the snap.
        if (in.shift && host().degreeStep() > 0.0) {
            rotation = std::round(rotation / host().degreeStep()) * host().degreeStep();
        }
        // Back to the parameter's sign; see m_startRotation.
        rotation = -(rotation + m_turns * 2.0 * std::numbers::pi);
    }
    switch (m_drag) {
        case Drag::Scale:
            host().edits().setValues(scene, {{Scale, static_cast<float>(scale)}});
            break;
        case Drag::Rotate:
            host().edits().setValues(scene, {{Angle, static_cast<float>(rotation)}});
            break;
        // Reached only for ScaleRotate, which writes both values.
        default:
            host().edits().setValues(
                scene, {{Scale, static_cast<float>(scale)}, {Angle, static_cast<float>(rotation)}});
            break;
    }
}

void TransformTool::cameraStep(Scene& scene, const ToolInput& in) {
    const ViewfinderFrame frame = ViewfinderFrame::of(scene, geometry());
    // Where the handle would go, relative to the centre, with the grab offset taken off.
    double dx = in.x - m_grab.x - frame.centre.x;
    double dy = in.y - m_grab.y - frame.centre.y;
    const double reach = std::hypot(dx, dy);
    // Clamped to a circle of kHandleReach, so the 0.01 factor below keeps each asin argument
    // within [-1, 1].
    if (reach > kHandleReach) {
        dx *= kHandleReach / reach;
        dy *= kHandleReach / reach;
    }
    const float t = scene.cursor();
    const double z = scene.evaluate(Angle, t);
    // Undoes the turn by Angle and the scale in cameraHandle. Example: z 0, dx 50, dy 0 gives a =
    // asin(-0.5) = -pi/6, and cameraHandle puts the handle back 50 px right.
    const double a = std::asin(-0.01 * (std::cos(-z) * dx - std::sin(-z) * dy));
    const double b = std::asin(-0.01 * (std::cos(-z) * dy + std::sin(-z) * dx));
    // When locked, Angle is written too, at its current value.
    if (cameraLocked(scene)) {
        host().edits().setValues(scene, {{CamAngleA, static_cast<float>(a)},
                                         {CamAngleB, static_cast<float>(b)},
                                         {Angle, static_cast<float>(z)}});
    } else {
        host().edits().setValues(
            scene, {{CamAngleA, static_cast<float>(a)}, {CamAngleB, static_cast<float>(b)}});
    }
}

bool TransformTool::keyDown(ToolKey key, const ToolInput& in) {
    // Modifier keys never count as handled; without a drag they redraw the rest cursor at the last
    // mouse state.
    if (key == ToolKey::Control || key == ToolKey::Shift) {
        if (m_drag == Drag::None) {
            ToolInput now = m_last;
            // Shift keeps the passed Ctrl state.
            now.ctrl = key == ToolKey::Control ? true : in.ctrl;
            showRestCursor(now);
        }
        return false;
    }
    Scene* scene = host().scene();
    if (scene == nullptr || m_drag != Drag::None || !geometry().hasPicture()) {
        return false;
    }
    int parameter = PosX;
    double by = 0.0;
    switch (key) {
        case ToolKey::Left:
            by = -1.0 / geometry().pictureWidth();
            break;
        case ToolKey::Right:
            by = 1.0 / geometry().pictureWidth();
            break;
        case ToolKey::Up:
            parameter = PosY;
            by = -1.0 / geometry().pictureHeight();
            break;
        case ToolKey::Down:
            parameter = PosY;
            by = 1.0 / geometry().pictureHeight();
            break;
        default:
            return false;
    }
    const KeyframeTrack& track = scene->track(parameter);
    const double now = scene->evaluate(parameter, scene->cursor());
    // Clamped to the track range; at a limit nothing is written, but the key still counts as
    // handled.
    const double next = std::clamp(now + by, double(track.minimum()), double(track.maximum()));
    if (next != now) {
        host().edits().setValues(*scene, {{parameter, static_cast<float>(next)}});
        // Each nudge is finished at once, since no drag follows.
        host().edits().finish();
        host().overlayChanged();
    }
    return true;
}

bool TransformTool::keyUp(ToolKey key, const ToolInput& /*in*/) {
    // Only the Ctrl release redraws the cursor; Shift does not.
    if (key == ToolKey::Control && m_drag == Drag::None) {
        ToolInput now = m_last;
        now.ctrl = false;
        showRestCursor(now);
    }
    return false;
}

Overlay TransformTool::overlay() const {
    Scene* scene = host().scene();
    if (scene == nullptr) {
        return {};
    }
    const ViewfinderFrame frame = ViewfinderFrame::of(*scene, geometry());
    if (!frame.valid) {
        return {};
    }
    Overlay shapes;
    OverlayShape quad;
    quad.kind = OverlayShape::Kind::Polygon;
    // The frame outline, in the same round order as the corners.
    quad.points.assign(frame.corners.begin(), frame.corners.end());
    shapes.push_back(quad);
    const auto cross = [&shapes](Point c, double arm) {
        OverlayShape line;
        line.points = {{c.x - arm, c.y}, {c.x + arm, c.y}};
        shapes.push_back(line);
        line.points = {{c.x, c.y - arm}, {c.x, c.y + arm}};
        shapes.push_back(line);
    };
    // A cross with 10-pixel arms marks the centre.
    cross(frame.centre, 10.0);
    OverlayShape handles;
    handles.kind = OverlayShape::Kind::Square;
    handles.size = 5.0;
    // A square handle of size 5 on each corner.
    handles.points = quad.points;
    shapes.push_back(handles);
    // The Camera tool also circles the centre and marks the tilt handle with a small cross.
    if (id() == ToolId::Camera) {
        OverlayShape circle;
        circle.kind = OverlayShape::Kind::Circle;
        circle.size = 10.0;
        circle.points = {frame.centre};
        shapes.push_back(circle);
        cross(cameraHandle(*scene, frame.centre), 4.0);
    }
    return shapes;
}

}  // namespace pm::ui
