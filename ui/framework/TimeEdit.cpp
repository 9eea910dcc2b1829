#include "ui/framework/TimeEdit.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <algorithm>

#include "app/CPanZoomApp.h"

namespace pm::ui {

std::optional<TickTime> readTypedTime(const CPanZoomApp& app, const QString& text) {
    const std::string typed = text.trimmed().toStdString();
    if (typed.find_first_of("0123456789") == std::string::npos) {
        return std::nullopt;
    }
    return app.parseTime(typed);
}

TimeEdit::TimeEdit(const CPanZoomApp& app, QWidget* parent) : QLineEdit(parent), m_app(app) {
    connect(this, &QLineEdit::editingFinished, this, [this] {
        if (text() != m_shown) {
            setTime(time());
        }
    });
}

void TimeEdit::setTime(TickTime ticks) {
    m_time = std::clamp(ticks, m_minimum, m_maximum);
    m_shown = QString::fromStdString(m_app.formatTime(m_time));
    setText(m_shown);
}

TickTime TimeEdit::time() const {
    if (text() == m_shown) {
        return m_time;
    }
    const std::optional<TickTime> typed = readTypedTime(m_app, text());
    return typed ? std::clamp(*typed, m_minimum, m_maximum) : m_time;
}

void TimeEdit::setRange(TickTime minimum, TickTime maximum) {
    m_minimum = minimum;
    m_maximum = std::max(minimum, maximum);
    setTime(m_time);
}

std::optional<TickTime> askTime(QWidget* parent, const CPanZoomApp& app, const QString& title,
                                TickTime initial, TickTime minimum, TickTime maximum) {
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    auto* form = new QFormLayout(&dialog);
    auto* edit = new TimeEdit(app, &dialog);
    edit->setRange(minimum, maximum);
    edit->setTime(initial);
    form->addRow(title + ':', edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return edit->time();
}

}  // namespace pm::ui
