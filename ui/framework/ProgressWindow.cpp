/*
 * Implements a progress reporter as a modal dialog whose widgets are touched only on the object's
 * own thread: each override first records the value in the ProgressReporter base and then updates
 * the widgets directly or queues that work. From a worker, refresh posts at most one queued
 * updateDisplay until that update runs and clears the pending flag. From the user-interface thread
 * it updates and then runs events for a short slice so painting and Cancel get through. The window
 * appears only once the show delay has passed since begin, and hides on end.
 */
#include "ui/framework/ProgressWindow.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include "core/StringTable.h"

namespace pm::ui {

namespace {

// The bar counts in thousandths: a position of 0.25 shows as 250.
constexpr int kBarRange = 1000;
constexpr int kCancellingText = 2031;
// How long a refresh on the user-interface thread lets pending events (painting, Cancel) run.
constexpr int kEventSliceMs = 10;

}  // namespace

ProgressWindow::ProgressWindow(QWidget* parent) : QDialog(parent) {
    setWindowModality(Qt::ApplicationModal);
    setMinimumWidth(360);
    auto* layout = new QVBoxLayout(this);
    m_status = new QLabel(this);
    m_status->setTextFormat(Qt::PlainText);
    layout->addWidget(m_status);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, kBarRange);
    m_bar->setTextVisible(false);
    layout->addWidget(m_bar);

    m_timeRow = new QWidget(this);
    auto* times = new QGridLayout(m_timeRow);
    times->setContentsMargins(0, 0, 0, 0);
    // Each time takes two grid columns, label then value: column 1 puts Elapsed at 2 and its value
    // at 3.
    const auto addTime = [this, times](int column, const QString& label) {
        times->addWidget(new QLabel(label, m_timeRow), 0, column * 2);
        auto* value = new QLabel(clockText(0), m_timeRow);
        times->addWidget(value, 0, column * 2 + 1);
        return value;
    };
    m_estimated = addTime(0, tr("Estimated:"));
    m_elapsed = addTime(1, tr("Elapsed:"));
    m_remaining = addTime(2, tr("Remaining:"));
    layout->addWidget(m_timeRow);
    m_timeRow->hide();

    m_cancel = new QPushButton(tr("Cancel"), this);
    layout->addWidget(m_cancel, 0, Qt::AlignRight);
    connect(m_cancel, &QPushButton::clicked, this, &ProgressWindow::cancelPressed);
}

// Negative seconds show as zero; 3725 gives 01:02:05.
QString ProgressWindow::clockText(int seconds) {
    seconds = std::max(seconds, 0);
    return QString::asprintf("%02i:%02i:%02i", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

void ProgressWindow::showTimes(bool show) {
    onUiThread([this, show] {
        m_timeRow->setVisible(show);
        adjustSize();
    });
}

void ProgressWindow::onUiThread(std::function<void()> task) {
    if (QThread::currentThread() == thread()) {
        task();
    } else {
        QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
    }
}

void ProgressWindow::begin(std::string_view title) {
    ProgressReporter::begin(title);
    onUiThread(
        [this, text = QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()))] {
            // A fresh clock and start time for each operation, so the times and the show delay
            // count from this begin.
            m_clock = ProgressClock{};
            m_begunAt = std::chrono::steady_clock::now();
            setWindowTitle(text);
            m_cancel->setEnabled(cancelEnabled());
            updateDisplay();
        });
}

void ProgressWindow::end() {
    ProgressReporter::end();
    onUiThread([this] {
        updateDisplay();
        hide();
    });
}

void ProgressWindow::setStatusText(std::string text) {
    ProgressReporter::setStatusText(std::move(text));
    refresh();
}

void ProgressWindow::enableCancel(bool enable) {
    ProgressReporter::enableCancel(enable);
    onUiThread([this, enable] { m_cancel->setEnabled(enable && !cancelled()); });
}

void ProgressWindow::refresh() {
    if (QThread::currentThread() == thread()) {
        updateDisplay();
        // The operation runs on this thread: let the window paint and Cancel be pressed.
        QCoreApplication::processEvents(QEventLoop::AllEvents, kEventSliceMs);
        return;
    }
    // One queued update at a time: a worker reporting every pixel row must not flood the queue.
    if (!m_updatePending.exchange(true)) {
        QMetaObject::invokeMethod(
            this, [this] { updateDisplay(); }, Qt::QueuedConnection);
    }
}

void ProgressWindow::updateDisplay() {
    // Cleared first, so a report made while this update runs queues another instead of being lost.
    m_updatePending = false;
    // Showing happens here and not in begin, so an operation that ends before the delay never
    // shows the window.
    if (active() && !isVisible() && std::chrono::steady_clock::now() - m_begunAt >= m_showDelay) {
        show();
        raise();
        activateWindow();
    }
    const double at = position();
    m_bar->setValue(static_cast<int>(at * kBarRange));
    // Once cancelled, a fixed text from the string table replaces the operation's status.
    m_status->setText(cancelled() ? QString::fromUtf8(strings::find(kCancellingText))
                                  : QString::fromStdString(statusText()));
    // The clock only advances while the time row is shown.
    if (m_timeRow->isVisible()) {
        m_clock.update(at);
        m_elapsed->setText(clockText(m_clock.elapsed()));
        m_remaining->setText(clockText(m_clock.remaining()));
        m_estimated->setText(clockText(m_clock.estimated()));
    }
}

void ProgressWindow::cancelPressed() {
    cancel();
    m_cancel->setEnabled(false);
    updateDisplay();
}

// Without an enabled Cancel, Escape and the close box do nothing, so the window stays until end().
void ProgressWindow::reject() {
    // Escape and the close box cancel; the window goes when the operation ends.
    if (m_cancel->isEnabled()) {
        cancelPressed();
    }
}

int ProgressWindow::barValue() const {
    return m_bar->value();
}

QString ProgressWindow::statusShown() const {
    return m_status->text();
}

QString ProgressWindow::timesShown() const {
    return QStringLiteral("%1 %2 %3")
        .arg(m_elapsed->text(), m_remaining->text(), m_estimated->text());
}

}  // namespace pm::ui
