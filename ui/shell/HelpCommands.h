#pragma once

#include <QObject>
#include <QPointer>
#include <deque>
#include <set>
#include <utility>

#include "ui/framework/CommandRouter.h"
#include "ui/framework/GuideMemory.h"

class QWidget;

namespace pm {
class CPanZoomApp;
}

namespace pm::ui {

class HelpWindow;
class MessageMemory;

// The Help menu of the main window: the help pages (contents, index, a pane's topic), the guides
// that greet the first steps of a run, and the answers kept for messages (Reset Messages).
class HelpCommands : public QObject, public CommandTarget {
    Q_OBJECT
public:
    HelpCommands(QWidget& window, CPanZoomApp& app, MessageMemory& messages);

    std::optional<CommandState> commandState(int id) const override;
    bool runCommand(int id) override;

    // Asks for guide `id` to be shown once the events queued before it are handled. A trigger
    // (an id, with the bar or other source it came from) fires once a run. A guide is modal:
    // one asked for while another is open waits for it to close.
    void postGuide(int id, const void* source = nullptr);
    // The help pages: contents, index, and the topic of a key; false when help cannot be shown
    // (the reason is shown).
    bool showHelp(int key = 0, bool index = false);

signals:
    void changed();

protected:
    void customEvent(QEvent* event) override;

private:
    void showNextGuide();

    QWidget& m_window;
    CPanZoomApp& m_app;
    MessageMemory& m_messages;
    GuideMemory m_guides;
    // Whether Reset Guide has guides to bring back; read once and after each change.
    bool m_guidesPutAway = false;
    std::set<std::pair<int, const void*>> m_triggers;
    std::deque<int> m_waiting;
    QPointer<QWidget> m_openGuide;
    QPointer<HelpWindow> m_help;
};

}  // namespace pm::ui
