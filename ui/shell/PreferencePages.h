#pragma once

#include "core/TickTime.h"

namespace pm {
class CPanZoomApp;
}

namespace pm::ui {

class PreferenceSheet;

// The preference pages of the application's own values, which no pane owns.

// "Application": the picture memory, the autosave interval and the project file's pictures.
void addApplicationPage(PreferenceSheet& sheet, CPanZoomApp& app);
// "Timeline": the time display. A preset (Seconds, NTSC, PAL) or a rate of its own, in frames a
// second; drop-frame time codes for a rate with a fraction.
void addTimeDisplayPage(PreferenceSheet& sheet, CPanZoomApp& app);

// The time display's presets, in the page's order, and the one a frame duration is; 3 (Custom)
// for any other.
inline constexpr double kTimeDisplayRates[] = {100.0, 29.97, 25.0};
int timeDisplayPreset(TickTime frameDuration);

}  // namespace pm::ui
