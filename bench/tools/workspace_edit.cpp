// The workspace while a scene is edited, measured in the real view: a scene of a large photograph
// at fit to window and at 100 %, then a rotating drag of the viewfinder's corner with the Preview
// pane beside it. Prints the medians and the worst of the picture's rebuild after a zoom, of one
// paint, and of one drag step from the mouse event until the preview shows the new frame.
// usage: workspace_edit PROJECT.mzp WIDTH HEIGHT
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <vector>

#include "bench/tools/BenchEditor.h"
#include "core/Project.h"
#include "core/ProjectContext.h"
#include "render/ImageCache.h"
#include "ui/framework/ChangeHubAdaptor.h"
#include "ui/framework/CommandIds.h"
#include "ui/framework/ViewContext.h"
#include "ui/views/CViewMain.h"
#include "ui/views/PreviewPane.h"
#include "ui/views/WorkspaceView.h"

using bench::mouse;
using bench::pumpUntil;
using bench::report;
using bench::timed;

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: workspace_edit PROJECT.mzp WIDTH HEIGHT\n");
        return 2;
    }
    QApplication application(argc, argv);
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);

    bench::BenchEditor editor;
    if (!editor.open("workspace_edit", argv[1])) {
        return 1;
    }
    pm::CPanZoomApp& app = editor.app;
    pm::ProjectContext& context = app.context();
    pm::ui::CViewMain main("Main", *editor.views);
    main.resize(width, height);
    main.show();
    pm::ui::PreviewPane preview("Preview", *editor.views);
    preview.resize(640, 360);
    preview.show();
    editor.preload();
    pm::Project& project = context.project();
    project.selectScene(project.idAt(0));
    pumpUntil([&] { return main.showsWorkspace() && preview.shownTime() >= 0.0; }, 10'000);
    pm::ui::WorkspaceView& workspace = main.workspace();
    std::printf("workspace: %dx%d, picture %.0fx%.0f\n", width, height,
                workspace.workArea().pictureWidth(), workspace.workArea().pictureHeight());

    constexpr int kRuns = 30;
    for (const int zoom : {pm::ui::cmd::kFitToWindow, pm::ui::cmd::kActualPixels}) {
        const char* name = zoom == pm::ui::cmd::kFitToWindow ? "fit to window" : "100 %";
        main.runCommand(zoom);
        QCoreApplication::processEvents();
        char what[64];
        std::snprintf(what, sizeof what, "%s, picture rebuilt after a zoom", name);
        report("workspace", what, timed(kRuns, [&] { main.runCommand(zoom); }));
        std::snprintf(what, sizeof what, "%s, one paint", name);
        report("workspace", what, timed(kRuns, [&] { workspace.viewport()->repaint(); }));
    }

    // A rotating drag of the top right corner about the centre, 5 degrees a step.
    main.runCommand(pm::ui::cmd::kFitToWindow);
    main.runCommand(pm::ui::cmd::kToolFirst + 3);
    QCoreApplication::processEvents();
    const QPolygonF frame = workspace.viewfinder();
    const QPointF corner = frame[1];
    const QPointF centre = (frame[0] + frame[2]) / 2.0;
    const double radius = std::hypot(corner.x() - centre.x(), corner.y() - centre.y());
    const double start = std::atan2(centre.y() - corner.y(), corner.x() - centre.x());
    QWidget* port = workspace.viewport();
    mouse(port, QEvent::MouseMove, corner, Qt::NoButton);
    mouse(port, QEvent::MouseButtonPress, corner, Qt::LeftButton);
    const auto previewPixels = [&] {
        return preview.grab().toImage().scaled(64, 36, Qt::IgnoreAspectRatio,
                                               Qt::FastTransformation);
    };
    std::vector<double> steps;
    for (int i = 1; i <= 24; ++i) {
        const QImage before = previewPixels();
        const double a = start + i * 5.0 * std::numbers::pi / 180.0;
        const QPointF at(centre.x() + radius * std::cos(a), centre.y() - radius * std::sin(a));
        QElapsedTimer timer;
        timer.start();
        mouse(port, QEvent::MouseMove, at, Qt::LeftButton);
        pumpUntil([&] { return previewPixels() != before; }, 5'000);
        steps.push_back(timer.nsecsElapsed() / 1e6);
    }
    mouse(port, QEvent::MouseButtonRelease, port->rect().center(), Qt::NoButton);
    std::sort(steps.begin(), steps.end());
    report("workspace", "rotate-drag step until the preview shows it", steps);
    app.exitInstance();
    return 0;
}
