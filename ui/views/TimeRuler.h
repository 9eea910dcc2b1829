#pragma once

#include <QRect>
#include <vector>

#include "core/TickTime.h"

class QPainter;
class QPalette;

namespace pm::ui {

class TimeAxis;
struct ViewContext;

// The ruler over a time axis, as the timeline and the overlap pane draw it: a tick and a time
// (counted from `origin`, in the program's time display) at every label step, and the markers as
// small flags hanging from the top. `markers` are normalized times of the axis; x counts from the
// axis's left end.
void paintTimeRuler(QPainter& painter, const QPalette& colours, const TimeAxis& axis,
                    const ViewContext& context, const QRect& ruler, TickTime origin,
                    const std::vector<double>& markers);

}  // namespace pm::ui
