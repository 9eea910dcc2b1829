#pragma once

#include "ui/views/GestureEdit.h"

namespace pm {
class Scene;
}

namespace pm::ui {

// The controls of the configuration pages, each showing one motion value in its own units.
enum class ConfigControl {
    PosX,  // whole picture pixels
    PosY,
    Scale,  // the zoom factor
    OffX,   // as stored
    OffY,
    AngleA,  // degrees
    AngleB,
    AngleZ,   // degrees within a turn either way
    Turns,    // the Z angle's whole turns
    CamDist,  // as stored
    Blur,
};

struct ControlRange {
    double minimum = 0.0;
    double maximum = 0.0;
    double step = 1.0;
    int decimals = 0;
};

// The Z angle as the pages show it: whole turns, and the rest within half a turn either way, both
// counted the way the picture turns on the screen.
struct SplitAngle {
    int turns = 0;
    double rest = 0.0;  // radians
};
SplitAngle splitAngle(double angle);
double joinAngle(const SplitAngle& split);

// A scene's motion values at its cursor in the units of the configuration pages, and the values
// a control's new reading writes.
class ConfigValues {
public:
    explicit ConfigValues(const Scene& scene) : m_scene(scene) {}

    static int parameterOf(ConfigControl control);
    ControlRange range(ConfigControl control) const;
    // The value at the cursor as the control shows it (positions in whole pixels).
    double shown(ConfigControl control) const;
    // The value to write for a reading of the control, kept within the control's range.
    GestureEdit::Value written(ConfigControl control, double reading) const;

private:
    double zoomOfUnitScale() const;
    double pixels(ConfigControl control) const;

    const Scene& m_scene;
};

}  // namespace pm::ui
