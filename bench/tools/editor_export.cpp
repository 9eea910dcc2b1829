// The editor's export of a project, as Render Video runs it: the exporter on its worker thread
// and the progress window on this one (Qt's offscreen platform). Prints the seconds the export
// took and how often a second the progress window's bar moved.
// usage: editor_export PROJECT MODULE OUTPUT WIDTH HEIGHT FPS
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "app/AppStates.h"
#include "bench/tools/BenchEditor.h"
#include "core/TickTime.h"
#include "export/ExporterInstance.h"
#include "export/ExporterManager.h"
#include "store/MemoryStorage.h"
#include "store/StoreKey.h"
#include "ui/framework/ProgressWindow.h"
#include "ui/shell/ExportRun.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 7) {
        std::fprintf(stderr, "usage: editor_export PROJECT MODULE OUTPUT WIDTH HEIGHT FPS\n");
        return 2;
    }
    bench::BenchEditor editor;
    if (!editor.open(argv[0], argv[1])) {
        return 1;
    }
    pm::HeadlessHostServices host;
    pm::ExporterManager manager(host);
    if (!manager.addModule(argv[2])) {
        std::fprintf(stderr, "editor_export: %s offers nothing\n", argv[2]);
        return 1;
    }
    auto exporter = std::shared_ptr<pm::ExporterInstance>(
        manager.createExporter(manager.findByIdentifier("pictomove.ffmpeg.mp4")));
    if (!exporter) {
        std::fprintf(stderr, "editor_export: no MP4 exporter\n");
        return 1;
    }
    pm::MemoryStorage store;
    store.open();
    pm::StoreKeyPtr data = store.root();
    data->setInt("Width", std::atoi(argv[4]));
    data->setInt("Height", std::atoi(argv[5]));
    data->setInt64("FrameDuration",
                   static_cast<std::int64_t>(pm::kTicksPerSecond / std::atof(argv[6]) + 0.5));
    exporter->loadSettings(data.get());

    pm::ui::ProgressWindow progress;
    // How often the window's bar shows a new figure.
    int moves = 0;
    int last = -1;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (progress.barValue() != last) {
            last = progress.barValue();
            ++moves;
        }
    });
    watch.start(5);
    QElapsedTimer clock;
    clock.start();
    const pm::ui::ExportOutcome outcome =
        pm::ui::runExport(editor.app, editor.app.document(), exporter, argv[3], progress);
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (outcome.kind != pm::ui::ExportOutcome::Kind::Written) {
        std::fprintf(stderr, "editor_export: %s\n", outcome.problem.c_str());
        return 1;
    }
    std::printf("%.2f %.1f\n", seconds, moves / seconds);
    return 0;
}
