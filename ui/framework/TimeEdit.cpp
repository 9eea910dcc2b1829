#include "ui/framework/TimeEdit.h"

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

}  // namespace pm::ui
