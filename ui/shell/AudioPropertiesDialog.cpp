/*
 * Builds the Audio Properties window around an AudioEdit, which holds the chosen sound, its trim
 * points, fades and the project length, and an AudioTrimmer, which loads, draws and plays the
 * sound. Every user action changes the AudioEdit or the trimmer's cursor and then calls refresh. A
 * user action is a button, a drag on the trimmer, or a time field that finishes editing. Refresh
 * pushes the AudioEdit's values back into the trimmer and into every field, then enables controls
 * by whether a sound is present and whether it is playing. Accept writes the AudioEdit into the
 * record, and result does the same write on a copy. Playback is stopped before a new sound loads
 * and before the dialog closes either way.
 */
#include "ui/shell/AudioPropertiesDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "app/CPanZoomApp.h"
#include "audio/SoundTrack.h"
#include "ui/framework/MessageBox.h"
#include "ui/framework/TimeEdit.h"
#include "ui/shell/AudioTrimmer.h"
#include "ui/shell/FileDialogs.h"
#include "ui/shell/ProjectSettingsDialog.h"

namespace pm::ui {

namespace {

// Shorthand for file names, problems and formatted times going into Qt widgets.
QString text(const std::string& s) {
    return QString::fromStdString(s);
}

// The embedded copy of the project's sound when the record names it, so that the trimmer plays
// the sound the project holds.
std::shared_ptr<const std::vector<std::uint8_t>> embeddedCopy(const SoundTrack* current,
                                                              const std::string& file) {
    // Any other file, a sound that is not embedded, or no current sound gives null, and the
    // trimmer then opens the file from disk.
    return current != nullptr && current->isEmbedded() && current->fileName() == file
               ? current->embeddedBytes()
               : nullptr;
}

}  // namespace

// The widgets and connections come first. m_edit is created only after the record's sound has been
// loaded, because its sound length comes from the trimmer, and refresh runs only once m_edit
// exists.
AudioPropertiesDialog::AudioPropertiesDialog(CPanZoomApp& app, ProjectSettings& record,
                                             const SoundTrack* current, QWidget* parent)
    : QDialog(parent), m_app(app), m_record(record), m_current(current) {
    setWindowTitle(tr("Audio Properties"));
    setMinimumWidth(620);
    auto* column = new QVBoxLayout(this);

    // Each button is kept in m_buttons under its role, so refresh and button() can reach it. With
    // auto-default off, a focused push button does not become the button that Enter presses.
    const auto button = [this](Button which, const QString& label, const QString& tip) {
        auto* b = new QPushButton(label, this);
        b->setToolTip(tip);
        b->setAutoDefault(false);
        m_buttons[which] = b;
        return b;
    };
    // editingFinished comes on Enter or when focus leaves the field. The field's range is not set
    // here; refresh sets it from the sound length.
    const auto timeField = [this](const QString& tip) {
        auto* field = new TimeEdit(m_app, this);
        field->setToolTip(tip);
        connect(field, &QLineEdit::editingFinished, this, [this, field] { commitField(field); });
        return field;
    };

    // The file.
    auto* fileRow = new QHBoxLayout;
    // Read-only: the name changes only through Choose or Remove, followed by refresh.
    m_file = new QLineEdit(this);
    m_file->setReadOnly(true);
    m_file->setToolTip(tr("Current audio file"));
    fileRow->addWidget(new QLabel(tr("File:"), this));
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(button(Button::Choose, "...", tr("Select an audio file for the project")));
    fileRow->addWidget(button(Button::Remove, tr("Remove"), tr("Remove audio from project")));
    column->addLayout(fileRow);

    // The trimmer, its buttons and its times.
    auto* group = new QGroupBox(tr("Audio Trimmer"), this);
    auto* grid = new QGridLayout(group);
    m_trimmer = new AudioTrimmer(group);
    m_trimmer->setToolTip(tr("Trims and displays current audio source"));
    // The trimmer spans all six grid columns of the first row; the controls sit in the rows below.
    grid->addWidget(m_trimmer, 0, 0, 1, 6);
    grid->addWidget(
        button(Button::Play, tr("Play"), tr("Plays back audio from current cursor location")), 1,
        0);
    grid->addWidget(
        button(Button::PlayTrimmed, tr("Play Trimmed"), tr("Plays back only trimmed audio")), 1, 1);
    grid->addWidget(button(Button::Stop, tr("Stop"), tr("Stops playback")), 1, 2);
    grid->addWidget(new QLabel(tr("Cursor:"), group), 1, 3, Qt::AlignRight);
    m_cursor = timeField(tr("Changes and displays cursor location"));
    grid->addWidget(m_cursor, 1, 4);
    grid->addWidget(new QLabel(tr("In:"), group), 2, 0, Qt::AlignRight);
    m_in = timeField(tr("Trim audio: Set In time"));
    grid->addWidget(m_in, 2, 1);
    grid->addWidget(
        button(Button::SetIn, tr("Set"), tr("Trim audio: Set In time to current cursor location")),
        2, 2);
    grid->addWidget(new QLabel(tr("Out:"), group), 2, 3, Qt::AlignRight);
    m_out = timeField(tr("Trim audio: Set Out time"));
    grid->addWidget(m_out, 2, 4);
    grid->addWidget(button(Button::SetOut, tr("Set"),
                           tr("Trim audio: Set Out time to current cursor location")),
                    2, 5);
    grid->addWidget(new QLabel(tr("Fade in:"), group), 3, 0, Qt::AlignRight);
    m_fadeIn = timeField(tr("Sets audio fade-in length"));
    grid->addWidget(m_fadeIn, 3, 1);
    grid->addWidget(new QLabel(tr("Fade out:"), group), 3, 3, Qt::AlignRight);
    m_fadeOut = timeField(tr("Sets audio fade-out length"));
    grid->addWidget(m_fadeOut, 3, 4);
    column->addWidget(group, 1);

    // The lengths.
    auto* lengths = new QHBoxLayout;
    lengths->addWidget(new QLabel(tr("Audio:"), this));
    m_trimmed = timeField(tr("Sets and displays trimmed audio length"));
    lengths->addWidget(m_trimmed);
    lengths->addSpacing(12);
    lengths->addWidget(new QLabel(tr("Project:"), this));
    m_project = new QLabel(this);
    m_project->setToolTip(tr("Displays project length"));
    lengths->addWidget(m_project);
    lengths->addWidget(button(Button::ProjectFromAudio, tr("Fit Project to Audio"),
                              tr("Sets project length to trimmed audio length")));
    lengths->addStretch(1);
    column->addLayout(lengths);
    m_info = new QLabel(this);
    m_info->setToolTip(tr("Displays current audio file information"));
    column->addWidget(m_info);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &AudioPropertiesDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &AudioPropertiesDialog::reject);
    column->addWidget(buttons);

    // An empty result means the file dialog was cancelled, and nothing changes.
    connect(m_buttons[Button::Choose], &QPushButton::clicked, this, [this] {
        const QString chosen = chooseFileToOpen(this, m_app.folders(), kSoundFiles,
                                                tr("Load Audio"), text(m_edit->file()));
        if (!chosen.isEmpty()) {
            choose(chosen.toStdString());
        }
    });
    // An empty file name makes the trimmer clear its sound and return, before the AudioEdit drops
    // its own.
    connect(m_buttons[Button::Remove], &QPushButton::clicked, this, [this] {
        m_trimmer->load({}, nullptr, nullptr);
        m_edit->remove();
        refresh();
    });
    connect(m_buttons[Button::Play], &QPushButton::clicked, this,
            [this] { m_trimmer->play(false); });
    connect(m_buttons[Button::PlayTrimmed], &QPushButton::clicked, this,
            [this] { m_trimmer->play(true); });
    connect(m_buttons[Button::Stop], &QPushButton::clicked, m_trimmer, &AudioTrimmer::stop);
    connect(m_buttons[Button::SetIn], &QPushButton::clicked, this, [this] {
        m_edit->setInAtCursor(m_trimmer->position());
        refresh();
    });
    connect(m_buttons[Button::SetOut], &QPushButton::clicked, this, [this] {
        m_edit->setOutAtCursor(m_trimmer->position());
        refresh();
    });
    connect(m_buttons[Button::ProjectFromAudio], &QPushButton::clicked, this,
            &AudioPropertiesDialog::askProjectLength);
    // The trimmer reports a fraction of the sound, turned into ticks here: 0.25 of a 400-tick
    // sound gives 100. Only the cursor field changes; the AudioEdit is untouched.
    connect(m_trimmer, &AudioTrimmer::cursorMoved, this, [this](double cursor) {
        m_cursor->setTime(static_cast<TickTime>(
            std::llround(cursor * static_cast<double>(m_edit->soundLength()))));
    });
    // The trimmer never moves its handles itself. A drag goes through the AudioEdit, and refresh
    // hands the resulting times back to the trimmer with setTimes.
    connect(m_trimmer, &AudioTrimmer::inDragged, this, [this](TickTime in) {
        m_edit->setIn(in);
        refresh();
    });
    connect(m_trimmer, &AudioTrimmer::outDragged, this, [this](TickTime out) {
        m_edit->setOut(out);
        refresh();
    });
    // Controls lock while playing and unlock when playback stops, also when it reaches its end on
    // its own.
    connect(m_trimmer, &AudioTrimmer::playingChanged, this, &AudioPropertiesDialog::refresh);

    // The record's sound, as the project holds it.
    std::string problem;
    // An empty file name skips the load entirely. A failed load leaves the AudioEdit without a
    // sound length, yet the record's file is kept.
    const bool loaded =
        !record.soundFile.empty() &&
        m_trimmer->load(record.soundFile, embeddedCopy(current, record.soundFile), &problem);
    m_edit = std::make_unique<AudioEdit>(
        record, loaded ? std::optional<TickTime>(m_trimmer->soundLength()) : std::nullopt);
    refresh();
    // This must come after refresh, which otherwise overwrites the info line with the trimmer's
    // description.
    if (!problem.empty()) {
        // The sound stays the project's; it is only not here to trim.
        m_info->setText(text(problem));
    }
}

AudioPropertiesDialog::~AudioPropertiesDialog() = default;

// at() throws for a role not in the map, but the constructor adds all eight roles.
QPushButton* AudioPropertiesDialog::button(Button which) const {
    return m_buttons.at(which);
}

// Playback stops first. After a failure the AudioEdit still names the earlier sound, so the
// trimmer reloads that sound, quietly, to match it. On success the AudioEdit takes the new file
// with the length the trimmer measured.
bool AudioPropertiesDialog::choose(const std::string& file) {
    m_trimmer->stop();
    std::string problem;
    if (!m_trimmer->load(file, embeddedCopy(m_current, file), &problem)) {
        QMessageBox::warning(this, tr("Pictomove - Warning"), text(problem));
        // The trimmer holds no sound now: show the one kept again.
        if (m_edit->hasSound()) {
            m_trimmer->load(m_edit->file(), embeddedCopy(m_current, m_edit->file()), nullptr);
        }
        refresh();
        return false;
    }
    m_edit->choose(file, m_trimmer->soundLength());
    refresh();
    return true;
}

// The only place where AudioEdit state reaches the widgets. All six fields get the range 0 to the
// sound length, which is 0 without a sound, when they are also disabled. The trimmer's times are
// set before the cursor is derived from its position. Fit Project to Audio also needs the record
// to allow length edits.
void AudioPropertiesDialog::refresh() {
    const AudioEdit& e = *m_edit;
    const bool sound = e.hasSound();
    const bool playing = m_trimmer->playing();
    m_file->setText(sound ? text(e.file()) : tr("No Audio"));
    m_info->setText(text(m_trimmer->description()));
    m_trimmer->setTimes(e.soundLength(), e.in(), e.out(), e.fadeIn(), e.fadeOut());
    const TickTime length = e.soundLength();
    for (TimeEdit* field : {m_cursor, m_in, m_out, m_fadeIn, m_fadeOut, m_trimmed}) {
        field->setRange(0, length);
        field->setEnabled(sound && !playing);
    }
    m_cursor->setTime(
        static_cast<TickTime>(std::llround(m_trimmer->position() * static_cast<double>(length))));
    m_in->setTime(e.in());
    m_out->setTime(e.out());
    m_fadeIn->setTime(e.fadeIn());
    m_fadeOut->setTime(e.fadeOut());
    m_trimmed->setTime(e.trimmed());
    m_project->setText(text(m_app.formatTime(e.projectLength())));
    m_trimmer->setEnabled(sound);
    m_buttons[Button::Choose]->setEnabled(!playing);
    m_buttons[Button::Remove]->setEnabled(sound && !playing);
    m_buttons[Button::Play]->setEnabled(sound && !playing);
    m_buttons[Button::PlayTrimmed]->setEnabled(sound && !playing);
    m_buttons[Button::Stop]->setEnabled(sound && playing);
    m_buttons[Button::SetIn]->setEnabled(sound && !playing);
    m_buttons[Button::SetOut]->setEnabled(sound && !playing);
    m_buttons[Button::ProjectFromAudio]->setEnabled(sound && !playing && m_record.lengthEditable);
}

// An empty accepted time means the typed text was not taken. Refresh then puts back the value in
// force. A typed cursor becomes a fraction for the trimmer: 100 ticks of a 400-tick sound gives
// 0.25. Refresh then shows what the AudioEdit holds after the change.
void AudioPropertiesDialog::commitField(TimeEdit* field) {
    const std::optional<TickTime> typed = field->acceptedTime();
    if (!typed) {
        refresh();  // back to the value in force
        return;
    }
    if (field == m_cursor) {
        m_trimmer->setPosition(static_cast<double>(*typed) /
                               static_cast<double>(m_edit->soundLength()));
    } else if (field == m_in) {
        m_edit->setIn(*typed);
    } else if (field == m_out) {
        m_edit->setOut(*typed);
    } else if (field == m_fadeIn) {
        m_edit->setFadeIn(*typed);
    } else if (field == m_fadeOut) {
        m_edit->setFadeOut(*typed);
    } else if (field == m_trimmed) {
        m_edit->setTrimmed(*typed);
    }
    refresh();
}

// The confirmation goes through MessageMemory over the registry. If it is declined, the project
// length stays as it was.
void AudioPropertiesDialog::askProjectLength() {
    MessageMemory memory(m_app.registry());
    if (!confirmProjectLength(this, memory)) {
        return;
    }
    m_edit->setProjectLength(m_edit->projectFromTrim());
    refresh();
}

// The AudioEdit's values written over a copy, leaving m_record untouched.
ProjectSettings AudioPropertiesDialog::result() const {
    ProjectSettings r = m_record;
    m_edit->writeTo(r);
    return r;
}

// Playback stops and the AudioEdit is written into the caller's record before the dialog closes.
void AudioPropertiesDialog::accept() {
    m_trimmer->stop();
    m_edit->writeTo(m_record);
    QDialog::accept();
}

// Playback stops, and the record is left as it was.
void AudioPropertiesDialog::reject() {
    m_trimmer->stop();
    QDialog::reject();
}

}  // namespace pm::ui
