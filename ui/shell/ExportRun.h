#pragma once

#include <memory>
#include <string>

namespace pm {
class CPanZoomApp;
class ExporterInstance;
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

}  // namespace pm::ui
