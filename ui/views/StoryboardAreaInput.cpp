// The storyboard area's mouse, keys, drops and tooltips.

#include <QDropEvent>
#include <QFileInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QRubberBand>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <optional>

#include "app/SceneSelection.h"
#include "core/Project.h"
#include "core/ProjectContext.h"
#include "core/Scene.h"
#include "document/ProjectDocument.h"
#include "ui/framework/CommandIds.h"
#include "ui/views/StoryboardArea.h"

namespace pm::ui {

namespace {

// A press that moves this far (across plus down) is a drag, not a click.
constexpr int kDragDistance = 20;
constexpr int kWheelNotch = 120;
// A press on a transition moved this far opens its length editor at once.
constexpr int kOverlapMove = 5;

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

}  // namespace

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
            hit.item != StoryboardLayout::Item::Nothing && m_context.runCommand) {
            m_context.runCommand(cmd::kStop);
            makeCurrent(item);
            m_context.runCommand(cmd::kPlay);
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
        m_context.selection.set(m_pressIndex, true);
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
    const bool allowed = StoryboardSelectionRules::moveAllowed(m_context.selection, m_dropTarget);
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
        if (StoryboardSelectionRules::moveAllowed(m_context.selection, target)) {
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
        if (m_context.runCommand) {
            m_context.runCommand(cmd::kEditScene);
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
    const Project& project = m_context.document.context().project();
    if (hit.item == StoryboardLayout::Item::Nothing || hit.index >= project.sceneCount()) {
        return {};
    }
    const auto time = [this](TickTime t) { return QString::fromStdString(m_context.timeText(t)); };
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
    // The window's shortcuts (Home, End, the arrows) give way to the storyboard's moves.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool alt = (key->modifiers() & Qt::AltModifier) != 0;
        // While playback or an export runs, the window's keys (Home to Begin, say) work.
        if (!m_locked && !alt && moveKey(key->key())) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

namespace {

// The files among dropped URLs: motion templates, or else pictures (a project file dropped here
// still opens the project).
struct Dropped {
    std::vector<std::string> pictures;
    std::vector<std::string> templates;
    bool empty() const { return pictures.empty() && templates.empty(); }
};

Dropped droppedFiles(const QMimeData* data) {
    Dropped files;
    if (data == nullptr || !data->hasUrls()) {
        return files;
    }
    for (const QUrl& url : data->urls()) {
        const QFileInfo info(url.toLocalFile());
        if (!url.isLocalFile() || !info.isFile() ||
            info.suffix().compare("mzp", Qt::CaseInsensitive) == 0) {
            continue;
        }
        const bool motion = info.suffix().compare("mzt", Qt::CaseInsensitive) == 0;
        (motion ? files.templates : files.pictures).push_back(info.filePath().toStdString());
    }
    return files;
}

}  // namespace

void StoryboardArea::dragEnterEvent(QDragEnterEvent* event) {
    if (m_locked || editingScene() || droppedFiles(event->mimeData()).empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void StoryboardArea::dragMoveEvent(QDragMoveEvent* event) {
    const QPoint at = toContent(event->position().toPoint());
    if (!droppedFiles(event->mimeData()).templates.empty()) {
        // Templates go onto a scene, not between scenes.
        m_dropTarget = -2;
        const bool onScene =
            m_layout.hitTest(at.x(), at.y(), m_count).item == StoryboardLayout::Item::Scene;
        onScene ? event->acceptProposedAction() : event->ignore();
    } else {
        m_dropTarget = m_layout.dropTarget(at.x(), at.y(), m_count);
        event->acceptProposedAction();
    }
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
    const Dropped files = droppedFiles(mime);
    if (m_locked || editingScene() || files.empty()) {
        return false;
    }
    // What follows asks questions and shows progress: not while the file manager waits for the
    // drop to be taken.
    if (!files.templates.empty()) {
        const StoryboardLayout::Hit hit = m_layout.hitTest(content.x(), content.y(), m_count);
        if (hit.item != StoryboardLayout::Item::Scene) {
            return false;
        }
        QTimer::singleShot(0, this, [this, scene = hit.index, list = files.templates] {
            emit templatesDropped(scene, list);
        });
        return true;
    }
    QTimer::singleShot(
        0, this, [this, target, list = files.pictures] { emit insertRequested(target, list); });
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
