/*
 * Checks that the project settings dialog turns its pages' edits into one undoable step. With no
 * scene selected, the scene length is locked and applying nothing records nothing. With a scene
 * open, the project length is locked, and changes to aspect, assumed width, scene length and
 * author land together under one undo name.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>

#include "core/MessageIds.h"
#include "core/ProjectContext.h"
#include "document/ProjectDocument.h"
#include "document/UndoHistory.h"
#include "store/StoreKey.h"
#include "ui/framework/TimeEdit.h"
#include "ui/shell/ProjectSettingsDialog.h"
#include "ui/shell/tests/TestEditor.h"

namespace pm::ui {
namespace {

TEST(ProjectSettingsDialog, ThePagesEditTheProjectAsOneStep) {
    test::TestEditor editor;
    Project& project = editor.doc.context().project();
    ASSERT_GE(project.insertSceneAt(0, "", 3 * kTicksPerSecond), 0);
    // Records a step first, so the undo name shows whether the dialog later adds one of its own.
    editor.doc.document().history().record(msg::kKeyframeAdded);

    {
        // In project editing the scene page has nothing to edit.
        project.selectScene(-1);
        ProjectSettingsDialog dialog(editor.doc);
        EXPECT_FALSE(dialog.findChild<TimeEdit*>("sceneLength")->isEnabled());
        EXPECT_TRUE(dialog.findChild<TimeEdit*>("projectLength")->isEnabled());
        EXPECT_FALSE(dialog.applyChanges());  // nothing changed, no step
        EXPECT_EQ(editor.doc.undoName(), "Keyframe Added");
    }

    project.selectScene(project.idAt(0));
    ProjectSettingsDialog dialog(editor.doc);
    ASSERT_TRUE(dialog.findChild<TimeEdit*>("sceneLength")->isEnabled());
    // The project's length cannot change while a scene is open.
    EXPECT_FALSE(dialog.findChild<TimeEdit*>("projectLength")->isEnabled());
    // Takes the first combo box and double spin box found. The custom ratio field stays locked
    // until the aspect is switched to Custom.
    auto* aspect = dialog.findChild<QComboBox*>();
    auto* custom = dialog.findChild<QDoubleSpinBox*>();
    ASSERT_TRUE(aspect && custom);
    EXPECT_FALSE(custom->isEnabled());
    aspect->setCurrentIndex(2);  // Custom
    EXPECT_TRUE(custom->isEnabled());
    custom->setValue(2.35);
    dialog.findChild<QSpinBox*>()->setValue(1920);
    auto* sceneLength = dialog.findChild<TimeEdit*>("sceneLength");
    ASSERT_NE(sceneLength, nullptr);
    // The length is typed in the app's own time format, so it goes through the same parsing as a
    // user's entry.
    sceneLength->setText(QString::fromStdString(editor.app.formatTime(4 * kTicksPerSecond)));
    // The author is the first line edit on the third page.
    const QList<QLineEdit*> edits = dialog.pages()->widget(2)->findChildren<QLineEdit*>();
    ASSERT_FALSE(edits.isEmpty());
    edits[0]->setText("Ann");

    // Returns true because something changed, and all the edits above go in as one step.
    ASSERT_TRUE(dialog.applyChanges());
    EXPECT_DOUBLE_EQ(project.vAspRatio(), 2.35);
    // Kept in the user's settings too, as the project format has it.
    StoreKeyPtr render = editor.app.registry().openUserKey("PzRenderSettings", false);
    ASSERT_TRUE(render);
    EXPECT_DOUBLE_EQ(render->getDouble("VAspRatio", 0.0), 2.35);
    EXPECT_EQ(project.assumedWidth(), 1920);
    EXPECT_EQ(project.lengthOf(project.idAt(0)), 4 * kTicksPerSecond);
    EXPECT_EQ(ProjectSettings::read(editor.doc.document()).author, "Ann");
    EXPECT_EQ(editor.doc.undoName(), "Project Settings Changed");
    EXPECT_TRUE(editor.doc.modified());
    // One undo takes back every change at once: the scene length returns to 3 s, and the aspect
    // ratio is restored with it.
    ASSERT_TRUE(editor.doc.undo());
    EXPECT_EQ(project.lengthOf(project.idAt(0)), 3 * kTicksPerSecond);
    EXPECT_NE(project.vAspRatio(), 2.35);
}

}  // namespace
}  // namespace pm::ui
