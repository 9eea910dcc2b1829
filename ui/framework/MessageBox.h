#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <map>

#include "ui/framework/MessageWord.h"

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace pm {
class ErrorInfo;
}

namespace pm::ui {

// One message as the program shows it, whatever the desktop's own layout of dialog buttons: its
// kind's icon and caption, the text, the buttons in the program's order (OK, Yes, Abort, Retry,
// Ignore, Cancel, No, Help) at the bottom right, then Details when the message has more to say
// (shown below the text on demand), and the "Don't show this dialog again" box unless it always
// shows. Closed without a button, its answer is the last button's (Cancel or No where there is
// one).
class MessageDialog : public QDialog {
    Q_OBJECT
public:
    MessageDialog(QWidget* parent, MessageWord message, std::uint32_t flags, const QString& text,
                  const QString& details = {});

    int answer() const { return m_answer; }
    const QString& text() const { return m_text; }
    // Whether the "Don't show this dialog again" box is there, and ticked.
    bool offersDontShow() const { return m_dontShow != nullptr; }
    bool dontShowAgain() const;
    // The button pressed by Enter.
    QPushButton* defaultButton() const;
    // The buttons from left to right (tests).
    std::vector<QPushButton*> buttons() const { return m_order; }
    QPushButton* detailsButton() const { return m_details; }
    bool detailsShown() const;

private:
    std::map<QPushButton*, int> m_answers;
    std::vector<QPushButton*> m_order;
    QPushButton* m_details = nullptr;
    QPlainTextEdit* m_detailText = nullptr;
    QCheckBox* m_dontShow = nullptr;
    int m_answer = 0;
    QString m_text;
};

// Asks or tells the user something through one message: answered from memory when the user
// asked not to see it again, otherwise shown in a MessageDialog. Returns the answer
// (MessageWord::kOk, kYes, ...).
int showMessage(QWidget* parent, MessageMemory& memory, MessageWord message, std::uint32_t flags,
                const QString& text, const QString& details = {});

// What the error record shows: the error caption when a serious failure is recorded, the warning
// caption otherwise, and the failure's text.
struct ErrorDisplay {
    QString caption;
    QString text;
    bool serious = false;
};
ErrorDisplay errorDisplayOf(const ErrorInfo& errors);

// Shows the failure recorded in `errors`, if any, and clears the record. False when there was
// nothing to show.
bool showError(QWidget* parent, ErrorInfo& errors);
// Shows a failure's text as a recorded one is shown: with the warning caption, or the error
// caption when it is serious.
void showErrorText(QWidget* parent, const QString& text, bool serious = false);

}  // namespace pm::ui
