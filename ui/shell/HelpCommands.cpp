/*
 * Runs the Help menu: the help window, the guides and the reset commands. showHelp creates one
 * HelpWindow on first use and opens the contents, the index or a key's topic in it. A guide is
 * requested through postGuide, which ignores a repeated (id, source) pair and otherwise posts a
 * GuideEvent. customEvent queues that event's id, and showNextGuide shows queued guides one at a
 * time. When a guide window is destroyed, its handler refreshes the put-away flag, emits changed
 * and schedules the next guide.
 */
#include "ui/shell/HelpCommands.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QWidget>

#include "app/CPanZoomApp.h"
#include "core/StringTable.h"
#include "ui/framework/CommandIds.h"
#include "ui/framework/GuideWindow.h"
#include "ui/framework/HelpWindow.h"
#include "ui/framework/MessageBox.h"
#include "ui/framework/MessageWord.h"

namespace pm::ui {

namespace {

// String-table id of the text shown when help cannot be displayed.
constexpr int kHelpFailed = 61703;

// The guide message: posted, so that it shows after whatever caused it has finished.
class GuideEvent : public QEvent {
public:
    // The type is registered once, on the first call, through the function-local static. Every
    // GuideEvent and the check in customEvent then share that same value.
    static QEvent::Type type() {
        static const auto registered = static_cast<QEvent::Type>(QEvent::registerEventType());
        return registered;
    }
    explicit GuideEvent(int id) : QEvent(type()), m_id(id) {}
    int id() const { return m_id; }

private:
    int m_id;
};

}  // namespace

HelpCommands::HelpCommands(QWidget& window, CPanZoomApp& app, MessageMemory& messages)
    : m_window(window), m_app(app), m_messages(messages), m_guides(app.registry()) {
    // This flag is only read here and after a Reset Guide or a closed guide, so commandState never
    // has to ask the registry.
    m_guidesPutAway = m_guides.anyPutAway();
}

std::optional<CommandState> HelpCommands::commandState(int id) const {
    switch (id) {
        case cmd::kHelpContents:
        case cmd::kHelpIndex:
            return CommandState{true, false};
        case cmd::kEnableGuide:
            return CommandState{true, m_guides.guidesOn()};
        case cmd::kResetGuide:
            return CommandState{m_guidesPutAway, false};
        case cmd::kResetMessages:
            return CommandState{m_messages.anyKept(), false};
        default:
            return std::nullopt;
    }
}

bool HelpCommands::runCommand(int id) {
    switch (id) {
        case cmd::kHelpContents:
            showHelp();
            return true;
        case cmd::kHelpIndex:
            // The index takes precedence over any key.
            showHelp(0, true);
            return true;
        case cmd::kEnableGuide:
            m_guides.setGuidesOn(!m_guides.guidesOn());
            return true;
        case cmd::kResetGuide:
            m_guides.reset();
            m_guidesPutAway = m_guides.anyPutAway();
            return true;
        case cmd::kResetMessages:
            m_messages.reset();
            return true;
        default:
            return false;
    }
}

bool HelpCommands::showHelp(int key, bool index) {
    const QString file = QString::fromStdString(m_app.helpFilePath());
    // The window is created once and kept. Being a QPointer, it becomes null if the window is
    // destroyed, and the next call then builds a new one.
    if (!m_help) {
        m_help = new HelpWindow(file, &m_window);
    }
    const bool shown = index      ? m_help->showIndex()
                       : key != 0 ? m_help->showTopicOf(key)
                                  : m_help->showContents();
    if (!shown) {
        // The message names the help file path, so the user can see which file could not be shown.
        showErrorText(&m_window, QString::fromUtf8(strings::find(kHelpFailed)) + "\n\n" + file);
    }
    return shown;
}

void HelpCommands::postGuide(int id, const void* source) {
    // insert().second is false for a pair seen before, and the set is never cleared, so each
    // trigger posts at most once per run. The same id with a different source posts again.
    if (m_triggers.insert({id, source}).second) {
        QCoreApplication::postEvent(this, new GuideEvent(id));
    }
}

void HelpCommands::customEvent(QEvent* event) {
    if (event->type() != GuideEvent::type()) {
        QObject::customEvent(event);
        return;
    }
    // The id waits in the queue; it is shown now only if no guide is open.
    m_waiting.push_back(static_cast<GuideEvent*>(event)->id());
    showNextGuide();
}

void HelpCommands::showNextGuide() {
    const QString folder = QFileInfo(QString::fromStdString(m_app.helpFilePath())).path();
    // When showGuide returns no window for an id, the loop tries the next waiting id straight
    // away.
    while (!m_openGuide && !m_waiting.empty()) {
        const int id = m_waiting.front();
        m_waiting.pop_front();
        // Dialog mode has guides of its own where the program's commands differ.
        const QString variant = m_app.dialogMode() ? QStringLiteral("dialog") : QString();
        if (QWidget* guide = showGuide(&m_window, m_guides, folder, id, variant)) {
            m_openGuide = guide;
            // The next guide is shown through a queued call, which runs after the destruction has
            // finished, by which time m_openGuide has become null.
            connect(guide, &QObject::destroyed, this, [this] {
                m_guidesPutAway = m_guides.anyPutAway();
                emit changed();
                // The next one once this one has gone.
                QMetaObject::invokeMethod(this, &HelpCommands::showNextGuide, Qt::QueuedConnection);
            });
        }
    }
}

}  // namespace pm::ui
