#pragma once

#include <QLineEdit>
#include <optional>

#include "core/TickTime.h"

namespace pm {
class CPanZoomApp;
}

namespace pm::ui {

// A typed time in the program's current time display; none for a text without a number.
std::optional<TickTime> readTypedTime(const CPanZoomApp& app, const QString& text);

// A field for a time, shown and typed in the program's current time display (seconds with
// hundredths, or a video time code). A text that does not read as a time keeps the last value.
class TimeEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TimeEdit(const CPanZoomApp& app, QWidget* parent = nullptr);

    void setTime(TickTime ticks);
    // The typed time, limited to [minimum, maximum]; the time set when the text was not edited.
    TickTime time() const;
    void setRange(TickTime minimum, TickTime maximum);

private:
    const CPanZoomApp& m_app;
    TickTime m_time = 0;
    // What setTime showed: an untouched field gives back the exact time, not its rounding to
    // the display's frames.
    QString m_shown;
    TickTime m_minimum = 0;
    TickTime m_maximum = INT64_MAX;
};

// A small dialog that asks for one time between `minimum` and `maximum`, in the current time
// display; nothing when cancelled.
std::optional<TickTime> askTime(QWidget* parent, const CPanZoomApp& app, const QString& title,
                                TickTime initial, TickTime minimum, TickTime maximum);

}  // namespace pm::ui
