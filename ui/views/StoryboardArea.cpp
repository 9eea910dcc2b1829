#include "ui/views/StoryboardArea.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <QWheelEvent>
#include <cstdlib>
#include <optional>
#include <unordered_set>

#include "app/SceneSelection.h"
#include "core/Project.h"
#include "core/ProjectContext.h"
#include "core/Scene.h"
#include "document/ProjectDocument.h"
#include "render/SceneImage.h"
#include "ui/framework/CommandIds.h"

namespace pm::ui {

namespace {

// A press that moves this far (across plus down) is a drag, not a click.
constexpr int kDragDistance = 20;
constexpr int kWheelNotch = 120;
constexpr int kAutoScrollMs = 100;
// A press held this long on a transition, or moved this far, opens its length editor.
constexpr int kOverlapHoldMs = 500;
constexpr int kOverlapMove = 5;
constexpr int kInfoPixels = 10;

std::vector<int> sceneIds(const Project& project) {
    std::vector<int> ids;
    for (int i = 0; i < project.sceneCount(); ++i) {
        ids.push_back(project.idAt(i));
    }
    return ids;
}

using Key = StoryboardSelectionRules::Key;

std::optional<Key> moveKey(int key) {
    switch (key) {
        case Qt::Key_Home:
            return Key::Home;
        case Qt::Key_End:
            return Key::End;
        case Qt::Key_Left:
            return Key::Left;
        case Qt::Key_Right:
            return Key::Right;
        case Qt::Key_Up:
            return Key::Up;
        case Qt::Key_Down:
            return Key::Down;
        default:
            return std::nullopt;
    }
}

// The pane's commands on Ctrl and a letter, without Shift; 0 for any other key.
int commandKey(int key, Qt::KeyboardModifiers modifiers) {
    if ((modifiers & (Qt::ShiftModifier | Qt::AltModifier)) != 0 ||
        (modifiers & Qt::ControlModifier) == 0) {
        return 0;
    }
    switch (key) {
        case Qt::Key_A:
            return cmd::kSelectAllScenes;
        case Qt::Key_D:
            return cmd::kClearSceneSelection;
        case Qt::Key_I:
            return cmd::kInvertSceneSelection;
        case Qt::Key_R:
            return cmd::kScrollToPreviewed;
        default:
            return 0;
    }
}

QRect rectOf(const StoryboardLayout::Rect& r, QPoint offset) {
    return {r.x + offset.x(), r.y + offset.y(), r.width, r.height};
}

}  // namespace

StoryboardArea::StoryboardArea(StoryboardHost host, QWidget* parent)
    : QAbstractScrollArea(parent), m_host(std::move(host)), m_rules(m_host.selection) {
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
    connect(&m_thumbnailTimer, &QTimer::timeout, this, &StoryboardArea::refreshThumbnails);
    QFont small = font();
    small.setPixelSize(kInfoPixels);
    setFont(small);
    projectReplaced();
}

StoryboardArea::~StoryboardArea() = default;

bool StoryboardArea::editingScene() const {
    return m_host.document.context().project().currentSceneId() >= 0;
}

void StoryboardArea::setSizeIndex(int index) {
    m_sizeIndex = index >= 0 && index <= 3 ? index : 0;
    relayout();
    refreshThumbnails();
}

void StoryboardArea::setInfo(int info) {
    m_info = info >= kInfoNone && info <= kInfoIndex ? info : kInfoIndex;
    relayout();
}

void StoryboardArea::projectReplaced() {
    m_host.selection.reset(sceneIds(m_host.document.context().project()));
    m_rules.forgetAnchor();
    m_current = {};
    projectChanged();
}

void StoryboardArea::projectChanged() {
    const Project& project = m_host.document.context().project();
    m_host.selection.follow(sceneIds(project));
    m_count = project.sceneCount();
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
    const Project& project = m_host.document.context().project();
    const int previewed = m_previewed;
    const StoryboardItem current = m_current;
    if (editingScene()) {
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
    horizontalScrollBar()->setRange(0, std::max(0, m_layout.contentWidth - view.width()));
    verticalScrollBar()->setRange(0, std::max(0, m_layout.contentHeight - view.height()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setPageStep(view.height());
    horizontalScrollBar()->setSingleStep(std::max(1, m_layout.columnPitch / 4));
    verticalScrollBar()->setSingleStep(std::max(1, m_layout.rowPitch / 4));
    // The scene first in view stays first.
    QScrollBar* now = m_layout.vertical ? verticalScrollBar() : horizontalScrollBar();
    now->setValue(m_layout.scrollTo(first));
    viewport()->update();
}

void StoryboardArea::refreshThumbnails() {
    const Project& project = m_host.document.context().project();
    std::unordered_set<int> present;
    for (int i = 0; i < project.sceneCount(); ++i) {
        const Scene* scene = project.sceneAt(i);
        const auto* picture =
            scene != nullptr ? dynamic_cast<const SceneImage*>(&scene->picture()) : nullptr;
        if (picture == nullptr) {
            continue;
        }
        const int id = project.idAt(i);
        present.insert(id);
        const ImageBuffer proxy = picture->proxy();
        const StoryboardLayout::Rect r = m_layout.thumbnailRect(i, static_cast<int>(proxy.width),
                                                                static_cast<int>(proxy.height));
        Thumbnail& t = m_thumbnails[id];
        if (t.source == proxy.pixels && t.width == r.width && t.height == r.height) {
            continue;
        }
        t = Thumbnail{QImage(), proxy.pixels, r.width, r.height};
        if (proxy.pixels == nullptr || proxy.format != PixelFormat::Bgra32 || proxy.pitch <= 0) {
            continue;
        }
        const QImage rows(proxy.pixels, static_cast<int>(proxy.width),
                          static_cast<int>(proxy.height), proxy.pitch, QImage::Format_RGB32);
        t.image = rows.scaled(r.width, r.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    std::erase_if(m_thumbnails, [&](const auto& entry) { return !present.count(entry.first); });
    viewport()->update();
}

void StoryboardArea::makeCurrent(StoryboardItem item) {
    Project& project = m_host.document.context().project();
    if (item.index < 0 || item.index >= project.sceneCount()) {
        return;
    }
    m_current = item;
    if (editingScene()) {
        project.selectScene(project.idAt(item.index));
    } else if (const TickTime length = project.projectLength(); length > 0) {
        m_settingCursor = true;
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
    if (from < bar->value() || from + extent > bar->value() + room) {
        bar->setValue(m_layout.scrollTo(index));
    }
}

QPoint StoryboardArea::toViewport(QPoint content) const {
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
        const QRect withOverlap = cell.adjusted(0, 0, m_layout.overlapWidth, 0);
        if (withOverlap.intersects(dirty)) {
            paintCell(painter, i);
        }
    }
    paintDropMark(painter);
}

void StoryboardArea::paintDropMark(QPainter& painter) const {
    if (m_dropTarget < -1) {
        return;
    }
    // A bar where the scenes would go: in the gap after the target, or before the first scene.
    const StoryboardLayout::Rect cell = m_layout.cell(std::max(m_dropTarget, 0));
    const int x = m_dropTarget < 0 ? cell.x - StoryboardLayout::kMargin / 2
                                   : cell.x + cell.width + m_layout.overlapWidth / 2;
    const QPoint at = toViewport({x - 1, cell.y});
    painter.fillRect(at.x(), at.y(), 3, cell.height, palette().color(QPalette::Highlight));
}

void StoryboardArea::paintCell(QPainter& painter, int index) const {
    const QPalette& colours = palette();
    const QPoint offset = toViewport({0, 0});
    const QRect cell = rectOf(m_layout.cell(index), offset);
    const bool selected = m_host.selection.isSelected(index);
    painter.fillRect(cell, colours.color(selected ? QPalette::Highlight : QPalette::Button));
    const int id = m_host.document.context().project().idAt(index);
    if (const auto it = m_thumbnails.find(id); it != m_thumbnails.end()) {
        const StoryboardLayout::Rect r =
            m_layout.thumbnailRect(index, it->second.width, it->second.height);
        const QRect place = rectOf(r, offset);
        if (it->second.image.isNull()) {
            painter.fillRect(place, colours.color(QPalette::Mid));
        } else {
            painter.drawImage(place.topLeft(), it->second.image);
        }
    }
    if (index == m_previewed) {
        // A bar under the thumbnail marks the scene the preview shows.
        painter.fillRect(cell.x() + 2, cell.y() + m_layout.cellWidth - 6, cell.width() - 4, 3,
                         colours.color(QPalette::Link));
    }
    if (m_info != kInfoNone) {
        const Project& project = m_host.document.context().project();
        const QRect band = rectOf(m_layout.infoRect(index), offset);
        painter.setPen(colours.color(selected ? QPalette::HighlightedText : QPalette::ButtonText));
        const auto time = [this](TickTime t) {
            return QString::fromStdString(m_host.formatTime ? m_host.formatTime(t)
                                                            : std::to_string(t));
        };
        if (m_info == kInfoLength) {
            painter.drawText(band, Qt::AlignRight | Qt::AlignVCenter, time(project.lengthOf(id)));
        } else if (m_info == kInfoStart) {
            painter.drawText(band, Qt::AlignLeft | Qt::AlignVCenter, time(project.startAt(index)));
        } else {
            painter.drawText(band, Qt::AlignCenter, QString::number(index + 1));
        }
    }
    const QPen currentPen(colours.color(QPalette::WindowText), 2);
    if (index + 1 < m_count) {
        const QRect box = rectOf(m_layout.overlap(index), offset).adjusted(3, 3, -3, -3);
        painter.fillRect(box, colours.color(QPalette::Mid));
        painter.setPen(colours.color(QPalette::Dark));
        painter.drawLine(box.bottomLeft(), box.topRight());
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

// ---------------------------------------------------------------------------------------------
// Mouse and keys

void StoryboardArea::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void StoryboardArea::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    m_press = Press::None;
    const QPoint at = toContent(event->position().toPoint());
    const StoryboardLayout::Hit hit = m_layout.hitTest(at.x(), at.y(), m_count);
    const StoryboardItem item{hit.index, hit.item == StoryboardLayout::Item::Overlap};
    if (m_locked) {
        if (m_playing && event->button() == Qt::LeftButton &&
            hit.item != StoryboardLayout::Item::Nothing && m_host.runCommand) {
            m_host.runCommand(cmd::kStop);
            makeCurrent(item);
            m_host.runCommand(cmd::kPlay);
        }
        return;
    }
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    m_pressAt = event->position().toPoint();
    m_pressContent = at;
    if (editingScene()) {
        makeCurrent(item);  // only navigates
        return;
    }
    if (event->button() == Qt::RightButton) {
        if (hit.item != StoryboardLayout::Item::Nothing) {
            m_rules.rightPress(hit.index, ctrl);
            makeCurrent(item);
            emit selectionChanged();
        }
        emit menuRequested(event->globalPosition().toPoint(), hit.item);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        return;
    }
    switch (hit.item) {
        case StoryboardLayout::Item::Scene:
            m_rules.pressScene(hit.index, shift, ctrl);
            m_press = Press::Scene;
            m_pressIndex = hit.index;
            makeCurrent(item);
            break;
        case StoryboardLayout::Item::Overlap:
            m_press = Press::Overlap;
            m_pressIndex = hit.index;
            m_overlapHold.start();
            makeCurrent(item);
            break;
        case StoryboardLayout::Item::Nothing:
            m_rules.pressEmpty(shift, ctrl);
            m_press = Press::Band;
            viewport()->update();
            break;
    }
    emit selectionChanged();
}

void StoryboardArea::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (m_press == Press::Scene && (at - m_pressAt).manhattanLength() >= kDragDistance) {
        // The scene pressed goes with the selection.
        m_press = Press::Dragging;
        m_host.selection.set(m_pressIndex, true);
        emit selectionChanged();
    }
    m_mouse = at;
    if (m_press == Press::Overlap && (at - m_pressAt).manhattanLength() >= kOverlapMove) {
        editOverlap();
        return;
    }
    followMouse();
    if (m_press == Press::Band || m_press == Press::Dragging) {
        // Outside the area, the view scrolls towards the mouse until it comes back.
        const QRect view = viewport()->rect();
        const bool outside = !view.contains(at);
        if (outside && !m_autoScroll.isActive()) {
            m_autoStep = 0;
            m_autoScroll.start();
        } else if (!outside) {
            m_autoScroll.stop();
        }
    }
}

void StoryboardArea::editOverlap() {
    m_overlapHold.stop();
    if (m_press != Press::Overlap) {
        return;
    }
    m_press = Press::None;
    emit overlapEditRequested(m_pressIndex);
}

void StoryboardArea::followMouse() {
    if (m_press == Press::Band) {
        if (!m_band) {
            m_band = std::make_unique<QRubberBand>(QRubberBand::Rectangle, viewport());
        }
        m_band->setGeometry(QRect(toViewport(m_pressContent), m_mouse).normalized());
        m_band->show();
    } else if (m_press == Press::Dragging) {
        dragScenesTo(m_mouse);
    }
}

void StoryboardArea::scrollTowardsMouse() {
    if (m_press != Press::Band && m_press != Press::Dragging) {
        m_autoScroll.stop();
        return;
    }
    // The distance outside the area, and a pixel more with every tick, each way on its own.
    ++m_autoStep;
    const QRect view = viewport()->rect();
    const auto beyond = [this](int p, int low, int high) {
        const int d = p < low ? p - low : (p > high ? p - high : 0);
        return d == 0 ? 0 : d + (d < 0 ? -m_autoStep : m_autoStep);
    };
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    h->setValue(h->value() + beyond(m_mouse.x(), view.left(), view.right()));
    v->setValue(v->value() + beyond(m_mouse.y(), view.top(), view.bottom()));
    followMouse();
}

void StoryboardArea::dragScenesTo(QPoint at) {
    const QPoint content = toContent(at);
    m_dropTarget = viewport()->rect().contains(at)
                       ? m_layout.dropTarget(content.x(), content.y(), m_count)
                       : -2;
    const bool allowed = StoryboardSelectionRules::moveAllowed(m_host.selection, m_dropTarget);
    viewport()->setCursor(allowed ? Qt::ArrowCursor : Qt::ForbiddenCursor);
    viewport()->update();
}

void StoryboardArea::mouseReleaseEvent(QMouseEvent* event) {
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    m_autoScroll.stop();
    m_overlapHold.stop();  // released in time: no editor
    if (m_press == Press::Scene) {
        m_rules.releaseScene(m_pressIndex, shift, ctrl);
    } else if (m_press == Press::Dragging) {
        const int target = m_dropTarget;
        m_dropTarget = -2;
        viewport()->unsetCursor();
        if (StoryboardSelectionRules::moveAllowed(m_host.selection, target)) {
            emit moveRequested(target);
        }
    } else if (m_press == Press::Band && m_band && m_band->isVisible()) {
        const QPoint from = m_pressContent;
        const QPoint to = toContent(event->position().toPoint());
        m_rules.band(m_layout.scenesIn(from.x(), from.y(), to.x(), to.y(), m_count), ctrl);
        m_band->hide();
    }
    if (m_press != Press::None) {
        m_press = Press::None;
        viewport()->update();
        emit selectionChanged();
    }
}

void StoryboardArea::mouseDoubleClickEvent(QMouseEvent* event) {
    if (m_locked || event->button() != Qt::LeftButton) {
        return;
    }
    const QPoint at = toContent(event->position().toPoint());
    const StoryboardLayout::Hit hit = m_layout.hitTest(at.x(), at.y(), m_count);
    if (hit.item == StoryboardLayout::Item::Scene) {
        makeCurrent({hit.index, false});
        if (m_host.editScene) {
            m_host.editScene();
        }
    } else if (hit.item == StoryboardLayout::Item::Nothing && !editingScene()) {
        emit insertRequested(m_current.index >= 0 ? m_current.index : m_count - 1, {});
    }
}

void StoryboardArea::wheelEvent(QWheelEvent* event) {
    QScrollBar* bar = m_layout.vertical ? verticalScrollBar() : horizontalScrollBar();
    // A touchpad reports pixels; a wheel reports eighths of a degree, 120 to a notch, which
    // scrolls a quarter of a row or column. Finer wheels add up to notches.
    const QPoint pixels = event->pixelDelta();
    if (!pixels.isNull()) {
        bar->setValue(bar->value() - (pixels.y() != 0 ? pixels.y() : pixels.x()));
    } else {
        const QPoint delta = event->angleDelta();
        m_wheelRest += delta.y() != 0 ? delta.y() : delta.x();
        const int notches = m_wheelRest / kWheelNotch;
        m_wheelRest -= notches * kWheelNotch;
        const int step = (m_layout.vertical ? m_layout.rowPitch : m_layout.columnPitch) / 4;
        bar->setValue(bar->value() - notches * step);
    }
    event->accept();
}

bool StoryboardArea::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = tipAt(help->pos());
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), tip, viewport());
        }
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

QString StoryboardArea::tipAt(QPoint at) const {
    const QPoint content = toContent(at);
    const StoryboardLayout::Hit hit = m_layout.hitTest(content.x(), content.y(), m_count);
    const Project& project = m_host.document.context().project();
    if (hit.item == StoryboardLayout::Item::Nothing || hit.index >= project.sceneCount()) {
        return {};
    }
    const auto time = [this](TickTime t) {
        return QString::fromStdString(m_host.formatTime ? m_host.formatTime(t) : std::to_string(t));
    };
    if (hit.item == StoryboardLayout::Item::Overlap) {
        return tr("Transition %1 to %2: %3")
            .arg(hit.index + 1)
            .arg(hit.index + 2)
            .arg(time(project.overlapAfter(hit.index)));
    }
    const Scene* scene = project.sceneAt(hit.index);
    const std::string path = scene->picture().path();
    QString name =
        path.empty() ? tr("built-in picture") : QFileInfo(QString::fromStdString(path)).fileName();
    // A picture kept inside the project file is named by its node, in brackets.
    if (name.size() > 2 && name.startsWith('[') && name.endsWith(']')) {
        name = tr("%1 (kept in the project)").arg(name.mid(1, name.size() - 2));
    }
    return tr("Scene %1: %2\nStarts at %3, lasts %4")
        .arg(hit.index + 1)
        .arg(name)
        .arg(time(project.startAt(hit.index)))
        .arg(time(project.lengthOf(project.idAt(hit.index))));
}

bool StoryboardArea::event(QEvent* event) {
    // The window's shortcuts (Home, End, Ctrl+A...) give way to the storyboard's own keys.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool alt = (key->modifiers() & Qt::AltModifier) != 0;
        // While playback or an export runs, the window's keys (Home to Begin, say) work.
        if (!m_locked &&
            (commandKey(key->key(), key->modifiers()) != 0 || (!alt && moveKey(key->key())))) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

namespace {

// The picture files among dropped URLs (a project file dropped here still opens the project).
std::vector<std::string> droppedPictures(const QMimeData* data) {
    std::vector<std::string> files;
    if (data == nullptr || !data->hasUrls()) {
        return files;
    }
    for (const QUrl& url : data->urls()) {
        const QFileInfo info(url.toLocalFile());
        if (url.isLocalFile() && info.isFile() &&
            info.suffix().compare("mzp", Qt::CaseInsensitive) != 0) {
            files.push_back(info.filePath().toStdString());
        }
    }
    return files;
}

}  // namespace

void StoryboardArea::dragEnterEvent(QDragEnterEvent* event) {
    if (m_locked || editingScene() || droppedPictures(event->mimeData()).empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void StoryboardArea::dragMoveEvent(QDragMoveEvent* event) {
    const QPoint at = toContent(event->position().toPoint());
    m_dropTarget = m_layout.dropTarget(at.x(), at.y(), m_count);
    event->acceptProposedAction();
    viewport()->update();
}

void StoryboardArea::dragLeaveEvent(QDragLeaveEvent* /*event*/) {
    m_dropTarget = -2;
    viewport()->update();
}

void StoryboardArea::dropEvent(QDropEvent* event) {
    if (drop(event->mimeData(), event->position().toPoint())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

bool StoryboardArea::drop(const QMimeData* mime, QPoint at) {
    const QPoint content = toContent(at);
    const int target = m_layout.dropTarget(content.x(), content.y(), m_count);
    m_dropTarget = -2;
    viewport()->update();
    const std::vector<std::string> files = droppedPictures(mime);
    if (m_locked || editingScene() || files.empty()) {
        return false;
    }
    // Inserting asks questions and shows progress: not while the file manager waits for the
    // drop to be taken.
    QTimer::singleShot(0, this, [this, target, files] { emit insertRequested(target, files); });
    return true;
}

void StoryboardArea::keyPressEvent(QKeyEvent* event) {
    if (!handleKey(event->key(), event->modifiers())) {
        QAbstractScrollArea::keyPressEvent(event);
    }
}

bool StoryboardArea::handleKey(int key, Qt::KeyboardModifiers modifiers) {
    if ((modifiers & Qt::AltModifier) != 0) {
        return false;
    }
    if (const int id = commandKey(key, modifiers); id != 0) {
        emit commandRequested(id);
        return true;
    }
    const std::optional<Key> move = moveKey(key);
    if (!move) {
        return false;
    }
    const int target = StoryboardSelectionRules::keyTarget(*move, m_current.index, m_count,
                                                           m_layout.columns, m_layout.rows <= 1);
    if (m_locked || target < 0) {
        return true;
    }
    if (!editingScene()) {
        m_rules.moveTo(target, (modifiers & Qt::ShiftModifier) != 0,
                       (modifiers & Qt::ControlModifier) != 0);
        emit selectionChanged();
    }
    makeCurrent({target, false});
    scrollToScene(target);
    return true;
}

}  // namespace pm::ui
