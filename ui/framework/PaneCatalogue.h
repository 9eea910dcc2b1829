#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "app/Preferences.h"

class QWidget;

namespace pm::ui {

class PaneView;
struct ViewContext;

// One docking pane of the main window: the bar's command id (also its help key), its profile
// name (the dock's object name, under which layouts keep it), its caption, where it docks at
// first, where its preferences go among the program's, and the function that makes its view.
// A pane whose view is not built yet has no maker and shows `placeholder`, one line on what will
// be there.
struct PaneEntry {
    using Maker = std::function<PaneView*(const QString& caption, ViewContext& context,
                                          QWidget* parent)>;

    int barId = 0;
    const char* profileName = "";
    const char* caption = "";
    Qt::DockWidgetArea area = Qt::BottomDockWidgetArea;
    std::optional<PreferenceSlot> preferences = std::nullopt;
    Maker make = {};
    const char* placeholder = "";
};

// Every view of the main window: the docking panes in the order the window makes them, which is
// also the order in which the command router offers them commands after the pane with the focus,
// and the central view (its bar id 0; it does not dock).
struct PaneCatalogue {
    std::vector<PaneEntry> panes;
    PaneEntry central;
};

}  // namespace pm::ui
