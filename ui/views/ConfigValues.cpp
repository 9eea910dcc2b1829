/*
 * Converts a scene's stored motion values at its cursor to and from the units the configuration
 * controls show. range takes each control's limits and step from its keyframe track. shown
 * evaluates the value at the cursor and converts it for display. written clamps a reading to the
 * range and converts it back into a parameter value. The Z angle is split into whole turns and a
 * remainder, so two controls edit one parameter while each keeps the other's part.
 */
#include "ui/views/ConfigValues.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/MotionGeometry.h"
#include "core/MotionParameter.h"
#include "core/Scene.h"

namespace pm::ui {

namespace {

constexpr double kTurn = 2.0 * std::numbers::pi;
constexpr double kDegree = std::numbers::pi / 180.0;
// Caps the Turns control at 50 turns either way.
constexpr int kMostTurns = 50;

}  // namespace

SplitAngle splitAngle(double angle) {
    // The sign is flipped first; joinAngle flips it back.
    const double on = -angle;
    // trunc rounds the turn count toward zero, which leaves rest strictly between -2π and 2π.
    SplitAngle split{static_cast<int>(std::trunc(on / kTurn)), 0.0};
    split.rest = on - split.turns * kTurn;
    // The loops bring rest into [-π, π]. For example, angle -4.0 gives on 4.0, turns 0 and rest
    // 4.0; the first loop then makes rest 4.0 - 2π ≈ -2.283 and turns 1.
    while (split.rest > std::numbers::pi) {
        split.rest -= kTurn;
        ++split.turns;
    }
    while (split.rest < -std::numbers::pi) {
        split.rest += kTurn;
        --split.turns;
    }
    return split;
}

double joinAngle(const SplitAngle& split) {
    // The inverse of splitAngle: turns 1 and rest -2.283 give -(-2.283 + 2π) ≈ -4.0.
    return -(split.rest + split.turns * kTurn);
}

int ConfigValues::parameterOf(ConfigControl control) {
    switch (control) {
        case ConfigControl::PosX:
            return PosX;
        case ConfigControl::PosY:
            return PosY;
        case ConfigControl::Scale:
            return Scale;
        case ConfigControl::OffX:
            return OffX;
        case ConfigControl::OffY:
            return OffY;
        case ConfigControl::AngleA:
            return CamAngleA;
        case ConfigControl::AngleB:
            return CamAngleB;
        case ConfigControl::AngleZ:
        // Both Z controls write the single Angle parameter.
        case ConfigControl::Turns:
            return Angle;
        case ConfigControl::CamDist:
            return CamDist;
        case ConfigControl::Blur:
            return Blur;
    }
    // Reached only for a value outside the enumerators.
    return PosX;
}

double ConfigValues::zoomOfUnitScale() const {
    const double z = m_scene.motionGeometry().zoomAtUnitScale;
    // A non-positive zoom is taken as 1 so that written never divides by zero.
    return z > 0.0 ? z : 1.0;
}

double ConfigValues::pixels(ConfigControl control) const {
    // PosX scales by the picture width. Every other control, PosY included, scales by the height.
    // A non-positive size is taken as 1.
    const double size =
        control == ConfigControl::PosX ? m_scene.picture().width() : m_scene.picture().height();
    return size > 0.0 ? size : 1.0;
}

ControlRange ConfigValues::range(ConfigControl control) const {
    const KeyframeTrack& track = m_scene.track(parameterOf(control));
    const double low = track.minimum();
    const double high = track.maximum();
    switch (control) {
        case ConfigControl::PosX:
        case ConfigControl::PosY: {
            const double size = pixels(control);
            // Track limits are fractions of the picture size, narrowed to whole pixels inside
            // them. For example, 0 to 1 on a 640-wide picture gives 0 to 640.
            return {std::ceil(low * size), std::floor(high * size), 1.0, 0};
        }
        case ConfigControl::Scale: {
            const double z = zoomOfUnitScale();
            // The limits are shown as the zoom factor, the stored scale times zoomOfUnitScale,
            // with the top lowered by one step of 0.01.
            return {low * z, high * z - 0.01, 0.01, 2};
        }
        case ConfigControl::OffX:
        case ConfigControl::OffY:
            return {low, high, 0.01, 2};
        case ConfigControl::AngleA:
        case ConfigControl::AngleB:
            // Tilt limits are stored in radians and shown in degrees.
            return {low / kDegree, high / kDegree, 0.1, 1};
        case ConfigControl::AngleZ:
            // These two are fixed limits, not taken from the track: the rest of a split angle
            // within half a turn, and the whole turns.
            return {-180.0, 180.0, 0.1, 1};
        case ConfigControl::Turns:
            return {-double(kMostTurns), double(kMostTurns), 1.0, 0};
        case ConfigControl::CamDist:
        case ConfigControl::Blur:
            return {low, high, 1.0, 0};
    }
    return {};
}

double ConfigValues::shown(ConfigControl control) const {
    const double value = m_scene.evaluate(parameterOf(control), m_scene.cursor());
    switch (control) {
        case ConfigControl::PosX:
        case ConfigControl::PosY:
            // Positions are rounded to whole pixels.
            return std::round(value * pixels(control));
        case ConfigControl::Scale:
            return value * zoomOfUnitScale();
        case ConfigControl::AngleA:
        case ConfigControl::AngleB:
            return value / kDegree;
        case ConfigControl::AngleZ:
            return splitAngle(value).rest / kDegree;
        case ConfigControl::Turns:
            return splitAngle(value).turns;
        default:
            return value;
    }
}

GestureEdit::Value ConfigValues::written(ConfigControl control, double reading) const {
    const ControlRange r = range(control);
    // Clamping first means an out-of-range reading writes the end of the range.
    const double v = std::clamp(reading, r.minimum, r.maximum);
    const int parameter = parameterOf(control);
    double value = v;
    switch (control) {
        case ConfigControl::PosX:
        case ConfigControl::PosY:
            // For example, a PosX reading of 320 on a 640-wide picture writes 0.5.
            value = v / pixels(control);
            break;
        case ConfigControl::Scale:
            value = v / zoomOfUnitScale();
            break;
        case ConfigControl::AngleA:
        case ConfigControl::AngleB:
            value = v * kDegree;
            break;
        case ConfigControl::AngleZ: {
            // The rest is replaced while the turns at the cursor are kept; Turns below does the
            // reverse.
            SplitAngle split = splitAngle(m_scene.evaluate(Angle, m_scene.cursor()));
            split.rest = v * kDegree;
            value = joinAngle(split);
            break;
        }
        case ConfigControl::Turns: {
            SplitAngle split = splitAngle(m_scene.evaluate(Angle, m_scene.cursor()));
            // lround gives the nearest whole turn, so 2.6 becomes 3.
            split.turns = static_cast<int>(std::lround(v));
            value = joinAngle(split);
            break;
        }
        default:
            break;
    }
    // The value is narrowed to float for the edit.
    return {parameter, static_cast<float>(value)};
}

}  // namespace pm::ui
