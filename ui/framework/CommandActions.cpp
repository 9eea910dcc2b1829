/*
 * Turns command-table entries into QActions and attaches the view-scoped ones to their views. The
 * id that makeCommandAction() stores as the action's data is what addScopedActions() looks up
 * again to learn the command's scope.
 */
#include "ui/framework/CommandActions.h"

#include <QAction>
#include <QKeySequence>
#include <QWidget>

#include "ui/framework/Icons.h"

namespace pm::ui {

QAction* makeCommandAction(const Command& command, QObject* parent) {
    auto* a = new QAction(QString::fromStdString(command.text), parent);
    QList<QKeySequence> keys;
    for (const std::string& key : command.keys) {
        keys.append(QKeySequence(QString::fromStdString(key)));
    }
    a->setShortcuts(keys);
    // Window keys work anywhere in the window; any other scope's keys work only while the focus is
    // in a widget holding the action.
    a->setShortcutContext(command.scope == CommandScope::Window ? Qt::WindowShortcut
                                                                : Qt::WidgetWithChildrenShortcut);
    a->setStatusTip(QString::fromStdString(command.prompt));
    const QString plain = QString::fromStdString(plainText(command));
    const QString tip = QString::fromStdString(tipText(command));
    // With keys, the first one is shown after the tip, as in "Save Project (Ctrl+S)"; with none,
    // the tip alone is used.
    a->setToolTip(keys.isEmpty() ? tip
                                 : QStringLiteral("%1 (%2)").arg(
                                       tip, keys.front().toString(QKeySequence::NativeText)));
    // Toolbar buttons without a picture show the short name, without the mnemonic or dots.
    a->setIconText(QString(plain).replace('&', "&&"));
    if (hasProgramIcon(command.icon)) {
        a->setIcon(programIcon(command.icon));
    }
    a->setCheckable(command.checkable);
    a->setData(command.id);
    return a;
}

void addScopedActions(QWidget* view, CommandScope scope, const QList<QAction*>& actions) {
    for (QAction* a : actions) {
        // Actions whose data is no known id are skipped, and window-scoped commands are never
        // added, whatever scope is passed.
        const Command* command = findCommand(a->data().toInt());
        if (command != nullptr && command->scope == scope &&
            command->scope != CommandScope::Window) {
            view->addAction(a);
        }
    }
}

}  // namespace pm::ui
