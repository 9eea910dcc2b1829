#pragma once

#include <QDialog>

class QCheckBox;
class QTextBrowser;

namespace pm::ui {

class GuideMemory;

// A guide: a short page about the part of the program the user has just met, with OK and
// "Don't show this dialog again". It is modal: the program waits for it to be read.
class GuideWindow : public QDialog {
    Q_OBJECT
public:
    GuideWindow(const QString& page, int topic, GuideMemory& memory, QWidget* parent = nullptr);

    QCheckBox* dontShowBox() const { return m_dontShow; }
    QString shownSource() const;

protected:
    void done(int result) override;

private:
    int m_topic;
    GuideMemory& m_memory;
    QTextBrowser* m_text = nullptr;
    QCheckBox* m_dontShow = nullptr;
};

// Shows guide `topic` from "guide-<topic>.html" in `helpFolder` (or "guide-<topic>-<variant>.html"
// where there is one, for the way the program runs) unless guides are off, it was put away, or it
// has no page; the window deletes itself when closed. Null when nothing shows.
GuideWindow* showGuide(QWidget* parent, GuideMemory& memory, const QString& helpFolder, int topic,
                       const QString& variant = {});

}  // namespace pm::ui
