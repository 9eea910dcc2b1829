/*
 * Draws the ruler strip over a time axis with a painter that the caller has already shifted, so x
 * = 0 is the axis's left end. Tick labels come from the axis's label step at frame multiples
 * inside the visible window, and markers are drawn as triangles at their normalized times. The
 * painter's state is saved and restored around the drawing, so pen, brush and font changes do not
 * leak to the caller.
 */
#include "ui/views/TimeRuler.h"

#include <QPainter>
#include <QPalette>
#include <cmath>

#include "ui/framework/ViewContext.h"
#include "ui/views/TimeAxis.h"

namespace pm::ui {

void paintTimeRuler(QPainter& painter, const QPalette& colours, const TimeAxis& axis,
                    const ViewContext& context, const QRect& ruler, TickTime origin,
                    const std::vector<double>& markers) {
    painter.save();
    painter.setPen(colours.color(QPalette::Mid));
    painter.drawLine(ruler.left(), ruler.bottom(), ruler.right(), ruler.bottom());
    // Labels at least the widest time text apart, and 10 pixels more.
    const QString widest = QString::fromStdString(context.timeText(axis.length() + origin));
    const double spacing = painter.fontMetrics().horizontalAdvance(widest) + 10.0;
    const int step = axis.labelStep(spacing);
    const ViewWindow& window = axis.window();
    const double last = window.first() + window.count();
    painter.setPen(colours.color(QPalette::ButtonText));
    QFont small = painter.font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    painter.setFont(small);
    // The first label falls on the first multiple of the step at or after the window start.
    // Example: window start 37.5 with a step of 10 starts at frame 40.
    for (long long frame = static_cast<long long>(std::ceil(window.first() / step)) * step;
         frame <= last; frame += step) {
        const double x = (frame - window.first()) * axis.pixelsPerFrame();
        painter.drawLine(QPointF(x, ruler.bottom() - 5), QPointF(x, ruler.bottom()));
        // The label shows the frame's tick time shifted by `origin`; the tick is 5 px tall at the
        // ruler's bottom, with the text 2 px to its right.
        const TickTime at = static_cast<TickTime>(frame) * axis.frameDuration() + origin;
        painter.drawText(QPointF(x + 2, ruler.bottom() - 4),
                         QString::fromStdString(context.timeText(at)));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(230, 160, 40));
    for (const double time : markers) {
        const double x = axis.xOf(time);
        // Each marker is a downward triangle 8 px wide and 7 px tall, hanging from y = 0.
        painter.drawPolygon(QPolygonF({QPointF(x - 4, 0), QPointF(x + 4, 0), QPointF(x, 7)}));
    }
    painter.restore();
}

}  // namespace pm::ui
