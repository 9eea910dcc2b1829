/*
 * Builds a time-sorted list of path points once, at construction, from the scene's PosX and PosY
 * keys, and evaluates each point's position. segment() picks how the way to the next point is
 * drawn from the modes in force at its start. curve() samples the scene's position at about one
 * pixel per step. incoming() and outgoing() place tangent handles from the keys' lengths and
 * slopes. The points are a snapshot, but curves, handles and modes read the scene on every call.
 */
#include "ui/views/MotionPath.h"

#include <algorithm>
#include <cmath>

#include "core/KeyframeDesc.h"
#include "core/MotionParameter.h"
#include "core/Scene.h"

namespace pm::ui {

namespace {

constexpr double kHitReach = 4.0;
// The shortest step along a curve: a thirtieth of a second, in ticks.
constexpr double kShortestStep = 900'000.0;
// The drawn length of a tangent, per unit of length times slope, per zoom.
constexpr double kTangentScale = 60.0;
// A shaped tangent: its lengths are screen pixels times 0.03.
constexpr double kShapedScale = 33.333336;
constexpr float kShapedSlope = 100.0f;

}  // namespace

MotionPath::MotionPath(const Scene& scene) : m_scene(scene) {
    std::vector<PathPoint> points;
    for (const int parameter : {PosX, PosY}) {
        KeyframeDesc key;
        // getKey is read by index until it fails. A key joins an existing point only when the
        // times are exactly equal.
        for (int i = 0; scene.getKey(parameter, i, key); ++i) {
            const auto same = std::find_if(points.begin(), points.end(),
                                           [&](const PathPoint& p) { return p.time == key.time; });
            PathPoint& p = same != points.end() ? *same : points.emplace_back();
            p.time = key.time;
            (parameter == PosX ? p.keyX : p.keyY) = true;
        }
    }
    // PosY's new points are appended after all of PosX's, so the list needs sorting by time.
    std::sort(points.begin(), points.end(),
              [](const PathPoint& a, const PathPoint& b) { return a.time < b.time; });
    for (PathPoint& p : points) {
        p.u = scene.evaluate(PosX, p.time);
        p.v = scene.evaluate(PosY, p.time);
    }
    m_points = std::move(points);
}

int MotionPath::indexAt(float time) const {
    for (int i = 0; i < static_cast<int>(m_points.size()); ++i) {
        if (m_points[i].time == time) {
            return i;
        }
    }
    return -1;
}

InterpolationMode MotionPath::modeAt(int parameter, float time) const {
    // The mode of the segment the time starts: that of the last key at or before it. A
    // parameter without keys does not move.
    InterpolationMode mode = InterpolationMode::Constant;
    KeyframeDesc key;
    for (int i = 0; m_scene.getKey(parameter, i, key) && key.time <= time; ++i) {
        mode = key.mode;
    }
    // Before the first key, the first key's mode applies. With keys at 0 (Linear) and 10 (Spline),
    // time 5 gives Linear, 10 gives Spline and −1 gives Linear.
    if (m_scene.keyCount(parameter) > 0 && m_scene.getKey(parameter, 0, key) && key.time > time) {
        mode = key.mode;
    }
    return mode;
}

MotionPath::Segment MotionPath::segment(int i) const {
    const float t = m_points.at(i).time;
    const InterpolationMode x = modeAt(PosX, t);
    const InterpolationMode y = modeAt(PosY, t);
    using M = InterpolationMode;
    if (x == M::Constant && y == M::Constant) {
        return {Shape::Dotted, M::Constant};
    }
    if (x == M::Linear && y == M::Linear) {
        return {Shape::Dashed, M::Linear};
    }
    // Both-constant and both-linear were handled above, so in the elbow cases exactly one axis is
    // constant. Any other mix, such as linear with spline, is drawn as the evaluated curve.
    if (y == M::Constant) {
        return {Shape::ElbowAcross, x};
    }
    if (x == M::Constant) {
        return {Shape::ElbowDown, y};
    }
    return {Shape::Curve, M::Spline};
}

std::vector<MotionPath::Point> MotionPath::curve(int i, const WorkspaceGeometry& g) const {
    const PathPoint& a = m_points.at(i);
    const PathPoint& b = m_points.at(i + 1);
    const Point from = g.toScreen(a.u, a.v);
    const Point to = g.toScreen(b.u, b.v);
    // At least one pixel, so coincident points do not divide by zero.
    const double pixels = std::max(1.0, std::hypot(to.x - from.x, to.y - from.y));
    const double length = static_cast<double>(m_scene.length());
    // Dividing the tick floor by the length turns it into the same units as the times. For
    // example, a 200-pixel segment from 0.1 to 0.3 would step 0.001, but a length of 90,000,000
    // ticks makes the floor 0.01, which wins. A zero length makes the floor 1, leaving only the
    // two ends.
    const double shortest = length > 0.0 ? kShortestStep / length : 1.0;
    const double step = std::max((b.time - a.time) / pixels, shortest);
    std::vector<Point> points{from};
    for (double t = a.time + step; t < b.time; t += step) {
        const auto time = static_cast<float>(t);
        points.push_back(g.toScreen(m_scene.evaluate(PosX, time), m_scene.evaluate(PosY, time)));
    }
    points.push_back(to);
    return points;
}

std::optional<MotionPath::Handle> MotionPath::incoming(int i, const WorkspaceGeometry& g) const {
    return i > 0 ? handle(i, false, g) : std::nullopt;
}

std::optional<MotionPath::Handle> MotionPath::outgoing(int i, const WorkspaceGeometry& g) const {
    return i + 1 < static_cast<int>(m_points.size()) ? handle(i, true, g) : std::nullopt;
}

std::optional<MotionPath::Handle> MotionPath::handle(int i, bool out,
                                                     const WorkspaceGeometry& g) const {
    const PathPoint& p = m_points.at(i);
    if (!p.keyX || !p.keyY || !g.hasPicture()) {
        return std::nullopt;
    }
    KeyframeDesc kx;
    KeyframeDesc ky;
    for (int k = 0; m_scene.getKey(PosX, k, kx) && kx.time != p.time; ++k) {
    }
    for (int k = 0; m_scene.getKey(PosY, k, ky) && ky.time != p.time; ++k) {
    }
    const double lenX = out ? kx.outLength : kx.inLength;
    const double lenY = out ? ky.outLength : ky.inLength;
    const double w = g.pictureWidth();
    const double h = g.pictureHeight();
    double dx = 0.0;
    double dy = 0.0;
    // Below kShapedSlope on either key, the lengths scale by slope and zoom. Otherwise they are
    // scaled by the picture's sides: lengths of 0.3 on a 640×480 picture give dx ≈ 13.3 and dy ≈
    // 10.
    if (kx.slope < kShapedSlope || ky.slope < kShapedSlope) {
        // The longer side's factor grows by the sides' ratio.
        double fx = kTangentScale * g.zoom();
        double fy = fx;
        (w >= h ? fx : fy) *= std::max(w, h) / std::min(w, h);
        // For example, 640×480 at zoom 1 gives fx = 60 × 640 / 480 = 80 and fy = 60.
        dx = fx * lenX * kx.slope;
        dy = fy * lenY * ky.slope;
    } else if (w >= h) {
        // Shaped by a handle drag, which took the longer side's pixels times shorter / longer.
        dx = lenX * kShapedScale * w / h;
        dy = lenY * kShapedScale;
    } else {
        dx = lenX * kShapedScale;
        dy = lenY * kShapedScale * h / w;
    }
    const Point at = g.toScreen(p.u, p.v);
    const double sign = out ? 1.0 : -1.0;
    Handle handle;
    // Incoming handles point the opposite way from outgoing ones. Truncating after adding 0.5
    // rounds a non-negative coordinate to the nearest pixel.
    handle.at = {std::trunc(at.x + sign * dx + 0.5), std::trunc(at.y + sign * dy + 0.5)};
    // The segment it shapes: the previous point's for the incoming handle.
    const float segmentTime = out ? p.time : m_points.at(i - 1).time;
    handle.drawn = modeAt(PosX, segmentTime) == InterpolationMode::Spline &&
                   modeAt(PosY, segmentTime) == InterpolationMode::Spline;
    return handle;
}

// The test is inclusive: points exactly 4 pixels apart on both axes still count.
bool MotionPath::near(Point a, Point b) {
    return std::abs(a.x - b.x) <= kHitReach && std::abs(a.y - b.y) <= kHitReach;
}

}  // namespace pm::ui
