/*
 * Saves and restores the main window's layouts through a LayoutStore kept in the registry. A
 * layout is the window placement and dock state from current(), plus each PaneBar's docking
 * options and its pane's profile, stored under a "section\barName" key. start() first saves the
 * window as built as the factory layout, then loads the default one. Custom layouts are added and
 * deleted in numbered slots, and rebuildMenu lists them in the Window menu with Ctrl+n shortcuts.
 * fittedToScreen keeps a restored geometry on a screen that exists.
 */
#include "ui/shell/LayoutCommands.h"

#include <QAction>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <algorithm>

#include "app/AppRegistry.h"
#include "ui/framework/CommandIds.h"
#include "ui/framework/MessageBox.h"
#include "ui/framework/PaneBar.h"
#include "ui/framework/PaneView.h"
#include "ui/shell/WindowPlacement.h"

namespace pm::ui {

namespace {

// Raised when the bars change, so that an older dock state still lets new bars appear.
constexpr int kDockStateVersion = 1;
// Base of the data values on custom layout actions: slot i gets this value plus i.
constexpr int kCustomLayoutFirst = 33050;

}  // namespace

// Example: with the available room at 0,0 1920x1040, a wanted rect at 1800,100 800x600 keeps its
// size, its left is clamped to 1919-800+1 = 1120, and its top stays 100. A wanted 2560x1440 is
// shrunk to 1920x1040 and moved to 0,0.
QRect fittedToScreen(const QRect& wanted) {
    // The screen the window would be on, else the first; a layout kept on a larger screen, or at
    // another scale, is shrunk and moved onto it.
    const QScreen* screen = QGuiApplication::screenAt(wanted.center());
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    // Without any screen at all, the rectangle is returned unchanged.
    if (screen == nullptr) {
        return wanted;
    }
    const QRect room = screen->availableGeometry();
    QRect fitted(wanted.topLeft(), wanted.size().boundedTo(room.size()));
    fitted.moveLeft(std::clamp(fitted.left(), room.left(), room.right() - fitted.width() + 1));
    fitted.moveTop(std::clamp(fitted.top(), room.top(), room.bottom() - fitted.height() + 1));
    return fitted;
}

LayoutCommands::LayoutCommands(QMainWindow& window, AppRegistry& registry, MessageMemory& messages,
                               bool dialogMode)
    : m_window(window),
      m_registry(registry),
      m_messages(messages),
      m_dialogMode(dialogMode),
      m_layouts(registry) {}

std::optional<CommandState> LayoutCommands::commandState(int id) const {
    switch (id) {
        case cmd::kLayoutDefault:
            return CommandState{true, false};
        case cmd::kLayoutAdd:
        case cmd::kLayoutDelete: {
            // The menu lists every custom layout: its items count them without reading the
            // registry at each refresh.
            const auto used = static_cast<int>(m_custom.size());
            // Add is enabled while a slot is free, that is, fewer than kCustomCount layouts are in
            // use; Delete is enabled while at least one exists.
            return CommandState{id == cmd::kLayoutAdd ? used < LayoutStore::kCustomCount : used > 0,
                                false};
        }
        default:
            return std::nullopt;
    }
}

bool LayoutCommands::runCommand(int id) {
    switch (id) {
        case cmd::kLayoutDefault:
            if (mayReplace()) {
                load(factorySection());
            }
            return true;
        case cmd::kLayoutAdd: {
            bool ok = false;
            const QString name = QInputDialog::getText(&m_window, tr("Add Layout"), tr("Name:"),
                                                       QLineEdit::Normal, QString(), &ok);
            if (ok) {
                // A name longer than kMaxNameLength is cut down to that length.
                add(name.left(static_cast<int>(LayoutStore::kMaxNameLength)));
            }
            return true;
        }
        case cmd::kLayoutDelete:
            chooseToDelete();
            return true;
        default:
            return false;
    }
}

void LayoutCommands::setMenu(QMenu* windowMenu) {
    m_menu = windowMenu;
    rebuildMenu();
}

LayoutStore::Layout LayoutCommands::current() const {
    WindowPlacement p;
    p.show = m_window.isMaximized()   ? WindowPlacement::kMaximized
             : m_window.isMinimized() ? WindowPlacement::kMinimized
                                      : WindowPlacement::kNormal;
    // normalGeometry keeps the restored size of a maximized window; geometry() is the fallback
    // while it is invalid. The right and bottom edges are stored as left+width and top+height.
    const QRect r =
        m_window.normalGeometry().isValid() ? m_window.normalGeometry() : m_window.geometry();
    p.left = r.left();
    p.top = r.top();
    p.right = r.left() + r.width();
    p.bottom = r.top() + r.height();
    return {p.format(), m_window.saveState(kDockStateVersion).toBase64().toStdString()};
}

bool LayoutCommands::save(const std::string& section) {
    const AppRegistry::Batch batch(m_registry);
    // Because of &&, the bars are saved only if the layout itself was saved.
    return m_layouts.save(section, current()) && saveBars(section);
}

bool LayoutCommands::saveBars(const std::string& section) {
    bool ok = true;
    for (PaneBar* bar : m_window.findChildren<PaneBar*>()) {
        const std::string barSection = section + "\\" + bar->objectName().toStdString();
        // The call comes before "&& ok", so every bar is saved even after an earlier failure, and
        // ok still reports any failure.
        ok = bar->options().save(m_registry, barSection) && ok;
        if (auto* pane = qobject_cast<PaneView*>(bar->widget())) {
            pane->saveProfile(m_registry, barSection);
        }
    }
    return ok;
}

void LayoutCommands::loadBars(const std::string& section) {
    for (PaneBar* bar : m_window.findChildren<PaneBar*>()) {
        const std::string barSection = section + "\\" + bar->objectName().toStdString();
        // Options are loaded onto a copy of the bar's current options, and the copy is then
        // applied.
        DockingOptions options = bar->options();
        options.load(m_registry, barSection);
        bar->setOptions(options);
        if (auto* pane = qobject_cast<PaneView*>(bar->widget())) {
            pane->loadProfile(m_registry, barSection);
        }
    }
}

bool LayoutCommands::load(const std::string& section) {
    const AppRegistry::Batch batch(m_registry);
    const auto layout = m_layouts.load(section);
    // A missing section returns false and leaves the window untouched.
    if (!layout) {
        return false;
    }
    const auto p = WindowPlacement::parse(layout->placement);
    // Geometry is applied only for a non-empty rectangle; otherwise the window keeps its current
    // geometry.
    if (p->right > p->left && p->bottom > p->top) {
        m_window.setGeometry(fittedToScreen(
            QRect(static_cast<int>(p->left), static_cast<int>(p->top),
                  static_cast<int>(p->right - p->left), static_cast<int>(p->bottom - p->top))));
    }
    // Qt's restoreState rejects state saved under a different version, and the docks then stay
    // where they are.
    m_window.restoreState(QByteArray::fromBase64(QByteArray::fromStdString(layout->dockState)),
                          kDockStateVersion);
    loadBars(section);
    // A layout saved while minimized is shown normal.
    if (p->show == WindowPlacement::kMaximized) {
        m_window.showMaximized();
    } else {
        m_window.showNormal();
    }
    emit changed();
    return true;
}

std::string LayoutCommands::factorySection() const {
    return m_dialogMode ? LayoutStore::kDialogFactory : LayoutStore::kFactory;
}

std::string LayoutCommands::defaultSection() const {
    return m_dialogMode ? LayoutStore::kDialogDefault : LayoutStore::kDefault;
}

// The factory layout is saved before the default is loaded, so it captures the window as built and
// Default can return to it. If no default is stored, load fails and the window is left as built.
void LayoutCommands::start() {
    const AppRegistry::Batch batch(m_registry);
    save(factorySection());
    load(defaultSection());
    rebuildMenu();
}

bool LayoutCommands::add(const QString& name) {
    const AppRegistry::Batch batch(m_registry);
    const auto index = m_layouts.addCustom(name.toStdString(), current());
    // Bar options are saved under the new slot only when addCustom returned a slot. The menu is
    // rebuilt either way.
    const bool added = index.has_value() && saveBars(LayoutStore::customSection(*index));
    rebuildMenu();
    emit changed();
    return added;
}

void LayoutCommands::chooseToDelete() {
    QStringList names;
    std::vector<int> indexes;
    const auto custom = m_layouts.customNames();
    for (int i = 0; i < LayoutStore::kCustomCount; ++i) {
        // Names are paired with their slots, which may have gaps: slots 0 and 2 in use give names
        // [a, c] and indexes [0, 2].
        if (const auto& n = custom[static_cast<std::size_t>(i)]) {
            names << QString::fromStdString(*n);
            indexes.push_back(i);
        }
    }
    bool ok = false;
    const QString chosen =
        QInputDialog::getItem(&m_window, tr("Delete Layout"), tr("Name:"), names, 0, false, &ok);
    // ok is false when the dialog is cancelled.
    if (ok && names.contains(chosen)) {
        remove(indexes[static_cast<std::size_t>(names.indexOf(chosen))]);
    }
}

bool LayoutCommands::remove(int index) {
    const bool deleted = m_layouts.deleteCustom(index);
    rebuildMenu();
    emit changed();
    return deleted;
}

bool LayoutCommands::mayReplace() {
    constexpr std::uint32_t kLayoutWillBeLost = 500 | 1u << 22 | 1u << 23;  // Yes, No
    // Any answer other than Yes counts as no.
    const int answer = showMessage(&m_window, m_messages, {kLayoutWillBeLost}, 0,
                                   tr("The current layout will be lost if you load a new layout.\n"
                                      "Do you wish to continue?"));
    return answer == MessageWord::kYes;
}

void LayoutCommands::rebuildMenu() {
    // Old actions are removed from the window too, which drops their shortcuts. With no menu,
    // m_custom stays empty, so commandState sees no custom layouts.
    for (QAction* a : m_custom) {
        m_window.removeAction(a);
        delete a;
    }
    m_custom.clear();
    if (m_menu == nullptr) {
        return;
    }
    // After "Default", in index order.
    const QList<QAction*> items = m_menu->actions();
    // The new items go before the second menu item, right after the first. With fewer than two
    // items, before is null and the items are appended.
    QAction* before = items.size() > 1 ? items[1] : nullptr;
    const auto names = m_layouts.customNames();
    for (int i = 0; i < LayoutStore::kCustomCount; ++i) {
        const auto& name = names[static_cast<std::size_t>(i)];
        if (!name) {
            continue;
        }
        // Slot 2 reads "Name\tCtrl+3". The action is also added to the window, so its shortcut
        // works while the menu is closed.
        auto* a = new QAction(
            QStringLiteral("%1\tCtrl+%2").arg(QString::fromStdString(*name)).arg(i + 1), this);
        a->setShortcut(QKeySequence(QStringLiteral("Ctrl+%1").arg(i + 1)));
        a->setData(kCustomLayoutFirst + i);
        const std::string section = LayoutStore::customSection(i);
        // Choosing an item asks the same replace question as Default before loading its section.
        connect(a, &QAction::triggered, this, [this, section] {
            if (mayReplace()) {
                load(section);
            }
        });
        m_menu->insertAction(before, a);
        m_window.addAction(a);
        m_custom.push_back(a);
    }
}

}  // namespace pm::ui
