/*
 * Shows the edited scene's picture in a Qt scroll area, at a zoom and scroll position kept by a
 * WorkspaceGeometry, and passes mouse and key input to one replaceable tool that edits the scene
 * through the ToolHost callbacks. Change-hub signals lead to followScene, which refits the
 * geometry when the scene or picture changes; syncBars then copies the geometry into the scroll
 * bars, and redrawPicture renders the visible part of the picture into the off-screen image
 * m_under. paintEvent only copies m_under and draws the tool's overlay and the viewfinder on top.
 * Tools call back into scrollTo, zoomToRect, overlayChanged and selectTool, which end in the same
 * sync-then-redraw path. The flags m_dragging, m_fitted and m_syncing are shared across these
 * handlers and must be reset wherever a drag or a fit ends.
 */
#include "ui/views/WorkspaceView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <array>
#include <cmath>
#include <numbers>

#include "core/MotionParameter.h"
#include "core/Project.h"
#include "core/ProjectContext.h"
#include "core/Scene.h"
#include "core/StringTable.h"
#include "document/ProjectDocument.h"
#include "render/CameraGeometry.h"
#include "render/LevelAccess.h"
#include "render/SceneImage.h"
#include "ui/framework/ChangeHubAdaptor.h"
#include "ui/views/MagnifierTool.h"
#include "ui/views/PanTool.h"
#include "ui/views/PathTool.h"
#include "ui/views/TransformTools.h"
#include "ui/views/WorkspaceCursors.h"

namespace pm::ui {

namespace {

// While a picture is drawn from its proxy, the window is drawn again this often until it is in.
constexpr int kLoadingMs = 200;

}  // namespace

// Starts with the scale-and-move tool and finishes by calling followScene, so a scene already
// current at construction is fitted and drawn.
WorkspaceView::WorkspaceView(ViewContext& context, QWidget* parent)
    : QAbstractScrollArea(parent), m_context(context), m_edits(context.document) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    viewport()->setBackgroundRole(QPalette::Dark);
    // No automatic fill is needed: m_under is the viewport's size and is filled with the dark
    // colour, and paintEvent copies it over the whole viewport.
    viewport()->setAutoFillBackground(false);
    m_loading.setInterval(kLoadingMs);
    connect(&m_loading, &QTimer::timeout, this, &WorkspaceView::redrawPicture);
    connect(&m_autoScrollTimer, &QTimer::timeout, this, &WorkspaceView::autoScrollTick);
    m_tool = std::make_unique<ScaleMoveTool>(static_cast<ToolHost&>(*this));
    ChangeHubAdaptor& changes = context.changes;
    connect(&changes, &ChangeHubAdaptor::projectReplaced, this, &WorkspaceView::followScene);
    connect(&changes, &ChangeHubAdaptor::currentSceneChanged, this, &WorkspaceView::followScene);
    connect(&changes, &ChangeHubAdaptor::sceneChanged, this, &WorkspaceView::followScene);
    connect(&changes, &ChangeHubAdaptor::projectChanged, this, [this] { viewport()->update(); });
    // The viewfinder at the new time.
    connect(&changes, &ChangeHubAdaptor::viewCursorMoved, this,
            [this](float) { viewport()->update(); });
    connect(&changes, &ChangeHubAdaptor::keysChanged, this,
            [this](unsigned) { viewport()->update(); });
    // Playing or exporting locks editing: a drag under way ends.
    connect(&changes, &ChangeHubAdaptor::appStateChanged, this, [this](AppState state) {
        m_appState = state;
        // The tool is told its capture is lost, so it drops the gesture instead of waiting for a
        // release that locked() would swallow.
        if (locked() && m_dragging) {
            m_dragging = false;
            m_autoScrollTimer.stop();
            m_tool->captureLost();
        }
    });
    // m_sceneId starts at -1 and m_shownPicture at null, so any current scene counts as another
    // one here and gets fitted.
    followScene();
}

WorkspaceView::~WorkspaceView() = default;

// A negative current scene id means no scene is being edited; callers must handle null.
Scene* WorkspaceView::scene() const {
    Project& project = m_context.document.context().project();
    return project.currentSceneId() >= 0 ? project.sceneById(project.currentSceneId()) : nullptr;
}

// Refits only when the scene id, the picture object's address or its size differs from what was
// last shown; otherwise zoom and scroll are kept, but bars and picture are still refreshed. A
// picture replaced by one of the same size at another address is also refitted.
void WorkspaceView::followScene() {
    const Scene* s = scene();
    const int id = s != nullptr ? s->id() : -1;
    const void* picture = s != nullptr ? static_cast<const void*>(&s->picture()) : nullptr;
    const double w = s != nullptr ? s->picture().width() : 0.0;
    const double h = s != nullptr ? s->picture().height() : 0.0;
    const bool another =
        id != m_sceneId || picture != m_shownPicture || w != m_pictureWidth || h != m_pictureHeight;
    if (another) {
        // The drag ends before the geometry changes, so the tool never goes on working against the
        // old picture's coordinates.
        if (m_dragging) {
            m_dragging = false;
            m_tool->captureLost();
        }
        // Another scene, or a picture of another size, is shown whole.
        m_geometry.setPicture(w, h);
        m_geometry.fitToWindow();
        m_fitted = true;
    }
    m_sceneId = id;
    m_shownPicture = picture;
    m_pictureWidth = w;
    m_pictureHeight = h;
    syncBars();
    redrawPicture();
}

// m_syncing is set because setRange and setValue can call scrollContentsBy, which would write the
// bar values back into the geometry and clear m_fitted. Example: a work width of 1200 in a view
// 600 wide gives a range of 0 to 600 and a page step of 600; a zoom of 0.5 is reported as
// "50.00%".
void WorkspaceView::syncBars() {
    m_syncing = true;
    setHorizontalScrollBarPolicy(m_geometry.horizontalBar() ? Qt::ScrollBarAlwaysOn
                                                            : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(m_geometry.verticalBar() ? Qt::ScrollBarAlwaysOn
                                                        : Qt::ScrollBarAlwaysOff);
    horizontalScrollBar()->setRange(0,
                                    std::max(0, m_geometry.workWidth() - m_geometry.viewWidth()));
    verticalScrollBar()->setRange(0,
                                  std::max(0, m_geometry.workHeight() - m_geometry.viewHeight()));
    horizontalScrollBar()->setPageStep(m_geometry.viewWidth());
    verticalScrollBar()->setPageStep(m_geometry.viewHeight());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setValue(m_geometry.scrollX());
    verticalScrollBar()->setValue(m_geometry.scrollY());
    m_syncing = false;
    emit zoomChanged(QStringLiteral("%1%").arg(m_geometry.zoom() * 100.0, 0, 'f', 2));
}

// dx and dy are ignored; the geometry takes the bars' absolute values. Any user scroll ends the
// fitted state.
void WorkspaceView::scrollContentsBy(int /*dx*/, int /*dy*/) {
    if (m_syncing) {
        return;
    }
    m_geometry.scrollTo(horizontalScrollBar()->value(), verticalScrollBar()->value());
    m_fitted = false;
    redrawPicture();
}

void WorkspaceView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The scroll bar thickness is passed so the geometry can leave room for the bars when it
    // decides to show them.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    m_geometry.setWindow(width(), height(), bar);
    // A fitted picture is refitted to the new size; after a zoom or scroll the zoom is kept.
    if (m_fitted) {
        m_geometry.fitToWindow();
    }
    syncBars();
    redrawPicture();
}

// Rebuilds m_under in device pixels, fills it with the dark background and draws only the visible
// part of the picture into it, from the level chosen for the zoom. The loading timer is stopped
// here and restarted only if the level is not fully loaded, so the redraws repeat until it is.
void WorkspaceView::redrawPicture() {
    const double ratio = devicePixelRatioF();
    const QSize size = viewport()->size();
    m_under = QImage(size * ratio, QImage::Format_RGB32);
    m_under.setDevicePixelRatio(ratio);
    m_under.fill(palette().color(QPalette::Dark));
    m_loading.stop();
    Scene* s = scene();
    auto* image = s != nullptr ? dynamic_cast<SceneImage*>(&s->picture()) : nullptr;
    // Without a SceneImage, a picture or a viewport area, only the background is shown.
    if (image == nullptr || !m_geometry.hasPicture() || size.isEmpty()) {
        viewport()->update();
        return;
    }
    const double zoom = m_geometry.zoom();
    // The picture's unit corners (0,0) and (1,1), mapped to the screen, give its full rectangle;
    // shown is the part of that rectangle inside the viewport.
    const WorkspaceGeometry::Point topLeft = m_geometry.toScreen(0.0, 0.0);
    const WorkspaceGeometry::Point bottomRight = m_geometry.toScreen(1.0, 1.0);
    const QRectF onScreen(QPointF(topLeft.x, topLeft.y), QPointF(bottomRight.x, bottomRight.y));
    const QRectF shown = onScreen.intersected(QRectF(QPointF(0, 0), QSizeF(size)));
    if (shown.isEmpty()) {
        viewport()->update();
        return;
    }
    QImage piece;
    QPointF at;
    {
        // The level that fits the zoom: its pixels are no more than the screen's.
        const LevelAccess taken(*image, image->chooseLevel(zoom * ratio), PictureAccess::AsLoaded);
        const ImageBuffer& level = taken.image();
        // Only a 32-bit BGRA level with pixels is drawn; its bytes are read as Format_RGB32, which
        // ignores the alpha byte.
        if (level.pixels == nullptr || level.format != PixelFormat::Bgra32) {
            viewport()->update();
            return;
        }
        if (taken.given() != PictureAccess::Full) {
            m_loading.start();
        }
        const QImage rows(level.pixels, static_cast<int>(level.width),
                          static_cast<int>(level.height), level.pitch, QImage::Format_RGB32);
        // From screen to the level's pixels.
        const double kx = level.width / (onScreen.width());
        const double ky = level.height / (onScreen.height());
        // toAlignedRect rounds outward to whole level pixels, and the intersection keeps the part
        // inside the level.
        const QRect part =
            QRectF((shown.left() - onScreen.left()) * kx, (shown.top() - onScreen.top()) * ky,
                   shown.width() * kx, shown.height() * ky)
                .toAlignedRect()
                .intersected(rows.rect());
        if (part.isEmpty()) {
            viewport()->update();
            return;
        }
        // The position is recomputed from the rounded part, so its pixels land where they belong
        // even when rounding moved them slightly past the shown edge.
        at = QPointF(onScreen.left() + part.left() / kx, onScreen.top() + part.top() / ky);
        // The size in device pixels, at least 1 each way. Example: a part 400 wide with kx = 2
        // covers 200 logical pixels, which is 400 device pixels at ratio 2.
        const QSize target(std::max(1, static_cast<int>(std::lround(part.width() / kx * ratio))),
                           std::max(1, static_cast<int>(std::lround(part.height() / ky * ratio))));
        piece = rows.copy(part).scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // With the ratio set, drawImage at the logical point at covers exactly part.width() / kx
    // logical pixels.
    piece.setDevicePixelRatio(ratio);
    QPainter painter(&m_under);
    painter.drawImage(at, piece);
    viewport()->update();
}

// Empty when there is no scene or the frame cannot be computed, so callers check isEmpty before
// drawing.
QPolygonF WorkspaceView::viewfinder() const {
    const Scene* s = scene();
    if (s == nullptr) {
        return {};
    }
    const ViewfinderFrame frame = ViewfinderFrame::of(*s, m_geometry);
    if (!frame.valid) {
        return {};
    }
    QPolygonF corners;
    for (const WorkspaceGeometry::Point& p : frame.corners) {
        corners << QPointF(p.x, p.y);
    }
    return corners;
}

void WorkspaceView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(viewport());
    // Painting never renders the picture; it copies the image redrawPicture last made.
    painter.drawImage(QPoint(0, 0), m_under);
    const Overlay overlay = m_tool->overlay();
    // The navigation tools draw no viewfinder of their own.
    if (tool() == ToolId::Pan || tool() == ToolId::Magnifier) {
        paintViewfinder(painter);
    }
    paintOverlay(painter, overlay);
}

void WorkspaceView::paintViewfinder(QPainter& painter) const {
    const QPolygonF frame = viewfinder();
    if (frame.isEmpty()) {
        return;
    }
    // The viewfinder is drawn as a polygon overlay shape, so it gets the same outline-and-line
    // style as the tools' shapes.
    OverlayShape quad;
    quad.kind = OverlayShape::Kind::Polygon;
    for (const QPointF& p : frame) {
        quad.points.push_back({p.x(), p.y()});
    }
    paintOverlay(painter, {quad});
}

// Draws every shape twice: first a 3-pixel translucent black solid outline for all shapes, then a
// 1-pixel white or grey line with the shape's dash style, so no outline covers another shape's
// line.
void WorkspaceView::paintOverlay(QPainter& painter, const Overlay& overlay) const {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // A light line on a dark outline shows on any picture; the path is grey on dark.
    for (const bool outline : {true, false}) {
        for (const OverlayShape& shape : overlay) {
            const Qt::PenStyle style = outline                                    ? Qt::SolidLine
                                       : shape.line == OverlayShape::Line::Dashed ? Qt::DashLine
                                       : shape.line == OverlayShape::Line::Dotted ? Qt::DotLine
                                                                                  : Qt::SolidLine;
            const QColor colour = outline      ? QColor(0, 0, 0, 170)
                                  : shape.grey ? QColor(128, 128, 128)
                                               : QColor(255, 255, 255);
            painter.setPen(QPen(colour, outline ? 3.0 : 1.0, style));
            QPolygonF points;
            for (const WorkspaceGeometry::Point& p : shape.points) {
                points << QPointF(p.x, p.y);
            }
            switch (shape.kind) {
                case OverlayShape::Kind::Polygon:
                    painter.drawPolygon(points);
                    break;
                case OverlayShape::Kind::Polyline:
                    painter.drawPolyline(points);
                    break;
                case OverlayShape::Kind::Square:
                    for (const QPointF& p : points) {
                        // For squares, size is the full side, centred on each point.
                        painter.drawRect(QRectF(p - QPointF(shape.size, shape.size) / 2.0,
                                                QSizeF(shape.size, shape.size)));
                    }
                    break;
                case OverlayShape::Kind::Circle:
                    for (const QPointF& p : points) {
                        // For circles, size is the radius in both directions.
                        painter.drawEllipse(p, shape.size, shape.size);
                    }
                    break;
            }
        }
    }
}

// Coordinates are viewport pixels; only Ctrl and Shift are passed to the tool.
ToolInput WorkspaceView::inputOf(QPointF at, Qt::KeyboardModifiers modifiers) const {
    return {at.x(), at.y(), (modifiers & Qt::ControlModifier) != 0,
            (modifiers & Qt::ShiftModifier) != 0};
}

// Editing is locked while playing and while the application is busy.
bool WorkspaceView::locked() const {
    return isPlaying(m_appState) || m_appState == AppState::Busy;
}

// The picture coordinate is cut to whole pixels (203.7 becomes 203), and the signal is sent only
// when the text changes; it is empty without a picture.
void WorkspaceView::reportPoint(QPointF at) {
    const WorkspaceGeometry::Point p = m_geometry.pictureAt(at.x(), at.y());
    const QString text =
        m_geometry.hasPicture() ? QStringLiteral("%1,%2").arg(int(p.x)).arg(int(p.y)) : QString();
    if (text != m_point) {
        m_point = text;
        emit pointChanged(text);
    }
}

// Status id 0 means no hint and sends empty text; m_statusText is -1 after the mouse leaves, so
// the next id is always sent again.
void WorkspaceView::refreshStatus() {
    const int id = m_tool->statusText();
    if (id != m_statusText) {
        m_statusText = id;
        emit statusTextChanged(id != 0 ? QString::fromUtf8(strings::find(id)) : QString());
    }
}

void WorkspaceView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    reportPoint(at);
    // The point is still reported while locked, but the tool gets no movement.
    if (locked()) {
        return;
    }
    m_lastInput = inputOf(at, event->modifiers());
    m_tool->mouseMove(m_lastInput);
    // Auto-scroll runs only during a drag with a tool that asked for it: the timer starts when the
    // mouse reaches an edge and stops when it leaves every edge.
    if (m_dragging && m_autoScrollArmed) {
        m_autoScroll.follow(
            AutoScroll::edgesOf(at.x(), at.y(), viewport()->width(), viewport()->height()));
        if (!m_autoScroll.running()) {
            m_autoScrollTimer.stop();
        } else if (!m_autoScrollTimer.isActive()) {
            m_autoScrollTimer.start(m_autoScroll.interval());
        }
    }
    refreshStatus();
}

void WorkspaceView::mousePressEvent(QMouseEvent* event) {
    if (locked() || scene() == nullptr) {
        return;
    }
    const ToolInput in = inputOf(event->position(), event->modifiers());
    m_lastInput = in;
    if (event->button() == Qt::LeftButton) {
        // Takes the focus so later keys go to the tool's key handlers.
        setFocus(Qt::MouseFocusReason);
        m_dragging = true;
        m_tool->leftDown(in);
        // Read after leftDown, so the tool's flags for the new gesture decide; follow(0) clears
        // edges left from an earlier drag.
        m_autoScrollArmed = (m_tool->flags() & WorkspaceTool::kAutoScroll) != 0;
        m_autoScroll.follow(0);
    } else if (event->button() == Qt::RightButton) {
        m_tool->rightDown(in);
    }
    refreshStatus();
}

void WorkspaceView::mouseReleaseEvent(QMouseEvent* event) {
    if (locked()) {
        return;
    }
    const ToolInput in = inputOf(event->position(), event->modifiers());
    // The drag ends only if a left press started it, and the timer stops before the tool is told.
    if (event->button() == Qt::LeftButton && m_dragging) {
        m_dragging = false;
        m_autoScrollTimer.stop();
        m_autoScroll.follow(0);
        m_tool->leftUp(in);
    } else if (event->button() == Qt::RightButton) {
        m_tool->rightUp(in);
    }
    refreshStatus();
}

void WorkspaceView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (locked() || scene() == nullptr) {
        return;
    }
    const ToolInput in = inputOf(event->position(), event->modifiers());
    if (event->button() == Qt::LeftButton) {
        // The double click takes the place of a second press, so marking the drag lets the release
        // that follows reach leftUp.
        m_dragging = true;
        m_tool->leftDoubleClick(in);
    } else if (event->button() == Qt::RightButton) {
        m_tool->rightDoubleClick(in);
    }
    refreshStatus();
}

namespace {

// Any key not listed is Other, and the key handlers pass Other to the scroll area.
ToolKey toolKey(int key) {
    switch (key) {
        case Qt::Key_Left:
            return ToolKey::Left;
        case Qt::Key_Right:
            return ToolKey::Right;
        case Qt::Key_Up:
            return ToolKey::Up;
        case Qt::Key_Down:
            return ToolKey::Down;
        case Qt::Key_Delete:
            return ToolKey::Delete;
        case Qt::Key_Control:
            return ToolKey::Control;
        case Qt::Key_Shift:
            return ToolKey::Shift;
        default:
            return ToolKey::Other;
    }
}

}  // namespace

// Accepting the override keeps application shortcuts bound to these keys from taking them, so they
// arrive as key presses here.
bool WorkspaceView::event(QEvent* event) {
    // The tool's keys are the tool's while the workspace has the focus: the arrows move the
    // viewfinder (not the cursor a frame), Delete removes the path's point.
    if (event->type() == QEvent::ShortcutOverride && !locked() && scene() != nullptr) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const ToolKey k = toolKey(key->key());
        // Keypad arrows still count as plain keys.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        const bool arrow =
            k == ToolKey::Left || k == ToolKey::Right || k == ToolKey::Up || k == ToolKey::Down;
        const ToolId id = tool();
        // Arrows are claimed only for tools that move something, and Delete only for the path
        // tool.
        const bool moves = id != ToolId::Pan && id != ToolId::Magnifier && id != ToolId::Path;
        if (plain && ((arrow && moves) || (k == ToolKey::Delete && id == ToolId::Path))) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void WorkspaceView::keyPressEvent(QKeyEvent* event) {
    const ToolKey key = toolKey(event->key());
    // Keys reuse the last mouse position with the current Ctrl and Shift state, so a modifier
    // change can update the tool's hint without a mouse move.
    ToolInput in = m_lastInput;
    in.ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    in.shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    // Keys the tool does not take go to the scroll area, where arrows scroll.
    if (!locked() && key != ToolKey::Other && scene() != nullptr && m_tool->keyDown(key, in)) {
        refreshStatus();
        return;
    }
    refreshStatus();
    QAbstractScrollArea::keyPressEvent(event);
}

void WorkspaceView::keyReleaseEvent(QKeyEvent* event) {
    const ToolKey key = toolKey(event->key());
    ToolInput in = m_lastInput;
    in.ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    in.shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    if (!locked() && key != ToolKey::Other && m_tool->keyUp(key, in)) {
        refreshStatus();
        return;
    }
    refreshStatus();
    QAbstractScrollArea::keyReleaseEvent(event);
}

void WorkspaceView::leaveEvent(QEvent* event) {
    m_point.clear();
    emit pointChanged({});
    // The tool's hint is for the mouse over the workspace only.
    if (m_statusText > 0) {
        m_statusText = -1;
        emit statusTextChanged({});
    }
    QAbstractScrollArea::leaveEvent(event);
}

// Scrolls by the step the auto-scroll gives for each edge touched, right and bottom positive.
// Example: right and bottom edges with a step of 8 give dx = 8 and dy = 8.
void WorkspaceView::autoScrollTick() {
    const unsigned edges = m_autoScroll.edges();
    if (!m_dragging || edges == 0) {
        m_autoScrollTimer.stop();
        return;
    }
    const int pixels = m_autoScroll.tick();
    const int dx =
        (edges & AutoScroll::kRight ? pixels : 0) - (edges & AutoScroll::kLeft ? pixels : 0);
    const int dy =
        (edges & AutoScroll::kBottom ? pixels : 0) - (edges & AutoScroll::kTop ? pixels : 0);
    m_geometry.scrollTo(m_geometry.scrollX() + dx, m_geometry.scrollY() + dy);
    m_fitted = false;
    viewMoved();
    // The mouse has not moved but the picture under it has, so the point and the tool are updated
    // with the last input.
    reportPoint(QPointF(m_lastInput.x, m_lastInput.y));
    m_tool->mouseMove(m_lastInput);
    // The interval is read again on each tick, so the auto-scroll can change the timing between
    // steps.
    m_autoScrollTimer.setInterval(m_autoScroll.interval());
}

void WorkspaceView::setTool(ToolId id) {
    // Choosing the current tool does nothing, so its gesture state is kept.
    if (m_tool && m_tool->id() == id) {
        return;
    }
    if (m_dragging) {
        m_dragging = false;
        m_autoScrollTimer.stop();
        // The old tool learns it lost capture before it is destroyed.
        m_tool->captureLost();
    }
    switch (id) {
        case ToolId::Pan:
            m_tool = std::make_unique<PanTool>(static_cast<ToolHost&>(*this));
            break;
        case ToolId::Magnifier:
            m_tool = std::make_unique<MagnifierTool>(static_cast<ToolHost&>(*this));
            break;
        case ToolId::RotateMove:
            m_tool = std::make_unique<RotateMoveTool>(static_cast<ToolHost&>(*this));
            break;
        case ToolId::AnchorPoint:
            m_tool = std::make_unique<AnchorPointTool>(static_cast<ToolHost&>(*this));
            break;
        case ToolId::Camera:
            m_tool = std::make_unique<CameraTool>(static_cast<ToolHost&>(*this));
            break;
        case ToolId::Path:
            m_tool = std::make_unique<PathTool>(static_cast<ToolHost&>(*this));
            break;
        case ToolId::ScaleMove:
            m_tool = std::make_unique<ScaleMoveTool>(static_cast<ToolHost&>(*this));
            break;
    }
    // The old overlay's area is forgotten, so the whole viewport is repainted once.
    m_overlayRect = {};
    viewport()->update();
    refreshStatus();
    emit toolChanged(m_tool->id());
}

// Queued, so the tool that asked for the change is not destroyed while one of its own methods is
// still running.
void WorkspaceView::selectTool(ToolId id) {
    // Not while the present tool is still handling its event.
    QMetaObject::invokeMethod(
        this, [this, id] { setTool(id); }, Qt::QueuedConnection);
}

// Each cursor kind is built once and kept for reuse.
void WorkspaceView::showCursor(WorkspaceCursor cursor) {
    auto it = m_cursors.find(cursor);
    if (it == m_cursors.end()) {
        it = m_cursors.emplace(cursor, workspaceCursor(cursor)).first;
    }
    viewport()->setCursor(it->second);
}

void WorkspaceView::scrollTo(int x, int y) {
    m_geometry.scrollTo(x, y);
    m_fitted = false;
    viewMoved();
}

void WorkspaceView::zoomToRect(const WorkspaceGeometry::Rect& rect) {
    m_geometry.zoomToRect(rect);
    m_fitted = false;
    viewMoved();
}

// Repaints the union of the old and new areas. Example: old (10,10,20,20) and new (40,10,20,20)
// give an update of (10,10,50,20).
void WorkspaceView::overlayChanged() {
    // Only what the overlay covered and covers now.
    const WorkspaceGeometry::Rect r = m_tool->redrawRect();
    const QRect now = QRectF(r.x, r.y, r.width, r.height).toAlignedRect();
    viewport()->update(m_overlayRect.united(now));
    m_overlayRect = now;
}

// Converts degrees to radians; the default 5 gives about 0.0873.
double WorkspaceView::degreeStep() const {
    return m_degrees * std::numbers::pi / 180.0;
}

// The bars are set first, so redrawPicture uses the scroll position the geometry settled on.
void WorkspaceView::viewMoved() {
    syncBars();
    redrawPicture();
}

void WorkspaceView::zoomIn() {
    m_geometry.zoomIn();
    m_fitted = false;
    viewMoved();
}

void WorkspaceView::zoomOut() {
    m_geometry.zoomOut();
    m_fitted = false;
    viewMoved();
}

void WorkspaceView::fitToWindow() {
    m_geometry.fitToWindow();
    m_fitted = true;
    viewMoved();
}

void WorkspaceView::actualPixels() {
    m_geometry.actualPixels();
    m_fitted = false;
    viewMoved();
}

void WorkspaceView::centre() {
    const Scene* s = scene();
    if (s == nullptr) {
        return;
    }
    // Centres on the scene's position point at its cursor time, using both PosX and PosY.
    m_geometry.centreOn(s->evaluate(PosX, s->cursor()), s->evaluate(PosY, s->cursor()));
    m_fitted = false;
    viewMoved();
}

}  // namespace pm::ui
