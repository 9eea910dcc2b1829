#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace pm::ui {

class ChangeHubAdaptor;
class PaneView;

// Which view fills each pane bar. A view registers its maker under the bar's id before the main
// window is made; a bar with no maker shows a plain PaneView with its caption.
using PaneMaker =
    std::function<PaneView*(const QString& caption, ChangeHubAdaptor& changes, QWidget* parent)>;
void registerPane(int barId, PaneMaker maker);
// Null when none is registered.
const PaneMaker* paneMaker(int barId);
void clearPanes();

}  // namespace pm::ui
