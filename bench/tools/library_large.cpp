// The template library on a folder of many templates. Prints how long the folder takes to be
// listed, how long until every template's picture is in, and the longest gap between two
// processed events meanwhile (a 1 ms heartbeat timer runs through it all).
// usage: library_large FOLDER
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <filesystem>

#include "app/LibraryFiles.h"
#include "app/SceneSelection.h"
#include "bench/tools/BenchEditor.h"
#include "document/ProjectDocument.h"
#include "ui/framework/ChangeHubAdaptor.h"
#include "ui/framework/ViewContext.h"
#include "ui/views/LibraryView.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: library_large FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    pm::ProjectDocument document;
    pm::SceneSelection selection;
    pm::ui::ChangeHubAdaptor changes(document.context(), &selection);
    pm::ui::ViewContext context{.document = document, .selection = selection, .changes = changes};
    pm::ui::LibraryView library(context);
    library.resize(1280, 700);
    library.show();
    bench::Heartbeat beat;
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    QElapsedTimer clock;
    beat.restart();
    clock.start();
    library.setRoot(folder);
    library.showFolder(folder);
    const double listed = clock.nsecsElapsed() / 1e6;
    const double listGap = beat.longest();
    std::printf("library-large: %zu templates listed in %.0f ms (longest gap %.1f ms)\n",
                library.listed().size(), listed, listGap);
    bench::pumpUntil([&] { return library.picturesDone(); }, 600'000);
    std::printf("library-large: every picture in after %.0f ms, longest gap %.1f ms\n",
                clock.nsecsElapsed() / 1e6, beat.longest());
    return library.picturesDone() ? 0 : 1;
}
