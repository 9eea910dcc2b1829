// What the editor's benchmarks share: the application with its settings in a folder of its own,
// a project opened from the command line, and the ViewContext the panes get.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "app/AppStates.h"
#include "app/CPanZoomApp.h"
#include "app/CommandLine.h"
#include "core/ProjectContext.h"
#include "render/ImageCache.h"
#include "ui/framework/ChangeHubAdaptor.h"
#include "ui/framework/ViewContext.h"

namespace bench {

inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return done();
}

// Milliseconds of each of `runs` runs of `work`, sorted.
inline std::vector<double> timed(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times;
}

// "<area>: <what>: median ..., worst ..." of sorted times.
inline void report(const char* area, const char* what, const std::vector<double>& times) {
    std::printf("%s: %s: median %.2f ms, worst %.2f ms\n", area, what, times[times.size() / 2],
                times.back());
}

// A mouse event sent to a widget as a user's would come: a press or release of the left button,
// or a move with `buttons` held.
inline void mouse(QWidget* target, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, target->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

// The longest time between two beats of a 1 ms timer while a step runs: how long the interface
// could not answer the user.
class Heartbeat {
public:
    Heartbeat() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const double now = m_clock.nsecsElapsed() / 1e6;
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
        m_clock.start();
        m_timer.start();
    }
    void restart() {
        m_last = m_clock.nsecsElapsed() / 1e6;
        m_longest = 0.0;
    }
    // The gap still open counts too.
    double longest() const { return std::max(m_longest, m_clock.nsecsElapsed() / 1e6 - m_last); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_last = 0.0;
    double m_longest = 0.0;
};

struct BenchEditor {
    QTemporaryDir settings;
    pm::CPanZoomApp app{pm::AppRegistry(settings.filePath("user.reg").toStdString(),
                                        settings.filePath("machine.reg").toStdString())};
    std::unique_ptr<pm::ui::ChangeHubAdaptor> changes;
    std::unique_ptr<pm::ui::ViewContext> views;

    // Opens the project (null: a new one); false (with the reason printed) when it does not.
    bool open(const char* program, const char* project) {
        pm::CommandLine line;
        line.fileName = project != nullptr ? project : "";
        if (!app.initInstance(line)) {
            std::fprintf(stderr, "%s: %s\n", program, app.errors().text().c_str());
            return false;
        }
        changes = std::make_unique<pm::ui::ChangeHubAdaptor>(app.context(), &app.sceneSelection());
        views = std::make_unique<pm::ui::ViewContext>(pm::ui::ViewContext{
            .document = app.document(),
            .selection = app.sceneSelection(),
            .changes = *changes,
            .imageCache = &app.imageCache(),
            .frameDuration = [this] { return app.displayFrameDuration(); },
            .setAppState = [this](pm::AppState state) { app.setAppState(state); }});
        return true;
    }
    // Every picture in memory, as after a while of editing.
    void preload() {
        app.imageCache().preloadAll(nullptr);
        pumpUntil([this] { return !app.imageCache().isLoadingInBackground(); }, 120'000);
    }
};

}  // namespace bench
