/*
 * Runs one export of the open project and reports how it ended. runExport starts an ExportJob on a
 * worker thread and spins a local event loop that polls the job until it finishes. It then turns
 * the job's result and the progress window's Cancel into an ExportOutcome, and for a run that did
 * not write it deletes every matching file that did not exist beforehand. runDirectExport calls
 * the exporter synchronously on the calling thread instead. Both keep the application Busy through
 * BusyState for the whole run, and both clear the context's errors before and after it.
 */
#include "ui/shell/ExportRun.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <filesystem>
#include <set>

#include "app/AppStates.h"
#include "app/CPanZoomApp.h"
#include "audio/SoundTrack.h"
#include "core/ProjectContext.h"
#include "document/ProjectDocument.h"
#include "export/ExportJob.h"
#include "export/ExporterFormat.h"
#include "export/ExporterInstance.h"
#include "export/ProjectExportSource.h"
#include "ui/framework/ProgressWindow.h"

namespace pm::ui {

namespace {

// Polling interval in milliseconds: the loop checks the job about 50 times a second, so it quits
// at most about 20 ms after the worker ends.
constexpr int kPollMs = 20;

// The program's state back as it was, however the run ends.
class BusyState {
public:
    // The previous state is captured before Busy is set, so the destructor restores it on any exit
    // from the scope, including an exception. Copying is deleted so that only one object ever
    // restores it.
    explicit BusyState(CPanZoomApp& app) : m_app(app), m_before(app.appState()) {
        m_app.setAppState(AppState::Busy);
    }
    ~BusyState() { m_app.setAppState(m_before); }
    BusyState(const BusyState&) = delete;
    BusyState& operator=(const BusyState&) = delete;

private:
    CPanZoomApp& m_app;
    AppState m_before;
};

// The files in the output's folder whose names begin as the output's: a picture sequence writes
// "show_00000.png" and on (or "shot0001.png" and on for "shot%04d.png") and a "show.wav".
std::set<std::filesystem::path> filesLike(const std::filesystem::path& output) {
    std::set<std::filesystem::path> files;
    // The stem is cut at the first '%': "shot%04d.png" gives the prefix "shot", and "show.mp4"
    // gives "show", which matches "show_00000.png" and "show.wav".
    std::string stem = output.stem().string();
    stem = stem.substr(0, stem.find('%'));
    std::error_code error;
    // The error_code overloads mean an unreadable or missing folder stops the scan with whatever
    // was found so far, instead of throwing.
    for (std::filesystem::directory_iterator it(output.parent_path(), error), end;
         !error && it != end; it.increment(error)) {
        if (it->path().filename().string().rfind(stem, 0) == 0) {
            files.insert(it->path());
        }
    }
    return files;
}

}  // namespace

ExportOutcome runExport(CPanZoomApp& app, ProjectDocument& document,
                        std::shared_ptr<ExporterInstance> exporter, const std::string& path,
                        ProgressWindow& progress) {
    ProjectContext& context = document.context();
    context.errors().clear();
    const std::string title = std::filesystem::path(path).filename().string();
    // This snapshot lets the cleanup delete only files that appeared during this run.
    const std::set<std::filesystem::path> before = filesLike(path);
    int result = 0;
    {
        const BusyState busy(app);
        progress.showTimes(true);
        progress.enableCancel(true);
        SoundTrack* sound = document.sound().isPresent() ? &document.sound() : nullptr;
        ExportJob job(context, sound, std::move(exporter), path, title, &progress);
        job.start();
        // The window answers the user while the worker writes; it closes when the job ends.
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(kPollMs);
        // Runs on the interface thread between other events, so the progress window keeps
        // repainting and taking Cancel while the worker writes.
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (job.finished()) {
                loop.quit();
            }
        });
        poll.start();
        loop.exec();
        // The loop only quits after finished() is true, so this wait returns at once. A result of
        // 0 means failure.
        result = job.wait();
    }
    ExportOutcome outcome;
    // Cancel is checked first, so a cancelled run counts as Cancelled whatever the job returned.
    if (progress.cancelled()) {
        outcome.kind = ExportOutcome::Kind::Cancelled;
    } else if (result == 0) {
        outcome.kind = ExportOutcome::Kind::Failed;
        outcome.problem = context.errors().text();
    } else {
        outcome.kind = ExportOutcome::Kind::Written;
    }
    if (outcome.kind != ExportOutcome::Kind::Written) {
        // What the run wrote goes: the file, or the pictures of a sequence.
        std::error_code error;
        std::filesystem::remove(path, error);
        // For example, if "show_old.txt" existed and a failed run wrote "show_00000.png" and
        // "show_00001.png", only the two pictures are removed.
        for (const std::filesystem::path& file : filesLike(path)) {
            if (before.count(file) == 0) {
                std::filesystem::remove(file, error);
            }
        }
    }
    // The outcome already holds a copy of the text, so nothing is left in the context for the next
    // run.
    context.errors().clear();
    return outcome;
}

// No worker and no poll loop: the exporter blocks this thread until it returns, between
// progress.begin and progress.end.
ExportOutcome runDirectExport(CPanZoomApp& app, ProjectDocument& document,
                              ExporterInstance& exporter, ProgressReporter& progress) {
    ProjectContext& context = document.context();
    context.errors().clear();
    int result = 0;
    {
        const BusyState busy(app);
        progress.begin(exporter.format().displayName);
        SoundTrack* sound = document.sound().isPresent() ? &document.sound() : nullptr;
        {
            // The inner scope destroys the source before progress.end() is called.
            ProjectExportSource source(context, sound, &progress, document.path().stem().string());
            // The instance shows 531 itself for anything the exporter throws.
            result = exporter.run(source, nullptr);
        }
        progress.end();
    }
    ExportOutcome outcome;
    // Unlike runExport, the error text is copied even on success, and no files are removed after a
    // failure.
    outcome.kind = result != 0 ? ExportOutcome::Kind::Written : ExportOutcome::Kind::Failed;
    outcome.problem = context.errors().text();
    context.errors().clear();
    return outcome;
}

}  // namespace pm::ui
