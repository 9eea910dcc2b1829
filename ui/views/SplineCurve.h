#pragma once

#include <optional>

#include "ui/views/ViewWindow.h"

namespace pm {
class Scene;
}

namespace pm::ui {

class GestureEdit;

// The spline editor's curve, without a window: one parameter of a scene over its normalized
// time, in a window of the time and of twice the value's range, its keys and their tangent
// handles, and the drags that change them. A logarithmic parameter is drawn on its own scale
// (log2 of the value plus 0.1), as its track interpolates it.
class SplineCurve {
public:
    struct Point {
        double x = 0.0;
        double y = 0.0;
    };
    // What a press takes.
    enum class Part { Nothing, Incoming, Outgoing, Key, Background };
    struct Hit {
        Part part = Part::Nothing;
        int key = -1;
    };
    struct Switches {
        bool time = false;
        bool value = false;
        bool angle = true;
        bool length = true;
    };

    static constexpr double kHandle = 4.0;

    void setSize(double width, double height);
    void setParameter(int parameter) { m_parameter = parameter; }
    int parameter() const { return m_parameter; }
    // One frame in normalized time (how close keys may come).
    void setFrame(double frame) { m_frame = frame; }
    void setSwitches(const Switches& switches) { m_switches = switches; }
    const Switches& switches() const { return m_switches; }
    // The visible parts: time in fractions of the span, value in fractions of twice the range.
    ViewWindow& horizontal() { return m_horizontal; }
    ViewWindow& vertical() { return m_vertical; }
    const ViewWindow& horizontal() const { return m_horizontal; }
    const ViewWindow& vertical() const { return m_vertical; }
    bool zoomed() const { return !m_horizontal.whole() || !m_vertical.whole(); }

    // Curve units: the value, or log2(value + 0.1) for a logarithmic parameter.
    double curveValue(const Scene& scene, double value) const;
    double userValue(const Scene& scene, double curve) const;
    double xOf(double time) const;
    double timeAt(double x) const;
    // Curve units to the screen and back (the top is y 0).
    double yOf(const Scene& scene, double curve) const;
    double curveAt(const Scene& scene, double y) const;

    Point keyAt(const Scene& scene, int key) const;
    // A handle's place; none where its segment is not a spline (or at the track's ends).
    std::optional<Point> handle(const Scene& scene, int key, bool outgoing) const;
    Hit hitTest(const Scene& scene, Point p) const;

    // A press: what it takes, when the switches let it; Nothing otherwise.
    Hit press(const Scene& scene, Point p);
    // The drag goes on to p: keys and handles written through the gesture, the view panned.
    void drag(Scene& scene, GestureEdit& edits, Point p);
    // The end of the drag: its keys become one undo step.
    void release(GestureEdit& edits);
    // The key at p (or one of its handles) gives up its shaped tangent for the automatic one;
    // one undo step. False when there is no such key or its tangent is automatic already.
    bool clearTangent(Scene& scene, GestureEdit& edits, Point p);
    const Hit& grabbed() const { return m_grab; }

private:
    double range(const Scene& scene) const;
    double bottomValue(const Scene& scene) const;
    double handleLength() const;

    int m_parameter = 0;
    double m_width = 1.0;
    double m_height = 1.0;
    double m_frame = 0.01;
    Switches m_switches;
    ViewWindow m_horizontal;
    ViewWindow m_vertical;
    Hit m_grab;
    Point m_last;
};

}  // namespace pm::ui
