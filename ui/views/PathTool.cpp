/*
 * Edits a scene's position keys through its motion path, drawn over the workspace. A press asks
 * grabAt what lies under the mouse and stores the drag kind and the selected point's time. Each
 * step then sends the drag to dragPoint, dragHandle or dragPath, which write PosX and PosY keys
 * through the host's edits and redraw the overlay. The selection is kept as a key time, not an
 * index, and each use looks the index up again through indexAt. Delete removes both keys at that
 * time, and overlay draws the viewfinder frame, the path and the selected point's handles.
 */
#include "ui/views/PathTool.h"

#include <cmath>

#include "core/KeyframeDesc.h"
#include "core/MotionParameter.h"
#include "core/Scene.h"
#include "ui/views/GestureEdit.h"
#include "ui/views/TransformTool.h"

namespace pm::ui {

namespace {

using Point = WorkspaceGeometry::Point;

constexpr int kPathText = 360;
constexpr int kPointText = 361;
constexpr int kHandleText = 362;
// A handle drag's lengths per screen pixel.
constexpr double kLengthPerPixel = 0.03;
constexpr float kShapedSlope = 100.0f;

// Walks the parameter's keys by index until getKey fails and returns the first whose time matches
// exactly, or a default key when none does. Callers pass a path point's own time, so the exact
// float comparison can match.
KeyframeDesc keyAt(const Scene& scene, int parameter, float time) {
    KeyframeDesc key;
    for (int i = 0; scene.getKey(parameter, i, key); ++i) {
        if (key.time == time) {
            return key;
        }
    }
    return {};
}

}  // namespace

PathTool::PathTool(ToolHost& host) : DragTool(host) {
    host.showCursor(m_cursor);
}

// Picks the text from the cursor last shown, so hovering decides it; the whole-path cursor and any
// other cursor give 0.
int PathTool::statusText() const {
    switch (m_cursor) {
        case WorkspaceCursor::PathPoint:
            return kPointText;
        case WorkspaceCursor::PathTangent:
            return kHandleText;
        case WorkspaceCursor::PathRest:
            return kPathText;
        default:
            return 0;
    }
}

// Handles are tried before points, so a handle lying on a point wins. Among points, the first near
// one in path order is taken. The point index is written only on a hit.
PathTool::Drag PathTool::grabAt(const MotionPath& path, Point p, int* point) const {
    const WorkspaceGeometry& g = geometry();
    // Negative when no point has the selected time, for example with no selection (-1), so then no
    // handle can be grabbed.
    const int selected = path.indexAt(m_selected);
    if (selected >= 0) {
        // Only the handles shown can be taken.
        if (const auto in = path.incoming(selected, g);
            in && in->drawn && MotionPath::near(p, in->at)) {
            *point = selected;
            return Drag::Incoming;
        }
        if (const auto out = path.outgoing(selected, g);
            out && out->drawn && MotionPath::near(p, out->at)) {
            *point = selected;
            return Drag::Outgoing;
        }
    }
    for (int i = 0; i < static_cast<int>(path.points().size()); ++i) {
        const MotionPath::PathPoint& q = path.points()[i];
        if (MotionPath::near(p, g.toScreen(q.u, q.v))) {
            *point = i;
            return Drag::Point;
        }
    }
    return Drag::None;
}

// With Ctrl held the whole-path cursor shows wherever the mouse is; otherwise what grabAt would
// take there chooses the cursor.
void PathTool::showRestCursor(const ToolInput& in) {
    Scene* scene = host().scene();
    m_cursor = WorkspaceCursor::PathRest;
    if (in.ctrl) {
        m_cursor = WorkspaceCursor::WholePath;
    } else if (scene != nullptr && geometry().hasPicture()) {
        int point = -1;
        const Drag grab = grabAt(MotionPath(*scene), {in.x, in.y}, &point);
        m_cursor = grab == Drag::Point  ? WorkspaceCursor::PathPoint
                   : grab == Drag::None ? WorkspaceCursor::PathRest
                                        : WorkspaceCursor::PathTangent;
    }
    host().showCursor(m_cursor);
}

void PathTool::leftDown(const ToolInput& in) {
    Scene* scene = host().scene();
    if (scene == nullptr || !geometry().hasPicture()) {
        return;
    }
    // Kept for dragPath's offset and so that the key handlers can redraw the cursor where the
    // mouse last was.
    m_last = in;
    // A Ctrl press leaves the selection as it is.
    if (in.ctrl) {
        m_drag = Drag::WholePath;
        return;
    }
    const MotionPath path(*scene);
    int point = -1;
    m_drag = grabAt(path, {in.x, in.y}, &point);
    // A press on empty space clears the selection. A handle grab keeps it, since grabAt then
    // returns the selected index.
    m_selected = point >= 0 ? path.points()[point].time : -1.0f;
    host().overlayChanged();
}

// Does nothing while no drag is active; every active case writes keys and then refreshes the
// overlay.
void PathTool::step(const ToolInput& in) {
    Scene* scene = host().scene();
    if (scene == nullptr || !geometry().hasPicture()) {
        return;
    }
    switch (m_drag) {
        case Drag::Point:
            dragPoint(*scene, in);
            break;
        case Drag::Incoming:
        case Drag::Outgoing:
            dragHandle(*scene, in);
            break;
        case Drag::WholePath:
            dragPath(*scene, in);
            break;
        case Drag::None:
            return;
    }
    host().overlayChanged();
}

// Puts the point exactly under the mouse rather than keeping an offset from the grab. KF_VALUE
// limits the write to the values, so the keys' tangents stay as they were.
void PathTool::dragPoint(Scene& scene, const ToolInput& in) {
    const Point at = geometry().fromScreen(in.x, in.y);
    KeyframeDesc x;
    x.value = static_cast<float>(at.x);
    x.mask = KF_VALUE;
    KeyframeDesc y = x;
    y.value = static_cast<float>(at.y);
    host().edits().writeKeys(scene, {{PosX, m_selected, x}, {PosY, m_selected, y}});
}

void PathTool::dragHandle(Scene& scene, const ToolInput& in) {
    const MotionPath path(scene);
    const int i = path.indexAt(m_selected);
    if (i < 0) {
        return;
    }
    const WorkspaceGeometry& g = geometry();
    const MotionPath::PathPoint& p = path.points()[i];
    const Point at = g.toScreen(p.u, p.v);
    const bool out = m_drag == Drag::Outgoing;
    // The signs flip for the incoming handle, so both handles measure length from the point in the
    // same way.
    double dx = out ? in.x - at.x : at.x - in.x;
    double dy = out ? in.y - at.y : at.y - in.y;
    // The longer side's pixels count by the sides' ratio.
    const double w = g.pictureWidth();
    const double h = g.pictureHeight();
    (w >= h ? dx : dy) *= std::min(w, h) / std::max(w, h);
    KeyframeDesc kx = keyAt(scene, PosX, p.time);
    KeyframeDesc ky = keyAt(scene, PosY, p.time);
    const double lenX = kLengthPerPixel * dx;
    const double lenY = kLengthPerPixel * dy;
    // The other side keeps its own length and turns to point the same way.
    const double other =
        out ? std::hypot(kx.inLength, ky.inLength) : std::hypot(kx.outLength, ky.outLength);
    const double dragged = std::hypot(lenX, lenY);
    for (auto [key, length] : {std::pair{&kx, lenX}, std::pair{&ky, lenY}}) {
        (out ? key->outLength : key->inLength) = static_cast<float>(length);
        // When the dragged length is near zero the opposite side is left as it was, which avoids
        // dividing by zero.
        if (dragged > 1e-6) {
            (out ? key->inLength : key->outLength) = static_cast<float>(other * length / dragged);
        }
        // The mask limits the write to the tangent and mode fields, so the key values stay put.
        key->slope = kShapedSlope;
        key->userDefined = 1;
        key->mask = KF_TANGENT | KF_MODE;
    }
    host().edits().writeKeys(scene, {{PosX, p.time, kx}, {PosY, p.time, ky}});
}

// Turns the pixel offset from the stored press into picture units by dividing by zoom times
// picture size. At zoom 2 and a width of 800, 16 px give 0.01. Every PosX key shifts by du and
// every PosY key by dv, written as values only.
void PathTool::dragPath(Scene& scene, const ToolInput& in) {
    const WorkspaceGeometry& g = geometry();
    const double du = (in.x - m_last.x) / (g.zoom() * g.pictureWidth());
    const double dv = (in.y - m_last.y) / (g.zoom() * g.pictureHeight());
    std::vector<GestureEdit::KeyWrite> keys;
    for (const auto& [parameter, by] : {std::pair{int(PosX), du}, std::pair{int(PosY), dv}}) {
        KeyframeDesc key;
        for (int i = 0; scene.getKey(parameter, i, key); ++i) {
            KeyframeDesc moved;
            moved.value = static_cast<float>(key.value + by);
            moved.mask = KF_VALUE;
            keys.push_back({parameter, key.time, moved});
        }
    }
    host().edits().writeKeys(scene, keys);
}

// Ctrl when idle only redraws the cursor at the last mouse place and leaves the key unhandled.
// Delete works only with a selection and no drag; it removes the X and Y keys at the selected time
// and finishes the edit, then clears the selection.
bool PathTool::keyDown(ToolKey key, const ToolInput& /*in*/) {
    if (key == ToolKey::Control && m_drag == Drag::None) {
        ToolInput now = m_last;
        now.ctrl = true;
        showRestCursor(now);
        return false;
    }
    Scene* scene = host().scene();
    if (key != ToolKey::Delete || scene == nullptr || m_drag != Drag::None || m_selected < 0.0f) {
        return false;
    }
    host().edits().deleteKeys(*scene, m_selected, {PosX, PosY});
    host().edits().finish();
    m_selected = -1.0f;
    host().overlayChanged();
    return true;
}

// Releasing Ctrl when idle gives back the hover cursor; the key is never reported as handled.
bool PathTool::keyUp(ToolKey key, const ToolInput& /*in*/) {
    if (key == ToolKey::Control && m_drag == Drag::None) {
        ToolInput now = m_last;
        now.ctrl = false;
        showRestCursor(now);
    }
    return false;
}

// Every shape is grey. Lines are added before the point squares, so the squares draw over them,
// and the selected point's handles and enlarged square come last.
Overlay PathTool::overlay() const {
    Scene* scene = host().scene();
    const WorkspaceGeometry& g = geometry();
    if (scene == nullptr || !g.hasPicture()) {
        return {};
    }
    Overlay shapes;
    const auto add = [&shapes](OverlayShape::Kind kind, OverlayShape::Line line,
                               std::vector<Point> points, double size = 0.0) {
        OverlayShape shape;
        shape.kind = kind;
        shape.line = line;
        shape.points = std::move(points);
        shape.size = size;
        shape.grey = true;
        shapes.push_back(std::move(shape));
    };
    using K = OverlayShape::Kind;
    using L = OverlayShape::Line;
    const ViewfinderFrame frame = ViewfinderFrame::of(*scene, g);
    if (frame.valid) {
        add(K::Polygon, L::Solid, {frame.corners.begin(), frame.corners.end()});
        const Point c = frame.centre;
        add(K::Polyline, L::Solid, {{c.x - 4, c.y}, {c.x + 4, c.y}});
        add(K::Polyline, L::Solid, {{c.x, c.y - 4}, {c.x, c.y + 4}});
    }
    const MotionPath path(*scene);
    const auto& points = path.points();
    std::vector<Point> squares;
    // Each point gets a square and a segment to the next point; the last point gets only its
    // square.
    for (int i = 0; i < static_cast<int>(points.size()); ++i) {
        const Point a = g.toScreen(points[i].u, points[i].v);
        squares.push_back(a);
        if (i + 1 == static_cast<int>(points.size())) {
            break;
        }
        const Point b = g.toScreen(points[i + 1].u, points[i + 1].v);
        const MotionPath::Segment segment = path.segment(i);
        // The elbow shapes draw their first leg dashed when the segment moves linearly and solid
        // otherwise; the second leg is always dotted.
        const L moving = segment.moving == InterpolationMode::Linear ? L::Dashed : L::Solid;
        switch (segment.shape) {
            case MotionPath::Shape::Dotted:
                add(K::Polyline, L::Dotted, {a, b});
                break;
            case MotionPath::Shape::Dashed:
                add(K::Polyline, L::Dashed, {a, b});
                break;
            case MotionPath::Shape::ElbowAcross:
                add(K::Polyline, moving, {a, {b.x, a.y}});
                add(K::Polyline, L::Dotted, {{b.x, a.y}, b});
                break;
            case MotionPath::Shape::ElbowDown:
                add(K::Polyline, moving, {a, {a.x, b.y}});
                add(K::Polyline, L::Dotted, {{a.x, b.y}, b});
                break;
            case MotionPath::Shape::Curve:
                add(K::Polyline, L::Solid, path.curve(i, g));
                break;
        }
    }
    add(K::Square, L::Solid, squares, 5.0);
    const int selected = path.indexAt(m_selected);
    if (selected >= 0) {
        // The squares follow the points' order, so the selected index addresses the same point.
        const Point p = squares[selected];
        for (const auto& handle : {path.incoming(selected, g), path.outgoing(selected, g)}) {
            if (handle && handle->drawn) {
                add(K::Polyline, L::Solid, {p, handle->at});
                add(K::Square, L::Solid, {handle->at}, 4.0);
            }
        }
        // The selected point stands out.
        add(K::Square, L::Solid, {p}, 9.0);
    }
    return shapes;
}

}  // namespace pm::ui
