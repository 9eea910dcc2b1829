/*
 * Shows the program's HTML help in one reusable top-level window. Every show call resolves a file
 * and an optional anchor and refuses unreadable files. It then points the browser there and brings
 * the window to the front. Context help turns a help key into a "topic-N" anchor in the contents
 * page through a fixed table.
 */
#include "ui/framework/HelpWindow.h"

#include <QDir>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace pm::ui {

namespace {

struct KeyTopic {
    int key;
    int topic;
};
// Help keys and their topics; a key not listed shows the contents' topic.
constexpr KeyTopic kTopics[] = {
    {101, 0},   {200, 11},  {107, 11},  {115, 17},  {106, 12},  {105, 13},  {110, 14},
    {112, 15},  {306, 16},  {305, 16},  {304, 16},  {114, 16},  {300, 50},  {301, 51},
    {308, 52},  {201, 53},  {202, 54},  {203, 55},  {204, 56},  {309, 57},  {253, 102},
    {252, 103}, {250, 104}, {251, 105}, {255, 108}, {256, 109}, {254, 107}, {1003, 106},
    {109, 200}, {102, 201}, {103, 202}, {104, 203}, {113, 204},
};

}  // namespace

// Qt::Window makes this a separate top-level window even when it has a parent.
HelpWindow::HelpWindow(QString helpFile, QWidget* parent)
    : QWidget(parent, Qt::Window), m_helpFile(std::move(helpFile)) {
    setWindowTitle(tr("Pictomove Help"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_browser = new QTextBrowser(this);
    m_browser->setOpenExternalLinks(true);
    layout->addWidget(m_browser);
    resize(640, 720);
}

// Linear search where the first match wins. A key not listed, such as 999, gives 0 and so the
// anchor "topic-0".
int HelpWindow::topicFor(int key) {
    for (const KeyTopic& entry : kTopics) {
        if (entry.key == key) {
            return entry.topic;
        }
    }
    return 0;
}

bool HelpWindow::showPage(const QString& file, const QString& anchor) {
    const QFileInfo info(file);
    if (!info.isFile() || !info.isReadable()) {
        return false;
    }
    QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
    if (!anchor.isEmpty()) {
        url.setFragment(anchor);
    }
    m_browser->setSource(url);
    // Together these three bring back a window that is already open but hidden or behind the
    // editor.
    show();
    raise();
    activateWindow();
    return true;
}

bool HelpWindow::showContents() {
    return showPage(m_helpFile, {});
}

bool HelpWindow::showIndex() {
    // E.g. a help file "/help/contents.html" gives "/help/index.html".
    return showPage(QFileInfo(m_helpFile).dir().filePath("index.html"), {});
}

bool HelpWindow::showTopicOf(int key) {
    return showPage(m_helpFile, QStringLiteral("topic-%1").arg(topicFor(key)));
}

QString HelpWindow::shownSource() const {
    return m_browser->source().toString();
}

}  // namespace pm::ui
