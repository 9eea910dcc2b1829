/*
 * Builds and runs the program's own message dialog and its error displays. showMessage first lets
 * a MessageMemory answer without asking. Otherwise it runs a modal MessageDialog and passes the
 * answer and the "don't show" tick back to the memory, which decides the value returned.
 * MessageDialog shows the kind's icon and caption, the text, the buttons decoded from the message
 * word and an optional hidden details pane. The error helpers turn an ErrorInfo into caption, text
 * and severity and show them in a plain QMessageBox.
 */
#include "ui/framework/MessageBox.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <map>

#include "core/ErrorInfo.h"
#include "core/StringTable.h"

namespace pm::ui {

namespace {

struct KindLook {
    const char* caption;  // the caption's string id text after "Pictomove - "
    QStyle::StandardPixmap icon;
};

// Info, Guide and any kind value outside the enum all get the information icon. Only Guide changes
// the caption.
KindLook lookOf(MessageWord::Kind kind) {
    switch (kind) {
        case MessageWord::Kind::Question:
            return {"Question", QStyle::SP_MessageBoxQuestion};
        case MessageWord::Kind::Warning:
            return {"Warning", QStyle::SP_MessageBoxWarning};
        case MessageWord::Kind::Error:
            return {"Error", QStyle::SP_MessageBoxCritical};
        default:
            return {kind == MessageWord::Kind::Guide ? "Guide" : "Info",
                    QStyle::SP_MessageBoxInformation};
    }
}

// Any answer not named here, kHelp included, gets the Help text.
QString buttonText(int answer) {
    switch (answer) {
        case MessageWord::kOk:
            return QObject::tr("OK");
        case MessageWord::kCancel:
            return QObject::tr("Cancel");
        case MessageWord::kAbort:
            return QObject::tr("&Abort");
        case MessageWord::kRetry:
            return QObject::tr("&Retry");
        case MessageWord::kIgnore:
            return QObject::tr("&Ignore");
        case MessageWord::kYes:
            return QObject::tr("&Yes");
        case MessageWord::kNo:
            return QObject::tr("&No");
        default:
            return QObject::tr("&Help");
    }
}

}  // namespace

MessageDialog::MessageDialog(QWidget* parent, MessageWord message, std::uint32_t flags,
                             const QString& text, const QString& details)
    : QDialog(parent), m_text(text) {
    const KindLook look = lookOf(message.kind());
    setWindowTitle(QStringLiteral("Pictomove - %1").arg(look.caption));
    auto* column = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(look.icon, nullptr, this).pixmap(side, side));
    icon->setAlignment(Qt::AlignTop);
    top->addWidget(icon);
    auto* label = new QLabel(text, this);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // No wider than two thirds of the screen.
    if (const QScreen* screen =
            parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen()) {
        // E.g. an available width of 1920 keeps the text within 1280 pixels before it wraps.
        label->setMaximumWidth(screen->availableGeometry().width() * 2 / 3);
    }
    top->addWidget(label, 1);
    column->addLayout(top);
    // The details pane exists only when the word asks for it and there is text to show. It starts
    // hidden, and the Details toggle shows or hides it.
    if (message.hasDetails() && !details.isEmpty()) {
        m_detailText = new QPlainTextEdit(details, this);
        m_detailText->setReadOnly(true);
        m_detailText->hide();
        column->addWidget(m_detailText);
    }
    auto* bottom = new QHBoxLayout;
    if (!(flags & MessageWord::kAlwaysShow)) {
        m_dontShow = new QCheckBox(tr("&Don't show this dialog again"), this);
        bottom->addWidget(m_dontShow);
    }
    bottom->addStretch(1);
    const std::vector<int> answers = message.buttons();
    // With no default in the flags, the first button is the default. If the flags name an answer
    // the message has no button for, no button is default and defaultButton() returns null.
    const int wanted = MessageWord::defaultButton(flags).value_or(answers.front());
    for (const int answer : answers) {
        auto* button = new QPushButton(buttonText(answer), this);
        // Without auto-default, moving focus to another button does not move the default, so Enter
        // keeps pressing the chosen button.
        button->setAutoDefault(false);
        button->setDefault(answer == wanted);
        // The answer is stored before accept(), so it is already set when exec() returns.
        connect(button, &QPushButton::clicked, this, [this, answer] {
            m_answer = answer;
            accept();
        });
        bottom->addWidget(button);
        m_answers.emplace(button, answer);
        m_order.push_back(button);
        if (answer == wanted) {
            button->setFocus();
        }
    }
    if (m_detailText != nullptr) {
        m_details = new QPushButton(tr("&Details..."), this);
        m_details->setAutoDefault(false);
        m_details->setCheckable(true);
        connect(m_details, &QPushButton::toggled, m_detailText, &QWidget::setVisible);
        bottom->addWidget(m_details);
        m_order.push_back(m_details);
    }
    column->addLayout(bottom);
    // Closed without a button: the escape answer, Cancel or No where there is one.
    m_answer = answers.back();
}

bool MessageDialog::dontShowAgain() const {
    return m_dontShow != nullptr && m_dontShow->isChecked();
}

QPushButton* MessageDialog::defaultButton() const {
    for (QPushButton* b : m_order) {
        if (b->isDefault()) {
            return b;
        }
    }
    return nullptr;
}

bool MessageDialog::detailsShown() const {
    return m_detailText != nullptr && m_detailText->isVisible();
}

int showMessage(QWidget* parent, MessageMemory& memory, MessageWord message, std::uint32_t flags,
                const QString& text, const QString& details) {
    // A remembered answer returns at once, with no dialog and no beep.
    if (const auto answer = memory.answerWithoutAsking(message, flags)) {
        return *answer;
    }
    MessageDialog box(parent, message, flags, text, details);
    QApplication::beep();
    box.exec();
    // The returned value can differ from the pressed one. With the box ticked and a default in the
    // flags, the default is kept and returned. E.g. it returns No when Yes was pressed with No as
    // the default.
    return memory.remember(message, flags, box.answer(), box.dontShowAgain());
}

ErrorDisplay errorDisplayOf(const ErrorInfo& errors) {
    constexpr int kErrorCaption = 6001;
    constexpr int kWarningCaption = 6002;
    const bool serious = errors.hasSerious();
    return {QString::fromStdString(
                strings::format(serious ? kErrorCaption : kWarningCaption, {textArg("Pictomove")})),
            QString::fromStdString(errors.text()), serious};
}

bool showError(QWidget* parent, ErrorInfo& errors) {
    if (!errors.hasFailure()) {
        return false;
    }
    // The display is built before clear(), because clearing removes the text it shows.
    const ErrorDisplay shown = errorDisplayOf(errors);
    errors.clear();
    showErrorText(parent, shown.text, shown.serious);
    return true;
}

void showErrorText(QWidget* parent, const QString& text, bool serious) {
    constexpr int kErrorCaption = 6001;
    constexpr int kWarningCaption = 6002;
    // The caption is formatted as in errorDisplayOf, with the program name as the string's
    // argument.
    const QString caption = QString::fromStdString(
        strings::format(serious ? kErrorCaption : kWarningCaption, {textArg("Pictomove")}));
    QMessageBox box(serious ? QMessageBox::Critical : QMessageBox::Warning, caption, text,
                    QMessageBox::Ok, parent);
    box.exec();
}

}  // namespace pm::ui
