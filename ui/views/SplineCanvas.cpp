/*
 * Paints one parameter of the current scene's keyframe track through the SplineView's SplineCurve,
 * and passes mouse gestures to that curve. A paint lays down, in order, the background, a value
 * grid, the parameter's limits, a time grid with labels, the segments, the keys with their
 * handles, and finally the cursor and the edge values. A press grabs through curve.press. Moves
 * then drag while something is grabbed, and otherwise update the readouts and the hover cursor. A
 * release calls curve.release, which closes the gesture's undo step. Presses and double clicks do
 * nothing while there is no scene or the view is locked.
 */
#include "ui/views/SplineCanvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "core/KeyframeDesc.h"
#include "core/Project.h"
#include "core/ProjectContext.h"
#include "core/Scene.h"
#include "document/ProjectDocument.h"
#include "ui/framework/ViewContext.h"
#include "ui/views/SplineView.h"
#include "ui/views/TimeAxis.h"

namespace pm::ui {

namespace {

// Side lengths in pixels of the squares drawn for keys and handles; the grabbed part is drawn
// larger.
constexpr int kKeySquare = 6;
constexpr int kGrabbedSquare = 8;
// A spline is drawn with at most this many points a second of the scene.
constexpr double kSamplesPerSecond = 30.0;

}  // namespace

SplineCanvas::SplineCanvas(SplineView& view, QWidget* parent) : QWidget(parent), m_view(view) {
    setMouseTracking(true);
    setMinimumSize(120, 80);
    setAutoFillBackground(false);
}

// The curve maps positions through its own stored width and height, so it must be told every new
// size.
void SplineCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_view.curve().setSize(width(), height());
}

void SplineCanvas::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QPalette& colours = palette();
    painter.fillRect(rect(), colours.color(QPalette::Base));
    Project& project = m_view.context().document.context().project();
    // Without a current scene, only the background is painted.
    if (project.currentSceneId() < 0) {
        return;
    }
    const Scene& scene = project.current();
    const SplineCurve& curve = m_view.curve();
    const int p = curve.parameter();
    const KeyframeTrack& track = scene.track(p);
    const QColor grid = colours.color(QPalette::Mid);
    const QColor ink = colours.color(QPalette::Text);

    // Value grid lines, finer as the view closes in.
    const double bottom = curve.curveAt(scene, height());
    const double top = curve.curveAt(scene, 0.0);
    const double range =
        curve.curveValue(scene, track.maximum()) - curve.curveValue(scene, track.minimum());
    // visible is how many ranges the window spans, and the spacing halves each time that count
    // halves. With the whole view, the window spans twice the range, so visible is 2,
    // floor(log2(0.5)) is -1, and spacing is 0.2 × range. Zoomed to a quarter of the range,
    // visible is 0.25 and spacing is 0.025 × range. A zero range gives a zero spacing, which the
    // check below skips.
    const double visible = range > 0.0 ? (top - bottom) / range : 1.0;
    const double spacing = 0.1 * std::pow(0.5, std::floor(std::log2(1.0 / visible))) * range;
    painter.setPen(QPen(grid, 1, Qt::DotLine));
    if (spacing > 0.0) {
        // Starts at the first multiple of the spacing at or above the bottom edge.
        for (double v = std::ceil(bottom / spacing) * spacing; v <= top; v += spacing) {
            const double y = curve.yOf(scene, v);
            painter.drawLine(QPointF(0, y), QPointF(width(), y));
        }
    }
    // The parameter's limits.
    painter.setPen(QPen(grid, 1));
    // The limits are converted to curve units, so a logarithmic track draws them on its log scale.
    for (const double limit :
         {curve.curveValue(scene, track.minimum()), curve.curveValue(scene, track.maximum())}) {
        const double y = curve.yOf(scene, limit);
        painter.drawLine(QPointF(0, y), QPointF(width(), y));
    }
    // The time grid and labels of the axis.
    TimeAxis axis;
    // The axis spans the scene in frames. The curve's horizontal window, given as fractions of the
    // span, is scaled by the total frame count to become the axis window.
    axis.setSpan(project.lengthOf(project.currentSceneId()),
                 m_view.context().displayFrameDuration());
    axis.setWidth(width());
    axis.window().set(curve.horizontal().first() * axis.totalFrames(),
                      curve.horizontal().count() * axis.totalFrames());
    const TickTime origin = m_view.context().origin();
    // Label width is measured on the time text of the scene's end, plus 10 px of padding, and
    // labelStep turns it into a frame step between labels.
    const double labelWidth = painter.fontMetrics().horizontalAdvance(QString::fromStdString(
                                  m_view.context().timeText(axis.length() + origin))) +
                              10.0;
    const int step = axis.labelStep(labelWidth);
    // Ticks run from the first multiple of step at or after the window start to the window end.
    // Each tick's x is its frame offset times pixels per frame.
    for (long long frame = static_cast<long long>(std::ceil(axis.window().first() / step)) * step;
         frame <= axis.window().first() + axis.window().count(); frame += step) {
        const double x = (frame - axis.window().first()) * axis.pixelsPerFrame();
        painter.setPen(QPen(grid, 1, Qt::DotLine));
        painter.drawLine(QPointF(x, 0), QPointF(x, height()));
        painter.setPen(colours.color(QPalette::PlaceholderText));
        painter.drawText(QPointF(x + 2, height() - 3),
                         QString::fromStdString(m_view.context().timeText(
                             static_cast<TickTime>(frame) * axis.frameDuration() + origin)));
    }

    // The segments: constant dotted, linear dashed, the spline as the track evaluates it.
    painter.setRenderHint(QPainter::Antialiasing);
    const int count = scene.keyCount(p);
    // The scene length is floored at 1 ms, so the sampling bound below stays finite for an empty
    // scene.
    const double seconds = std::max(ticksToSeconds(scene.length()), 1e-3);
    // Segment i runs from key i to key i+1, and its look is set by the first key's mode.
    for (int i = 0; i + 1 < count; ++i) {
        KeyframeDesc a;
        KeyframeDesc b;
        scene.getKey(p, i, a);
        scene.getKey(p, i + 1, b);
        const SplineCurve::Point from = curve.keyAt(scene, i);
        const SplineCurve::Point to = curve.keyAt(scene, i + 1);
        // A constant segment holds the first key's height up to the next key's time, then steps.
        if (a.mode == InterpolationMode::Constant) {
            painter.setPen(QPen(ink, 1, Qt::DotLine));
            painter.drawPolyline(
                QPolygonF({QPointF(from.x, from.y), QPointF(to.x, from.y), QPointF(to.x, to.y)}));
            continue;
        }
        if (a.mode == InterpolationMode::Linear) {
            painter.setPen(QPen(ink, 1, Qt::DashLine));
            painter.drawLine(QPointF(from.x, from.y), QPointF(to.x, to.y));
            continue;
        }
        painter.setPen(QPen(ink, 1.5));
        // dt aims at one sample per pixel of chord, but never more than 30 samples per scene
        // second. For a 2 s scene and keys at times 0.2 and 0.6 that are 400 px apart, the
        // per-pixel step is 0.001 and the floor is 1/60. So dt is about 0.0167, which gives about
        // 24 samples.
        const double chord = std::max(1.0, std::hypot(to.x - from.x, to.y - from.y));
        const double dt = std::max((b.time - a.time) / chord, 1.0 / (seconds * kSamplesPerSecond));
        QPolygonF line;
        for (double t = a.time; t < b.time; t += dt) {
            // evaluate gives a user value; converting it to curve units makes a logarithmic
            // track's line match its keys.
            const double v = curve.curveValue(scene, scene.evaluate(p, static_cast<float>(t)));
            line << QPointF(curve.xOf(t), curve.yOf(scene, v));
        }
        // The last point is the key itself, so the line ends exactly on it whatever the step.
        line << QPointF(to.x, to.y);
        painter.drawPolyline(line);
    }
    // Keys and their handles.
    const SplineCurve::Hit& grabbed = curve.grabbed();
    const QColor handle = colours.color(QPalette::Highlight);
    for (int i = 0; i < count; ++i) {
        const SplineCurve::Point at = curve.keyAt(scene, i);
        // handle yields nothing at the track's ends and beside non-spline segments, and those
        // handles are not drawn.
        for (const bool out : {false, true}) {
            const auto h = curve.handle(scene, i, out);
            if (!h) {
                continue;
            }
            painter.setPen(QPen(handle, 1));
            painter.drawLine(QPointF(at.x, at.y), QPointF(h->x, h->y));
            const bool taken =
                grabbed.key == i &&
                grabbed.part == (out ? SplineCurve::Part::Outgoing : SplineCurve::Part::Incoming);
            const double side = taken ? kGrabbedSquare : kKeySquare;
            painter.setBrush(handle);
            painter.drawRect(QRectF(h->x - side / 2, h->y - side / 2, side, side));
        }
        const bool taken = grabbed.key == i && grabbed.part == SplineCurve::Part::Key;
        const double side = taken ? kGrabbedSquare : kKeySquare;
        painter.setPen(QPen(ink, 1));
        painter.setBrush(ink);
        painter.drawRect(QRectF(at.x - side / 2, at.y - side / 2, side, side));
    }
    // Brush and antialiasing are reset so the cursor line and the text draw unfilled and crisp.
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The cursor, and the values of the top and bottom edges.
    painter.setPen(colours.color(QPalette::Highlight));
    const double cursor = curve.xOf(scene.cursor());
    painter.drawLine(QPointF(cursor, 0), QPointF(cursor, height()));
    painter.setPen(colours.color(QPalette::PlaceholderText));
    // Edge labels turn curve units back into user values, then into display units (degrees for the
    // angle parameters).
    const auto shown = [&](double c) {
        return QString::asprintf("%3.2f", m_view.displayValue(curve.userValue(scene, c)));
    };
    painter.drawText(QPointF(3, 12), shown(top));
    painter.drawText(QPointF(3, height() - 16), shown(bottom));
}

// The cursor shows what was taken: a closed hand for panning, an arrow for nothing, and size-all
// for a key or a handle.
void SplineCanvas::mousePressEvent(QMouseEvent* event) {
    Project& project = m_view.context().document.context().project();
    if (event->button() != Qt::LeftButton || project.currentSceneId() < 0 || m_view.locked()) {
        return;
    }
    const QPointF at = event->position();
    const SplineCurve::Hit hit = m_view.curve().press(project.current(), {at.x(), at.y()});
    setCursor(hit.part == SplineCurve::Part::Background ? Qt::ClosedHandCursor
              : hit.part == SplineCurve::Part::Nothing  ? Qt::ArrowCursor
                                                        : Qt::SizeAllCursor);
    update();
}

// A grab exists only after a press that passed the lock check. While one is held, each move drags.
// A background drag also calls follow so the view bars catch up.
void SplineCanvas::mouseMoveEvent(QMouseEvent* event) {
    Project& project = m_view.context().document.context().project();
    if (project.currentSceneId() < 0) {
        return;
    }
    Scene& scene = project.current();
    const QPointF at = event->position();
    SplineCurve& curve = m_view.curve();
    if (curve.grabbed().part != SplineCurve::Part::Nothing) {
        curve.drag(scene, m_view.edits(), {at.x(), at.y()});
        if (curve.grabbed().part == SplineCurve::Part::Background) {
            m_view.follow();
        }
        update();
        return;
    }
    // With nothing grabbed, the move only reports the time and value under the mouse and picks a
    // hover cursor.
    m_view.showReadouts(curve.timeAt(at.x()), curve.curveAt(scene, at.y()));
    const auto over = curve.hitTest(scene, {at.x(), at.y()}).part;
    setCursor(over == SplineCurve::Part::Nothing || over == SplineCurve::Part::Background
                  ? Qt::ArrowCursor
                  : Qt::PointingHandCursor);
}

void SplineCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
    Project& project = m_view.context().document.context().project();
    if (event->button() != Qt::LeftButton || project.currentSceneId() < 0 || m_view.locked()) {
        return;
    }
    const QPointF at = event->position();
    m_view.curve().clearTangent(project.current(), m_view.edits(), {at.x(), at.y()});
    update();
}

// release ends the gesture step only for key and handle grabs; the grab is cleared either way.
void SplineCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    m_view.curve().release(m_view.edits());
    setCursor(Qt::ArrowCursor);
    update();
}

}  // namespace pm::ui
