/*
 * A Qt widget that draws the transition between two neighbouring scenes below a time ruler. Scene
 * A's bar fills the top quarter of the drawing, the fade the middle half and B's bar the bottom
 * quarter, above a strip of Fit and zoom buttons and a view bar. The pair is picked from the scene
 * under the project cursor and then followed by scene id through project changes. A left press on
 * an edge or the transition starts an OverlapDrag that writes the project on each move and records
 * an undo step on release. The middle button pans, the wheel zooms, and dragging past the drawing
 * scrolls on a timer; m_axis maps between ticks, frames and pixels counted from kMargin.
 */
#include "ui/views/OverlapView.h"

#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "core/MarkerList.h"
#include "core/Project.h"
#include "core/ProjectContext.h"
#include "document/ProjectDocument.h"
#include "ui/framework/ChangeHubAdaptor.h"
#include "ui/framework/CommandIds.h"
#include "ui/framework/ViewContext.h"
#include "ui/views/OverlapDrag.h"
#include "ui/views/StoryboardItems.h"
#include "ui/views/TimeRuler.h"
#include "ui/views/ViewBar.h"

namespace pm::ui {

namespace {

constexpr int kStripHeight = 20;
// The period of the auto-scroll while an edge is dragged outside the drawing.
constexpr int kScrollMs = 150;
// The least the view shows, in frames, and the room it leaves beside the transition when it
// frames one.
constexpr double kLeastFrames = 10.0;
constexpr TickTime kLeastRoom = kTicksPerSecond / 2;

const QColor kSceneA(64, 104, 150);
const QColor kSceneB(72, 128, 86);
// Edges and names over the bars, light on either skin.
const QColor kInk(236, 236, 236);

}  // namespace

OverlapView::OverlapView(ViewContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The stretch above the strip pins it to the bottom; drawing() ends where the view bar begins.
    column->addStretch(1);
    auto* strip = new QHBoxLayout;
    strip->setSpacing(0);
    const auto button = [this, strip](const QString& text, const QString& tip, int width) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(tip);
        b->setFixedSize(width, kStripHeight);
        b->setFocusPolicy(Qt::NoFocus);
        strip->addWidget(b);
        return b;
    };
    m_fit = button(tr("Fit"), tr("Scale To Fit: both scenes whole in view"), 30);
    m_fit->setCheckable(true);
    m_zoomIn = button("+", tr("Zoom In"), 20);
    m_zoomOut = button("-", tr("Zoom Out"), 20);
    // The window is counted in frames, so the view never shows fewer than kLeastFrames.
    m_axis.window().setMinimum(kLeastFrames);
    m_bar = new ViewBar(m_axis.window(), Qt::Horizontal, this);
    m_bar->setToolTip(tr("The part of the project shown; drag it, or its ends to zoom"));
    strip->addWidget(m_bar, 1);
    column->addLayout(strip);

    connect(m_fit, &QToolButton::toggled, this, [this](bool on) { setScaleToFit(on); });
    connect(m_zoomIn, &QToolButton::clicked, this, [this] { zoom(true); });
    connect(m_zoomOut, &QToolButton::clicked, this, [this] { zoom(false); });
    connect(m_bar, &ViewBar::windowChanged, this, [this] {
        // Any move of the window through the bar ends Scale To Fit.
        m_fit->setChecked(false);
        update();
    });
    m_scroll.setInterval(kScrollMs);
    connect(&m_scroll, &QTimer::timeout, this, &OverlapView::scrollStep);

    ChangeHubAdaptor& hub = context.changes;
    connect(&hub, &ChangeHubAdaptor::projectReplaced, this, &OverlapView::pickAtCursor);
    // Project, scene and time-display changes keep the same pair where they can; a replaced
    // project or a moved cursor picks the pair anew.
    connect(&hub, &ChangeHubAdaptor::projectChanged, this, &OverlapView::followProject);
    connect(&hub, &ChangeHubAdaptor::sceneChanged, this, &OverlapView::followProject);
    connect(&hub, &ChangeHubAdaptor::timeDisplayChanged, this, &OverlapView::followProject);
    connect(&hub, &ChangeHubAdaptor::viewCursorMoved, this, [this](float) { pickAtCursor(); });
    connect(&hub, &ChangeHubAdaptor::markersChanged, this, qOverload<>(&QWidget::update));
    connect(&hub, &ChangeHubAdaptor::appStateChanged, this,
            [this](AppState state) { m_locked = state != AppState::Idle; });
    pickAtCursor();
}

OverlapView::~OverlapView() = default;

bool OverlapView::scaleToFit() const {
    return m_fit->isChecked();
}

void OverlapView::setScaleToFit(bool on) {
    if (m_fit->isChecked() != on) {
        m_fit->setChecked(on);  // comes back here through toggled
        return;
    }
    // Reached with the button already in the requested state, including on the reentry through
    // toggled, and reframes for the new mode.
    frameWindow();
}

void OverlapView::zoom(bool in) {
    m_fit->setChecked(false);
    const Project& project = m_context.document.context().project();
    // The cursor is a fraction of the project, so multiplying by the total frames gives the frame
    // the zoom keeps in place.
    const double cursor = project.cursor() * m_axis.totalFrames();
    if (in) {
        m_axis.window().zoomIn(cursor);
    } else {
        m_axis.window().zoomOut(cursor);
    }
    windowChanged();
}

void OverlapView::pickAtCursor() {
    // No re-pick while dragging, so the edits the drag writes never swap the pair under the mouse.
    if (m_drag) {
        return;
    }
    const Project& project = m_context.document.context().project();
    const StoryboardItem item = StoryboardItem::at(project, project.cursor());
    // A scene shows the transition after it; the last one the transition before it.
    int indexA = item.index;
    // With the cursor on the last scene, A steps back one, so the pair is the last two scenes. A
    // lone scene, or an index of −1, yields no pair.
    if (indexA >= 0 && !item.overlap && indexA + 1 >= project.sceneCount()) {
        --indexA;
    }
    showPair(OverlapPair::of(project, indexA), false);
}

void OverlapView::followProject() {
    const Project& project = m_context.document.context().project();
    const int indexA = project.indexOf(m_idA);
    // The shown scenes are kept only while both ids still exist and B still follows A. Otherwise,
    // and when nothing is shown, the pair is picked at the cursor.
    if (m_pair && indexA >= 0 && project.indexOf(m_idB) == indexA + 1) {
        showPair(OverlapPair::of(project, indexA), false);
    } else {
        pickAtCursor();
    }
}

void OverlapView::showPair(std::optional<OverlapPair> pair, bool frame) {
    const Project& project = m_context.document.context().project();
    const int idA = pair ? project.idAt(pair->indexA) : -1;
    const int idB = pair ? project.idAt(pair->indexA + 1) : -1;
    // Reframes when asked, when the pair's scenes are different ones, or when Fit is on outside a
    // drag.
    frame = frame || idA != m_idA || idB != m_idB || (scaleToFit() && !m_drag);
    const TickTime length = project.projectLength();
    const TickTime frameDuration = m_context.displayFrameDuration();
    if (length != m_axis.length() || frameDuration != m_axis.frameDuration()) {
        m_axis.setSpan(length, frameDuration);
        // A new project length or frame duration changes the axis. It reframes too unless
        // dragging, so the window does not jump under a dragged edge.
        frame = frame || !m_drag;
    }
    m_pair = pair;
    m_idA = idA;
    m_idB = idB;
    if (frame) {
        frameWindow();
    } else {
        windowChanged();
    }
}

void OverlapView::frameWindow() {
    if (!m_pair) {
        m_axis.window().showAll();
        windowChanged();
        return;
    }
    const OverlapPair& pair = *m_pair;
    TickTime from = pair.startA;
    TickTime to = pair.endB();
    if (!scaleToFit()) {
        // The transition with room beside it as long as itself, within the two scenes.
        const TickTime room = std::max(std::abs(pair.overlap()), kLeastRoom);
        // For example, with A ending at 100 s and B starting at 90 s, the 10 s overlap is the
        // room, giving 80 s to 110 s, clamped to A's start and B's end. abs and the min/max of the
        // two edges also cover a gap.
        from = std::max(pair.startA, std::min(pair.startB, pair.endA()) - room);
        to = std::min(pair.endB(), std::max(pair.startB, pair.endA()) + room);
    }
    const double frame = static_cast<double>(m_axis.frameDuration());
    // The window is in frames, so ticks are divided by the frame duration.
    m_axis.window().set(static_cast<double>(from) / frame, static_cast<double>(to - from) / frame);
    windowChanged();
}

void OverlapView::windowChanged() {
    const Project& project = m_context.document.context().project();
    m_bar->setCursor(project.cursor() * m_axis.totalFrames());
    m_bar->update();
    update();
}

QRectF OverlapView::drawing() const {
    // Before the layout places the bar, its top is not below the ruler, so the strip height is
    // measured from the bottom instead.
    const double bottom =
        m_bar->geometry().top() > kRulerHeight ? m_bar->geometry().top() : height() - kStripHeight;
    return {static_cast<double>(kMargin), static_cast<double>(kRulerHeight),
            static_cast<double>(width() - 2 * kMargin), bottom - kRulerHeight};
}

int OverlapView::bandAt(double y) const {
    const QRectF area = drawing();
    if (y < area.top()) {
        return -1;
    }
    const double part = (y - area.top()) / area.height();
    // Quarters of the drawing: 0 for A's bar, 1 for the middle half, 2 for B's bar. Everything
    // below the top counts, so zoneAt checks the bottom itself.
    return part < 0.25 ? 0 : part < 0.75 ? 1 : 2;
}

double OverlapView::xOfTicks(TickTime ticks) const {
    // The axis works in fractions of the project length and in pixels counted from kMargin.
    return kMargin + m_axis.xOf(static_cast<double>(ticks) / static_cast<double>(m_axis.length()));
}

TickTime OverlapView::ticksAt(double x) const {
    return static_cast<TickTime>(
        std::llround(m_axis.timeAt(x - kMargin) * static_cast<double>(m_axis.length())));
}

OverlapZone OverlapView::zoneAt(QPointF at) const {
    const int band = bandAt(at.y());
    if (band < 0) {
        // Anywhere on the ruler grabs the cursor.
        return OverlapZone::Cursor;  // the ruler
    }
    if (!m_pair || at.y() >= drawing().bottom()) {
        return OverlapZone::None;
    }
    const Project& project = m_context.document.context().project();
    return overlapZoneAt(band, at.x(), xOfTicks(m_pair->startB), xOfTicks(m_pair->endA()),
                         kMargin + m_axis.xOf(project.cursor()));
}

// Each zone's grip point is in the middle of where that zone is drawn. Move is the transition's
// centre, StartB is mid-band in B (7/8 down) and EndA is mid-band in A (1/8 down). The cursor's
// grip is halfway down the ruler.
std::optional<QPointF> OverlapView::gripOf(OverlapZone zone) const {
    if (!m_pair) {
        return std::nullopt;
    }
    const QRectF area = drawing();
    const double startB = xOfTicks(m_pair->startB);
    const double endA = xOfTicks(m_pair->endA());
    switch (zone) {
        case OverlapZone::Move:
            return QPointF((startB + endA) / 2, area.top() + area.height() / 2);
        case OverlapZone::StartB:
            return QPointF(startB, area.top() + area.height() * 7 / 8);
        case OverlapZone::EndA:
            return QPointF(endA, area.top() + area.height() / 8);
        case OverlapZone::Cursor: {
            const Project& project = m_context.document.context().project();
            return QPointF(kMargin + m_axis.xOf(project.cursor()), kRulerHeight / 2.0);
        }
        default:
            return std::nullopt;
    }
}

TickTime OverlapView::snapped(TickTime ticks, bool shift) const {
    // Edges land on whole frames of the time display.
    const TickTime frame = m_axis.frameDuration();
    // For example, with a frame of 1,000 ticks, 12,499 becomes 12,000 and 12,500 becomes 13,000,
    // since llround rounds halves away from zero.
    ticks = static_cast<TickTime>(std::llround(static_cast<double>(ticks) / frame)) * frame;
    // Shift skips snapping to the cursor and markers but keeps the frame rounding.
    if (shift) {
        return ticks;
    }
    const ProjectContext& project = m_context.document.context();
    const double length = static_cast<double>(m_axis.length());
    TimeAxis::SnapTargets targets;
    targets.cursor = project.project().cursor();
    const MarkerList::Scope scope = MarkerList::wholeProject();
    for (int i = 0; i < project.markers().count(scope); ++i) {
        Marker marker;
        if (project.markers().get(scope, i, marker)) {
            targets.markers.push_back(static_cast<double>(marker.time) / length);
        }
    }
    const double time = static_cast<double>(ticks) / length;
    const double to = m_axis.snap(time, TimeAxis::kSnapCursor | TimeAxis::kSnapMarkers, targets);
    // A snap that did not move keeps the frame-rounded ticks exactly, instead of a round trip
    // through a fraction.
    return to == time ? ticks : static_cast<TickTime>(std::llround(to * length));
}

void OverlapView::moveCursorTo(double x, bool shift) {
    Project& project = m_context.document.context().project();
    // Clamped to the project, then stored as a fraction of its length.
    const TickTime at = std::clamp(snapped(ticksAt(x), shift), TickTime{0}, m_axis.length());
    project.setCursor(
        static_cast<float>(static_cast<double>(at) / static_cast<double>(m_axis.length())));
}

void OverlapView::dragTo(double x, bool shift) {
    if (!m_drag) {
        return;
    }
    // m_grabOffset keeps the grabbed value where it was relative to the mouse, so a press beside
    // the exact edge does not jump. The pair shown is the drag's result.
    m_pair = m_drag->moveTo(snapped(ticksAt(x) + m_grabOffset, shift));
    update();
}

void OverlapView::scrollStep() {
    const QRectF area = drawing();
    const int direction = m_mouse.x() < area.left() ? -1 : m_mouse.x() > area.right() ? 1 : 0;
    // The timer stops itself once the mouse is back over the drawing or the edge press has ended.
    if (direction == 0 || m_press != Press::Edge) {
        m_scroll.stop();
        return;
    }
    ViewWindow& window = m_axis.window();
    // Steps a twentieth of the window, at least one frame, toward the mouse. It then drags the
    // edge to the drawing's border without snapping to markers or the cursor.
    window.set(window.first() + direction * std::max(1.0, window.count() / 20), window.count());
    dragTo(std::clamp(m_mouse.x(), area.left(), area.right()), true);
    windowChanged();
}

void OverlapView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The axis spans the drawing's width, at least one pixel.
    m_axis.setWidth(std::max(1, width() - 2 * kMargin));
}

void OverlapView::mousePressEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    m_mouse = at;
    if (event->button() == Qt::MiddleButton) {
        // Checked before the lock and the press state, so panning works even while locked.
        m_press = Press::Scroll;
        m_scrollFrom = at.x();
        return;
    }
    // One press at a time; further presses while one is held are ignored.
    if (m_locked || event->button() != Qt::LeftButton || m_press != Press::None) {
        return;
    }
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    const OverlapZone zone = zoneAt(at);
    switch (zone) {
        case OverlapZone::Cursor:
            m_press = Press::Cursor;
            moveCursorTo(at.x(), shift);
            break;
        case OverlapZone::Move:
        case OverlapZone::StartB:
        case OverlapZone::EndA:
            m_press = Press::Edge;
            // The drag takes the pair as it stands at the press, which fixes its limits for the
            // whole drag.
            m_drag = std::make_unique<OverlapDrag>(m_context.document, *m_pair, zone);
            m_grabOffset = m_pair->valueOf(zone) - ticksAt(at.x());
            break;
        default:
            break;
    }
}

void OverlapView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    m_mouse = at;
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    switch (m_press) {
        case Press::Cursor:
            moveCursorTo(at.x(), shift);
            break;
        case Press::Edge: {
            const QRectF area = drawing();
            // Clamped to the drawing, so a mouse past either side holds the edge at the border
            // while the scroll timer moves the window.
            dragTo(std::clamp(at.x(), area.left(), area.right()), shift);
            const bool outside = at.x() < area.left() || at.x() > area.right();
            if (outside && !m_scroll.isActive()) {
                m_scroll.start();
            } else if (!outside) {
                m_scroll.stop();
            }
            break;
        }
        case Press::Scroll: {
            ViewWindow& window = m_axis.window();
            // The window moves against the mouse by the pixels moved divided by pixels per frame,
            // so the content follows the hand.
            window.set(window.first() - (at.x() - m_scrollFrom) / m_axis.pixelsPerFrame(),
                       window.count());
            m_scrollFrom = at.x();
            m_fit->setChecked(false);
            windowChanged();
            break;
        }
        case Press::None: {
            const OverlapZone zone = m_locked ? OverlapZone::None : zoneAt(at);
            // Four-way arrows over the transition; horizontal ones over an edge or the cursor.
            setCursor(zone == OverlapZone::Move   ? Qt::SizeAllCursor
                      : zone == OverlapZone::None ? Qt::ArrowCursor
                                                  : Qt::SizeHorCursor);
            break;
        }
    }
}

void OverlapView::mouseReleaseEvent(QMouseEvent* event) {
    const bool middle = event->button() == Qt::MiddleButton;
    // Only the button that holds the press ends it: the middle one ends panning, and any other
    // ends a cursor or edge press.
    if ((m_press == Press::Scroll) != middle) {
        return;
    }
    m_scroll.stop();
    if (m_drag) {
        // finish() records the undo step before the drag is dropped. followProject then re-reads
        // the pair, and it may now reframe.
        m_drag->finish();
        m_drag.reset();
    }
    m_press = Press::None;
    followProject();
}

void OverlapView::wheelEvent(QWheelEvent* event) {
    // angleDelta counts 120 per wheel notch, so an event with a smaller delta zooms nothing.
    const int notches = event->angleDelta().y() / 120;
    if (notches == 0) {
        return;
    }
    ViewWindow& window = m_axis.window();
    // This is the frame under the mouse, which each zoom step keeps in place; the 1e-9 keeps a
    // zero scale from dividing by zero.
    const double mouse = window.first() + (event->position().x() - kMargin) /
                                              std::max(m_axis.pixelsPerFrame(), 1e-9);
    for (int i = 0; i < std::abs(notches); ++i) {
        if (notches > 0) {
            window.zoomIn(mouse);
        } else {
            window.zoomOut(mouse);
        }
    }
    m_fit->setChecked(false);
    windowChanged();
}

void OverlapView::contextMenuEvent(QContextMenuEvent* event) {
    if (m_locked) {
        return;
    }
    // The position is kept so that Move Cursor Here uses where the menu opened.
    m_menuX = event->pos().x();
    Project& project = m_context.document.context().project();
    const auto cursorTo = [this, &project](TickTime ticks) {
        project.setCursor(static_cast<float>(std::clamp(
            static_cast<double>(ticks) / static_cast<double>(m_axis.length()), 0.0, 1.0)));
    };
    QMenu menu(this);
    menu.addAction(tr("&Move Cursor Here"), this, [this, cursorTo] { cursorTo(ticksAt(m_menuX)); });
    if (m_pair) {
        // A copy, so the transition actions use the pair as it stood when the menu opened.
        const OverlapPair pair = *m_pair;
        menu.addAction(tr("Cursor to &Beginning of Transition"), this,
                       [pair, cursorTo] { cursorTo(pair.startB); });
        menu.addAction(tr("Cursor to &End of Transition"), this,
                       [pair, cursorTo] { cursorTo(pair.endA()); });
    }
    if (m_context.action) {
        if (m_context.refreshCommands) {
            m_context.refreshCommands();
        }
        QMenu* markers = menu.addMenu(tr("Marker"));
        for (const int id :
             {cmd::kAddMarker, cmd::kPreviousMarker, cmd::kNextMarker, cmd::kClearMarkers}) {
            if (QAction* action = m_context.action(id)) {
                markers->addAction(action);
            }
        }
    }
    menu.addSeparator();
    QAction* fit =
        menu.addAction(tr("Scale To &Fit"), this, [this](bool on) { setScaleToFit(on); });
    // The menu's Fit item mirrors the button and sets it through setScaleToFit.
    fit->setCheckable(true);
    fit->setChecked(scaleToFit());
    menu.addAction(tr("Zoom &In"), this, [this] { zoom(true); });
    menu.addAction(tr("Zoom &Out"), this, [this] { zoom(false); });
    menu.exec(event->globalPos());
}

bool OverlapView::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) {
        return QWidget::event(event);
    }
    auto* help = static_cast<QHelpEvent*>(event);
    QString tip;
    if (m_context.showTooltips()) {
        switch (zoneAt(help->pos())) {
            case OverlapZone::Move:
                tip = tr("Drag to move the transition; its length stays.");
                break;
            case OverlapZone::StartB:
                tip = tr("Drag to change where the next scene starts; its end stays.");
                break;
            case OverlapZone::EndA:
                tip = tr("Drag to change where this scene ends.");
                break;
            case OverlapZone::Cursor:
                tip =
                    tr("Represents the time at any location on the timeline.  SHIFT temporarly "
                       "disables magnetism.");
                break;
            default:
                break;
        }
    }
    // An empty tip, from a zone without one or with tooltips off, hides any shown tip and ignores
    // the event.
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), tip, this);
    }
    return true;
}

void OverlapView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QPalette& colours = palette();
    const QRectF area = drawing();
    painter.fillRect(rect(), colours.color(QPalette::Base));
    painter.fillRect(0, 0, width(), kRulerHeight, colours.color(QPalette::Button));
    const ProjectContext& project = m_context.document.context();
    std::vector<double> markers;
    const MarkerList::Scope scope = MarkerList::wholeProject();
    for (int i = 0; i < project.markers().count(scope); ++i) {
        Marker marker;
        if (project.markers().get(scope, i, marker)) {
            markers.push_back(static_cast<double>(marker.time) /
                              static_cast<double>(m_axis.length()));
        }
    }
    painter.save();
    // Shifted by kMargin so the ruler's x matches the axis, which counts from the margin.
    painter.translate(kMargin, 0);
    paintTimeRuler(painter, colours, m_axis, m_context, QRect(-kMargin, 0, width(), kRulerHeight),
                   0, markers);
    painter.restore();

    if (!m_pair) {
        painter.setPen(colours.color(QPalette::PlaceholderText));
        painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap,
                         tr("A transition shows here once the project has two scenes."));
    } else {
        painter.save();
        // Widened by the margins so edges at either end of the axis still draw.
        painter.setClipRect(area.adjusted(-kMargin, 0, kMargin, 0));
        const OverlapPair& pair = *m_pair;
        const double band = area.height() / 4;
        const double startA = xOfTicks(pair.startA);
        const double endA = xOfTicks(pair.endA());
        const double startB = xOfTicks(pair.startB);
        const double endB = xOfTicks(pair.endB());
        const QRectF barA(QPointF(startA, area.top() + 1), QPointF(endA, area.top() + band - 1));
        const QRectF barB(QPointF(startB, area.bottom() - band + 1), QPointF(endB, area.bottom()));
        painter.fillRect(barA, kSceneA);
        painter.fillRect(barB, kSceneB);
        // The transition: A fading into B.
        const QRectF mix(QPointF(std::min(startB, endA), area.top() + band),
                         QPointF(std::max(startB, endA), area.bottom() - band));
        // Drawn only when at least a pixel wide; the min/max order covers a gap as well as an
        // overlap.
        if (mix.width() >= 1.0) {
            QLinearGradient fade(mix.topLeft(), mix.topRight());
            fade.setColorAt(0.0, kSceneA);
            fade.setColorAt(1.0, kSceneB);
            painter.fillRect(mix, fade);
        }
        painter.setPen(QPen(kInk, 1));
        // A's end line runs through A's band and the transition; B's start line runs through the
        // transition and B's band.
        painter.drawLine(QPointF(endA, area.top()), QPointF(endA, mix.bottom()));
        painter.drawLine(QPointF(startB, mix.top()), QPointF(startB, area.bottom()));
        // Names on the bars where they show, and the transition's length in its middle.
        painter.setPen(kInk);
        const auto label = [&](const QRectF& bar, const QString& text, Qt::Alignment align) {
            // A name is drawn only where it fits in the visible part of its bar, with 4 pixels of
            // padding each side.
            const QRectF shown = bar.intersected(area).adjusted(4, 0, -4, 0);
            if (shown.width() > painter.fontMetrics().horizontalAdvance(text)) {
                painter.drawText(shown, align | Qt::AlignVCenter, text);
            }
        };
        label(barA, tr("Scene %1").arg(pair.indexA + 1), Qt::AlignRight);
        label(barB, tr("Scene %1").arg(pair.indexA + 2), Qt::AlignLeft);
        const QString length = QString::fromStdString(m_context.timeText(pair.overlap()));
        painter.setPen(colours.color(QPalette::Text));
        const QRectF middle(area.left(), area.top() + band, area.width(), 2 * band);
        // The length is centred in the transition when it fits with 8 pixels to spare; otherwise
        // it is set left-aligned 6 pixels past the transition's right edge.
        const QRectF text =
            mix.width() > painter.fontMetrics().horizontalAdvance(length) + 8
                ? mix
                : QRectF(std::max(startB, endA) + 6, middle.top(), 200, middle.height());
        painter.drawText(text, Qt::AlignVCenter | (text == mix ? Qt::AlignHCenter : Qt::AlignLeft),
                         length);
        painter.restore();
    }
    // The cursor, across the ruler and the drawing.
    const Project& shown = project.project();
    const double cursor = kMargin + m_axis.xOf(shown.cursor());
    painter.setPen(QPen(colours.color(QPalette::Highlight), 1));
    // Rounded and offset by half a pixel so the one-pixel line covers a single pixel column.
    painter.drawLine(QPointF(std::round(cursor) + 0.5, 0),
                     QPointF(std::round(cursor) + 0.5, area.bottom()));
}

}  // namespace pm::ui
