#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>

#include "app/ProjectSettings.h"
#include "audio/tests/AudioFixtures.h"
#include "ui/framework/MessageBox.h"
#include "ui/framework/TimeEdit.h"
#include "ui/shell/AudioPropertiesDialog.h"
#include "ui/shell/AudioTrimmer.h"
#include "ui/shell/tests/TestEditor.h"

namespace pm::ui {
namespace {

constexpr TickTime s = kTicksPerSecond;
using Button = AudioPropertiesDialog::Button;

// A record of a 4 s sound trimmed from 1 s to 3 s with half-second fades, in a 20 s project.
struct Audio {
    test::TestEditor editor;
    pm::test::TempFolder folder;
    ProjectSettings record;
    Audio() {
        const AudioFormat format{8000, 2, 16};
        record.soundFile = folder.file("song.wav");
        pm::test::writeWav(record.soundFile, format, pm::test::makeSignal(format, 4 * 8000));
        record.soundIn = s;
        record.soundOut = 3 * s;
        record.soundFadeIn = record.soundFadeOut = s / 2;
        record.projectLength = 20 * s;
    }
};

void type(TimeEdit* field, const std::string& text) {
    field->setText(QString::fromStdString(text));
    emit field->editingFinished();
}

TEST(AudioPropertiesDialog, TheTrimAndFadesGoBackOnOkOnlyAndCancelChangesNothing) {
    Audio a;
    const ProjectSettings before = a.record;
    {
        AudioPropertiesDialog dialog(a.editor.app, a.record, nullptr);
        ASSERT_TRUE(dialog.edit().hasSound());
        EXPECT_EQ(dialog.edit().soundLength(), 4 * s);
        // The outline comes from its own thread, soon.
        QElapsedTimer clock;
        clock.start();
        while (dialog.trimmer().peaks().empty() && clock.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        EXPECT_FALSE(dialog.trimmer().peaks().empty());
        // Set In at the cursor, the out point typed; the fades stay.
        dialog.trimmer().setPosition(0.25);
        dialog.button(Button::SetIn)->click();
        auto fields = dialog.findChildren<TimeEdit*>();
        TimeEdit* out = nullptr;
        for (TimeEdit* f : fields) {
            if (f->toolTip() == "Trim audio: Set Out time") {
                out = f;
            }
        }
        ASSERT_NE(out, nullptr);
        type(out, "3.5");
        EXPECT_EQ(dialog.edit().in(), s);
        EXPECT_EQ(dialog.edit().out(), 7 * s / 2);
        // Fitting the project asks first; the answer OK fits it, in the dialog only.
        test::whenModalOpens([](QWidget* modal) {
            auto* box = qobject_cast<MessageDialog*>(modal);
            ASSERT_NE(box, nullptr);
            box->buttons().front()->click();  // OK
        });
        dialog.button(Button::ProjectFromAudio)->click();
        EXPECT_EQ(dialog.edit().projectLength(), 5 * s / 2);
        dialog.reject();
    }
    EXPECT_EQ(a.record.soundOut, before.soundOut);
    EXPECT_EQ(a.record.projectLength, before.projectLength);

    AudioPropertiesDialog dialog(a.editor.app, a.record, nullptr);
    dialog.trimmer().setPosition(0.5);
    dialog.button(Button::SetOut)->click();
    dialog.accept();
    EXPECT_EQ(a.record.soundOut, 2 * s);
    EXPECT_EQ(a.record.soundIn, s);
    EXPECT_EQ(a.record.soundFadeIn, s / 2);
    EXPECT_EQ(a.record.projectLength, 20 * s);
}

TEST(AudioPropertiesDialog, WithoutASoundEverySoundControlIsOffAndABrokenChoiceIsRefused) {
    Audio a;
    a.record.soundFile.clear();
    AudioPropertiesDialog dialog(a.editor.app, a.record, nullptr);
    EXPECT_FALSE(dialog.edit().hasSound());
    EXPECT_EQ(dialog.edit().soundLength(), 60 * s);
    for (const Button b : {Button::Remove, Button::Play, Button::PlayTrimmed, Button::Stop,
                           Button::SetIn, Button::SetOut, Button::ProjectFromAudio}) {
        EXPECT_FALSE(dialog.button(b)->isEnabled()) << static_cast<int>(b);
    }
    EXPECT_TRUE(dialog.button(Button::Choose)->isEnabled());
    // A file that is no sound: said so, and still no sound.
    const std::string broken = a.folder.file("broken.wav");
    pm::test::writeBytes(broken, {'R', 'I', 'F', 'F', 1, 2});
    test::whenModalOpens([](QWidget* modal) { modal->close(); });
    EXPECT_FALSE(dialog.choose(broken));
    EXPECT_FALSE(dialog.edit().hasSound());
    // A good one comes whole.
    ASSERT_TRUE(dialog.choose(a.folder.file("song.wav")));
    EXPECT_EQ(dialog.edit().in(), 0);
    EXPECT_EQ(dialog.edit().out(), 4 * s);
    EXPECT_TRUE(dialog.button(Button::Play)->isEnabled());
    EXPECT_TRUE(dialog.button(Button::ProjectFromAudio)->isEnabled());
    dialog.accept();
    EXPECT_EQ(a.record.soundFile, a.folder.file("song.wav"));

    // While a scene is open the project keeps its length: fitting it is not offered.
    a.record.lengthEditable = false;
    AudioPropertiesDialog sceneOpen(a.editor.app, a.record, nullptr);
    EXPECT_TRUE(sceneOpen.button(Button::Play)->isEnabled());
    EXPECT_FALSE(sceneOpen.button(Button::ProjectFromAudio)->isEnabled());
}

}  // namespace
}  // namespace pm::ui
