/*
 * Maps one parameter of a scene between normalized time and value and widget pixels, through two
 * ViewWindows, and turns presses and drags into key edits. The horizontal window covers fractions
 * of the time span, and the vertical window covers fractions of twice the value range. press
 * hit-tests, filters the hit through the switches and stores the grab and the press point. drag
 * then uses them to move a key, reshape a tangent or pan the view. Key and tangent writes go
 * through GestureEdit::writeKeys with a mask of the fields changed, and release or clearTangent
 * calls finish to close the undo step. setSize must be kept in step with the widget for the pixel
 * mappings to hold.
 */
#include "ui/views/SplineCurve.h"

#include <algorithm>
#include <cmath>

#include "core/InterpolationMode.h"
#include "core/KeyframeDesc.h"
#include "core/Scene.h"
#include "ui/views/GestureEdit.h"

namespace pm::ui {

namespace {

KeyframeDesc keyOf(const Scene& scene, int parameter, int index) {
    KeyframeDesc key;
    scene.getKey(parameter, index, key);
    return key;
}

}  // namespace

// Sizes are floored at 1 px, since timeAt, curveAt and yOf divide by them.
void SplineCurve::setSize(double width, double height) {
    m_width = std::max(width, 1.0);
    m_height = std::max(height, 1.0);
    m_horizontal.setMinimum(1.0 / 64.0);
    m_vertical.setMinimum(1.0 / 64.0);
}

// The +0.1 keeps log2 finite at a value of 0, where it gives about -3.32. A value of 0.9 maps to
// 0, and userValue maps 0 back to 0.9.
double SplineCurve::curveValue(const Scene& scene, double value) const {
    return scene.track(m_parameter).logarithmic() ? std::log2(value + 0.1) : value;
}

double SplineCurve::userValue(const Scene& scene, double curve) const {
    return scene.track(m_parameter).logarithmic() ? std::exp2(curve) - 0.1 : curve;
}

double SplineCurve::bottomValue(const Scene& scene) const {
    return curveValue(scene, scene.track(m_parameter).minimum());
}

// When the maximum is not above the minimum, the range is taken as 1 so the mappings never divide
// by zero.
double SplineCurve::range(const Scene& scene) const {
    const double r = curveValue(scene, scene.track(m_parameter).maximum()) - bottomValue(scene);
    return r > 0.0 ? r : 1.0;
}

// The unit length of a handle: on a 600×300 canvas it is 50 px.
double SplineCurve::handleLength() const {
    return std::min(m_width, m_height) / 6.0;
}

// For example, time 0.5 in a window starting at 0.25 and counting 0.5, on a 400 px canvas, is x
// 200.
double SplineCurve::xOf(double time) const {
    return (time - m_horizontal.first()) / m_horizontal.count() * m_width;
}

double SplineCurve::timeAt(double x) const {
    return x / m_width * m_horizontal.count() + m_horizontal.first();
}

// The range sits in the middle half of the scroll height. With the whole window (first 0, count
// 1), y = height gives bottom − 0.5 × range, and y = 0 gives bottom + 1.5 × range.
double SplineCurve::curveAt(const Scene& scene, double y) const {
    // The whole scroll height covers twice the range, centred on it.
    const double up = (m_height - y) / m_height;
    return bottomValue(scene) +
           (up * m_vertical.count() + m_vertical.first() - 0.25) * range(scene) * 2.0;
}

// This is the inverse of curveAt. In the whole view, the track's minimum lands at 0.75 of the
// height from the top.
double SplineCurve::yOf(const Scene& scene, double curve) const {
    const double up =
        ((curve - bottomValue(scene)) / (2.0 * range(scene)) + 0.25 - m_vertical.first()) /
        m_vertical.count();
    return m_height - up * m_height;
}

SplineCurve::Point SplineCurve::keyAt(const Scene& scene, int index) const {
    const KeyframeDesc key = keyOf(scene, m_parameter, index);
    return {xOf(key.time), yOf(scene, curveValue(scene, key.value))};
}

std::optional<SplineCurve::Point> SplineCurve::handle(const Scene& scene, int index,
                                                      bool outgoing) const {
    const int count = scene.keyCount(m_parameter);
    // No incoming handle on the first key and no outgoing handle on the last.
    if (index < 0 || index >= count || (outgoing ? index == count - 1 : index == 0)) {
        return std::nullopt;
    }
    // The segment the handle shapes must be a spline: the key's own, or the one before it.
    const KeyframeDesc key = keyOf(scene, m_parameter, index);
    const KeyframeDesc from = outgoing ? key : keyOf(scene, m_parameter, index - 1);
    if (from.mode != InterpolationMode::Spline) {
        return std::nullopt;
    }
    // The slope is a pixel ratio in the unzoomed view. Dividing by the window counts stretches the
    // handle as the view zooms in, while its length factor scales handleLength.
    const double theta = std::atan(key.slope);
    const double length = handleLength() * (outgoing ? key.outLength : key.inLength);
    const double dx = length * std::cos(theta) / m_horizontal.count();
    const double dy = length * std::sin(theta) / m_vertical.count();
    const Point at = keyAt(scene, index);
    // Upwards counts positive on the curve, downwards on the screen.
    return outgoing ? Point{at.x + dx, at.y - dy} : Point{at.x - dx, at.y + dy};
}

// Each key tests its incoming handle, then its outgoing handle, then the key itself, and the first
// match wins. The hit area is a 9×9 px square. A miss pans when zoomed and takes nothing
// otherwise.
SplineCurve::Hit SplineCurve::hitTest(const Scene& scene, Point p) const {
    const auto near = [p](Point q) {
        return std::abs(p.x - q.x) <= kHandle && std::abs(p.y - q.y) <= kHandle;
    };
    for (int i = 0; i < scene.keyCount(m_parameter); ++i) {
        if (const auto in = handle(scene, i, false); in && near(*in)) {
            return {Part::Incoming, i};
        }
        if (const auto out = handle(scene, i, true); out && near(*out)) {
            return {Part::Outgoing, i};
        }
        if (near(keyAt(scene, i))) {
            return {Part::Key, i};
        }
    }
    return zoomed() ? Hit{Part::Background, -1} : Hit{};
}

// Keys move only with the time or value switch on, and handles only with angle or length on.
SplineCurve::Hit SplineCurve::press(const Scene& scene, Point p) {
    Hit hit = hitTest(scene, p);
    const bool keys = m_switches.time || m_switches.value;
    const bool handles = m_switches.angle || m_switches.length;
    if ((hit.part == Part::Key && !keys) ||
        ((hit.part == Part::Incoming || hit.part == Part::Outgoing) && !handles)) {
        // A part the switches hold still: panning, when there is room to.
        hit = zoomed() ? Hit{Part::Background, -1} : Hit{};
    }
    // The press point seeds m_last, from which background drags measure their deltas.
    m_grab = hit;
    m_last = p;
    return hit;
}

void SplineCurve::drag(Scene& scene, GestureEdit& edits, Point p) {
    // The mouse stays in the window.
    p.x = std::clamp(p.x, 0.0, m_width);
    p.y = std::clamp(p.y, 0.0, m_height);
    const int count = scene.keyCount(m_parameter);
    switch (m_grab.part) {
        case Part::Key: {
            const KeyframeDesc key = keyOf(scene, m_parameter, m_grab.key);
            KeyframeDesc moved;
            moved.mask = 0;
            moved.value = key.value;
            if (m_switches.time) {
                // A frame from either neighbour, within the span.
                const double low =
                    m_grab.key > 0 ? keyOf(scene, m_parameter, m_grab.key - 1).time + m_frame : 0.0;
                const double high = m_grab.key + 1 < count
                                        ? keyOf(scene, m_parameter, m_grab.key + 1).time - m_frame
                                        : 1.0;
                moved.time = static_cast<float>(
                    std::clamp(timeAt(p.x), std::min(low, high), std::max(low, high)));
                moved.mask |= KF_TIME;
            }
            if (m_switches.value) {
                const KeyframeTrack& track = scene.track(m_parameter);
                moved.value = static_cast<float>(std::clamp(userValue(scene, curveAt(scene, p.y)),
                                                            static_cast<double>(track.minimum()),
                                                            static_cast<double>(track.maximum())));
                moved.mask |= KF_VALUE;
            }
            if (moved.mask != 0) {
                // The key is found by its old time, so a time move rewrites the key found there.
                edits.writeKeys(scene, {{m_parameter, key.time, moved}});
            }
            break;
        }
        case Part::Incoming:
        case Part::Outgoing: {
            const bool out = m_grab.part == Part::Outgoing;
            const KeyframeDesc key = keyOf(scene, m_parameter, m_grab.key);
            const Point at = keyAt(scene, m_grab.key);
            // The incoming handle stays left of its key, the outgoing one right of it.
            const double x = out ? std::max(p.x, at.x + 1.0) : std::min(p.x, at.x - 1.0);
            // t and v are the handle's offset in the unzoomed units used by handle(), divided by
            // handleLength. With handleLength 50 and the whole view, dragging an outgoing handle
            // 50 px right and 50 px up gives t = 1 and v = 1, so the slope is 1 and the length is
            // about 1.41.
            const double t = std::abs(x - at.x) * m_horizontal.count() / handleLength();
            const double v = (out ? at.y - p.y : p.y - at.y) * m_vertical.count() / handleLength();
            KeyframeDesc shaped = key;
            double length = out ? key.outLength : key.inLength;
            if (m_switches.angle) {
                shaped.slope = static_cast<float>(v / t);
                length = std::hypot(t, v);
            } else if (m_switches.length) {
                // Along the slope as it is: from the horizontal distance for a flat one, from
                // the vertical for a steep one; nothing on the slope's other side.
                const double theta = std::atan(key.slope);
                // The flat branch avoids dividing by sin(0) at slope 0. A drag to the slope's
                // other side gives a negative length, which is clamped to 0.
                length = std::abs(key.slope) < 0.5 ? t / std::cos(theta) : v / std::sin(theta);
                length = std::max(length, 0.0);
            }
            // With angle on and length off, only the slope changes. The key has one slope, so both
            // of its handles turn together.
            if (m_switches.length) {
                (out ? shaped.outLength : shaped.inLength) = static_cast<float>(length);
            }
            shaped.userDefined = 1;
            shaped.mask = KF_TANGENT;
            edits.writeKeys(scene, {{m_parameter, key.time, shaped}});
            break;
        }
        // The pixel delta becomes a fraction of each window. x is subtracted so the curve follows
        // the mouse, and y is added because screen y grows downwards. Panning writes no keys.
        case Part::Background: {
            const double dx = (p.x - m_last.x) / m_width * m_horizontal.count();
            const double dy = (p.y - m_last.y) / m_height * m_vertical.count();
            m_horizontal.set(m_horizontal.first() - dx, m_horizontal.count());
            m_vertical.set(m_vertical.first() + dy, m_vertical.count());
            break;
        }
        case Part::Nothing:
            break;
    }
    m_last = p;
}

// Uses hitTest directly, so the switches do not matter here. A background hit has key -1 and
// returns false.
bool SplineCurve::clearTangent(Scene& scene, GestureEdit& edits, Point p) {
    const Hit hit = hitTest(scene, p);
    if (hit.key < 0) {
        return false;
    }
    KeyframeDesc key = keyOf(scene, m_parameter, hit.key);
    if (key.userDefined == 0) {
        return false;
    }
    key.userDefined = 0;
    key.mask = KF_TANGENT;
    const bool done = edits.writeKeys(scene, {{m_parameter, key.time, key}});
    // The step is closed whatever writeKeys returned.
    edits.finish();
    return done;
}

void SplineCurve::release(GestureEdit& edits) {
    if (m_grab.part != Part::Background && m_grab.part != Part::Nothing) {
        edits.finish();
    }
    m_grab = {};
}

}  // namespace pm::ui
