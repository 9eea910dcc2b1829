#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QPolygonF>
#include <QTimer>

#include "ui/framework/ViewContext.h"
#include "ui/views/WorkspaceGeometry.h"

namespace pm {
class Scene;
}

namespace pm::ui {

// The workspace: the edited scene's picture on a neutral background, in a work area twice its
// size, at a zoom from 1/16 to 16, with the viewfinder (the part of the picture the camera frames
// at the cursor time) drawn over it. The picture in the window is drawn once per change of the
// picture, the zoom or the scroll position, from the picture level that fits the zoom, never
// while painting; a picture still loading is drawn from its proxy until it is in.
class WorkspaceView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit WorkspaceView(ViewContext& context, QWidget* parent = nullptr);

    const WorkspaceGeometry& geometry() const { return m_geometry; }
    // The edited scene, or none.
    Scene* scene() const;
    // The viewfinder's corners on the screen: top left, top right, bottom right, bottom left;
    // empty without a scene.
    QPolygonF viewfinder() const;

    void zoomIn();
    void zoomOut();
    void fitToWindow();
    void actualPixels();
    // Scrolls so that the position point at the cursor is in the middle.
    void centre();

    // The picture in the window as it is drawn now.
    const QImage& window() const { return m_under; }

signals:
    // The picture pixel under the mouse ("x,y"; empty off the window).
    void pointChanged(const QString& text);
    // The zoom as the status bar shows it ("100.00%").
    void zoomChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // A new scene, or another picture: the workspace fits it.
    void followScene();
    // The scroll bars as the geometry has them.
    void syncBars();
    // Draws the picture in the window again (after a zoom, a scroll or a new picture).
    void redrawPicture();
    void paintViewfinder(QPainter& painter) const;

    ViewContext& m_context;
    WorkspaceGeometry m_geometry;
    QImage m_under;
    QTimer m_loading;
    const void* m_shownPicture = nullptr;
    int m_sceneId = -1;
    double m_pictureWidth = 0.0;
    double m_pictureHeight = 0.0;
    bool m_syncing = false;
    // A picture stays fitted to the window as it is resized until the user zooms or scrolls.
    bool m_fitted = false;
    QString m_point;
};

}  // namespace pm::ui
