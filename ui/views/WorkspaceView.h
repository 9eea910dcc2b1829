#pragma once

#include <QAbstractScrollArea>
#include <QCursor>
#include <QImage>
#include <QPolygonF>
#include <QTimer>
#include <map>
#include <memory>

#include "ui/framework/ViewContext.h"
#include "ui/views/AutoScroll.h"
#include "ui/views/GestureEdit.h"
#include "ui/views/WorkspaceGeometry.h"
#include "ui/views/WorkspaceTool.h"

namespace pm {
class Scene;
}

namespace pm::ui {

// The workspace: the edited scene's picture on a neutral background, in a work area twice its
// size, at a zoom from 1/16 to 16, with the viewfinder (the part of the picture the camera frames
// at the cursor time) drawn over it, and one of the tools that change it. The picture in the
// window is drawn once per change of the picture, the zoom or the scroll position, from the
// picture level that fits the zoom, never while painting; a picture still loading is drawn from
// its proxy until it is in. A drag repaints only what the tool's overlay covers.
class WorkspaceView : public QAbstractScrollArea, private ToolHost {
    Q_OBJECT
public:
    explicit WorkspaceView(ViewContext& context, QWidget* parent = nullptr);
    ~WorkspaceView() override;

    const WorkspaceGeometry& workArea() const override { return m_geometry; }
    // The edited scene, or none.
    Scene* scene() const override;
    // The viewfinder's corners on the screen: top left, top right, bottom right, bottom left;
    // empty without a scene.
    QPolygonF viewfinder() const;

    void zoomIn();
    void zoomOut();
    void fitToWindow();
    void actualPixels();
    // Scrolls so that the position point at the cursor is in the middle.
    void centre();

    ToolId tool() const { return m_tool->id(); }
    void setTool(ToolId id);
    // The rotation step with Shift, in degrees.
    void setDegreeStep(double degrees) { m_degrees = degrees; }
    double degreeStepDegrees() const { return m_degrees; }

    // The picture in the window as it is drawn now.
    const QImage& window() const { return m_under; }

signals:
    // The picture pixel under the mouse ("x,y"; empty off the window).
    void pointChanged(const QString& text);
    // The zoom as the status bar shows it ("100.00%").
    void zoomChanged(const QString& text);
    // What the tool under the mouse does.
    void statusTextChanged(const QString& text);
    void toolChanged(ToolId id);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // ToolHost
    GestureEdit& edits() override { return m_edits; }
    void showCursor(WorkspaceCursor cursor) override;
    void scrollTo(int x, int y) override;
    void zoomToRect(const WorkspaceGeometry::Rect& rect) override;
    void overlayChanged() override;
    void selectTool(ToolId id) override;
    double degreeStep() const override;

    // A new scene, or another picture: the workspace fits it.
    void followScene();
    // The scroll bars as the geometry has them.
    void syncBars();
    // Draws the picture in the window again (after a zoom, a scroll or a new picture).
    void redrawPicture();
    // After the zoom or the scroll position changed.
    void viewMoved();
    void paintViewfinder(QPainter& painter) const;
    void paintOverlay(QPainter& painter, const Overlay& overlay) const;
    void reportPoint(QPointF at);
    void refreshStatus();
    bool locked() const;
    void autoScrollTick();
    ToolInput inputOf(QPointF at, Qt::KeyboardModifiers modifiers) const;

    ViewContext& m_context;
    WorkspaceGeometry m_geometry;
    GestureEdit m_edits;
    std::unique_ptr<WorkspaceTool> m_tool;
    QImage m_under;
    QTimer m_loading;
    QTimer m_autoScrollTimer;
    AutoScroll m_autoScroll;
    bool m_autoScrollArmed = false;
    ToolInput m_lastInput;
    QRect m_overlayRect;
    const void* m_shownPicture = nullptr;
    int m_sceneId = -1;
    double m_pictureWidth = 0.0;
    double m_pictureHeight = 0.0;
    double m_degrees = 5.0;
    bool m_syncing = false;
    bool m_dragging = false;
    // A picture stays fitted to the window as it is resized until the user zooms or scrolls.
    bool m_fitted = false;
    int m_statusText = -1;
    AppState m_appState = AppState::Idle;
    std::map<WorkspaceCursor, QCursor> m_cursors;
    QString m_point;
};

}  // namespace pm::ui
