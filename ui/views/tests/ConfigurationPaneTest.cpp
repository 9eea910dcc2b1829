/*
 * Tests the configuration pane over a project trimmed to one edited scene. The `Pane` fixture
 * builds the document, selection, change adaptor and view context, then shows the pane, puts the
 * scene cursor at 0.5 and clears the undo history. Each test then drives the pane's fields,
 * sliders, key buttons, resets or angle disc. It checks the scene's value at 0.5 and the undo
 * count or undo name. Typing goes through real key clicks and Enter, so the field's own parsing
 * and clamping are part of what is checked.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <cmath>

#include "app/SceneSelection.h"
#include "core/KeyframeDesc.h"
#include "core/MotionParameter.h"
#include "core/MotionTables.h"
#include "core/ProjectContext.h"
#include "core/Scene.h"
#include "document/ProjectDocument.h"
#include "document/UndoHistory.h"
#include "ui/framework/ChangeHubAdaptor.h"
#include "ui/views/AngleControl.h"
#include "ui/views/ConfigurationPane.h"

namespace pm::ui {
namespace {

using KeyButton = ConfigurationPane::KeyButton;
using KeyCommand = ConfigurationPane::KeyCommand;
using KeyMenu = ConfigurationPane::KeyMenu;

// The pane over a project of one scene, edited, its cursor between its keys.
struct Pane {
    ProjectDocument document;
    SceneSelection selection;
    ChangeHubAdaptor changes{document.context(), &selection};
    // The context binds to the three members above, so it must stay declared after them: members
    // are built in declaration order, and moving it up would bind it to unbuilt objects.
    ViewContext context{.document = document, .selection = selection, .changes = changes};
    std::unique_ptr<ConfigurationPane> pane;

    Pane() {
        Project& project = document.context().project();
        // Scenes are deleted from index 0 until one is left, so `scene()` at index 0 is always the
        // only scene.
        while (project.sceneCount() > 1) {
            project.deleteScene(0, true);
        }
        pane = std::make_unique<ConfigurationPane>("Configuration", context);
        pane->resize(400, 500);
        pane->show();
        project.selectScene(project.idAt(0));
        // The cursor sits at 0.5, and `value()` also evaluates at 0.5, so typed values land
        // exactly where they are read back.
        EXPECT_TRUE(scene().setCursor(0.5f));
        // The history is cleared after setup so that `steps()` counts only what each test does,
        // starting from 0.
        document.history().clear();
        document.history().record(4006);
        // Queued change notifications are delivered before the first check reads the pane.
        QCoreApplication::processEvents();
    }
    Scene& scene() { return *document.context().project().sceneAt(0); }
    // This always evaluates at 0.5, even after a test moves the cursor elsewhere.
    float value(int parameter) { return scene().evaluate(parameter, 0.5f); }
    int steps() { return document.history().undoCount(); }
    std::string undoName() { return document.history().undoName().value_or(""); }
    // Types into a field and presses Enter.
    void type(ConfigControl control, const QString& text) {
        QDoubleSpinBox* field = pane->field(control);
        field->setFocus();
        // The whole text is selected so the typed text replaces the shown value instead of being
        // appended to it.
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        pane->setFocus();
        // Delivers the change the pane makes on Enter before the caller checks the scene.
        QCoreApplication::processEvents();
    }
};

TEST(ConfigurationPane, ShowsTheValuesAtTheCursorInTheirUnits) {
    Pane p;
    ASSERT_TRUE(p.pane->showsPages());
    const double w = p.scene().picture().width();
    // PosX is stored as a fraction of the picture width and shown in rounded pixels: 0.5 on a
    // 1000-pixel picture shows 500, and the field's maximum is three widths.
    EXPECT_EQ(p.pane->field(ConfigControl::PosX)->value(), std::round(p.value(PosX) * w));
    EXPECT_EQ(p.pane->field(ConfigControl::PosX)->maximum(), 3.0 * w);
    EXPECT_EQ(p.pane->slider(ConfigControl::PosX)->value(),
              p.pane->field(ConfigControl::PosX)->value());
    // An angle of -7.5 shows as one full turn and 69.7 degrees, on the disc too.
    GestureEdit edit(p.document);
    // The angle is in radians: -7.5 rad is about -429.7 degrees, which is 360 + 69.7 in size.
    // Hence 1 turn and 69.7 in the fields, with no sign in either.
    edit.setValues(p.scene(), {{Angle, -7.5f}});
    QCoreApplication::processEvents();
    EXPECT_EQ(p.pane->field(ConfigControl::Turns)->value(), 1.0);
    EXPECT_NEAR(p.pane->field(ConfigControl::AngleZ)->value(), 69.7, 0.05);
    EXPECT_NEAR(p.pane->angles().rotation(), 69.7, 0.05);
    // The cursor moved: the values there.
    p.scene().setCursor(0.0f);
    QCoreApplication::processEvents();
    EXPECT_EQ(p.pane->field(ConfigControl::Turns)->value(), 0.0);
    // Editing the whole project: nothing to show.
    p.document.context().project().selectScene(-1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(p.pane->showsPages());
}

TEST(ConfigurationPane, TypedValuesAreKeysAtTheCursorClampedAndNumbersOnly) {
    Pane p;
    const double w = p.scene().picture().width();
    p.type(ConfigControl::PosX, "100");
    // 100 typed pixels are stored as 100 / w.
    EXPECT_NEAR(p.value(PosX), 100.0 / w, 1e-6);
    KeyframeDesc key;
    float distance = 1.0f;
    int index = 0;
    // The call fills distance and index. A distance of 0 shows the typed value became a key
    // exactly at the cursor.
    ASSERT_TRUE(p.scene().nearestKey(PosX, 0.5f, distance, index));
    EXPECT_EQ(distance, 0.0f);
    EXPECT_EQ(p.steps(), 1);
    // Past the range: the end, shown as the end.
    p.type(ConfigControl::Blur, "250");
    // 250 is clamped to 100, and the field shows 100 rather than the typed text. It still makes
    // one step.
    EXPECT_FLOAT_EQ(p.value(Blur), 100.0f);
    EXPECT_EQ(p.pane->field(ConfigControl::Blur)->value(), 100.0);
    EXPECT_EQ(p.steps(), 2);
    // Letters are not taken: nothing changes and no step is made.
    p.type(ConfigControl::OffX, "abc");
    EXPECT_FLOAT_EQ(p.value(OffX), 0.0f);
    EXPECT_EQ(p.steps(), 2);
    // The same value again writes nothing.
    p.type(ConfigControl::PosX, "100");
    EXPECT_EQ(p.steps(), 2);
}

TEST(ConfigurationPane, ASliderDragIsOneStep) {
    Pane p;
    QSlider* blur = p.pane->slider(ConfigControl::Blur);
    // With the slider held down, each setValue changes the scene live but records nothing. The
    // step comes only on release.
    blur->setSliderDown(true);
    for (const int v : {10, 20, 35}) {
        blur->setValue(v);
    }
    EXPECT_FLOAT_EQ(p.value(Blur), 35.0f);
    EXPECT_EQ(p.steps(), 0);
    blur->setSliderDown(false);
    emit blur->sliderReleased();
    EXPECT_EQ(p.steps(), 1);
    ASSERT_TRUE(p.document.history().undo());
    // Undoing the one drag step takes the value from 35 back to 0.
    EXPECT_FLOAT_EQ(p.value(Blur), 0.0f);
    // A key on the slider is a step of its own.
    blur->setValue(blur->value() + 1);
    EXPECT_EQ(p.steps(), 1);
}

TEST(ConfigurationPane, KeyButtonsTellTheKeysAndTheirMenusEditThem) {
    Pane p;
    MotionTables& tables = p.document.context().tables();
    // Unlocked, X can be keyed without Y, which the mixed menu below needs.
    tables.setLocked(GroupPosition, false);
    EXPECT_FALSE(p.pane->onKey(KeyButton::PosX));
    EXPECT_EQ(p.pane->keyMenu(KeyButton::PosX), KeyMenu::NotOnKey);
    p.pane->runKeyCommand(KeyButton::PosX, KeyCommand::Add);
    EXPECT_TRUE(p.pane->onKey(KeyButton::PosX));
    EXPECT_EQ(p.undoName(), "Keyframe Added");
    // X on a key and Y not: the group's menu is the mixed one.
    EXPECT_EQ(p.pane->keyMenu(KeyButton::Position), KeyMenu::MixKeys);
    // The group counts as on a key when any of its members is.
    EXPECT_TRUE(p.pane->onKey(KeyButton::Position));
    const auto mixed = p.pane->keyCommands(KeyButton::Position);
    EXPECT_EQ(mixed.front(), KeyCommand::Add);
    EXPECT_EQ(mixed[1], KeyCommand::Delete);
    p.pane->runKeyCommand(KeyButton::Position, KeyCommand::Add);
    EXPECT_EQ(p.pane->keyMenu(KeyButton::Position), KeyMenu::OnKey);
    // With the group locked, deleting X's key takes Y's too.
    tables.setLocked(GroupPosition, true);
    p.pane->runKeyCommand(KeyButton::PosX, KeyCommand::Delete);
    EXPECT_EQ(p.pane->keyMenu(KeyButton::Position), KeyMenu::NotOnKey);
    EXPECT_EQ(p.undoName(), "Keyframe Deleted");
    // The next key of the value.
    KeyframeDesc end;
    end.value = 0.7f;
    end.mask = KF_VALUE;
    // A nonzero return means the key was set. At time 1.0 it is the next PosX key after the cursor
    // at 0.5.
    ASSERT_NE(p.scene().setKeyAtTime(PosX, 1.0f, end), 0);
    p.pane->runKeyCommand(KeyButton::PosX, KeyCommand::Next);
    EXPECT_EQ(p.scene().cursor(), 1.0f);
    // Blur has no keys here, yet the global command still moves the cursor, to 0.0.
    p.pane->runKeyCommand(KeyButton::Blur, KeyCommand::PreviousGlobal);
    EXPECT_EQ(p.scene().cursor(), 0.0f);
}

TEST(ConfigurationPane, ResetsAndTheDiscWriteAtTheCursor) {
    Pane p;
    p.type(ConfigControl::PosX, "10");
    p.pane->reset(ConfigurationPane::Reset::Position);
    // Resetting Position puts PosX back at 0.5 after the typed 10 pixels.
    EXPECT_FLOAT_EQ(p.value(PosX), 0.5f);
    p.type(ConfigControl::CamDist, "20");
    p.pane->reset(ConfigurationPane::Reset::Perspective);
    EXPECT_FLOAT_EQ(p.value(CamDist), 80.0f);
    // The disc's tilt writes both tilts as one change.
    const int before = p.steps();
    emit p.pane->angles().tiltChanged(30.0, -15.0, true);
    // The disc's tilts come in degrees and are stored in radians: 30 becomes 30·π/180.
    EXPECT_NEAR(p.value(CamAngleA), 30.0 * M_PI / 180.0, 1e-5);
    EXPECT_NEAR(p.value(CamAngleB), -15.0 * M_PI / 180.0, 1e-5);
    EXPECT_EQ(p.steps(), before + 1);
    p.pane->reset(ConfigurationPane::Reset::CameraAngles);
    EXPECT_FLOAT_EQ(p.value(CamAngleA), 0.0f);
}

}  // namespace
}  // namespace pm::ui
