#pragma once

#include <memory>
#include <string>

namespace pm {
class CPanZoomApp;
class ExporterInstance;
class ProgressReporter;
class ProjectDocument;
}  // namespace pm

namespace pm::ui {

class ProgressWindow;

// How an export ended, with the reason when it failed.
struct ExportOutcome {
    enum class Kind { Written, Cancelled, Failed };
    Kind kind = Kind::Failed;
    std::string problem;
};

// One export of the project to `path`: the exporter runs on a worker thread of its own while
// `progress` shows how far it is and takes Cancel, and the program is busy meanwhile (editing and
// Exit are off). An export cancelled or failed leaves no unfinished file behind.
ExportOutcome runExport(CPanZoomApp& app, ProjectDocument& document,
                        std::shared_ptr<ExporterInstance> exporter, const std::string& path,
                        ProgressWindow& progress);

// A direct exporter (the Export menu's): it runs here, on the interface thread, with the
// progress (the status bar's), and chooses where its output goes itself. The program is busy
// meanwhile; anything the exporter throws is a failure with its message.
ExportOutcome runDirectExport(CPanZoomApp& app, ProjectDocument& document,
                              ExporterInstance& exporter, ProgressReporter& progress);

}  // namespace pm::ui
