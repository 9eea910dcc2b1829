// The storyboard on a large show of big photographs. Prints, for each step, how long it took, the
// longest gap between two processed events (a 1 ms heartbeat timer runs through it all) and the
// peak memory so far:
//   open: the project read as the editor reads it, then every thumbnail scaled and painted;
//   scroll: the storyboard scrolled from one end to the other, 40 pixels a step;
//   insert: the pictures dropped on the storyboard, through its progress window.
// usage: storyboard_large PROJECT PICTURE...
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMimeData>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <string>

#include "bench/tools/BenchEditor.h"
#include "core/Project.h"
#include "core/ProjectContext.h"
#include "document/ProjectDocument.h"
#include "ui/views/StoryboardArea.h"
#include "ui/views/StoryboardView.h"

namespace {

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void report(const char* step, double ms, const bench::Heartbeat& beat, const char* goal = "") {
    std::printf("storyboard-large: %-8s %8.0f ms   longest gap %7.1f ms   peak %6.0f MB%s\n", step,
                ms, beat.longest(), peakMegabytes(), goal);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: storyboard_large PROJECT PICTURE...\n");
        return 2;
    }
    bench::BenchEditor editor;
    if (!editor.open(argv[0], nullptr)) {
        return 1;
    }
    // Questions would wait for an answer nobody gives: every one is answered at once.
    editor.views->dialogs.message = [](std::uint32_t, std::uint32_t, const std::string& text) {
        std::fprintf(stderr, "storyboard_large: %s\n", text.c_str());
        return 0;
    };
    pm::ui::StoryboardView view("Project", *editor.views);
    view.resize(1280, 220);
    view.show();
    pm::ui::StoryboardArea& area = view.area();
    bench::Heartbeat beat;
    const auto settle = [] {
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    };
    settle();

    // Open, as File > Open does, from the event loop; then until the thumbnails are painted.
    QElapsedTimer clock;
    beat.restart();
    clock.start();
    bool opened = false;
    QTimer::singleShot(0, [&] {
        opened = editor.app.openProject(argv[1]);
        area.viewport()->repaint();
    });
    bench::pumpUntil([&] { return opened; }, 600'000);
    settle();
    area.viewport()->repaint();
    if (!opened) {
        std::fprintf(stderr, "storyboard_large: %s\n",
                     editor.app.context().errors().text().c_str());
        return 1;
    }
    const pm::Project& project = editor.app.context().project();
    const auto thumbnailsShown = [&] {
        int shown = 0;
        for (int i = 0; i < project.sceneCount(); ++i) {
            const auto* thumbnail = area.thumbnails().find(project.idAt(i));
            shown += thumbnail != nullptr && !thumbnail->image.isNull() ? 1 : 0;
        }
        return shown;
    };
    bench::pumpUntil([&] { return thumbnailsShown() == project.sceneCount(); }, 600'000);
    area.viewport()->repaint();
    std::printf("storyboard-large: %d scenes opened from %s, %d thumbnails shown\n",
                project.sceneCount(), argv[1], thumbnailsShown());
    report("open", clock.nsecsElapsed() / 1e6, beat);

    // Scroll end to end, as a dragged scroll bar does.
    QScrollBar* bar = area.horizontalScrollBar()->maximum() > 0 ? area.horizontalScrollBar()
                                                                : area.verticalScrollBar();
    beat.restart();
    clock.restart();
    int steps = 0;
    for (int at = 0; at <= bar->maximum(); at += 40, ++steps) {
        bar->setValue(at);
        area.viewport()->repaint();
        QCoreApplication::processEvents();
    }
    std::printf("storyboard-large: scrolled %d pixels in %d steps\n", bar->maximum(), steps);
    report("scroll", clock.nsecsElapsed() / 1e6, beat);

    // Insert the pictures after the last scene, dropped from a file manager.
    QMimeData dropped;
    QList<QUrl> urls;
    for (int i = 2; i < argc; ++i) {
        urls.push_back(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i])));
    }
    dropped.setUrls(urls);
    bar->setValue(bar->maximum());
    settle();
    const int before = project.sceneCount();
    const pm::ui::StoryboardLayout::Rect last = area.layout().cell(before - 1);
    const QPoint at = area.toViewport({last.x + last.width / 2, last.y + last.height / 2});
    beat.restart();
    clock.restart();
    if (!area.drop(&dropped, at)) {
        std::fprintf(stderr, "storyboard_large: the drop was not taken\n");
        return 1;
    }
    bench::pumpUntil([&] { return project.sceneCount() >= before + urls.size(); }, 600'000);
    settle();
    std::printf("storyboard-large: %d pictures inserted (%d scenes now)\n",
                project.sceneCount() - before, project.sceneCount());
    report("insert", clock.nsecsElapsed() / 1e6, beat);
    return project.sceneCount() == before + urls.size() ? 0 : 1;
}
