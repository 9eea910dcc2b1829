#pragma once

#include <QString>
#include <QWidget>

class QTextBrowser;

namespace pm::ui {

// The program's help: HTML pages beside the help file, shown in a window of their own that stays
// open beside the editor. Context help goes to the topic a key stands for.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    // `helpFile` is the contents page; the index page is "index.html" beside it.
    explicit HelpWindow(QString helpFile, QWidget* parent = nullptr);

    // False when the page cannot be read (the caller says that help cannot be launched).
    bool showContents();
    bool showIndex();
    bool showTopicOf(int key);

    // The topic of a help key (a bar's id, a dialog's, a toolbar's); 0 for keys without one.
    static int topicFor(int key);
    // The page and anchor shown (tests).
    QString shownSource() const;

private:
    bool showPage(const QString& file, const QString& anchor);

    QString m_helpFile;
    QTextBrowser* m_browser = nullptr;
};

}  // namespace pm::ui
