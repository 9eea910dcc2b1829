#include "ui/views/WorkspaceView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <array>
#include <cmath>

#include "core/MotionParameter.h"
#include "core/Project.h"
#include "core/ProjectContext.h"
#include "core/Scene.h"
#include "document/ProjectDocument.h"
#include "render/CameraGeometry.h"
#include "render/LevelAccess.h"
#include "render/SceneImage.h"
#include "ui/framework/ChangeHubAdaptor.h"

namespace pm::ui {

namespace {

// While a picture is drawn from its proxy, the window is drawn again this often until it is in.
constexpr int kLoadingMs = 200;

}  // namespace

WorkspaceView::WorkspaceView(ViewContext& context, QWidget* parent)
    : QAbstractScrollArea(parent), m_context(context) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(false);
    m_loading.setInterval(kLoadingMs);
    connect(&m_loading, &QTimer::timeout, this, &WorkspaceView::redrawPicture);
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
    followScene();
}

Scene* WorkspaceView::scene() const {
    Project& project = m_context.document.context().project();
    return project.currentSceneId() >= 0 ? project.sceneById(project.currentSceneId()) : nullptr;
}

void WorkspaceView::followScene() {
    const Scene* s = scene();
    const int id = s != nullptr ? s->id() : -1;
    const void* picture = s != nullptr ? static_cast<const void*>(&s->picture()) : nullptr;
    const double w = s != nullptr ? s->picture().width() : 0.0;
    const double h = s != nullptr ? s->picture().height() : 0.0;
    const bool another =
        id != m_sceneId || picture != m_shownPicture || w != m_pictureWidth || h != m_pictureHeight;
    if (another) {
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
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    m_geometry.setWindow(width(), height(), bar);
    if (m_fitted) {
        m_geometry.fitToWindow();
    }
    syncBars();
    redrawPicture();
}

void WorkspaceView::redrawPicture() {
    const double ratio = devicePixelRatioF();
    const QSize size = viewport()->size();
    m_under = QImage(size * ratio, QImage::Format_RGB32);
    m_under.setDevicePixelRatio(ratio);
    m_under.fill(palette().color(QPalette::Dark));
    m_loading.stop();
    Scene* s = scene();
    auto* image = s != nullptr ? dynamic_cast<SceneImage*>(&s->picture()) : nullptr;
    if (image == nullptr || !m_geometry.hasPicture() || size.isEmpty()) {
        viewport()->update();
        return;
    }
    const double zoom = m_geometry.zoom();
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
        const QRect part =
            QRectF((shown.left() - onScreen.left()) * kx, (shown.top() - onScreen.top()) * ky,
                   shown.width() * kx, shown.height() * ky)
                .toAlignedRect()
                .intersected(rows.rect());
        if (part.isEmpty()) {
            viewport()->update();
            return;
        }
        at = QPointF(onScreen.left() + part.left() / kx, onScreen.top() + part.top() / ky);
        const QSize target(std::max(1, static_cast<int>(std::lround(part.width() / kx * ratio))),
                           std::max(1, static_cast<int>(std::lround(part.height() / ky * ratio))));
        piece = rows.copy(part).scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    piece.setDevicePixelRatio(ratio);
    QPainter painter(&m_under);
    painter.drawImage(at, piece);
    viewport()->update();
}

QPolygonF WorkspaceView::viewfinder() const {
    const Scene* s = scene();
    if (s == nullptr || !m_geometry.hasPicture()) {
        return {};
    }
    const FrameCorners c = evalSceneCorners(*s, s->cursor(), 0.0);
    // The corners come top left, top right, bottom left, bottom right.
    const auto point = [&](int i) {
        const WorkspaceGeometry::Point p = m_geometry.toScreen(c[2 * i], c[2 * i + 1]);
        return QPointF(p.x, p.y);
    };
    return QPolygonF({point(0), point(1), point(3), point(2)});
}

void WorkspaceView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(viewport());
    painter.drawImage(QPoint(0, 0), m_under);
    paintViewfinder(painter);
}

void WorkspaceView::paintViewfinder(QPainter& painter) const {
    const QPolygonF frame = viewfinder();
    if (frame.isEmpty()) {
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    QPointF centre;
    for (const QPointF& p : frame) {
        centre += p / 4.0;
    }
    // A light line on a dark outline shows on any picture.
    for (const auto& [colour, width] :
         {std::pair{QColor(0, 0, 0, 170), 3.0}, std::pair{QColor(255, 255, 255), 1.0}}) {
        painter.setPen(QPen(colour, width));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolygon(frame);
        painter.drawLine(centre - QPointF(10, 0), centre + QPointF(10, 0));
        painter.drawLine(centre - QPointF(0, 10), centre + QPointF(0, 10));
        for (const QPointF& corner : frame) {
            painter.drawRect(QRectF(corner - QPointF(2.5, 2.5), QSizeF(5, 5)));
        }
    }
}

void WorkspaceView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    const WorkspaceGeometry::Point p = m_geometry.pictureAt(at.x(), at.y());
    const QString text =
        m_geometry.hasPicture() ? QStringLiteral("%1,%2").arg(int(p.x)).arg(int(p.y)) : QString();
    if (text != m_point) {
        m_point = text;
        emit pointChanged(text);
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

void WorkspaceView::leaveEvent(QEvent* event) {
    m_point.clear();
    emit pointChanged({});
    QAbstractScrollArea::leaveEvent(event);
}

void WorkspaceView::zoomIn() {
    m_geometry.zoomIn();
    m_fitted = false;
    syncBars();
    redrawPicture();
}

void WorkspaceView::zoomOut() {
    m_geometry.zoomOut();
    m_fitted = false;
    syncBars();
    redrawPicture();
}

void WorkspaceView::fitToWindow() {
    m_geometry.fitToWindow();
    m_fitted = true;
    syncBars();
    redrawPicture();
}

void WorkspaceView::actualPixels() {
    m_geometry.actualPixels();
    m_fitted = false;
    syncBars();
    redrawPicture();
}

void WorkspaceView::centre() {
    const Scene* s = scene();
    if (s == nullptr) {
        return;
    }
    m_geometry.centreOn(s->evaluate(PosX, s->cursor()), s->evaluate(PosY, s->cursor()));
    m_fitted = false;
    syncBars();
    redrawPicture();
}

}  // namespace pm::ui
