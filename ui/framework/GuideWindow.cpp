/*
 * Shows a guide page in a modal dialog until the user ticks "don't show again", after which the
 * shared GuideMemory puts that topic away. showGuide picks the page file and asks the memory
 * whether the topic may show. Only then does it build the window, fade it in and beep. GuideWindow
 * loads the page and records the tick when it closes.
 */
#include "ui/framework/GuideWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QPropertyAnimation>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "core/StringTable.h"
#include "ui/framework/GuideMemory.h"

namespace pm::ui {

namespace {

constexpr int kGuideCaption = 6005;
constexpr int kFadeInMs = 500;

}  // namespace

GuideWindow::GuideWindow(const QString& page, int topic, GuideMemory& memory, QWidget* parent)
    : QDialog(parent), m_topic(topic), m_memory(memory) {
    setWindowTitle(QString::fromStdString(strings::format(kGuideCaption, {textArg("Pictomove")})));
    auto* layout = new QVBoxLayout(this);
    m_text = new QTextBrowser(this);
    // Links clicked in the page are not followed by the browser, so the guide stays on its one
    // page.
    m_text->setOpenLinks(false);
    m_text->setMinimumSize(400, 300);
    m_text->setSource(QUrl::fromLocalFile(QFileInfo(page).absoluteFilePath()));
    layout->addWidget(m_text);
    m_dontShow = new QCheckBox(tr("&Don't show this dialog again"), this);
    layout->addWidget(m_dontShow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

QString GuideWindow::shownSource() const {
    return m_text->source().toString();
}

// OK, Escape and the title bar's close button all end here, so a ticked box puts the topic away
// whichever way the dialog closes.
void GuideWindow::done(int result) {
    if (m_dontShow->isChecked()) {
        m_memory.putAway(m_topic);
    }
    QDialog::done(result);
}

GuideWindow* showGuide(QWidget* parent, GuideMemory& memory, const QString& helpFolder, int topic,
                       const QString& variant) {
    const QDir folder(helpFolder);
    QString page = folder.filePath(QStringLiteral("guide-%1.html").arg(topic));
    // E.g. topic 3 with variant "x" uses "guide-3-x.html" when that file exists and falls back to
    // "guide-3.html" otherwise.
    if (!variant.isEmpty()) {
        const QString own =
            folder.filePath(QStringLiteral("guide-%1-%2.html").arg(topic).arg(variant));
        if (QFileInfo(own).isFile()) {
            page = own;
        }
    }
    if (!memory.shouldShow(topic) || !QFileInfo(page).isFile()) {
        return nullptr;
    }
    auto* guide = new GuideWindow(page, topic, memory, parent);
    // The returned pointer is valid only until the window is closed.
    guide->setAttribute(Qt::WA_DeleteOnClose);
    // Shown without waiting here, but nothing else is done until it is read.
    guide->setWindowModality(Qt::ApplicationModal);
    // Starting transparent lets the window appear gradually instead of at full opacity. The
    // animation is a child of the guide and deletes itself when it stops.
    guide->setWindowOpacity(0.0);
    guide->show();
    auto* fade = new QPropertyAnimation(guide, "windowOpacity", guide);
    fade->setDuration(kFadeInMs);
    fade->setEndValue(1.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    QApplication::beep();
    return guide;
}

}  // namespace pm::ui
