/*
 * Shows a ProgressReporter's position as a small bar among the status bar's permanent widgets,
 * hidden until begin. begin shows the bar at zero with the title as the status message, refresh
 * maps the position to the bar and repaints, and end hides the bar and clears the message.
 */
#include "ui/shell/StatusProgress.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QStatusBar>
#include <cmath>

namespace pm::ui {

namespace {
// The bar's maximum, so a position of 0.5 shows as 500 and 1.0 as 1000.
constexpr int kRange = 1000;
}

StatusProgress::StatusProgress(QStatusBar& bar) : m_status(bar), m_bar(new QProgressBar(&bar)) {
    m_bar->setRange(0, kRange);
    m_bar->setMaximumWidth(200);
    m_bar->setTextVisible(false);
    m_bar->hide();
    m_status.addPermanentWidget(m_bar);
}

// The bar was made with the status bar as its parent, so it is deleted here and does not live on
// after the reporter.
StatusProgress::~StatusProgress() {
    m_status.removeWidget(m_bar);
    delete m_bar;
}

void StatusProgress::begin(std::string_view title) {
    ProgressReporter::begin(title);
    m_bar->setValue(0);
    m_bar->show();
    m_status.showMessage(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
    refresh();
}

void StatusProgress::end() {
    ProgressReporter::end();
    m_bar->hide();
    m_status.clearMessage();
}

void StatusProgress::refresh() {
    // Rounds rather than truncates, so a position of 0.4996 gives 500, not 499.
    m_bar->setValue(static_cast<int>(std::lround(position() * kRange)));
    // The window paints; what the user types or clicks waits for the end.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

int StatusProgress::barValue() const {
    return m_bar->value();
}

}  // namespace pm::ui
