// The main frame's layouts: the factory, default and custom arrangements of the window.
#include <QAction>
#include <QInputDialog>
#include <QMenu>

#include "app/CPanZoomApp.h"
#include "ui/framework/MessageBox.h"
#include "ui/framework/PaneBar.h"
#include "ui/shell/CMainFrame.h"
#include "ui/shell/CPanZoomDoc.h"
#include "ui/shell/WindowPlacement.h"

namespace pm::ui {

namespace {

// Raised when the bars change, so that an older dock state still lets new bars appear.
constexpr int kDockStateVersion = 1;
// The custom layout in slot i gets this plus i as its action data; for example, slot 2 gives
// 33052.
constexpr int kCustomLayoutFirst = 33050;

}  // namespace

// The normal geometry is used when it is valid, so a maximized window keeps its restored size.
// Right and bottom are computed as left plus width and top plus height: left 100 and width 800
// give right 900. The dock state is saved as base64, tagged with kDockStateVersion.
LayoutStore::Layout CMainFrame::currentLayout() const {
    WindowPlacement p;
    p.show = isMaximized()   ? WindowPlacement::kMaximized
             : isMinimized() ? WindowPlacement::kMinimized
                             : WindowPlacement::kNormal;
    const QRect r = normalGeometry().isValid() ? normalGeometry() : geometry();
    p.left = r.left();
    p.top = r.top();
    p.right = r.left() + r.width();
    p.bottom = r.top() + r.height();
    return {p.format(), saveState(kDockStateVersion).toBase64().toStdString()};
}

// Bar options are saved only when the placement and dock state were saved; the batch writes them
// together.
bool CMainFrame::saveLayout(const std::string& section) {
    const AppRegistry::Batch batch(m_document.app().registry());
    return m_layouts.save(section, currentLayout()) && saveBarOptions(section);
}

// The save call comes before "&& ok", so every bar is still saved after an earlier one fails, and
// the result reports whether all of them succeeded.
bool CMainFrame::saveBarOptions(const std::string& section) {
    bool ok = true;
    for (PaneBar* bar : findChildren<PaneBar*>()) {
        ok = bar->options().save(m_document.app().registry(),
                                 section + "\\" + bar->objectName().toStdString()) &&
             ok;
    }
    return ok;
}

// The geometry is applied only when the width and height are positive. restoreState refuses a dock
// state saved under another version number. A minimized placement comes back as a normal window.
bool CMainFrame::loadLayout(const std::string& section) {
    const AppRegistry::Batch batch(m_document.app().registry());
    const auto layout = m_layouts.load(section);
    if (!layout) {
        return false;
    }
    const auto p = WindowPlacement::parse(layout->placement);
    if (p->right > p->left && p->bottom > p->top) {
        setGeometry(static_cast<int>(p->left), static_cast<int>(p->top),
                    static_cast<int>(p->right - p->left), static_cast<int>(p->bottom - p->top));
    }
    restoreState(QByteArray::fromBase64(QByteArray::fromStdString(layout->dockState)),
                 kDockStateVersion);
    for (PaneBar* bar : findChildren<PaneBar*>()) {
        DockingOptions options = bar->options();
        options.load(m_document.app().registry(), section + "\\" + bar->objectName().toStdString());
        bar->setOptions(options);
    }
    if (p->show == WindowPlacement::kMaximized) {
        showMaximized();
    } else {
        showNormal();
    }
    refreshCommands();
    return true;
}

// In dialog mode, the dialog's own factory section is used.
std::string CMainFrame::factorySection() const {
    return dialogMode() ? LayoutStore::kDialogFactory : LayoutStore::kFactory;
}

// In dialog mode, the dialog's own default section is used.
std::string CMainFrame::defaultSection() const {
    return dialogMode() ? LayoutStore::kDialogDefault : LayoutStore::kDefault;
}

// The starting arrangement is saved as the factory layout before the default is loaded over it;
// reversing this order would store the default as the factory layout.
void CMainFrame::startLayouts() {
    const AppRegistry::Batch batch(m_document.app().registry());
    saveLayout(factorySection());
    loadLayout(defaultSection());
    rebuildLayoutMenu();
}

// The menu and commands are refreshed even when the layout could not be added.
bool CMainFrame::addLayout(const QString& name) {
    const AppRegistry::Batch batch(m_document.app().registry());
    const auto index = m_layouts.addCustom(name.toStdString(), currentLayout());
    const bool added = index.has_value() && saveBarOptions(LayoutStore::customSection(*index));
    rebuildLayoutMenu();
    refreshCommands();
    return added;
}

// names and indexes run in parallel and hold only the filled slots; the chosen name is mapped back
// through indexOf, so with duplicate names the first matching slot is deleted.
void CMainFrame::chooseLayoutToDelete() {
    QStringList names;
    std::vector<int> indexes;
    const auto custom = m_layouts.customNames();
    for (int i = 0; i < LayoutStore::kCustomCount; ++i) {
        if (const auto& n = custom[static_cast<std::size_t>(i)]) {
            names << QString::fromStdString(*n);
            indexes.push_back(i);
        }
    }
    bool ok = false;
    const QString chosen =
        QInputDialog::getItem(this, tr("Delete Layout"), tr("Name:"), names, 0, false, &ok);
    if (ok && names.contains(chosen)) {
        deleteLayout(indexes[static_cast<std::size_t>(names.indexOf(chosen))]);
    }
}

bool CMainFrame::deleteLayout(int index) {
    const bool deleted = m_layouts.deleteCustom(index);
    rebuildLayoutMenu();
    refreshCommands();
    return deleted;
}

// The answer may come from memory without showing anything, if the user kept one earlier;
// afterwards the kept-answers flag is reread so Reset Messages is enabled correctly.
bool CMainFrame::mayReplaceLayout() {
    constexpr std::uint32_t kLayoutWillBeLost = 500 | 1u << 22 | 1u << 23;  // Yes, No
    const int answer = showMessage(this, m_messages, {kLayoutWillBeLost}, 0,
                                   tr("The current layout will be lost if you load a new layout.\n"
                                      "Do you wish to continue?"));
    m_messagesKept = m_messages.anyKept();
    return answer == MessageWord::kYes;
}

// Old items are removed from the window and deleted before new ones are added. Empty slots are
// skipped, but each shortcut follows the slot's own index: if only slot 1 is filled, its item
// shows Ctrl+2. The actions are also added to the window so their shortcuts work while the menu is
// closed, and loading asks first whether the current layout may be lost.
void CMainFrame::rebuildLayoutMenu() {
    for (QAction* a : m_customLayouts) {
        removeAction(a);
        delete a;
    }
    m_customLayouts.clear();
    if (m_windowMenu == nullptr) {
        return;
    }
    // After "Default", in index order.
    const QList<QAction*> items = m_windowMenu->actions();
    QAction* before = items.size() > 1 ? items[1] : nullptr;
    const auto names = m_layouts.customNames();
    for (int i = 0; i < LayoutStore::kCustomCount; ++i) {
        const auto& name = names[static_cast<std::size_t>(i)];
        if (!name) {
            continue;
        }
        auto* a = new QAction(
            QStringLiteral("%1\tCtrl+%2").arg(QString::fromStdString(*name)).arg(i + 1), this);
        a->setShortcut(QKeySequence(QStringLiteral("Ctrl+%1").arg(i + 1)));
        a->setData(kCustomLayoutFirst + i);
        const std::string section = LayoutStore::customSection(i);
        connect(a, &QAction::triggered, this, [this, section] {
            if (mayReplaceLayout()) {
                loadLayout(section);
            }
        });
        m_windowMenu->insertAction(before, a);
        addAction(a);
        m_customLayouts.push_back(a);
    }
}

}  // namespace pm::ui
