// The main frame's Help menu: the help pages, the guides and the kept answers of messages.
#include <QCoreApplication>
#include <QDockWidget>
#include <QEvent>
#include <QFileInfo>
#include <QMessageBox>

#include "app/CPanZoomApp.h"
#include "core/StringTable.h"
#include "ui/framework/CommandIds.h"
#include "ui/framework/GuideWindow.h"
#include "ui/framework/HelpWindow.h"
#include "ui/shell/CMainFrame.h"
#include "ui/shell/CPanZoomDoc.h"

namespace pm::ui {

namespace {

// The string-table id of the message shown when help cannot be displayed; the help file's path is
// added below it.
constexpr int kHelpFailed = 61703;

// The guide message: posted, so that it shows after whatever caused it has finished.
class GuideEvent : public QEvent {
public:
    // The event type is registered once, on the first call, and every later GuideEvent reuses that
    // same value.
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

// Contents and Index are always enabled. Enable Guide is checked while guides are on, Reset Guide
// is enabled only while a guide has been put away, and Reset Messages is enabled only while an
// answer is kept. Any other id gives no state.
std::optional<CommandState> CMainFrame::helpCommandState(int id) const {
    switch (id) {
        case cmd::kHelpContents:
        case cmd::kHelpIndex:
            return CommandState{true, false};
        case cmd::kEnableGuide:
            return CommandState{true, m_guides.guidesOn()};
        case cmd::kResetGuide:
            return CommandState{m_guidesPutAway, false};
        case cmd::kResetMessages:
            return CommandState{m_messagesKept, false};
        default:
            return std::nullopt;
    }
}

// After each reset, its flag is read back from the store, so the reset command turns disabled once
// nothing is left to reset.
bool CMainFrame::runHelpCommand(int id) {
    switch (id) {
        case cmd::kHelpContents:
            showHelp();
            return true;
        case cmd::kHelpIndex:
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
            m_messagesKept = m_messages.anyKept();
            return true;
        default:
            return false;
    }
}

// The help window is made on first use and kept for later calls. The index takes precedence over a
// key, and key 0 means the contents: showHelp(42) shows the topic of 42, while showHelp(42, true)
// shows the index.
bool CMainFrame::showHelp(int key, bool index) {
    const QString file = QString::fromStdString(m_document.app().helpFilePath());
    if (!m_help) {
        m_help = new HelpWindow(file, this);
    }
    const bool shown = index      ? m_help->showIndex()
                       : key != 0 ? m_help->showTopicOf(key)
                                  : m_help->showContents();
    if (!shown) {
        QMessageBox::warning(this, tr("Pictomove"),
                             QString::fromUtf8(strings::find(kHelpFailed)) + "\n\n" + file);
    }
    return shown;
}

// A guide is posted only the first time a given (id, source) pair is seen; the same id from
// another source posts again. The event is handled later, in event().
void CMainFrame::postGuide(int id, const void* source) {
    if (m_guideTriggers.insert({id, source}).second) {
        QCoreApplication::postEvent(this, new GuideEvent(id));
    }
}

// Guides are looked up in the help file's folder. When a shown guide is destroyed, the put-away
// flag is recomputed and the commands are refreshed, so Reset Guide can become enabled. A guide
// event counts as handled even when no guide was shown.
bool CMainFrame::event(QEvent* event) {
    if (event->type() == GuideEvent::type()) {
        const QString folder =
            QFileInfo(QString::fromStdString(m_document.app().helpFilePath())).path();
        if (QWidget* guide =
                showGuide(this, m_guides, folder, static_cast<GuideEvent*>(event)->id())) {
            connect(guide, &QObject::destroyed, this, [this] {
                m_guidesPutAway = m_guides.anyPutAway();
                refreshCommands();
            });
        }
        return true;
    }
    return QMainWindow::event(event);
}

}  // namespace pm::ui
