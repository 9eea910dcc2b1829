/*
 * Lays out, scrolls and paints the storyboard's scene cells, and keeps them in step with the
 * project. The constructor ends in projectReplaced, which resets the selection and then runs
 * projectChanged. projectChanged recounts the scenes, lays them out again, queues a thumbnail
 * refresh on a zero-interval timer and calls followCursor. followCursor and makeCurrent tie
 * m_current and m_previewed to the project's cursor, or to the edited scene while one is edited;
 * m_settingCursor keeps a cursor move of our own from overriding m_current. Layout and painting
 * both work in StoryboardLayout's content coordinates, which toViewport shifts by the scroll bars'
 * values.
 */
#include "ui/views/StoryboardArea.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRubberBand>
#include <QScrollBar>
#include <QStyle>

#include "app/SceneEdits.h"
#include "app/SceneSelection.h"
#include "core/Project.h"
#include "core/ProjectContext.h"
#include "core/Scene.h"
#include "document/ProjectDocument.h"

namespace pm::ui {

namespace {

// Tick of the timer that scrolls the view towards the mouse while a band or a drag is outside the
// viewport.
constexpr int kAutoScrollMs = 100;
// A press held this long on a transition opens its length editor.
constexpr int kOverlapHoldMs = 500;
// Pixel size of the area's font; paintEvent draws the info text with it.
constexpr int kInfoPixels = 10;

// Moves a layout rect from content into viewport coordinates; callers pass toViewport({0, 0}), the
// negated scroll position, as the offset.
QRect rectOf(const StoryboardLayout::Rect& r, QPoint offset) {
    return {r.x + offset.x(), r.y + offset.y(), r.width, r.height};
}

}  // namespace

// m_rules is built on the context's selection; this works because m_context is declared, and so
// initialised, before m_rules.
StoryboardArea::StoryboardArea(ViewContext& context, QWidget* parent)
    : QAbstractScrollArea(parent), m_context(context), m_rules(m_context.selection) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    // Drops reach the scroll area's handlers through its viewport.
    viewport()->setAcceptDrops(true);
    m_autoScroll.setInterval(kAutoScrollMs);
    connect(&m_autoScroll, &QTimer::timeout, this, &StoryboardArea::scrollTowardsMouse);
    m_overlapHold.setSingleShot(true);
    m_overlapHold.setInterval(kOverlapHoldMs);
    connect(&m_overlapHold, &QTimer::timeout, this, &StoryboardArea::editOverlap);
    m_thumbnailTimer.setSingleShot(true);
    m_thumbnailTimer.setInterval(0);
    // Zero interval: the refresh runs on a later pass of the event loop, never inside the call
    // that asked for it.
    connect(&m_thumbnailTimer, &QTimer::timeout, this, &StoryboardArea::refreshThumbnails);
    QFont small = font();
    small.setPixelSize(kInfoPixels);
    setFont(small);
    // Sets the selection, the scene count and the layout from the project open at construction.
    projectReplaced();
}

StoryboardArea::~StoryboardArea() = default;

bool StoryboardArea::editingScene() const {
    // A current scene id of zero or more means a scene is open for editing.
    return m_context.document.context().project().currentSceneId() >= 0;
}

void StoryboardArea::setSizeIndex(int index) {
    // Only the sizes 0 to 3 exist; any other index falls back to 0, not to the default of 2.
    m_sizeIndex = index >= 0 && index <= 3 ? index : 0;
    relayout();
    // A new cell size changes the thumbnails' scale, so they are rescaled at once instead of
    // through the timer.
    refreshThumbnails();
}

void StoryboardArea::setInfo(int info) {
    // Out-of-range values become kInfoIndex. Unlike setSizeIndex, this does not rescale the
    // thumbnails.
    m_info = info >= kInfoNone && info <= kInfoIndex ? info : kInfoIndex;
    relayout();
}

void StoryboardArea::projectReplaced() {
    // The selection is reset to the new project's scene ids, and the rules' anchor and the current
    // item are dropped with the old project.
    m_context.selection.reset(SceneEdits::sceneIds(m_context.document.context().project()));
    m_rules.forgetAnchor();
    m_current = {};
    projectChanged();
}

void StoryboardArea::projectChanged() {
    const Project& project = m_context.document.context().project();
    m_context.selection.follow(SceneEdits::sceneIds(project));
    m_count = project.sceneCount();
    // A current item past the last scene, say index 5 with only 4 scenes left, becomes a default
    // item.
    if (m_current.index >= m_count) {
        m_current = {};
    }
    relayout();
    // Scaling every thumbnail of a large show takes a while: it waits until the change that
    // asked for it (opening a project, say) has finished and the window has drawn.
    if (!m_thumbnailTimer.isActive()) {
        m_thumbnailTimer.start();
    }
    followCursor();
    emit selectionChanged();
}

void StoryboardArea::followCursor() {
    const Project& project = m_context.document.context().project();
    // The old values are kept so that a repaint happens only when the marker or the current frame
    // moved.
    const int previewed = m_previewed;
    const StoryboardItem current = m_current;
    if (editingScene()) {
        // While editing, the edited scene is both previewed and current, never an overlap.
        m_previewed = project.indexOf(project.currentSceneId());
        m_current = {m_previewed, false};
    } else {
        const StoryboardItem showing = StoryboardItem::at(project, project.cursor());
        m_previewed = showing.index;
        // A move of our own keeps the item it was made for: the cursor's float may fall a hair
        // before an overlap's start.
        if (!m_settingCursor && showing.index >= 0) {
            m_current = showing;
        }
    }
    // Playback moves the cursor every frame; the cells change only when the scene does.
    if (previewed != m_previewed || current.index != m_current.index ||
        current.overlap != m_current.overlap) {
        viewport()->update();
    }
}

void StoryboardArea::relayout() {
    // The scene first in view is found before the layout changes, with the old layout's
    // orientation and scroll bar.
    const QScrollBar* bar = m_layout.vertical ? verticalScrollBar() : horizontalScrollBar();
    const int first = m_layout.firstAt(bar->value());
    const QSize area = contentsRect().size();
    m_layout =
        StoryboardLayout::compute(m_sizeIndex, m_info != kInfoNone, m_count, area.width(),
                                  area.height(), style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    setVerticalScrollBarPolicy(m_layout.verticalBar ? Qt::ScrollBarAlwaysOn
                                                    : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(m_layout.horizontalBar ? Qt::ScrollBarAlwaysOn
                                                        : Qt::ScrollBarAlwaysOff);
    const QSize view = viewport()->size();
    // A range is content size minus view size, clamped at zero: content 300 wide in a view 500
    // wide gives 0 to 0, so the view does not scroll.
    horizontalScrollBar()->setRange(0, std::max(0, m_layout.contentWidth - view.width()));
    verticalScrollBar()->setRange(0, std::max(0, m_layout.contentHeight - view.height()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setPageStep(view.height());
    // An arrow step is a quarter of a column or row pitch, and at least one pixel.
    horizontalScrollBar()->setSingleStep(std::max(1, m_layout.columnPitch / 4));
    verticalScrollBar()->setSingleStep(std::max(1, m_layout.rowPitch / 4));
    // The scene first in view stays first.
    QScrollBar* now = m_layout.vertical ? verticalScrollBar() : horizontalScrollBar();
    // If the orientation flipped, this is the other bar: the remembered scene is brought back
    // along the new axis.
    now->setValue(m_layout.scrollTo(first));
    viewport()->update();
}

void StoryboardArea::refreshThumbnails() {
    // The only place thumbnails are scaled; paintCell only draws what the cache holds.
    m_thumbnails.refresh(m_context.document.context().project(), m_layout);
    viewport()->update();
}

void StoryboardArea::makeCurrent(StoryboardItem item) {
    Project& project = m_context.document.context().project();
    // The count is read from the project itself, so an index beyond its scenes is ignored even if
    // m_count is stale.
    if (item.index < 0 || item.index >= project.sceneCount()) {
        return;
    }
    m_current = item;
    if (editingScene()) {
        // While editing, the cursor stays: the scene at the index is opened for editing instead.
        project.selectScene(project.idAt(item.index));
    } else if (const TickTime length = project.projectLength(); length > 0) {
        m_settingCursor = true;
        // The cursor is a fraction of the project's length: a target of 1500 ticks in a 6000-tick
        // project gives 0.25, divided in double before narrowing to float.
        project.setCursor(static_cast<float>(static_cast<double>(item.targetTime(project)) /
                                             static_cast<double>(length)));
        m_settingCursor = false;
    }
    viewport()->update();
}

void StoryboardArea::scrollToScene(int index) {
    if (index < 0 || index >= m_count) {
        return;
    }
    const StoryboardLayout::Rect cell = m_layout.cell(index);
    const QSize view = viewport()->size();
    QScrollBar* bar = m_layout.vertical ? verticalScrollBar() : horizontalScrollBar();
    const int from = m_layout.vertical ? cell.y : cell.x;
    const int extent = m_layout.vertical ? cell.height : cell.width;
    const int room = m_layout.vertical ? view.height() : view.width();
    // Scrolls only when the cell is not wholly inside the view along the scrolling axis.
    if (from < bar->value() || from + extent > bar->value() + room) {
        bar->setValue(m_layout.scrollTo(index));
    }
}

QPoint StoryboardArea::toViewport(QPoint content) const {
    // With the horizontal bar at 200, content x 250 appears at viewport x 50.
    return content - QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

QPoint StoryboardArea::toContent(QPoint viewportPoint) const {
    return viewportPoint + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

// ---------------------------------------------------------------------------------------------
// Painting

void StoryboardArea::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.setFont(font());
    const QRect dirty = event->rect();
    const QPoint offset = toViewport({0, 0});
    for (int i = 0; i < m_count; ++i) {
        const QRect cell = rectOf(m_layout.cell(i), offset);
        // The overlap box lies after the cell, so the cell is widened by it for the dirty test;
        // paintCell draws both.
        const QRect withOverlap = cell.adjusted(0, 0, m_layout.overlapWidth, 0);
        if (withOverlap.intersects(dirty)) {
            paintCell(painter, i);
        }
    }
    // Drawn after every cell, so the bar lies on top of them.
    paintDropMark(painter);
}

void StoryboardArea::paintDropMark(QPainter& painter) const {
    // -2 means no drop under way; -1 means before the first scene.
    if (m_dropTarget < -1) {
        return;
    }
    // A bar where the scenes would go: in the gap after the target, or before the first scene.
    const StoryboardLayout::Rect cell = m_layout.cell(std::max(m_dropTarget, 0));
    const int x = m_dropTarget < 0 ? cell.x - StoryboardLayout::kMargin / 2
                                   : cell.x + cell.width + m_layout.overlapWidth / 2;
    // Starts one pixel left of x, so the three-pixel bar is centred on it.
    const QPoint at = toViewport({x - 1, cell.y});
    painter.fillRect(at.x(), at.y(), 3, cell.height, palette().color(QPalette::Highlight));
}

void StoryboardArea::paintCell(QPainter& painter, int index) const {
    const QPalette& colours = palette();
    const QPoint offset = toViewport({0, 0});
    const QRect cell = rectOf(m_layout.cell(index), offset);
    const bool selected = m_context.selection.isSelected(index);
    painter.fillRect(cell, colours.color(selected ? QPalette::Highlight : QPalette::Button));
    const int id = m_context.document.context().project().idAt(index);
    // A scene missing from the cache gets no thumbnail area; a cached entry with a null image gets
    // a grey box of the thumbnail's size.
    if (const ThumbnailCache::Thumbnail* t = m_thumbnails.find(id)) {
        const QRect place = rectOf(m_layout.thumbnailRect(index, t->width, t->height), offset);
        if (t->image.isNull()) {
            painter.fillRect(place, colours.color(QPalette::Mid));
        } else {
            painter.drawImage(place.topLeft(), t->image);
        }
    }
    if (index == m_previewed) {
        // A bar under the thumbnail marks the scene the preview shows.
        painter.fillRect(cell.x() + 2, cell.y() + m_layout.cellWidth - 6, cell.width() - 4, 3,
                         colours.color(QPalette::Link));
    }
    if (m_info != kInfoNone) {
        const Project& project = m_context.document.context().project();
        const QRect band = rectOf(m_layout.infoRect(index), offset);
        painter.setPen(colours.color(selected ? QPalette::HighlightedText : QPalette::ButtonText));
        const auto time = [this](TickTime t) {
            return QString::fromStdString(m_context.timeText(t));
        };
        // Length is right-aligned, start left-aligned, and the 1-based scene number centred.
        if (m_info == kInfoLength) {
            painter.drawText(band, Qt::AlignRight | Qt::AlignVCenter, time(project.lengthOf(id)));
        } else if (m_info == kInfoStart) {
            painter.drawText(band, Qt::AlignLeft | Qt::AlignVCenter, time(project.startAt(index)));
        } else {
            painter.drawText(band, Qt::AlignCenter, QString::number(index + 1));
        }
    }
    const QPen currentPen(colours.color(QPalette::WindowText), 2);
    // The last scene has no transition after it, so it gets no overlap box.
    if (index + 1 < m_count) {
        const QRect box = rectOf(m_layout.overlap(index), offset).adjusted(3, 3, -3, -3);
        // The transition's box stands out from the area as the cells do, on a light desktop
        // and on the dark skin alike.
        painter.fillRect(box, colours.color(QPalette::Button));
        painter.setPen(colours.color(QPalette::Disabled, QPalette::ButtonText));
        painter.drawLine(box.bottomLeft(), box.topRight());
        // By the overlap flag, the current frame goes on the transition box or on the cell, never
        // on both.
        if (m_current.index == index && m_current.overlap) {
            painter.setPen(currentPen);
            painter.drawRect(box.adjusted(-1, -1, 0, 0));
        }
    }
    if (m_current.index == index && !m_current.overlap) {
        painter.setPen(currentPen);
        painter.drawRect(cell.adjusted(1, 1, -1, -1));
    }
}

}  // namespace pm::ui
