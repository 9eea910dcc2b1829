#pragma once

#include <QDialog>
#include <optional>

#include "app/ProjectSettings.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace pm::ui {

class CPanZoomDoc;
class MessageMemory;
class TimeEdit;

// Message 511, before the project's length (and so every scene's) changes: whether the user
// agrees.
bool confirmProjectLength(QWidget* parent, MessageMemory& memory);

// Project Settings: the project's properties, the current scene's picture and length, and the
// file's meta data, on three pages. OK applies what changed as one undo step.
class ProjectSettingsDialog : public QDialog {
    Q_OBJECT
public:
    // With a scene, the dialog opens on that scene's page (the storyboard's Properties); without,
    // the scene page is the edited scene's and the page last open comes back.
    ProjectSettingsDialog(CPanZoomDoc& document, QWidget* parent = nullptr,
                          std::optional<int> sceneId = {});

    // What the pages hold now.
    ProjectSettings edited() const;
    QTabWidget* pages() const { return m_pages; }

    // Applies the edited values; the length question and any failure are shown over the dialog.
    bool applyChanges();

private:
    QWidget* makeProjectPage();
    QWidget* makeScenePage();
    QWidget* makeMetaPage();
    void showBackground();
    void showSound();
    void editSoundTimes();

    CPanZoomDoc& m_document;
    const ProjectSettings m_before;
    ProjectSettings m_values;
    // A project length the user agreed to in Audio Properties.
    std::optional<TickTime> m_agreedLength;
    QTabWidget* m_pages = nullptr;
    QPushButton* m_colour = nullptr;
    TimeEdit* m_projectLength = nullptr;
    QComboBox* m_aspect = nullptr;
    QDoubleSpinBox* m_customAspect = nullptr;
    QSpinBox* m_targetWidth = nullptr;
    QLineEdit* m_sound = nullptr;
    QLineEdit* m_picture = nullptr;
    QLabel* m_pictureInfo = nullptr;
    TimeEdit* m_sceneLength = nullptr;
    QLineEdit* m_author = nullptr;
    QLineEdit* m_category = nullptr;
    QPlainTextEdit* m_description = nullptr;
};

}  // namespace pm::ui
