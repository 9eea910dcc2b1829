#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/AppStates.h"
#include "core/TickTime.h"

class QAction;

namespace pm {
class ImageCache;
class ProgramClipboard;
class ProjectDocument;
class SceneSelection;
}  // namespace pm

namespace pm::ui {

class ChangeHubAdaptor;

// The dialogs a view may open over the main window. Tests give answers of their own.
struct ViewDialogs {
    // Picture files: several, or one (`several` false) starting at the picture `current`; none
    // when the user cancels.
    std::function<std::vector<std::string>(const std::string& title, const std::string& current,
                                           bool several)>
        choosePictures = {};
    // A time between `minimum` and `maximum`, typed in the current time display; nothing when
    // the user cancels.
    std::function<std::optional<TickTime>(const std::string& title, TickTime initial,
                                          TickTime minimum, TickTime maximum)>
        askTime = {};
    // A message (a MessageWord's word and flags, and its text); returns the answer.
    std::function<int(std::uint32_t word, std::uint32_t flags, const std::string& text)> message =
        {};
    // The properties of a scene (its picture and length), which the user may change there.
    std::function<void(int sceneId)> sceneProperties = {};
};

// What every view gets from the program around it: the project, the program's scene selection,
// the change hub's signals, the time display, the dialogs and the window's commands. The main
// window makes one and hands it to every pane it makes; a test makes its own. A view edits the
// project only through `document` (one change batch and one undo step per action) and reaches
// the rest of the program only through this.
struct ViewContext {
    ProjectDocument& document;
    SceneSelection& selection;
    ChangeHubAdaptor& changes;
    // The program's picture cache, which renders draw from; null: pictures as they are loaded.
    ImageCache* imageCache = nullptr;
    // A time as the time display shows it; ticks without one.
    std::function<std::string(TickTime)> formatTime = {};
    // The time display's frame: hundredths of a second without one.
    std::function<TickTime()> frameDuration = {};
    // Tells the program that it plays, exports or is idle again.
    std::function<void(AppState)> setAppState = {};
    // Runs one of the window's commands as its menu item would (through the router).
    std::function<void(int id)> runCommand = {};
    // The window's action of a command, with its text, keys, icon and state, for a view's own
    // menus and buttons; null without a window.
    std::function<QAction*(int id)> action = {};
    ViewDialogs dialogs = {};
    // Shows a text in one of the status bar's panes (1 the picture point under the mouse, 2 the
    // workspace's zoom).
    std::function<void(int pane, const std::string& text)> showStatus = {};
    // Shows a guide (by its id) unless it was shown in this run already.
    std::function<void(int id)> showGuide = {};
    // The program's clipboard; null: a view keeps its copies to itself.
    ProgramClipboard* clipboard = nullptr;
    // What to add to a time in the edited scene to show it: the scene's start while times read
    // in project time, else 0.
    std::function<TickTime()> timeOrigin = {};
    // The window's commands take their states again (before a view's menu of them shows).
    std::function<void()> refreshCommands = {};
    // Whether the views show their tooltips ("EnableTooltips").
    std::function<bool()> tooltips = {};
    // A stored path with its "{CFG}"-style prefix expanded; unchanged without one.
    std::function<std::string(const std::string&)> expandPath = {};
    // A screen too low for the views' usual sizes (under 800 pixels of room): they start smaller.
    bool compactScreen = false;

    TickTime origin() const { return timeOrigin ? timeOrigin() : 0; }
    bool showTooltips() const { return !tooltips || tooltips(); }
    std::string timeText(TickTime ticks) const {
        return formatTime ? formatTime(ticks) : std::to_string(ticks);
    }
    TickTime displayFrameDuration() const {
        return frameDuration ? frameDuration() : kTicksPerSecond / 100;
    }
};

}  // namespace pm::ui
