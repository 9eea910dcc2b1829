/*
 * Holds the editor's command descriptions and menu layouts, each built once on first use.
 * makeTable() writes each command's id, menu text, keys and prompt as Rows and moves them into
 * Commands. describe() then adds scopes, check marks and pictures. commandTable() keeps the result
 * in a static, which findCommand() indexes by id. plainText() and tipText() derive display strings
 * from the menu text. mainMenu() lists ids per menu with 0 as a separator, and dialogMenu() trims
 * its File menu.
 */
#include "ui/framework/CommandTable.h"

#include <algorithm>
#include <unordered_map>

#include "ui/framework/CommandIds.h"

namespace pm::ui {

namespace {

// Every id passed in must be in the table; there is no not-found case.
Command& entry(std::vector<Command>& table, int id) {
    return *std::find_if(table.begin(), table.end(), [id](const Command& c) { return c.id == id; });
}

// Where each command's keys work, which show a check mark, and the pictures of those that go on
// toolbars and buttons.
void describe(std::vector<Command>& t) {
    using namespace cmd;
    // Some keys are bound twice, such as Del on kDeleteScene and kDeleteKeys, and Ctrl+R on
    // kScrollToPreviewed and kTimelineCentre. Giving one of each pair the storyboard scope and the
    // other the timeline scope keeps each key working only inside its own view.
    for (const int id :
         {kInsertScene, kDeleteScene, kSceneProperties, kChangeSceneImage, kChangeSceneLength,
          kChangeOverlapLength, kSelectAllScenes, kClearSceneSelection, kInvertSceneSelection,
          kCycleThumbnailSize, kCycleDisplayInfo, kScrollToPreviewed, kApplyToScene,
          kApplyToSelection, kRandomApply}) {
        entry(t, id).scope = CommandScope::Storyboard;
    }
    // The three key-mode commands, kKeyModeFirst to kKeyModeFirst + 2, belong to the timeline
    // along with its zoom and marker commands.
    for (const int id : {kTimelineCentre, kTimelineFit, kTimelineZoomIn, kTimelineZoomOut,
                         kDeleteKeys, kKeyModeFirst, kKeyModeFirst + 1, kKeyModeFirst + 2,
                         kCursorToMouse, kDeleteMarker, kMoveToMarker}) {
        entry(t, id).scope = CommandScope::Timeline;
    }
    // kConfigScrollFirst to kConfigScrollFirst + 2: line left, line right, page left.
    for (int i = 0; i < 3; ++i) {
        entry(t, kConfigScrollFirst + i).scope = CommandScope::Configuration;
    }
    for (const int id :
         {kEnableGuide, kDesktopColours, kEditProject, kEditScene, kProjectTime, kSceneTime,
          kPaneProject, kShowPreview, kShowConfig, kShowInfo, kShowSpline, kShowMainBar,
          kShowNavigationBar, kShowToolsBar, kShowPreviewBar, kShowModeBar, kShowStatusBar}) {
        // These commands show or switch a state, so their actions carry a check mark.
        entry(t, id).checkable = true;
    }
    // Six preview options, kPreviewOptionFirst to kPreviewOptionFirst + 5, matching the six rows
    // made in makeTable().
    for (int i = 0; i < 6; ++i) {
        entry(t, kPreviewOptionFirst + i).checkable = true;
    }
    // Seven tools, kToolFirst to kToolFirst + 6.
    for (int i = 0; i < 7; ++i) {
        entry(t, kToolFirst + i).checkable = true;
    }
    // Picture names by id; of the add-keyframe group only kAddKeysFirst gets one, and commands not
    // listed get no picture here.
    const std::pair<int, const char*> icons[] = {
        {kNew, "new-project"},
        {kOpen, "open-project"},
        {kSave, "save-project"},
        {kUndo, "undo"},
        {kRedo, "redo"},
        {kBegin, "begin"},
        {kEnd, "end"},
        {kPlay, "play"},
        {kStop, "stop"},
        {kPreviousScene, "previous-scene"},
        {kNextScene, "next-scene"},
        {kPreviousFrame, "previous-frame"},
        {kNextFrame, "next-frame"},
        {kEditProject, "edit-project"},
        {kEditScene, "edit-scene"},
        {kPreviewOptionFirst, "display-overscan"},
        {kPreviewOptionFirst + 1, "mask-overscan"},
        {kPreviewOptionFirst + 2, "crop-overscan"},
        {kPreviewOptionFirst + 3, "title-safe"},
        {kPreviewOptionFirst + 4, "alpha"},
        {kPreviewOptionFirst + 5, "scrub-audio-off"},
        {kToolFirst, "tool-pan"},
        {kToolFirst + 1, "tool-magnifier"},
        {kToolFirst + 2, "tool-scale-move"},
        {kToolFirst + 3, "tool-rotate-move"},
        {kToolFirst + 4, "tool-camera"},
        {kToolFirst + 5, "tool-path"},
        {kToolFirst + 6, "tool-anchor"},
        {kInsertScene, "insert-scene"},
        {kDeleteScene, "delete-scenes"},
        {kSelectAllScenes, "select-all"},
        {kClearSceneSelection, "clear-selection"},
        {kInvertSceneSelection, "invert-selection"},
        {kCycleThumbnailSize, "thumbnail-size"},
        {kCycleDisplayInfo, "display-info"},
        {kScrollToPreviewed, "scroll-to-previewed"},
        {kZoomIn, "zoom-in"},
        {kZoomOut, "zoom-out"},
        {kFitToWindow, "fit-window"},
        {kActualPixels, "actual-pixels"},
        {kCentre, "centre"},
        {kAddKeysFirst, "add-keyframe"},
        {kAddMarker, "add-marker"},
        {kRenderVideo, "render-video"},
        {kPreferences, "preferences"},
        {kProjectSettings, "project-settings"},
        {kLoadImage, "load-image"},
        {kLoadAudio, "load-audio"},
        {kLoadTemplate, "template"},
    };
    // Each id is looked up in the finished table, so every id listed must have a row.
    for (const auto& [id, icon] : icons) {
        entry(t, id).icon = icon;
    }
}

// A row of the table as it is written: what describe() adds comes after.
struct Row {
    // The constructor lets each braced row give just four values; the Command's other fields keep
    // their defaults until describe() or a later assignment sets them.
    Row(int id, std::string text, std::vector<std::string> keys, std::string prompt) {
        command.id = id;
        command.text = std::move(text);
        command.keys = std::move(keys);
        command.prompt = std::move(prompt);
    }
    Command command;
};

std::vector<Command> makeTable() {
    using namespace cmd;
    // Row order only sets the order of commandTable(); the menus name ids themselves.
    std::vector<Row> t = {
        {kNew, "&New Project...", {"Ctrl+N"}, "Starts a new project"},
        {kNewWizard, "New Project &Wizard...", {}, "Makes a new project step by step"},
        {kOpen, "&Open Project...", {"Ctrl+O"}, "Opens a project"},
        {kSave, "&Save Project", {"Ctrl+S"}, "Saves the project"},
        {kSaveAs, "Save Project &As...", {"Shift+F2"}, "Saves the project under a new name"},
        {kLoadImage, "Load &Image...", {"Ctrl+B"}, "Replaces the current scene's picture"},
        {kLoadAudio, "Load A&udio...", {"Ctrl+U"}, "Chooses the project's sound"},
        {kAudioProperties, "Audio P&roperties...", {}, "Trims and fades the sound"},
        {kProjectSettings, "Project Se&ttings...", {"Ctrl+P"}, "Changes the project's settings"},
        {kLoadTemplate, "Load &Template...", {"Shift+Ctrl+T"}, "Applies a motion template"},
        {kSaveTemplate,
         "Save As Te&mplate...",
         {"Shift+Ctrl+S"},
         "Saves the current scene as a template"},
        {kRenderVideo, "Render &Video...", {"Ctrl+F2"}, "Renders the project to a video file"},
        {kRecentFirst, "Recent Projects", {}, "Opens a project used lately"},
        {kExit, "E&xit", {"Alt+F4"}, "Closes the program"},
        {kApplyChanges, "&Apply Changes", {}, "Saves the project and closes the window"},
        {kUndo, "&Undo", {"Ctrl+Z", "Ctrl+Backspace"}, "Undoes the last step"},
        {kRedo, "&Redo", {"Ctrl+Y", "Ctrl+Shift+Backspace"}, "Redoes the step undone last"},
        {kCut, "Cu&t", {"Ctrl+X"}, "Cuts the selection"},
        {kCopy, "&Copy", {"Ctrl+C"}, "Copies the selection"},
        {kPaste, "&Paste", {"Ctrl+V"}, "Pastes"},
        {kInsertScene,
         "&Insert Scene...",
         {"Ins"},
         "Inserts pictures as scenes after the current one"},
        {kDeleteScene, "&Delete Scenes", {"Del"}, "Deletes the selected scenes"},
        {kSceneProperties,
         "P&roperties...",
         {},
         "Shows the current scene's picture and length, to change them"},
        {kChangeSceneImage, "Change &Image...", {}, "Gives the current scene another picture"},
        {kChangeSceneLength, "Change &Length...", {}, "Changes the length of the selected scenes"},
        {kChangeOverlapLength,
         "Change Transition &Length...",
         {},
         "Changes the length of the transitions after the selected scenes"},
        {kSelectAllScenes, "Select &All", {"Ctrl+A"}, "Selects every scene"},
        {kClearSceneSelection, "&Clear Selection", {"Ctrl+D"}, "Selects no scene"},
        {kInvertSceneSelection,
         "In&vert Selection",
         {"Ctrl+I"},
         "Selects the scenes not selected, and no other"},
        {kCycleThumbnailSize,
         "Thumbnail &Size",
         {},
         "Shows the thumbnails at the next size: 128, 96, 64 or 48 pixels"},
        {kCycleDisplayInfo,
         "&Text Under Thumbnails",
         {},
         "Shows the next text under the thumbnails: none, length, start or number"},
        {kApplyToScene, "Apply To &Scene", {}, "Gives the scene the template's motion"},
        {kApplyToSelection,
         "Apply To S&election",
         {},
         "Gives the selected scenes the templates' motions in turn"},
        {kRandomApply,
         "&Random Apply To Selection",
         {},
         "Gives each selected scene one of the templates at random"},
        {kScrollToPreviewed,
         "Scroll to &Previewed Scene",
         {"Ctrl+R"},
         "Scrolls the storyboard to the scene the preview shows"},
        {kSceneWizard, "Scene &Wizard...", {"Ctrl+W"}, "Gives the selected scenes a motion"},
        {kAddSceneWizard, "&Add Scene Wizard...", {}, "Adds scenes step by step"},
        {kPreferences, "Pre&ferences...", {}, "Changes the program's settings"},
        {kRestoreDefaults, "Restore &Default Settings", {}, "Goes back to the factory settings"},
        {kPlay, "&Play", {"Space"}, "Starts or stops playback"},
        {kStop, "&Stop", {"Esc"}, "Stops playback"},
        {kBegin, "&Begin", {"Home"}, "Moves the cursor to the start"},
        {kEnd, "&End", {"End"}, "Moves the cursor to the end"},
        {kNextFrame, "Next &Frame", {"Right"}, "Moves the cursor one frame on"},
        {kPreviousFrame, "Pre&vious Frame", {"Left"}, "Moves the cursor one frame back"},
        {kPreviousScene, "Previous S&cene", {"PgUp"}, "Goes to the previous scene"},
        {kNextScene, "&Next Scene", {"PgDown"}, "Goes to the next scene"},
        {kPreviousSelected,
         "Previous Selected Scene",
         {"Ctrl+PgUp"},
         "Goes to the previous selected scene"},
        {kNextSelected, "Next Selected Scene", {"Ctrl+PgDown"}, "Goes to the next selected scene"},
        {kPreviousKey, "Previous &Keyframe", {"Ctrl+Left"}, "Goes to the previous keyframe"},
        {kNextKey, "Next Ke&yframe", {"Ctrl+Right"}, "Goes to the next keyframe"},
        {kConfigScrollFirst,
         "Scroll Configuration Left",
         {"Ctrl+Shift+1"},
         "Scrolls the configuration page a line left"},
        {kConfigScrollFirst + 1,
         "Scroll Configuration Right",
         {"Ctrl+Shift+2"},
         "Scrolls the configuration page a line right"},
        {kConfigScrollFirst + 2,
         "Page Configuration Left",
         {"Ctrl+Shift+3"},
         "Scrolls the configuration page a page left"},
        {kAddMarker, "Add &Marker", {"*"}, "Adds a marker at the cursor"},
        {kClearMarkers, "Clear All Markers", {}, "Removes every marker"},
        {kNextMarker, "Next Marker", {"Shift+M"}, "Goes to the next marker"},
        {kPreviousMarker, "Previous Marker", {"Shift+N"}, "Goes to the previous marker"},
    };
    // groups and addKeys are read by index in both loops below: i = 1 gives kAddKeysFirst + 1,
    // "Add Keyframes to Position", key "P".
    const char* groups[] = {"All", "Position", "Scale", "Camera", "Anchor Pt", "Filter"};
    const char* addKeys[] = {"A", "P", "S", "C", "H", "F"};
    for (int i = 0; i < 6; ++i) {
        t.push_back({kAddKeysFirst + i,
                     std::string("Add Keyframes to ") + groups[i],
                     {addKeys[i]},
                     std::string("Adds keyframes for ") + groups[i] + " at the cursor"});
    }
    // The reset keys are the add keys with Shift: i = 1 gives kResetKeysFirst + 1 with "Shift+P".
    for (int i = 0; i < 6; ++i) {
        t.push_back({kResetKeysFirst + i,
                     std::string("Reset Keyframes for ") + groups[i],
                     {std::string("Shift+") + addKeys[i]},
                     std::string("Resets the keyframes of ") + groups[i] + " at the cursor"});
    }
    t.push_back({kFullscreenKey,
                 "Add F&ullscreen Keyframe",
                 {"Ctrl+Ins"},
                 "Adds a fullscreen keyframe at the cursor's position"});
    t.push_back({kCropExcessTime,
                 "C&rop Excess Time",
                 {"Shift+X"},
                 "Removes the time after the last keyframe"});
    // times and timeKeys are parallel, and only four of the seven have keys: i = 2 gives
    // kAddTimeFirst + 2, "Add 1 s", Alt+1.
    const char* times[] = {"0.1 s", "0.5 s", "1 s", "2 s", "5 s", "10 s", "1 min"};
    const std::vector<std::string> timeKeys[] = {{},        {},        {"Alt+1"}, {},
                                                 {"Alt+2"}, {"Alt+3"}, {"Alt+4"}};
    for (int i = 0; i < 7; ++i) {
        t.push_back({kAddTimeFirst + i, std::string("Add ") + times[i], timeKeys[i],
                     std::string("Adds ") + times[i] + " at the timeline cursor"});
    }
    t.push_back({kAddCustomTime, "Add Custom Time...", {"Alt+5"}, "Adds a time you enter"});
    // "&&" keeps a literal ampersand, so "&Scale && Move" reads "Scale & Move" in plainText().
    const char* tools[] = {"&Pan",    "&Magnifier", "&Scale && Move", "&Rotate && Move",
                           "&Camera", "Pa&th",      "&Anchor Point"};
    const char* toolKeys[] = {"F3", "F4", "F5", "F6", "F7", "F8", "Shift+F5"};
    for (int i = 0; i < 7; ++i) {
        // All seven tools share one prompt.
        t.push_back({kToolFirst + i, tools[i], {toolKeys[i]}, "Selects the workspace tool"});
    }
    // overscan, overscanKeys, overscanPrompts and overscanTips are read by the same index i.
    const char* overscan[] = {
        "Display &Overscan", "&Mask Overscan", "&Crop Overscan",
        "&Title Safe",       "&Alpha",         "Disable Audio while &Scrubbing"};
    const char* overscanKeys[] = {"Shift+F10", "Shift+F11", "Shift+F12",
                                  "Shift+F9",  "Shift+F8",  "Shift+F7"};
    const char* overscanPrompts[] = {"Displays a rectangle to show the overscan area.",
                                     "Masks the overscan area.",
                                     "Scales the preview to hide the overscan area.",
                                     "View the title safe area.",
                                     "Use alpha channel in Preview.",
                                     "Disable audio while scrubbing."};
    const char* overscanTips[] = {"Display Overscan",        "Mask Overscan",
                                  "Crop Overscan",           "Title Safe Area",
                                  "Show Preview with Alpha", "Disable Scrub Audio"};
    for (int i = 0; i < 6; ++i) {
        t.push_back({kPreviewOptionFirst + i, overscan[i], {overscanKeys[i]}, overscanPrompts[i]});
        // Row takes only four values, so the tip is set on the last row added; tipText() then
        // prefers it over the menu text.
        t.back().command.tip = overscanTips[i];
    }
    // The remaining rows are appended after those made by the loops.
    t.insert(
        t.end(),
        {
            {kEditProject, "Edit &Project", {"Backspace"}, "Edits the whole project"},
            {kEditScene,
             "Edit &Scene",
             {"Return", "Enter", "Shift+Return", "Shift+Enter"},
             "Edits the scene at the cursor"},
            {kProjectTime, "Pro&ject Time", {"Ctrl+Shift+G"}, "Shows times in the project"},
            {kSceneTime, "Sce&ne Time", {"Ctrl+Shift+L"}, "Shows times in the current scene"},
            {kZoomIn, "Zoom &In", {"+", "="}, "Enlarges the workspace"},
            {kZoomOut, "Zoom &Out", {"-"}, "Reduces the workspace"},
            {kFitToWindow,
             "&Fit to Window",
             {"Ctrl+Return", "Ctrl+Enter"},
             "Fits the workspace to the window"},
            {kActualPixels, "&Actual Pixel (1:1)", {"Ctrl+0"}, "Shows the picture pixel for pixel"},
            {kCentre, "&Center around Position", {"Ctrl+M"}, "Centres the workspace"},
            {kTimelineCentre, "Center Timeline around Cursor", {"Ctrl+R"}, "Centres the timeline"},
            {kDeleteKeys, "&Delete Keyframes", {"Del"}, "Deletes the selected keyframes"},
            {kKeyModeFirst, "&Constant", {}, "Holds the value until the next keyframe"},
            {kKeyModeFirst + 1, "&Linear", {}, "Goes to the next keyframe in a straight line"},
            {kKeyModeFirst + 2, "&Spline", {}, "Goes to the next keyframe along a smooth curve"},
            {kCursorToMouse,
             "&Move Cursor to Current Position",
             {},
             "Moves the cursor to where the menu was opened"},
            {kDeleteMarker, "&Delete Marker", {}, "Deletes this marker"},
            {kMoveToMarker, "&Move to Marker", {}, "Moves the cursor to this marker"},
            {kTimelineFit, "Fit Timeline", {"Ctrl+T"}, "Shows the whole timeline"},
            {kTimelineZoomIn, "Zoom Timeline In", {"Ctrl++", "Ctrl+="}, "Enlarges the timeline"},
            {kTimelineZoomOut, "Zoom Timeline Out", {"Ctrl+-"}, "Reduces the timeline"},
            {kLayoutDefault, "&Default", {}, "Loads the factory layout"},
            {kLayoutAdd, "&Add to Layouts...", {}, "Keeps the layout of the windows under a name"},
            {kLayoutDelete, "D&elete Layout...", {}, "Deletes a layout"},
            {kDesktopColours,
             "Desktop &Colors",
             {},
             "Shows the windows in the desktop's colors instead of the program's dark ones"},
            {kPaneProject, "P&roject", {}, "Shows or hides the storyboard"},
            {kShowPreview, "&Preview", {"F9"}, "Shows or hides the preview"},
            {kShowConfig, "&Configuration", {"F10"}, "Shows or hides the configuration"},
            {kShowInfo, "&Info", {"F11"}, "Shows or hides the info bar"},
            {kShowSpline, "&Spline Window", {"F12"}, "Shows or hides the spline editor"},
            {kShowMainBar, "&Main Toolbar", {}, "Shows or hides the main toolbar"},
            {kShowNavigationBar,
             "&Navigation Toolbar",
             {},
             "Shows or hides the navigation toolbar"},
            {kShowToolsBar, "&Tools", {}, "Shows or hides the tools"},
            {kShowPreviewBar, "Preview &Options", {}, "Shows or hides the preview options"},
            {kShowModeBar, "&Edit Mode", {}, "Shows or hides the edit mode toolbar"},
            {kShowStatusBar, "Status &Bar", {}, "Shows or hides the status bar"},
            {kHelpContents, "&Contents...", {"F1"}, "Opens the help"},
            {kHelpIndex, "&Index...", {}, "Opens the help's index"},
            {kEnableGuide, "&Enable Guide", {}, "Shows the guide's messages"},
            {kResetGuide, "&Reset Guide", {}, "Shows every guide message again"},
            {kResetMessages, "Reset &Messages", {}, "Asks again what you told it not to ask"},
            {kAbout, "&About Pictomove...", {}, "Shows the program's version"},
        });
    // Each Command is moved out of its Row, leaving the Rows empty.
    std::vector<Command> table;
    for (Row& row : t) {
        table.push_back(std::move(row.command));
    }
    // describe() runs only after every row is in, since entry() requires each id it names to be
    // present.
    describe(table);
    return table;
}

}  // namespace

const std::vector<Command>& commandTable() {
    // Built once on first call, with thread-safe initialization of a function-local static; later
    // calls return the same vector.
    static const std::vector<Command> table = makeTable();
    return table;
}

const Command* findCommand(int id) {
    // The map holds pointers into the static table, which never changes after it is built, so they
    // remain valid. If ids were duplicated, emplace would keep the first.
    static const std::unordered_map<int, const Command*> byId = [] {
        std::unordered_map<int, const Command*> m;
        for (const Command& c : commandTable()) {
            m.emplace(c.id, &c);
        }
        return m;
    }();
    const auto it = byId.find(id);
    // Unknown ids, the 0 separator included, give nullptr.
    return it == byId.end() ? nullptr : it->second;
}

std::string plainText(const Command& command) {
    std::string out;
    const std::string& text = command.text;
    // Text from a tab onwards is left out.
    for (std::size_t i = 0; i < text.size() && text[i] != '\t'; ++i) {
        // A single "&" is dropped and "&&" becomes "&"; a trailing lone "&" is dropped too.
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    // Trailing dots are removed: "Save Project &As..." becomes "Save Project As".
    while (!out.empty() && out.back() == '.') {
        out.pop_back();
    }
    return out;
}

std::string tipText(const Command& command) {
    // A command with no tip of its own gets its plain text as its tip.
    return command.tip.empty() ? plainText(command) : command.tip;
}

const std::vector<Menu>& mainMenu() {
    using namespace cmd;
    // 0 entries are separators, and only kRecentFirst appears, not the other recent ids.
    static const std::vector<Menu> menus = {
        {"&File",
         {kNew, kNewWizard, kOpen, kSave, kSaveAs, 0, kLoadImage, kLoadAudio, kAudioProperties,
          kProjectSettings, 0, kLoadTemplate, kSaveTemplate, 0, kRenderVideo, 0, kRecentFirst, 0,
          kExit}},
        {"&Edit",
         {kUndo, kRedo, 0, kCut, kCopy, kPaste, 0, kInsertScene, kDeleteScene, kChangeSceneImage,
          kChangeSceneLength, kChangeOverlapLength, kSceneProperties, 0, kSceneWizard,
          kAddSceneWizard, 0, kPreferences, kRestoreDefaults}},
        {"&Navigate",
         {kPlay,
          kStop,
          0,
          kBegin,
          kEnd,
          kNextFrame,
          kPreviousFrame,
          0,
          kPreviousScene,
          kNextScene,
          kPreviousSelected,
          kNextSelected,
          0,
          kPreviousKey,
          kNextKey,
          0,
          kAddMarker,
          kClearMarkers,
          kNextMarker,
          kPreviousMarker}},
        {"&Keyframes",
         {kAddKeysFirst,
          kAddKeysFirst + 1,
          kAddKeysFirst + 2,
          kAddKeysFirst + 3,
          kAddKeysFirst + 4,
          kAddKeysFirst + 5,
          0,
          kResetKeysFirst,
          kResetKeysFirst + 1,
          kResetKeysFirst + 2,
          kResetKeysFirst + 3,
          kResetKeysFirst + 4,
          kResetKeysFirst + 5,
          0,
          kFullscreenKey,
          kCropExcessTime,
          0,
          kAddTimeFirst,
          kAddTimeFirst + 1,
          kAddTimeFirst + 2,
          kAddTimeFirst + 3,
          kAddTimeFirst + 4,
          kAddTimeFirst + 5,
          kAddTimeFirst + 6,
          kAddCustomTime}},
        {"&View",
         {kEditProject,
          kEditScene,
          0,
          kProjectTime,
          kSceneTime,
          0,
          kToolFirst,
          kToolFirst + 1,
          kToolFirst + 2,
          kToolFirst + 3,
          kToolFirst + 4,
          kToolFirst + 5,
          kToolFirst + 6,
          0,
          kZoomIn,
          kZoomOut,
          kFitToWindow,
          kActualPixels,
          kCentre,
          0,
          kTimelineCentre,
          kTimelineFit,
          kTimelineZoomIn,
          kTimelineZoomOut,
          0,
          kPreviewOptionFirst,
          kPreviewOptionFirst + 1,
          kPreviewOptionFirst + 2,
          kPreviewOptionFirst + 3,
          kPreviewOptionFirst + 4,
          kPreviewOptionFirst + 5}},
        {"&Window",
         {kLayoutDefault, kLayoutAdd, kLayoutDelete, 0, kDesktopColours, 0, kPaneProject,
          kShowPreview, kShowConfig, kShowInfo, kShowSpline, 0, kShowMainBar, kShowNavigationBar,
          kShowToolsBar, kShowPreviewBar, kShowModeBar, kShowStatusBar}},
        {"&Help",
         {kHelpContents, kHelpIndex, 0, kEnableGuide, kResetGuide, kResetMessages, 0, kAbout}},
    };
    return menus;
}

const std::vector<Menu>& dialogMenu() {
    using namespace cmd;
    static const std::vector<Menu> menus = [] {
        // A copy of the main menus in which only the first menu, File, is rewritten; the others
        // stay as they are.
        std::vector<Menu> out = mainMenu();
        const std::vector<int> gone = {kNew,    kNewWizard,   kOpen,       kSave,
                                       kSaveAs, kRenderVideo, kRecentFirst};
        std::vector<int> file;
        for (const int id : out.front().ids) {
            if (std::find(gone.begin(), gone.end(), id) != gone.end()) {
                continue;
            }
            // No separator first, none after another.
            if (id == 0 && (file.empty() || file.back() == 0)) {
                continue;
            }
            // Apply Changes and a separator go just before Exit.
            if (id == kExit) {
                file.push_back(kApplyChanges);
                file.push_back(0);
            }
            file.push_back(id);
        }
        out.front().ids = file;
        return out;
    }();
    return menus;
}

}  // namespace pm::ui
