#pragma once

#include <QIcon>
#include <string>

namespace pm::ui {

// A picture of the program's own, by name ("play", "insert-scene"): an SVG drawing bundled in the
// program, painted in the palette's text colour at whatever size it is shown, so that it is
// sharp at every scale and readable on the dark skin and on a light desktop alike; dimmed when
// disabled. A null icon for a name the program has no picture of.
QIcon programIcon(const std::string& name);
bool hasProgramIcon(const std::string& name);

}  // namespace pm::ui
