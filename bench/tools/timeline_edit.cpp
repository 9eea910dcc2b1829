// The timeline and the spline editor on a large project: 200 scenes with 10 keys on every value.
// Prints the medians and the worst of one paint of the timeline (the whole project, and a scene
// with every row open) and of the spline editor at 1920 pixels wide, and of one step of a key
// drag in the timeline, from the mouse event to the painted timeline.
// usage: timeline_edit [WIDTH]
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "app/SceneSelection.h"
#include "bench/tools/BenchEditor.h"
#include "core/ErrorInfo.h"
#include "core/KeyframeDesc.h"
#include "core/MotionParameter.h"
#include "core/Project.h"
#include "core/ProjectContext.h"
#include "core/Scene.h"
#include "document/ProjectDocument.h"
#include "ui/framework/ChangeHubAdaptor.h"
#include "ui/framework/ViewContext.h"
#include "ui/views/SplineCanvas.h"
#include "ui/views/SplineView.h"
#include "ui/views/TimelineDisplay.h"
#include "ui/views/TimelineState.h"
#include "ui/views/TimelineView.h"

using bench::report;
using bench::timed;

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const int width = argc > 1 ? std::atoi(argv[1]) : 1920;
    pm::ProjectDocument document;
    pm::Project& project = document.context().project();
    // 200 scenes is the most a project holds: the new project's own scene goes first.
    while (project.sceneCount() > 0) {
        project.deleteScene(0, true);
    }
    for (int s = 0; s < 200; ++s) {
        const int id = project.insertSceneAt(project.projectLength(), "", 6 * pm::kTicksPerSecond);
        if (id < 0) {
            std::fprintf(stderr, "timeline_edit: scene %d: %s\n", s,
                         document.context().errors().text().c_str());
            return 1;
        }
        pm::Scene& scene = *project.sceneById(id);
        scene.deleteAllKeys();
        for (int p = 0; p < pm::kParameterCount; ++p) {
            for (int k = 0; k < 10; ++k) {
                pm::KeyframeDesc key;
                const pm::KeyframeTrack& track = scene.track(p);
                key.value = track.minimum() + (track.maximum() - track.minimum()) * (k % 3) / 4.0f;
                key.mask = pm::KF_VALUE;
                scene.setKeyAtTime(p, k / 9.0f, key);
            }
        }
    }
    pm::SceneSelection selection;
    pm::ui::ChangeHubAdaptor changes(document.context(), &selection);
    pm::ui::ViewContext context{.document = document, .selection = selection, .changes = changes};
    pm::ui::TimelineView timeline("Project", context);
    timeline.resize(width, 300);
    timeline.show();
    pm::ui::SplineView spline("Spline", context);
    spline.resize(width, 300);
    spline.show();
    QApplication::processEvents();
    std::printf("timeline: %d scenes, %d keys each value, %d pixels wide\n", project.sceneCount(),
                10, width);

    constexpr int kRuns = 30;
    pm::ui::TimelineDisplay& display = timeline.display();
    report("timeline", "project mode, one paint", timed(kRuns, [&] { display.repaint(); }));
    project.selectScene(project.idAt(100));
    pm::ui::TimelineRows& rows = timeline.state().rows;
    for (int i = 0; i < static_cast<int>(rows.rows().size()); ++i) {
        if (rows.rows()[i].group && i > 0 && !rows.rows()[i].expanded) {
            rows.toggle(i);
        }
    }
    QApplication::processEvents();
    report("timeline", "a scene, every row open, one paint",
           timed(kRuns, [&] { display.repaint(); }));
    QApplication::processEvents();
    report("timeline", "spline editor, one paint",
           timed(kRuns, [&] { spline.canvas().repaint(); }));

    // A drag of X's key at 4/9 by a few pixels a step.
    const pm::ui::TimelineState& state = timeline.state();
    int line = 0;
    const auto shown = rows.shown();
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (!rows.rows()[shown[i]].group && rows.rows()[shown[i]].index == pm::PosX) {
            line = static_cast<int>(i);
        }
    }
    const double y = pm::ui::TimelineState::kRulerHeight +
                     (line - rows.firstShown()) * pm::ui::TimelineState::kRowHeight + 8;
    double x = state.axis.xOf(4.0 / 9.0) + pm::ui::TimelineState::kMargin;
    const auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(x, y), display.mapToGlobal(QPointF(x, y)), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(&display, &event);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    const auto steps = timed(kRuns, [&] {
        x += 2.0;
        send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
        display.repaint();
    });
    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    pm::KeyframeDesc moved;
    project.current().getKey(pm::PosX, 4, moved);
    std::printf("timeline: the dragged key went from %.4f to %.4f\n", 4.0 / 9.0, moved.time);
    report("timeline", "key-drag step, to the painted timeline", steps);
    return 0;
}
