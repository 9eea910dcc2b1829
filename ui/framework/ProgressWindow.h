#pragma once

#include <QDialog>
#include <atomic>
#include <chrono>
#include <functional>

#include "core/ProgressClock.h"
#include "core/ProgressReporter.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace pm::ui {

// The window long operations report to: a status line, a bar, optionally the elapsed, remaining
// and estimated times, and Cancel. Worker threads may call every operation; what they change is
// shown by the user-interface thread, one pending update at a time however often they call.
class ProgressWindow : public QDialog, public ProgressReporter {
    Q_OBJECT
public:
    explicit ProgressWindow(QWidget* parent = nullptr);

    // The time row is hidden unless asked for.
    void showTimes(bool show);
    // The window shows once an operation has run this long (0: at once), so quick ones do not
    // flash it.
    void setShowDelay(std::chrono::milliseconds delay) { m_showDelay = delay; }

    void begin(std::string_view title) override;
    void end() override;
    void setStatusText(std::string text) override;
    void enableCancel(bool enable) override;
    void refresh() override;

    // What the window shows (tests and the status bar read it).
    int barValue() const;
    QString statusShown() const;
    // "elapsed remaining estimated", each as hh:mm:ss.
    QString timesShown() const;

    static QString clockText(int seconds);

protected:
    void reject() override;

private:
    // Runs `task` on the user-interface thread: now when called there, else queued.
    void onUiThread(std::function<void()> task);
    void updateDisplay();
    void cancelPressed();

    QLabel* m_status = nullptr;
    QProgressBar* m_bar = nullptr;
    QWidget* m_timeRow = nullptr;
    QLabel* m_elapsed = nullptr;
    QLabel* m_remaining = nullptr;
    QLabel* m_estimated = nullptr;
    QPushButton* m_cancel = nullptr;
    ProgressClock m_clock;
    std::atomic<bool> m_updatePending{false};
    std::chrono::milliseconds m_showDelay{0};
    std::chrono::steady_clock::time_point m_begunAt;
};

}  // namespace pm::ui
