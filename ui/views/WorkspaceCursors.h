#pragma once

#include <QCursor>

#include "ui/views/WorkspaceTool.h"

namespace pm::ui {

// The mouse cursor of each workspace cursor id: the desktop's own shapes where one says the same,
// drawn ones for turning, zooming, tilting and the anchor point. Made anew at each call: callers
// keep the ones they use.
QCursor workspaceCursor(WorkspaceCursor cursor);

}  // namespace pm::ui
