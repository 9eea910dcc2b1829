#pragma once

#include "core/ProgressReporter.h"

class QProgressBar;
class QStatusBar;

namespace pm::ui {

// The progress of an operation that runs on the interface thread (a direct export), as a bar of
// 0 to 1000 in the main window's status bar: shown while the operation runs, and the window
// painted as it goes (the user's input waits meanwhile).
class StatusProgress : public ProgressReporter {
public:
    explicit StatusProgress(QStatusBar& bar);
    ~StatusProgress() override;
    StatusProgress(const StatusProgress&) = delete;
    StatusProgress& operator=(const StatusProgress&) = delete;

    void begin(std::string_view title) override;
    void end() override;
    void refresh() override;
    int barValue() const;

private:
    QStatusBar& m_status;
    QProgressBar* m_bar = nullptr;
};

}  // namespace pm::ui
