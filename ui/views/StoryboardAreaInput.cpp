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
#include <algorithm>
#include <optional>

#include "app/ItemList.h"
#include "app/SceneSelection.h"
#include "core/Project.h"
#include "core/ProjectContext.h"
#include "core/Scene.h"
#include "document/ProjectDocument.h"
#include "ui/framework/CommandIds.h"
#include "ui/framework/DropActions.h"
#include "ui/views/StoryboardArea.h"

namespace pm::ui {

namespace {

// One wheel notch in angleDelta units; wheelEvent carries smaller remainders in m_wheelRest.
constexpr int kWheelNotch = 120;

using Key = StoryboardSelectionRules::Key;

// Maps the six navigation keys to the rules' moves; any other key gives nullopt, which event and
// handleKey both treat as not the storyboard's.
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
    // The layout depends on the viewport's shape, so each resize recomputes it and the scroll
    // ranges.
    relayout();
}

namespace {

// Converters to and from the gesture's own types; the rect keeps Qt's inclusive right and bottom
// edges, not width and height.
StoryboardGesture::Point pointOf(QPoint p) {
    return {p.x(), p.y()};
}

QPoint qPointOf(StoryboardGesture::Point p) {
    return {p.x, p.y};
}

StoryboardGesture::Rect rectOf(const QRect& r) {
    return {r.left(), r.top(), r.right(), r.bottom()};
}

}  // namespace

void StoryboardArea::mousePressEvent(QMouseEvent* event) {
    // Focus comes first, so the arrow keys reach the area after any click, locked or not.
    setFocus(Qt::MouseFocusReason);
    // Any earlier gesture is dropped before this press starts a new one.
    m_gesture.release();
    // Hit tests use content coordinates; the gesture keeps viewport points.
    const QPoint at = toContent(event->position().toPoint());
    const StoryboardLayout::Hit hit = m_layout.hitTest(at.x(), at.y(), m_count);
    const StoryboardItem item{hit.index, hit.item == StoryboardLayout::Item::Overlap};
    if (m_locked) {
        // While locked, only a left click on an item during playback acts: playback stops, the
        // item becomes current, and playback starts again from there.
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
    const StoryboardGesture::Point pressed = pointOf(event->position().toPoint());
    // While editing, any button only navigates: the selection and the gesture are left alone.
    if (editingScene()) {
        makeCurrent(item);  // only navigates
        return;
    }
    if (event->button() == Qt::RightButton) {
        // A right press on an item first updates the selection and the current item; the menu is
        // requested over empty space too, with Item::Nothing.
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
    // A scene press may become a click or a drag; an overlap press starts the hold timer, which
    // opens the transition editor unless the button is released first; empty space may become a
    // rubber band, kept from both its viewport and its content point.
    switch (hit.item) {
        case StoryboardLayout::Item::Scene:
            m_rules.pressScene(hit.index, shift, ctrl);
            m_gesture.pressScene(hit.index, pressed);
            makeCurrent(item);
            break;
        case StoryboardLayout::Item::Overlap:
            m_gesture.pressOverlap(hit.index, pressed);
            m_overlapHold.start();
            makeCurrent(item);
            break;
        case StoryboardLayout::Item::Nothing:
            m_rules.pressEmpty(shift, ctrl);
            m_gesture.pressEmpty(pressed, pointOf(at));
            viewport()->update();
            break;
    }
    emit selectionChanged();
}

void StoryboardArea::mouseMoveEvent(QMouseEvent* event) {
    // From the new point, the gesture decides whether the press turns into a drag or opens the
    // overlap editor; most moves change neither.
    switch (m_gesture.move(pointOf(event->position().toPoint()))) {
        case StoryboardGesture::Step::StartDrag:
            // The scene pressed goes with the selection.
            m_context.selection.set(m_gesture.pressIndex(), true);
            emit selectionChanged();
            break;
        case StoryboardGesture::Step::OpenOverlapEditor:
            // editOverlap ends the gesture, so nothing below has to follow the mouse.
            editOverlap();
            return;
        case StoryboardGesture::Step::Nothing:
            break;
    }
    followMouse();
    // Outside the area, the view scrolls towards the mouse until it comes back.
    if (m_gesture.scrollsOnItsOwn(rectOf(viewport()->rect()))) {
        // Started only once: QTimer::start on every move would keep pushing its first tick back.
        if (!m_autoScroll.isActive()) {
            m_autoScroll.start();
        }
    } else {
        m_autoScroll.stop();
    }
}

void StoryboardArea::editOverlap() {
    // Reached from both the hold timer and a move; stopping the timer here keeps the editor from
    // opening twice.
    m_overlapHold.stop();
    // A press that became something else, or already ended, opens nothing.
    if (m_gesture.press() != StoryboardGesture::Press::Overlap) {
        return;
    }
    const int index = m_gesture.pressIndex();
    // Released before the signal, so the mouse release that follows finds no press and changes
    // nothing.
    m_gesture.release();
    emit overlapEditRequested(index);
}

void StoryboardArea::followMouse() {
    const QPoint mouse = qPointOf(m_gesture.mouse());
    if (m_gesture.press() == StoryboardGesture::Press::Band) {
        // The band is made on first use as a child of the viewport; it spans from the press,
        // mapped back at the current scroll, to the mouse, normalised so it can grow in any
        // direction.
        if (!m_band) {
            m_band = std::make_unique<QRubberBand>(QRubberBand::Rectangle, viewport());
        }
        m_band->setGeometry(
            QRect(toViewport(qPointOf(m_gesture.pressContent())), mouse).normalized());
        m_band->show();
    } else if (m_gesture.press() == StoryboardGesture::Press::Dragging) {
        dragScenesTo(mouse);
    }
}

void StoryboardArea::scrollTowardsMouse() {
    const StoryboardGesture::Rect view = rectOf(viewport()->rect());
    // The timer stops itself once the gesture no longer scrolls, as when the mouse is back inside.
    if (!m_gesture.scrollsOnItsOwn(view)) {
        m_autoScroll.stop();
        return;
    }
    const StoryboardGesture::Point step = m_gesture.autoScrollStep(view);
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    // QScrollBar clamps each value to its range, so steps past an end have no effect.
    h->setValue(h->value() + step.x);
    v->setValue(v->value() + step.y);
    // The content under the mouse moved, so the band or the drop mark is updated as after a mouse
    // move.
    followMouse();
}

void StoryboardArea::dragScenesTo(QPoint at) {
    const QPoint content = toContent(at);
    // Outside the viewport there is no target (-2), so a release there moves nothing.
    m_dropTarget = viewport()->rect().contains(at)
                       ? m_layout.dropTarget(content.x(), content.y(), m_count)
                       : -2;
    const bool allowed = StoryboardSelectionRules::moveAllowed(m_context.selection, m_dropTarget);
    // A refused target shows the forbidden cursor; the release tests moveAllowed again.
    viewport()->setCursor(allowed ? Qt::ArrowCursor : Qt::ForbiddenCursor);
    viewport()->update();
}

void StoryboardArea::mouseReleaseEvent(QMouseEvent* event) {
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    // Both timers stop first, so neither fires after the press has ended.
    m_autoScroll.stop();
    m_overlapHold.stop();  // released in time: no editor
    // Read before release, which clears the gesture and returns what the press had become.
    const int index = m_gesture.pressIndex();
    const QPoint from = qPointOf(m_gesture.pressContent());
    const StoryboardGesture::Press ended = m_gesture.release();
    if (ended == StoryboardGesture::Press::Scene) {
        m_rules.releaseScene(index, shift, ctrl);
    } else if (ended == StoryboardGesture::Press::Dragging) {
        // The target is taken and cleared first, so the drop mark goes whether or not the move is
        // allowed.
        const int target = m_dropTarget;
        m_dropTarget = -2;
        viewport()->unsetCursor();
        if (StoryboardSelectionRules::moveAllowed(m_context.selection, target)) {
            emit moveRequested(target);
        }
    } else if (ended == StoryboardGesture::Press::Band && m_band && m_band->isVisible()) {
        const QPoint to = toContent(event->position().toPoint());
        // Scenes are picked between press and release in content coordinates, so a band that
        // scrolled the view still covers all it swept.
        m_rules.band(m_layout.scenesIn(from.x(), from.y(), to.x(), to.y(), m_count), ctrl);
        m_band->hide();
    }
    // A press already ended, as after editOverlap, repaints and signals nothing.
    if (ended != StoryboardGesture::Press::None) {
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
        // The scene is made current before the edit command runs; runCommand may be unset, and
        // then only the current item moves.
        makeCurrent({hit.index, false});
        if (m_context.runCommand) {
            m_context.runCommand(cmd::kEditScene);
        }
    } else if (hit.item == StoryboardLayout::Item::Nothing && !editingScene()) {
        // Inserts after the current scene, or after the last when none is current; with no scenes,
        // m_count - 1 gives -1, the start. The empty list lets the user pick the files.
        emit insertRequested(m_current.index >= 0 ? m_current.index : m_count - 1, {});
    }
}

void StoryboardArea::wheelEvent(QWheelEvent* event) {
    QScrollBar* bar = m_layout.vertical ? verticalScrollBar() : horizontalScrollBar();
    // A touchpad reports pixels; a wheel reports eighths of a degree, 120 to a notch, which
    // scrolls a quarter of a row or column. Finer wheels add up to notches.
    const QPoint pixels = event->pixelDelta();
    if (!pixels.isNull()) {
        // Pixel deltas scroll one for one, the vertical one unless it is zero; a positive delta
        // scrolls back towards the start.
        bar->setValue(bar->value() - (pixels.y() != 0 ? pixels.y() : pixels.x()));
    } else {
        const QPoint delta = event->angleDelta();
        m_wheelRest += delta.y() != 0 ? delta.y() : delta.x();
        // Three deltas of 40 make one notch on the third. With a row pitch of 100, a notch moves
        // 25 pixels.
        const int notches = m_wheelRest / kWheelNotch;
        m_wheelRest -= notches * kWheelNotch;
        const int step = (m_layout.vertical ? m_layout.rowPitch : m_layout.columnPitch) / 4;
        bar->setValue(bar->value() - notches * step);
    }
    event->accept();
}

bool StoryboardArea::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        // Tips are built for the point on request; where there is none, any tip shown is hidden.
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
    // Checked against the project too, since m_count can lag the project until projectChanged
    // runs.
    if (hit.item == StoryboardLayout::Item::Nothing || hit.index >= project.sceneCount()) {
        return {};
    }
    const auto time = [this](TickTime t) { return QString::fromStdString(m_context.timeText(t)); };
    if (hit.item == StoryboardLayout::Item::Overlap) {
        // Transitions are named by the scenes on both sides, 1-based: the one after index 0 reads
        // 1 to 2.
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
            // Accepting the override makes Qt deliver the key to keyPressEvent here instead of
            // firing the window's shortcut.
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

namespace {

// The local files among dropped URLs, as the storyboard takes them.
DroppedFiles droppedFiles(const QMimeData* data) {
    // Only local files count; a null mime, or one without URLs, gives no paths.
    std::vector<std::string> paths;
    if (data != nullptr && data->hasUrls()) {
        for (const QUrl& url : data->urls()) {
            if (url.isLocalFile()) {
                paths.push_back(url.toLocalFile().toStdString());
            }
        }
    }
    // DroppedFiles::sort splits the paths into the pictures, templates, sounds and others that
    // drop reads.
    return DroppedFiles::sort(paths);
}

}  // namespace

void StoryboardArea::dragEnterEvent(QDragEnterEvent* event) {
    // Refused at entry while locked, while a scene is edited, or when no local file comes with the
    // drag.
    if (m_locked || editingScene() || droppedFiles(event->mimeData()).empty()) {
        event->ignore();
        return;
    }
    acceptAsCopy(event);
}

void StoryboardArea::dragMoveEvent(QDragMoveEvent* event) {
    const QPoint at = toContent(event->position().toPoint());
    // Only a drag of templates without pictures is a template drop; with any picture it shows an
    // insertion point instead.
    if (!droppedFiles(event->mimeData()).templates.empty() &&
        droppedFiles(event->mimeData()).pictures.empty()) {
        // Templates go onto a scene, not between scenes.
        m_dropTarget = -2;
        const bool onScene =
            m_layout.hitTest(at.x(), at.y(), m_count).item == StoryboardLayout::Item::Scene;
        // Over anything but a scene the event is ignored, so the drag shows as refused there.
        onScene ? static_cast<void>(acceptAsCopy(event)) : event->ignore();
    } else {
        m_dropTarget = m_layout.dropTarget(at.x(), at.y(), m_count);
        acceptAsCopy(event);
    }
    viewport()->update();
}

void StoryboardArea::dragLeaveEvent(QDragLeaveEvent* /*event*/) {
    m_dropTarget = -2;
    viewport()->update();
}

void StoryboardArea::dropEvent(QDropEvent* event) {
    // A file manager's drag cannot carry the right button: Ctrl asks for the menu instead (Shift
    // would ask the file manager for a move).
    const bool withMenu = (event->modifiers() & Qt::ControlModifier) != 0 ||
                          event->mimeData()->hasFormat(kDragWithMenu);
    // If acceptAsCopy fails or drop takes nothing, the event is ignored, so the source is not told
    // the files were taken.
    if (!acceptAsCopy(event) || !drop(event->mimeData(), event->position().toPoint(), withMenu)) {
        event->ignore();
    }
}

bool StoryboardArea::drop(const QMimeData* mime, QPoint at, bool withMenu) {
    // The drop mark goes whatever follows.
    m_dropTarget = -2;
    viewport()->update();
    const DroppedFiles files = droppedFiles(mime);
    // Checked again here because tests call drop without dragEnterEvent.
    if (m_locked || editingScene() || files.empty()) {
        return false;
    }
    // What follows asks questions and shows progress: not while the file manager waits for the
    // drop to be taken.
    if (!files.others.empty()) {
        // Each queued lambda holds its own copy of the list or the file, since files is gone when
        // it runs; only the first sound is passed on.
        QTimer::singleShot(0, this, [this, list = files.others] { emit othersDropped(list); });
    }
    if (!files.sounds.empty()) {
        QTimer::singleShot(0, this,
                           [this, file = files.sounds.front()] { emit soundDropped(file); });
    }
    // Sounds and others count as taken once queued; templates and pictures count only if itemDrop
    // accepts them.
    bool taken = !files.sounds.empty() || !files.others.empty();
    if (!files.templates.empty()) {
        ItemList list;
        list.kind = ItemList::Kind::Templates;
        list.files = files.templates;
        taken = itemDrop(list, at, withMenu) || taken;
    }
    if (!files.pictures.empty()) {
        ItemList list;
        list.kind = ItemList::Kind::Pictures;
        list.files = files.pictures;
        // Pictures never take the template menu.
        taken = itemDrop(list, at, false) || taken;
    }
    return taken;
}

bool StoryboardArea::itemDragOver(const ItemList& items, QPoint at) {
    // Templates need a scene under the point, pictures an insertion point; other kinds are
    // refused.
    if (m_locked || editingScene()) {
        return false;
    }
    const QPoint content = toContent(at);
    if (items.kind == ItemList::Kind::Templates) {
        // Templates go onto a scene, not between scenes.
        m_dropTarget = -2;
        viewport()->update();
        return m_layout.hitTest(content.x(), content.y(), m_count).item ==
               StoryboardLayout::Item::Scene;
    }
    if (items.kind != ItemList::Kind::Pictures) {
        return false;
    }
    m_dropTarget = m_layout.dropTarget(content.x(), content.y(), m_count);
    viewport()->update();
    return true;
}

bool StoryboardArea::itemDrop(const ItemList& items, QPoint at, bool withMenu) {
    const QPoint content = toContent(at);
    const int target = m_layout.dropTarget(content.x(), content.y(), m_count);
    m_dropTarget = -2;
    viewport()->update();
    if (m_locked || editingScene() || items.files.empty()) {
        return false;
    }
    if (items.kind == ItemList::Kind::Templates) {
        const StoryboardLayout::Hit hit = m_layout.hitTest(content.x(), content.y(), m_count);
        if (hit.item != StoryboardLayout::Item::Scene) {
            return false;
        }
        // Queued like drop's signals, with the scene index at drop time and a copy of the files.
        QTimer::singleShot(0, this, [this, scene = hit.index, list = items.files, withMenu] {
            emit templatesDropped(scene, list, withMenu);
        });
        return true;
    }
    if (items.kind != ItemList::Kind::Pictures) {
        return false;
    }
    // Outside the scenes counts as before the first.
    QTimer::singleShot(0, this, [this, after = std::max(target, -1), list = items.files] {
        emit insertRequested(after, list);
    });
    return true;
}

void StoryboardArea::itemDragLeave() {
    m_dropTarget = -2;
    viewport()->update();
}

void StoryboardArea::keyPressEvent(QKeyEvent* event) {
    if (!handleKey(event->key(), event->modifiers())) {
        QAbstractScrollArea::keyPressEvent(event);
    }
}

bool StoryboardArea::handleKey(int key, Qt::KeyboardModifiers modifiers) {
    // Alt combinations go to the window, as the ShortcutOverride test in event lets them.
    if ((modifiers & Qt::AltModifier) != 0) {
        return false;
    }
    const std::optional<Key> move = moveKey(key);
    if (!move) {
        return false;
    }
    // keyTarget turns the move into a scene index from the columns and whether there is a single
    // row; a negative result means no move.
    const int target = StoryboardSelectionRules::keyTarget(*move, m_current.index, m_count,
                                                           m_layout.columns, m_layout.rows <= 1);
    // While locked, or with no target, the key still counts as handled and does not scroll the
    // view.
    if (m_locked || target < 0) {
        return true;
    }
    // While editing, keys only change the edited scene; otherwise the rules update the selection
    // with the Shift and Ctrl state.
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
