#pragma once

#include <QObject>
#include <QRect>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "ui/framework/CommandRouter.h"
#include "ui/shell/LayoutStore.h"

class QAction;
class QMainWindow;
class QMenu;

namespace pm {
class AppRegistry;
}

namespace pm::ui {

class MessageMemory;

// A window's place and size on the screen it would be on: no larger than the room there, and
// wholly on it.
QRect fittedToScreen(const QRect& wanted);

// The main window's layouts: the arrangement built at start (the factory layout), the user's own
// kept when the window closes, and up to five named ones in the Window menu (Ctrl+1 to Ctrl+5).
// A layout holds the window's place, the docks' state, each pane bar's docking options and each
// pane's own window settings; dialog mode keeps layouts of its own.
class LayoutCommands : public QObject, public CommandTarget {
    Q_OBJECT
public:
    LayoutCommands(QMainWindow& window, AppRegistry& registry, MessageMemory& messages,
                   bool dialogMode);

    std::optional<CommandState> commandState(int id) const override;
    bool runCommand(int id) override;

    // The Window menu, whose items after "Default" list the custom layouts.
    void setMenu(QMenu* windowMenu);
    // Once the window shows: keeps the factory arrangement and brings back the user's.
    void start();
    bool save(const std::string& section);
    // False (and nothing changed) when the section holds no layout that reads back.
    bool load(const std::string& section);
    // Keeps the current layout as a named custom one and lists it in the Window menu.
    bool add(const QString& name);
    bool remove(int index);
    std::string factorySection() const;
    std::string defaultSection() const;

signals:
    // The commands' states may have changed (a layout added, deleted or loaded).
    void changed();

private:
    LayoutStore::Layout current() const;
    // Every pane bar's docking options and every pane's window settings, in a layout's section.
    bool saveBars(const std::string& section);
    void loadBars(const std::string& section);
    // Asks whether the current layout may be replaced.
    bool mayReplace();
    void chooseToDelete();
    void rebuildMenu();

    QMainWindow& m_window;
    AppRegistry& m_registry;
    MessageMemory& m_messages;
    bool m_dialogMode;
    LayoutStore m_layouts;
    QMenu* m_menu = nullptr;
    std::vector<QAction*> m_custom;
};

}  // namespace pm::ui
