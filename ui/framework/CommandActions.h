#pragma once

#include <QList>

#include "ui/framework/CommandTable.h"

class QAction;
class QObject;
class QWidget;

namespace pm::ui {

// A command's action as the table describes it: its menu text, the keys bound to it (working
// anywhere in the window, or only inside the view that owns them), its status prompt, its
// tooltip (the plain text with the first key), its toolbar text, its picture, whether it shows a
// check mark, and its id as the action's data. Triggering it does nothing until connected.
QAction* makeCommandAction(const Command& command, QObject* parent);

// The actions among `actions` whose keys belong to `scope`, added to `view` so that their keys
// work while the focus is inside it.
void addScopedActions(QWidget* view, CommandScope scope, const QList<QAction*>& actions);

}  // namespace pm::ui
