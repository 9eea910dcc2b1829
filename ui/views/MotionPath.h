#pragma once

#include <optional>
#include <vector>

#include "core/InterpolationMode.h"
#include "ui/views/WorkspaceGeometry.h"

namespace pm {
class Scene;
}

namespace pm::ui {

// The path of a scene's position over the picture, as the Path tool shows and edits it: a point
// at every key time of PosX or PosY (one where both have one), the parameter without a key there
// evaluated, and between points the curve the position takes, drawn by the segments' modes.
class MotionPath {
public:
    using Point = WorkspaceGeometry::Point;

    struct PathPoint {
        float time = 0.0f;
        // The position, normalized.
        double u = 0.0;
        double v = 0.0;
        bool keyX = false;
        bool keyY = false;
    };

    // How the way from a point to the next is drawn.
    enum class Shape {
        Dotted,  // both constant: a dotted line
        Dashed,  // both linear: a dashed line
        // One constant, the other moving: first along the moving axis, then the jump.
        ElbowAcross,
        ElbowDown,
        Curve,  // the position itself, evaluated along the way
    };
    struct Segment {
        Shape shape = Shape::Curve;
        // For an elbow, the moving axis's mode (linear dashed, spline solid).
        InterpolationMode moving = InterpolationMode::Spline;
    };

    // A tangent handle of the selected point; `drawn` where its segment is spline both ways.
    struct Handle {
        Point at;
        bool drawn = false;
    };

    explicit MotionPath(const Scene& scene);

    const std::vector<PathPoint>& points() const { return m_points; }
    // The index of the point at `time`, or -1.
    int indexAt(float time) const;
    Segment segment(int i) const;
    // The screen points along segment i (from point i to i + 1) of a curve, in steps of the
    // time that makes about one pixel, but no shorter than a thirtieth of a second.
    std::vector<Point> curve(int i, const WorkspaceGeometry& g) const;
    // The selected point's handles on the screen: none for the first point's incoming and the
    // last one's outgoing, or where PosX or PosY has no key at the point.
    std::optional<Handle> incoming(int i, const WorkspaceGeometry& g) const;
    std::optional<Handle> outgoing(int i, const WorkspaceGeometry& g) const;

    // Within 4 pixels across and down.
    static bool near(Point a, Point b);

private:
    InterpolationMode modeAt(int parameter, float time) const;
    std::optional<Handle> handle(int i, bool out, const WorkspaceGeometry& g) const;

    const Scene& m_scene;
    std::vector<PathPoint> m_points;
};

}  // namespace pm::ui
