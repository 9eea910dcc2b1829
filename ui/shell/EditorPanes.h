#pragma once

#include "ui/framework/PaneCatalogue.h"

namespace pm::ui {

// The editor's views and where they live: read this to see which pane holds which view.
const PaneCatalogue& editorPanes();

}  // namespace pm::ui
