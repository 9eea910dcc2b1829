#pragma once

#include <QString>
#include <cstdint>

#include "ui/framework/MessageWord.h"

class QWidget;

namespace pm {
class ErrorInfo;
}

namespace pm::ui {

// Asks or tells the user something through one message: answered from memory when the user
// asked not to see it again, otherwise shown with its kind's icon and caption, its buttons and
// default, and (unless it always shows) a "Don't show this dialog again" box. Returns the answer
// (MessageWord::kOk, kYes, ...).
int showMessage(QWidget* parent, MessageMemory& memory, MessageWord message, std::uint32_t flags,
                const QString& text);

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
