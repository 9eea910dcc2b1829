#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <map>

#include "app/SceneSelection.h"
#include "core/KeyframeDesc.h"
#include "core/MotionParameter.h"
#include "core/ProjectContext.h"
#include "core/Scene.h"
#include "document/ProjectDocument.h"
#include "render/CameraGeometry.h"
#include "ui/framework/ChangeHubAdaptor.h"
#include "ui/framework/CommandIds.h"
#include "ui/views/CViewMain.h"
#include "ui/views/WorkspaceView.h"

namespace pm::ui {
namespace {

// A project of one scene showing a 400 x 300 picture, red on the left and blue on the right,
// with the view the main window would make over it; the status panes' texts are kept.
struct Workspace {
    QTemporaryDir dir;
    ProjectDocument document;
    SceneSelection selection;
    ChangeHubAdaptor changes{document.context(), &selection};
    std::map<int, std::string> status;
    ViewContext context{
        .document = document,
        .selection = selection,
        .changes = changes,
        .showStatus = [this](int pane, const std::string& text) { status[pane] = text; }};
    std::unique_ptr<CViewMain> view;

    Workspace() {
        const QString file = dir.filePath("halves.png");
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(QColor(220, 20, 20));
        for (int y = 0; y < 300; ++y) {
            for (int x = 200; x < 400; ++x) {
                picture.setPixelColor(x, y, QColor(20, 20, 220));
            }
        }
        EXPECT_TRUE(picture.save(file));
        Project& project = document.context().project();
        while (project.sceneCount() > 0) {
            EXPECT_TRUE(project.deleteScene(0, true));
        }
        EXPECT_GE(project.insertSceneAt(0, file.toStdString(), 4 * kTicksPerSecond), 0);
        view = std::make_unique<CViewMain>("Main", context);
        view->resize(640, 480);
        view->show();
        QCoreApplication::processEvents();
    }
    Project& project() { return document.context().project(); }
    Scene& scene() { return *project().sceneAt(0); }
    void editScene() {
        project().selectScene(scene().id());
        QCoreApplication::processEvents();
    }
    QColor pixel(double u, double v) const {
        const WorkspaceGeometry::Point p = view->workspace().workArea().toScreen(u, v);
        return view->workspace().window().pixelColor(static_cast<int>(p.x), static_cast<int>(p.y));
    }
};

bool enabled(const CViewMain& view, int id) {
    const auto state = view.commandState(id);
    return state && state->enabled;
}

TEST(CViewMain, ShowsTheEditedScenesPictureWholeAndZoomsIt) {
    Workspace w;
    // While the project is edited there is no workspace, and nothing to zoom.
    EXPECT_FALSE(w.view->showsWorkspace());
    EXPECT_FALSE(enabled(*w.view, cmd::kZoomIn));
    EXPECT_FALSE(enabled(*w.view, cmd::kFitToWindow));

    w.editScene();
    ASSERT_TRUE(w.view->showsWorkspace());
    for (const int id :
         {cmd::kZoomIn, cmd::kZoomOut, cmd::kFitToWindow, cmd::kActualPixels, cmd::kCentre}) {
        EXPECT_TRUE(enabled(*w.view, id)) << id;
    }
    // A scene opens fitted: the picture whole in the window, its halves where they belong.
    const WorkspaceGeometry& g = w.view->workspace().workArea();
    const double fitted = g.zoom();
    const auto fits = [&g] {
        return 0.98 * std::min(g.viewWidth() / 400.0, g.viewHeight() / 300.0);
    };
    EXPECT_NEAR(fitted, fits(), 1e-9);
    EXPECT_EQ(w.pixel(0.25, 0.5), QColor(220, 20, 20));
    EXPECT_EQ(w.pixel(0.75, 0.5), QColor(20, 20, 220));
    EXPECT_EQ(w.pixel(-0.01, 0.5).rgb(), w.view->workspace().palette().color(QPalette::Dark).rgb());
    EXPECT_EQ(w.status[2], QStringLiteral("%1%").arg(fitted * 100.0, 0, 'f', 2).toStdString());

    // It stays fitted as the window grows, until the user zooms.
    w.view->resize(800, 600);
    QCoreApplication::processEvents();
    EXPECT_NEAR(g.zoom(), fits(), 1e-9);
    w.view->resize(640, 480);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(g.zoom(), fitted);

    // Zoom In doubles the zoom (less what the scroll bars take) and draws the picture again at
    // it; Actual Pixel is 1:1.
    ASSERT_TRUE(w.view->runCommand(cmd::kZoomIn));
    EXPECT_NEAR(g.zoom(), 2.0 * fitted, 0.05 * fitted);
    EXPECT_EQ(w.pixel(0.75, 0.5), QColor(20, 20, 220));
    ASSERT_TRUE(w.view->runCommand(cmd::kActualPixels));
    EXPECT_DOUBLE_EQ(g.zoom(), 1.0);
    EXPECT_EQ(w.status[2], "100.00%");
    EXPECT_EQ(w.pixel(0.6, 0.5), QColor(20, 20, 220));
    w.view->resize(700, 500);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(g.zoom(), 1.0);

    // The picture point under the mouse goes to the status bar, the top left pixel being 0, 0.
    const WorkspaceGeometry::Point at = g.toScreen(0.5, 0.25);
    QTest::mouseMove(w.view->workspace().viewport(),
                     QPoint(static_cast<int>(at.x) + 3, static_cast<int>(at.y) + 1));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.status[1], "203,76");

    // Back to editing the project: the workspace goes, and its commands with it.
    w.project().selectScene(-1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.view->showsWorkspace());
    EXPECT_FALSE(enabled(*w.view, cmd::kActualPixels));
}

TEST(CViewMain, TheViewfinderIsTheCamerasFrameAtTheCursor) {
    Workspace w;
    w.editScene();
    Scene& scene = w.scene();
    // The camera moves to the right half and closes in over the scene.
    KeyframeDesc key;
    key.value = 0.5f;
    scene.setKeyAtTime(PosX, 0.0f, key);
    key.value = 0.75f;
    scene.setKeyAtTime(PosX, 1.0f, key);
    key.value = 1.0f;
    scene.setKeyAtTime(Scale, 0.0f, key);
    key.value = 0.5f;
    scene.setKeyAtTime(Scale, 1.0f, key);
    const WorkspaceGeometry& g = w.view->workspace().workArea();
    for (const float time : {0.0f, 0.5f, 1.0f}) {
        ASSERT_TRUE(scene.setCursor(time) || time == 0.0f);
        const FrameCorners c = evalSceneCorners(scene, time, 0.0);
        const QPolygonF frame = w.view->workspace().viewfinder();
        ASSERT_EQ(frame.size(), 4);
        // Clockwise from the top left; the corners come top left, top right, bottom left,
        // bottom right.
        const int order[] = {0, 1, 3, 2};
        for (int i = 0; i < 4; ++i) {
            const WorkspaceGeometry::Point p = g.toScreen(c[2 * order[i]], c[2 * order[i] + 1]);
            EXPECT_NEAR(frame[i].x(), p.x, 1e-6) << time << " corner " << i;
            EXPECT_NEAR(frame[i].y(), p.y, 1e-6) << time << " corner " << i;
        }
        // The frame's middle is the position point.
        const double u = scene.evaluate(PosX, time);
        EXPECT_NEAR((frame[0].x() + frame[2].x()) / 2.0, g.toScreen(u, 0.5).x, 1e-3) << time;
    }
    // Center puts the position point at the cursor in the middle of the window.
    ASSERT_TRUE(scene.setCursor(0.5f));
    ASSERT_TRUE(w.view->runCommand(cmd::kActualPixels));
    ASSERT_TRUE(w.view->runCommand(cmd::kCentre));
    const WorkspaceGeometry::Point middle = g.toScreen(scene.evaluate(PosX, 0.5f), 0.5);
    EXPECT_NEAR(middle.x, g.viewWidth() / 2.0, 1.0);
    EXPECT_NEAR(middle.y, g.viewHeight() / 2.0, 1.0);
}

}  // namespace
}  // namespace pm::ui
