#pragma once

#include <string>
#include <vector>

namespace pm::ui {

// Where a command's keys work: anywhere in the main window, or only while the view that owns
// them has the focus (the storyboard's Delete deletes scenes, the timeline's will delete keys).
// Its menu item works from anywhere, through the router.
enum class CommandScope { Window, Storyboard, Timeline, Workspace, Spline, Library, Configuration };

// One command of the editor: its id, its menu text ("&" before the mnemonic), the keys bound to
// it (Qt's portable key names; a key of the numeric keypad is bound without Qt's keypad modifier,
// which no shortcut ever matches: "*" answers the keypad's * and the main keyboard's alike), the
// status-bar prompt (whose tooltip is the menu text without the mnemonic and the dots), where its
// keys work, whether it shows a check mark, and its picture on toolbars and buttons (an icon's
// name, none for text).
struct Command {
    int id = 0;
    std::string text;
    std::vector<std::string> keys;
    std::string prompt;
    CommandScope scope = CommandScope::Window;
    bool checkable = false;
    std::string icon;
    // The tooltip's text when it is not the menu text's (plainText).
    std::string tip;
};

// Every command the menus, keys and toolbars carry, in menu order. Commands whose work is not
// built yet are here too: they show, and stay disabled.
const std::vector<Command>& commandTable();
// Null for an id not in the table.
const Command* findCommand(int id);
// The menu text without "&" and a trailing "...".
std::string plainText(const Command& command);
// What a tooltip calls the command: its own tip, or the plain menu text.
std::string tipText(const Command& command);

// The menus: each a title and the ids in it, 0 for a separator.
struct Menu {
    std::string title;
    std::vector<int> ids;
};
const std::vector<Menu>& mainMenu();
// The menus of dialog mode, where another program hands over one project: no project file
// commands and no Render Video, and Apply Changes before Exit.
const std::vector<Menu>& dialogMenu();

}  // namespace pm::ui
