#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pm::ui {

// "Could not find or open file": shows the path of a picture or sound that a project names but
// that cannot be read, lets the user browse to it or type it, and answers with the path to try
// (Retry) or with none (the built-in picture, or no sound). For pictures it also asks whether the
// other missing pictures should be looked for in the same folder.
class MissingFileDialog : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Picture, Sound };
    // Chooses a file for "...", starting from the path shown; empty when the user cancels.
    using Browser = std::function<QString(const QString& shown)>;

    // `reason` (shown when not empty) says what went wrong with the file.
    MissingFileDialog(Kind kind, const QString& path, const QString& reason, bool searchSameFolder,
                      Browser browse, QWidget* parent = nullptr);

    // The path to try; empty when the user gave up on the file.
    QString answer() const { return m_answer; }
    bool searchSameFolder() const;

    QLineEdit* pathField() const { return m_path; }
    QPushButton* retryButton() const { return m_retry; }
    QPushButton* giveUpButton() const { return m_giveUp; }
    QPushButton* browseButton() const { return m_browse; }
    // Null without a reason.
    QLabel* reasonLabel() const { return m_reason; }
    // Null for a sound.
    QCheckBox* searchBox() const { return m_search; }

private:
    QLabel* m_reason = nullptr;
    QLineEdit* m_path = nullptr;
    QPushButton* m_browse = nullptr;
    QCheckBox* m_search = nullptr;
    QPushButton* m_retry = nullptr;
    QPushButton* m_giveUp = nullptr;
    QString m_answer;
};

}  // namespace pm::ui
