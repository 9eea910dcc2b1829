/*
 * A line edit for one time that keeps the exact tick value it was given beside the text it showed
 * for it, and reads typed text with the app's display frame duration and timecode type. setTime
 * clamps into the range, formats through the app and records that text. While the field still
 * holds that text, time() and acceptedTime() give back the stored ticks; otherwise they read the
 * text again. askTime wraps one edit in a modal dialog and closes only on Cancel or once
 * acceptedTime gives a value.
 */
#include "ui/framework/TimeEdit.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <algorithm>

#include "app/CPanZoomApp.h"
#include "core/Timecode.h"

namespace pm::ui {

std::optional<TickTime> readTypedTime(const CPanZoomApp& app, const QString& text) {
    return parseTypedTime(text.toStdString(), app.displayFrameDuration(), app.timecodeType());
}

TimeEdit::TimeEdit(const CPanZoomApp& app, QWidget* parent) : QLineEdit(parent), m_app(app) {
    // After an edit, text that reads as an accepted time is rewritten in the display's form;
    // refused text stays so it can be corrected.
    connect(this, &QLineEdit::editingFinished, this, [this] {
        // A time it can take is shown as the display writes it; anything else stays as typed,
        // so that the user sees what was refused and corrects it.
        if (text() != m_shown) {
            if (const std::optional<TickTime> typed = acceptedTime()) {
                setTime(*typed);
            }
        }
    });
}

void TimeEdit::setTime(TickTime ticks) {
    // std::clamp needs m_minimum <= m_maximum, which setRange keeps.
    m_time = std::clamp(ticks, m_minimum, m_maximum);
    m_shown = QString::fromStdString(m_app.formatTime(m_time));
    setText(m_shown);
}

TickTime TimeEdit::time() const {
    if (text() == m_shown) {
        return m_time;
    }
    // Unlike acceptedTime, edited text is clamped rather than refused, and unreadable text falls
    // back to the last time set.
    const std::optional<TickTime> typed = readTypedTime(m_app, text());
    return typed ? std::clamp(*typed, m_minimum, m_maximum) : m_time;
}

std::optional<TickTime> TimeEdit::acceptedTime() const {
    if (text() == m_shown) {
        return m_time;
    }
    const std::optional<TickTime> typed = readTypedTime(m_app, text());
    if (!typed || *typed > m_maximum) {
        return std::nullopt;
    }
    if (*typed >= m_minimum) {
        return typed;
    }
    // The display cuts times down to its frames: the minimum typed as it is shown is meant.
    if (m_app.formatTime(*typed) == m_app.formatTime(m_minimum)) {
        return m_minimum;
    }
    return std::nullopt;
}

QString TimeEdit::rangeMessage() const {
    return tr("Please enter a time from %1 to %2, in seconds (such as 8.5) or as a time code.")
        .arg(QString::fromStdString(m_app.formatTime(m_minimum)),
             QString::fromStdString(m_app.formatTime(m_maximum)));
}

void TimeEdit::setRange(TickTime minimum, TickTime maximum) {
    m_minimum = minimum;
    // A maximum below the minimum collapses the range to the minimum, so the clamps stay valid.
    m_maximum = std::max(minimum, maximum);
    // Pulls the current time into the new range and refreshes the shown text.
    setTime(m_time);
}

std::optional<TickTime> askTime(QWidget* parent, const CPanZoomApp& app, const QString& title,
                                TickTime initial, TickTime minimum, TickTime maximum) {
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    auto* form = new QFormLayout(&dialog);
    auto* edit = new TimeEdit(app, &dialog);
    edit->setRange(minimum, maximum);
    // The initial time is clamped into the range just set.
    edit->setTime(initial);
    form->addRow(title + ':', edit);
    auto* problem = new QLabel(&dialog);
    problem->setObjectName("timeProblem");
    problem->setWordWrap(true);
    problem->hide();
    form->addRow(problem);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    std::optional<TickTime> chosen;
    // Ok does not close the dialog by itself: it closes only when acceptedTime gives a value;
    // `chosen` and the widgets are captured by reference and live until exec returns.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        chosen = edit->acceptedTime();
        if (chosen) {
            dialog.accept();
            return;
        }
        // Refused: the dialog stays open with the range, the text ready to be typed over.
        problem->setText(edit->rangeMessage());
        problem->show();
        edit->setFocus();
        edit->selectAll();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    // A refused Ok followed by Cancel still returns nothing.
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return chosen;
}

}  // namespace pm::ui
