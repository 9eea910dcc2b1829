#include "ui/shell/EditorMain.h"

#include <signal.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <optional>

#include "app/AppRegistry.h"
#include "app/AutosaveFiles.h"
#include "app/CommandLine.h"
#include "app/SkippedModules.h"
#include "export/ExporterManager.h"
#include "render/SceneImage.h"
#include "store/StoreKey.h"
#include "ui/framework/CommandIds.h"
#include "ui/framework/MessageBox.h"
#include "ui/framework/SkinStyle.h"
#include "ui/shell/Autosaver.h"
#include "ui/shell/CMainFrame.h"
#include "ui/shell/CPanZoomDoc.h"
#include "ui/shell/EditorApp.h"
#include "ui/shell/EditorHostServices.h"

namespace pm::ui {

namespace {

constexpr int kStartGuide = 500;

int g_quitPipe[2] = {-1, -1};

void askToQuit(int /*signal*/) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_quitPipe[1], &byte, 1);
}

// A termination request (the session ending, `kill`, Ctrl-C) never waits on a question: the
// unsaved changes go to the autosave copy, which the next start offers back, the layout and the
// preferences are kept, and every event loop ends, a dialog's too. The signal handler only wakes
// the event loop.
void leaveOnTermination(CMainFrame& frame, Autosaver& autosaver, bool& terminated) {
    if (::pipe(g_quitPipe) != 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(g_quitPipe[0], QSocketNotifier::Read, &frame);
    QObject::connect(notifier, &QSocketNotifier::activated, &frame, [&] {
        char byte = 0;
        [[maybe_unused]] const auto got = ::read(g_quitPipe[0], &byte, 1);
        if (terminated) {
            return;
        }
        terminated = true;
        autosaver.saveNow(true);
        frame.leaveWithoutAsking();
        QCoreApplication::exit(0);
    });
    struct sigaction action {};
    action.sa_handler = askToQuit;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace

int runEditor(int argc, char** argv) {
    // Without a display Qt would abort with its own message; say it in the program's words.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fputs(
            "pictomove: the editor needs a display (none is set); the commands work "
            "without one: pictomove --help\n",
            stderr);
        return 1;
    }
    // The built-in picture's copies are made while Qt starts: the first project needs them.
    SceneImage::prepareDefaultPicture();
    QApplication app(argc, argv);
    QApplication::setApplicationName("Pictomove");
    QApplication::setOrganizationName("Korvane");
    applySkin(app);
    const CommandLine commandLine = CommandLine::parse(argc, argv);

    // Outlives the application object, whose exporter modules hold on to it until they go.
    std::optional<EditorHostServices> hostServices;
    EditorApp pm{AppRegistry()};
    hostServices.emplace(pm.registry());
    pm.setHostServices(&*hostServices);
    // Start-up reads and writes many settings: the user's file is read once and written once.
    std::optional<AppRegistry::Batch> startBatch;
    startBatch.emplace(pm.registry());
    // The command line's project opens once the window shows: one that does not open is reported
    // over the window and leaves a new project.
    pm.deferExporters(true);
    if (!pm.initInstance(commandLine, false)) {
        showError(nullptr, pm.errors());
        return 1;
    }
    // The skin's colours, or the desktop's when the user asked for them.
    useDesktopColours(pm.settings().desktopColours);
    CPanZoomDoc document(pm);
    CMainFrame frame(document);
    pm.setDialogParent(&frame);
    hostServices->setMainWindow(&frame);
    AutosaveFiles autosaveFiles(AutosaveFiles::defaultFolder());
    std::string autosaveProblem;
    autosaveFiles.claim(&autosaveProblem);
    Autosaver autosaver(document, autosaveFiles,
                        Autosaver::intervalOf(pm.settings().autosaveMinutes));
    // New preferences (or the factory ones) take effect at once.
    QObject::connect(&frame, &CMainFrame::preferencesChanged, &autosaver, [&autosaver, &pm] {
        autosaver.setInterval(Autosaver::intervalOf(pm.settings().autosaveMinutes));
    });
    QObject::connect(&autosaver, &Autosaver::failed, &frame, &CMainFrame::showStatusMessage);
    if (pm.dialogMode()) {
        // Another program's helper: a window of its own size, not the whole screen.
        frame.resize(800, 600);
        frame.show();
    } else {
        // The window opens filling the screen; without a window manager to maximize it, by size.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            frame.setGeometry(screen->availableGeometry());
        }
        frame.showMaximized();
    }
    frame.startLayouts();
    startBatch.reset();
    bool terminated = false;
    leaveOnTermination(frame, autosaver, terminated);
    const QString path = QString::fromLocal8Bit(commandLine.fileName.c_str());
    // After the window shows, so that questions and failures appear over it.
    QTimer::singleShot(0, &frame, [&] {
        // A failure start-up could live with (a damaged settings file).
        showError(&frame, pm.errors());
        if (!autosaveProblem.empty()) {
            frame.showStatusMessage(QString::fromStdString(autosaveProblem));
        }
        if (!offerRestore(&frame, autosaveFiles, document) && !path.isEmpty()) {
            frame.openProject(path);
        }
        frame.postGuide(kStartGuide);
        // Once the window is up and the project open, while the user looks at them.
        QTimer::singleShot(0, &frame, [&pm, &frame] {
            ExporterManager* exporters = pm.exporters();
            frame.refreshCommands();  // Render Video can be offered now
            // A module that does not load is left out, and said so once.
            if (exporters != nullptr) {
                const std::vector<std::string> fresh =
                    newlySkippedModules(pm.registry(), exporters->skipped(), pm.loadedModules());
                if (!fresh.empty()) {
                    QString text = QObject::tr(
                        "These exporter modules could not be loaded and "
                        "are left out:\n");
                    for (const std::string& entry : fresh) {
                        text += "\n" + QString::fromStdString(entry);
                    }
                    showErrorText(&frame, text);
                }
            }
        });
    });
    const int result = QApplication::exec();
    // A clean close: the copies of unsaved changes are not needed any more. Left by a log-out
    // with changes unsaved, the copy stays for the next start to offer.
    if (!terminated || !document.modified()) {
        autosaveFiles.release();
    }
    return result;
}

}  // namespace pm::ui
