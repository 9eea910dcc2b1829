// The preview's playback, measured in the real pane: plays a project from the start to its end
// with its sound (SDL's dummy output when there is no card) and prints the frames shown a
// second, the frames dropped and the largest gap between a shown frame and the sound's clock;
// then moves the cursor across the project and prints how long each still frame takes to show.
// usage: preview_playback PROJECT.mzp WIDTH HEIGHT [SCRUB_STEPS]
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/CPanZoomApp.h"
#include "bench/tools/BenchEditor.h"
#include "core/ProjectContext.h"
#include "render/ImageCache.h"
#include "ui/framework/ChangeHubAdaptor.h"
#include "ui/framework/CommandIds.h"
#include "ui/framework/ViewContext.h"
#include "ui/views/PreviewPane.h"

using bench::pumpUntil;

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: preview_playback PROJECT.mzp WIDTH HEIGHT [SCRUB_STEPS]\n");
        return 2;
    }
    QApplication application(argc, argv);
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);
    const int scrubSteps = argc > 4 ? std::atoi(argv[4]) : 20;

    bench::BenchEditor editor;
    if (!editor.open("preview_playback", argv[1])) {
        return 1;
    }
    pm::CPanZoomApp& app = editor.app;
    pm::ProjectContext& context = app.context();
    pm::ui::PreviewPane pane("Preview", *editor.views);
    pane.resize(width, height);
    pane.show();
    editor.preload();
    pumpUntil([&] { return pane.shownTime() >= 0.0; }, 10'000);

    pm::ui::PreviewPlayback& playback = pane.playback();
    bool ended = false;
    QObject::connect(&playback, &pm::ui::PreviewPlayback::stopped, [&] { ended = true; });
    const double seconds = pm::ticksToSeconds(context.project().projectLength());
    QElapsedTimer played;
    played.start();
    pane.runCommand(pm::ui::cmd::kPlay);
    pumpUntil([&] { return ended; }, static_cast<int>(seconds * 1000) + 20'000);
    const double elapsed = played.elapsed() / 1000.0;
    std::printf("preview: %.1f s played in %.1f s at %dx%d\n", seconds, elapsed, width, height);
    std::printf("preview: %d frames shown, %.1f a second; %d dropped\n", playback.framesShown(),
                playback.framesShown() / seconds, playback.framesDropped());
    std::printf("preview: largest gap between a shown frame and the clock: %.1f ms\n",
                playback.largestGap() * 1000.0);

    // A scrub across the project: the cursor moves, then the still frame at it shows.
    std::vector<double> waits;
    for (int i = 1; i <= scrubSteps; ++i) {
        const float at = static_cast<float>(i) / static_cast<float>(scrubSteps + 1);
        QElapsedTimer moved;
        moved.start();
        context.project().current().setCursor(at);
        pumpUntil([&] { return std::abs(pane.shownTime() - at) < 1e-6; }, 5'000);
        waits.push_back(moved.nsecsElapsed() / 1e6);
    }
    std::sort(waits.begin(), waits.end());
    std::printf("preview: cursor move to frame on screen: median %.1f ms, worst %.1f ms\n",
                waits[waits.size() / 2], waits.back());
    app.exitInstance();
    return 0;
}
