#pragma once

#include <QLineEdit>
#include <optional>

#include "core/TickTime.h"

namespace pm {
class CPanZoomApp;
}

namespace pm::ui {

// A typed time, as the command line reads one: a plain number is seconds ("8", "8.5"), a time
// code is read as the program's current time display shows it; none for text that is no time.
std::optional<TickTime> readTypedTime(const CPanZoomApp& app, const QString& text);

// A field for a time, shown in the program's current time display (seconds with hundredths, or
// a video time code) and typed as readTypedTime reads it. Text that is no time, or a time out of
// the range, stays as typed for the user to correct; acceptedTime() refuses it.
class TimeEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TimeEdit(const CPanZoomApp& app, QWidget* parent = nullptr);

    void setTime(TickTime ticks);
    // The typed time, limited to [minimum, maximum]; the time set when the text was not edited
    // or is no time.
    TickTime time() const;
    // The typed time when it is one within [minimum, maximum]; none otherwise. The minimum as
    // the display shows it counts as the minimum.
    std::optional<TickTime> acceptedTime() const;
    // What to tell the user when acceptedTime() refuses: the range in the current time display.
    QString rangeMessage() const;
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
// display; nothing when cancelled. A time it cannot take keeps it open with a message that gives
// the range.
std::optional<TickTime> askTime(QWidget* parent, const CPanZoomApp& app, const QString& title,
                                TickTime initial, TickTime minimum, TickTime maximum);

}  // namespace pm::ui
