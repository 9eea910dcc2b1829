#pragma once

#include <QDialog>
#include <map>
#include <memory>

#include "app/AudioEdit.h"
#include "app/ProjectSettings.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace pm {
class CPanZoomApp;
class SoundTrack;
}  // namespace pm

namespace pm::ui {

class AudioTrimmer;
class TimeEdit;

// Audio Properties: the project's sound file, its in and out points, its fades and the project's
// length in one place, with the trimmer that shows and plays the sound. It works on a copy: OK
// writes the record back, Cancel leaves it as it was. `current` is the project's sound, whose
// embedded copy the trimmer plays while the record names it.
class AudioPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    AudioPropertiesDialog(CPanZoomApp& app, ProjectSettings& record, const SoundTrack* current,
                          QWidget* parent = nullptr);
    ~AudioPropertiesDialog() override;

    const AudioEdit& edit() const { return *m_edit; }
    AudioTrimmer& trimmer() const { return *m_trimmer; }
    // What the dialog would write on OK, into a copy of the record (tests; OK does it).
    ProjectSettings result() const;
    // The dialog's buttons, by what they do (tests press them).
    enum class Button { Choose, Remove, Play, PlayTrimmed, Stop, SetIn, SetOut, ProjectFromAudio };
    QPushButton* button(Button which) const;
    // A sound chosen with "...", as if from the file dialog; false with a message when it does
    // not load (the sound before stays).
    bool choose(const std::string& file);

    void accept() override;
    void reject() override;

private:
    void refresh();
    void commitField(TimeEdit* field);
    void askProjectLength();

    CPanZoomApp& m_app;
    ProjectSettings& m_record;
    const SoundTrack* m_current;
    std::unique_ptr<AudioEdit> m_edit;
    AudioTrimmer* m_trimmer = nullptr;
    QLineEdit* m_file = nullptr;
    QLabel* m_info = nullptr;
    TimeEdit* m_cursor = nullptr;
    TimeEdit* m_in = nullptr;
    TimeEdit* m_out = nullptr;
    TimeEdit* m_fadeIn = nullptr;
    TimeEdit* m_fadeOut = nullptr;
    TimeEdit* m_trimmed = nullptr;
    QLabel* m_project = nullptr;
    std::map<Button, QPushButton*> m_buttons;
};

}  // namespace pm::ui
