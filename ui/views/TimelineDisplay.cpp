/*
 * Draws the timeline's keyframe rows and ruler and turns mouse input into cursor, marker and key
 * edits over a shared TimelineState (axis, rows, scene, edits, context). A press sets m_press to
 * one mode (ruler drag, marker drag, key press, empty press). Mouse moves escalate it: a key press
 * becomes a KeyMove drag, and an empty press becomes a rubber band. Release commits according to
 * that mode, then resets it to None. Widget x is shifted by kMargin into axis coordinates
 * everywhere, and paint translates by the same amount. The context menu only picks a Menu kind and
 * records m_menuPlace before emitting menuRequested.
 */
#include "ui/views/TimelineDisplay.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <set>

#include "app/ItemList.h"
#include "app/ProjectEdits.h"
#include "core/KeyframeDesc.h"
#include "core/MarkerList.h"
#include "core/MotionParameter.h"
#include "core/Project.h"
#include "core/ProjectContext.h"
#include "core/Scene.h"
#include "core/StringTable.h"
#include "document/ProjectDocument.h"
#include "ui/framework/ViewContext.h"
#include "ui/views/KeyMove.h"
#include "ui/views/TimeRuler.h"
#include "ui/views/TimelineState.h"

namespace pm::ui {

namespace {

// String table ids for the key and group tooltips; only the text after the string's first line is
// shown.
constexpr int kValueTip = 421;
constexpr int kGroupTip = 422;
// A press becomes a rubber band once the mouse has gone this far.
constexpr double kBandStart = 2.0;
// A marker is taken within this many pixels.
constexpr double kMarkerReach = 4.0;
// Auto-scroll past the ruler's ends starts at 150 ms per step and speeds up by 10 ms each step,
// down to 30 ms.
constexpr int kFirstScrollMs = 150;
constexpr int kFastestScrollMs = 30;

// Constant segments are dotted, linear ones dashed, and every other mode solid.
Qt::PenStyle styleOf(InterpolationMode mode) {
    switch (mode) {
        case InterpolationMode::Constant:
            return Qt::DotLine;
        case InterpolationMode::Linear:
            return Qt::DashLine;
        default:
            return Qt::SolidLine;
    }
}

// Keys are read by increasing index until getKey reports none at that index.
std::vector<KeyframeDesc> keysOf(const Scene& scene, int parameter) {
    std::vector<KeyframeDesc> keys;
    KeyframeDesc key;
    for (int i = 0; scene.getKey(parameter, i, key); ++i) {
        keys.push_back(key);
    }
    return keys;
}

// The mode of a value's segment from `from` on; none when it has no segment there (before its
// first key, after its last, or with fewer than two).
std::optional<InterpolationMode> segmentAt(const std::vector<KeyframeDesc>& keys, double from) {
    // The mode is that of the last key, in list order, at or before `from`. Example: keys at 0.2
    // (linear), 0.5 (constant) and 0.8 give constant from 0.5 on, and nothing at 0.8 itself.
    if (keys.size() < 2 || from < keys.front().time || from >= keys.back().time) {
        return std::nullopt;
    }
    InterpolationMode mode = keys.front().mode;
    for (const KeyframeDesc& k : keys) {
        if (k.time <= from) {
            mode = k.mode;
        }
    }
    return mode;
}

}  // namespace

TimelineDisplay::TimelineDisplay(TimelineState& state, QWidget* parent)
    : QWidget(parent), m_state(state) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumWidth(123);
    connect(&m_scroll, &QTimer::timeout, this, &TimelineDisplay::rulerScroll);
}

TimelineDisplay::~TimelineDisplay() = default;

int TimelineDisplay::rowAt(int y) const {
    if (y < TimelineState::kRulerHeight) {
        return -1;
    }
    const auto shown = m_state.rows.shown();
    // Rows below the ruler count from the first shown row. Example: y = kRulerHeight + 2.5 ×
    // kRowHeight gives firstShown + 2. The result is the row number stored in `shown`, or -1 in
    // the ruler or past the last row.
    const int i =
        m_state.rows.firstShown() + (y - TimelineState::kRulerHeight) / TimelineState::kRowHeight;
    return i < static_cast<int>(shown.size()) ? shown[i] : -1;
}

int TimelineDisplay::markerAt(double x) const {
    const ProjectContext& context = m_state.context.document.context();
    const MarkerList::Scope scope = context.markerScope(m_state.objectId());
    const double length = static_cast<double>(m_state.axis.length());
    for (int i = 0; i < context.markers().count(scope); ++i) {
        Marker marker;
        if (context.markers().get(scope, i, marker) &&
            std::abs(m_state.axis.xOf(marker.time / length) - x) <= kMarkerReach) {
            return i;
        }
    }
    return -1;
}

void TimelineDisplay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The axis gets the width less a margin on each side, which matches the translation done in
    // paint.
    m_state.axis.setWidth(width() - 2 * TimelineState::kMargin);
}

void TimelineDisplay::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QPalette& colours = palette();
    painter.fillRect(rect(), colours.color(QPalette::Base));
    const auto shown = m_state.rows.shown();
    int y = TimelineState::kRulerHeight;
    for (int i = m_state.rows.firstShown(); i < static_cast<int>(shown.size()) && y < height();
         ++i, y += TimelineState::kRowHeight) {
        // Stripes alternate by index in the shown list, so a row keeps its shade as the list
        // scrolls.
        painter.fillRect(0, y, width(), TimelineState::kRowHeight,
                         colours.color(i % 2 == 0 ? QPalette::Base : QPalette::AlternateBase));
    }
    painter.fillRect(0, 0, width(), TimelineState::kRulerHeight, colours.color(QPalette::Button));
    // Times count from the margin on.
    painter.translate(TimelineState::kMargin, 0);
    y = TimelineState::kRulerHeight;
    for (int i = m_state.rows.firstShown(); i < static_cast<int>(shown.size()) && y < height();
         ++i, y += TimelineState::kRowHeight) {
        paintRow(painter, shown[i], y);
    }
    paintRuler(painter);
    if (m_press == Press::Band) {
        painter.setPen(QPen(colours.color(QPalette::Highlight), 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(m_pressAt, m_mouse).normalized());
    }
    // The cursor, across the ruler and every row.
    const double cursor = m_state.axis.xOf(m_state.scene().cursor());
    painter.setPen(QPen(colours.color(QPalette::Highlight), 1));
    // Rounding and adding 0.5 puts the 1 px line on a pixel centre so it draws sharp.
    painter.drawLine(QPointF(std::round(cursor) + 0.5, 0),
                     QPointF(std::round(cursor) + 0.5, height()));
}

void TimelineDisplay::paintRuler(QPainter& painter) {
    const TimeAxis& axis = m_state.axis;
    // The rect starts at -kMargin so that, under the translation, it spans the whole widget.
    const QRect ruler(-TimelineState::kMargin, 0, width(), TimelineState::kRulerHeight);
    // The marker being moved shows where it goes.
    const ProjectContext& context = m_state.context.document.context();
    const MarkerList::Scope scope = context.markerScope(m_state.objectId());
    std::vector<double> markers;
    for (int i = 0; i < context.markers().count(scope); ++i) {
        Marker marker;
        if (context.markers().get(scope, i, marker)) {
            const TickTime shownAt =
                m_press == Press::Marker && marker.time == m_markerFrom ? m_markerTo : marker.time;
            markers.push_back(static_cast<double>(shownAt) / axis.length());
        }
    }
    paintTimeRuler(painter, palette(), axis, m_state.context, ruler, m_state.context.origin(),
                   markers);
}

void TimelineDisplay::paintRow(QPainter& painter, int row, int y) {
    const QPalette& colours = palette();
    const Scene& scene = m_state.scene();
    const TimeAxis& axis = m_state.axis;
    const TimelineRows::Row& info = m_state.rows.rows()[row];
    const double middle = y + TimelineState::kRowHeight / 2.0;
    const int mark = TimelineKeys::markSize(TimelineState::kRowHeight);
    const QColor ink = colours.color(QPalette::Text);
    const QColor chosen = colours.color(QPalette::Highlight);
    // Segments are clipped to just outside the widget and skipped when nothing of them is visible.
    const auto segment = [&](double from, double to, Qt::PenStyle style) {
        const double a = std::max(axis.xOf(from), -1.0);
        const double b = std::min(axis.xOf(to), width() + 1.0);
        if (b > a) {
            painter.setPen(QPen(ink, 1, style));
            painter.drawLine(QPointF(a, middle), QPointF(b, middle));
        }
    };
    if (!info.group) {
        const auto keys = keysOf(scene, info.index);
        for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
            // Each line between neighbouring keys takes the style of the earlier key's mode.
            segment(keys[i].time, keys[i + 1].time, styleOf(keys[i].mode));
        }
        painter.setRenderHint(QPainter::Antialiasing);
        for (const KeyframeDesc& k : keys) {
            if (!axis.visible(k.time)) {
                continue;
            }
            const double x = axis.xOf(k.time);
            const QPolygonF diamond({QPointF(x, middle - mark), QPointF(x + mark, middle),
                                     QPointF(x, middle + mark), QPointF(x - mark, middle)});
            // Selected keys are hollow.
            painter.setPen(QPen(k.selected != 0 ? chosen : ink, 1));
            painter.setBrush(k.selected != 0 ? Qt::NoBrush : QBrush(ink));
            painter.drawPolygon(diamond);
        }
        // Antialiasing is on only for the diamonds, and the brush is cleared for the next row.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setBrush(Qt::NoBrush);
        return;
    }
    // A group: a square wherever a member has a key; its segments where the members have theirs.
    const std::vector<int> members = m_state.rows.parameters(row);
    std::vector<std::vector<KeyframeDesc>> keys;
    // A set gives the distinct member key times, sorted.
    std::set<float> times;
    for (const int p : members) {
        keys.push_back(keysOf(scene, p));
        for (const KeyframeDesc& k : keys.back()) {
            times.insert(k.time);
        }
    }
    const std::vector<float> at(times.begin(), times.end());
    for (std::size_t i = 0; i + 1 < at.size(); ++i) {
        std::optional<InterpolationMode> mode;
        bool mixed = false;
        bool any = false;
        for (const auto& track : keys) {
            if (const auto m = segmentAt(track, at[i])) {
                // With members A linear and B constant over the same interval, `mixed` turns true
                // and the segment is drawn dash-dot. The first member with a segment only sets
                // `mode`.
                mixed = mixed || (any && *m != *mode);
                mode = m;
                any = true;
            }
        }
        if (any) {
            segment(at[i], at[i + 1], mixed ? Qt::DashDotLine : styleOf(*mode));
        }
    }
    for (const float t : at) {
        if (!axis.visible(t)) {
            continue;
        }
        // Hollow when every member's key there is selected (members without one count so).
        bool all = true;
        for (const auto& track : keys) {
            for (const KeyframeDesc& k : track) {
                // Any member key at this time that is not selected makes the square filled.
                all = all && (k.time != t || k.selected != 0);
            }
        }
        const double x = axis.xOf(t);
        const QRectF square(x - mark, middle - mark, 2 * mark, 2 * mark);
        painter.setPen(QPen(all ? chosen : ink, 1));
        painter.setBrush(all ? Qt::NoBrush : QBrush(ink));
        painter.drawRect(square);
    }
    painter.setBrush(Qt::NoBrush);
}

double TimelineDisplay::snapped(double time, bool shift, unsigned flags) const {
    // Shift turns magnetism off.
    if (shift) {
        return time;
    }
    TimeAxis::SnapTargets targets;
    const Scene& scene = m_state.scene();
    // The cursor is always offered as a target, and keys only when asked; `flags` decides which of
    // them snap applies.
    targets.cursor = scene.cursor();
    if ((flags & TimeAxis::kSnapKeys) != 0) {
        for (const float t : TimelineKeys::allKeyTimes(scene)) {
            targets.keys.push_back(t);
        }
    }
    const ProjectContext& context = m_state.context.document.context();
    const MarkerList::Scope scope = context.markerScope(m_state.objectId());
    for (int i = 0; i < context.markers().count(scope); ++i) {
        Marker marker;
        if (context.markers().get(scope, i, marker)) {
            targets.markers.push_back(static_cast<double>(marker.time) / m_state.axis.length());
        }
    }
    return m_state.axis.snap(time, flags, targets);
}

void TimelineDisplay::moveCursorTo(double x, bool shift) {
    // The snapped time is clamped into the span before it becomes the cursor.
    const double time = std::clamp(
        snapped(m_state.axis.timeAt(x), shift, TimeAxis::kSnapKeys | TimeAxis::kSnapMarkers), 0.0,
        1.0);
    m_state.scene().setCursor(static_cast<float>(time));
}

void TimelineDisplay::mousePressEvent(QMouseEvent* event) {
    // A locked timeline or a button other than the left one leaves m_press at None, so later moves
    // and releases do nothing.
    if (m_state.locked || event->button() != Qt::LeftButton) {
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPointF at = event->position() - QPointF(TimelineState::kMargin, 0);
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    m_ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    m_pressAt = m_mouse = at;
    if (at.y() < TimelineState::kRulerHeight) {
        const int marker = markerAt(at.x());
        if (marker >= 0) {
            const ProjectContext& context = m_state.context.document.context();
            Marker found;
            context.markers().get(context.markerScope(m_state.objectId()), marker, found);
            // From and to start equal, so a release without a drag moves the marker onto itself.
            m_markerFrom = m_markerTo = found.time;
            m_press = Press::Marker;
            return;
        }
        m_press = Press::Ruler;
        moveCursorTo(at.x(), shift);
        return;
    }
    Scene& scene = m_state.scene();
    // The hit test uses the row under the press and the x in axis coordinates.
    m_hit =
        TimelineKeys::hitTest(scene, m_state.rows, m_state.axis, rowAt(static_cast<int>(at.y())),
                              at.x(), TimelineState::kRowHeight);
    if (m_hit.kind == TimelineKeys::Hit::Kind::Nothing) {
        m_press = Press::Empty;
        return;
    }
    // A key already in a selection keeps it, so that the whole selection can be dragged.
    if (!m_ctrl && !TimelineKeys::selected(scene, m_hit)) {
        TimelineKeys::selectOnly(scene, m_hit);
    }
    m_press = Press::Key;
    update();
}

void TimelineDisplay::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position() - QPointF(TimelineState::kMargin, 0);
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    // The Manhattan distance from the press point decides when a press turns into a band.
    const double moved = std::abs(at.x() - m_pressAt.x()) + std::abs(at.y() - m_pressAt.y());
    switch (m_press) {
        case Press::Ruler: {
            moveCursorTo(at.x(), shift);
            // Past either end the window scrolls, faster while it stays out.
            const int direction = at.x() < 0 ? -1 : at.x() > m_state.axis.width() ? 1 : 0;
            if (direction == 0) {
                m_scroll.stop();
            } else if (!m_scroll.isActive()) {
                m_scrollDirection = direction;
                m_scroll.start(kFirstScrollMs);
            }
            break;
        }
        case Press::Marker: {
            const double time = std::clamp(
                snapped(m_state.axis.timeAt(at.x()), shift, TimeAxis::kSnapCursor), 0.0, 1.0);
            // The marker's target is kept in ticks, rounded from the clamped normalized time.
            m_markerTo = static_cast<long long>(std::llround(time * m_state.axis.length()));
            update();
            break;
        }
        case Press::Key:
            if (moved > 0.0) {
                // Any movement starts a KeyMove anchored at the hit key's time with one frame as
                // its unit, then falls through so the first move applies at once.
                m_move =
                    std::make_unique<KeyMove>(m_state.scene(), m_hit.time, m_state.axis.frame());
                m_press = Press::Moving;
            } else {
                break;
            }
            [[fallthrough]];
        case Press::Moving: {
            const double time = snapped(m_state.axis.timeAt(at.x()), shift,
                                        TimeAxis::kSnapCursor | TimeAxis::kSnapMarkers);
            // A step of at least a pixel.
            if (std::abs(at.x() - m_mouse.x()) >= 1.0) {
                m_move->moveTo(m_state.scene(), m_state.edits, time);
                m_mouse = at;
            }
            return;
        }
        case Press::Empty:
            // Past kBandStart an empty press becomes a band, and it falls through to track the
            // mouse and repaint.
            if (moved > kBandStart) {
                m_press = Press::Band;
            }
            [[fallthrough]];
        case Press::Band:
            m_mouse = at;
            update();
            break;
        case Press::None:
            break;
    }
    if (m_press != Press::Moving) {
        m_mouse = at;
    }
}

void TimelineDisplay::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    Scene& scene = m_state.scene();
    const QPointF at = event->position() - QPointF(TimelineState::kMargin, 0);
    switch (m_press) {
        case Press::Ruler:
            m_scroll.stop();
            break;
        case Press::Marker:
            // The marker move is committed to the document only on release.
            ProjectEdits::moveMarker(m_state.context.document, m_markerFrom, m_markerTo);
            break;
        case Press::Key:
            // A click: with Ctrl the key joins or leaves the selection; without, it is all of it.
            m_ctrl ? TimelineKeys::toggle(scene, m_hit) : TimelineKeys::selectOnly(scene, m_hit);
            break;
        case Press::Moving:
            // Ends the dragged edits and frees the KeyMove.
            m_state.edits.finish();
            m_move.reset();
            break;
        case Press::Empty:
            if (!m_ctrl) {
                // An empty click without Ctrl clears the key selection; with Ctrl it leaves it
                // unchanged.
                scene.unselectAll();
            }
            break;
        case Press::Band: {
            // The rows between the two (at least the first row of keys) and the times between.
            const auto shown = m_state.rows.shown();
            const int first = m_state.rows.firstShown();
            const auto entry = [&](double y) {
                // Both band corners are clamped into the shown rows, so a band that leaves the
                // rows still selects from the nearest row.
                return std::clamp(first + static_cast<int>((y - TimelineState::kRulerHeight) /
                                                           TimelineState::kRowHeight),
                                  first, static_cast<int>(shown.size()) - 1);
            };
            const int a = std::min(entry(m_pressAt.y()), entry(at.y()));
            const int b = std::max(entry(m_pressAt.y()), entry(at.y()));
            std::set<int> parameters;
            for (int i = a; i <= b && i >= 0; ++i) {
                for (const int p : m_state.rows.parameters(shown[i])) {
                    parameters.insert(p);
                }
            }
            // Both band x values are converted to normalized times, and Ctrl adds to the selection
            // instead of replacing it.
            TimelineKeys::selectRange(scene, {parameters.begin(), parameters.end()},
                                      m_state.axis.timeAt(m_pressAt.x()),
                                      m_state.axis.timeAt(at.x()), m_ctrl);
            break;
        }
        case Press::None:
            break;
    }
    m_press = Press::None;
    update();
    // The selection decides what Cut, Copy and Delete may do.
    if (m_state.context.refreshCommands) {
        m_state.context.refreshCommands();
    }
}

void TimelineDisplay::rulerScroll() {
    ViewWindow& window = m_state.axis.window();
    // Each tick moves the window by one frame and pins the cursor to that edge, unsnapped. The
    // interval falls from 150 ms to the 30 ms floor after 12 ticks.
    window.set(window.first() + m_scrollDirection, window.count());
    moveCursorTo(m_scrollDirection < 0 ? 0.0 : m_state.axis.width(), true);
    m_scroll.setInterval(std::max(m_scroll.interval() - 10, kFastestScrollMs));
    update();
}

void TimelineDisplay::wheelEvent(QWheelEvent* event) {
    if (m_state.locked) {
        return;
    }
    // A notch towards the user moves the cursor a frame on.
    const int notches = -event->angleDelta().y() / 120;
    if (notches != 0) {
        Scene& scene = m_state.scene();
        const double time = scene.cursor() + notches * m_state.axis.frame();
        scene.setCursor(static_cast<float>(std::clamp(time, 0.0, 1.0)));
    }
}

void TimelineDisplay::contextMenuEvent(QContextMenuEvent* event) {
    if (m_state.locked) {
        return;
    }
    const QPoint at = event->pos() - QPoint(TimelineState::kMargin, 0);
    const Scene& scene = m_state.scene();
    // The click's clamped time and row are kept in m_menuPlace for the chosen menu's commands,
    // with no marker unless the click falls on the ruler.
    m_menuPlace = {static_cast<float>(std::clamp(m_state.axis.timeAt(at.x()), 0.0, 1.0)),
                   rowAt(at.y()), -1};
    if (at.y() < TimelineState::kRulerHeight) {
        m_menuPlace.marker = markerAt(at.x());
        emit menuRequested(m_menuPlace.marker >= 0 ? Menu::Marker : Menu::Ruler,
                           event->globalPos());
        return;
    }
    bool selected = false;
    // The scan stops at the first parameter that has a selected key.
    for (int p = 0; p < kParameterCount && !selected; ++p) {
        for (const KeyframeDesc& k : keysOf(scene, p)) {
            selected = selected || k.selected != 0;
        }
    }
    if (selected) {
        emit menuRequested(Menu::Selected, event->globalPos());
        return;
    }
    if (m_menuPlace.row >= 0) {
        bool all = true;
        // The interpolation menu needs a segment at the click time for every parameter of the row;
        // a row with no parameters passes.
        for (const int p : m_state.rows.parameters(m_menuPlace.row)) {
            all = all && TimelineKeys::segmentMode(scene, p, m_menuPlace.time).has_value();
        }
        if (all) {
            emit menuRequested(Menu::Interpolation, event->globalPos());
            return;
        }
    }
    // Without keyframes on the clipboard, no menu is emitted at all.
    if (m_state.context.clipboard != nullptr &&
        m_state.context.clipboard->holds(ItemList::Kind::Keyframes)) {
        emit menuRequested(Menu::Paste, event->globalPos());
    }
}

bool TimelineDisplay::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QPoint at = help->pos() - QPoint(TimelineState::kMargin, 0);
        QString tip;
        // Every tooltip event is handled here: when tooltips are off or there is no text, any
        // shown tip is hidden, and the event never reaches the base class.
        if (m_state.context.showTooltips()) {
            if (at.y() < TimelineState::kRulerHeight) {
                tip =
                    tr("Represents the time at any location on the timeline.  SHIFT temporarly "
                       "disables magnetism.");
            } else {
                const auto hit =
                    TimelineKeys::hitTest(m_state.scene(), m_state.rows, m_state.axis,
                                          rowAt(at.y()), at.x(), TimelineState::kRowHeight);
                if (hit.kind != TimelineKeys::Hit::Kind::Nothing) {
                    const int id =
                        hit.kind == TimelineKeys::Hit::Kind::Group ? kGroupTip : kValueTip;
                    tip = QString::fromUtf8(strings::find(id)).section('\n', 1);
                }
            }
        }
        if (tip.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), tip, this);
        }
        return true;
    }
    return QWidget::event(event);
}

}  // namespace pm::ui
