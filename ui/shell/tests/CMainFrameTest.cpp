/*
 * Checks the main window as users reach it: one action per command-table entry with its keys and
 * prompt, docks and toolbars in creation order, a caption and undo item that follow the document,
 * and saved layouts that bring back bars and fit the screen. Each test builds a TestEditor and a
 * CMainFrame on its document, then drives actions, the application state or widgets. It often
 * calls refreshCommands before reading enabled or checked states. Layout and preference tests
 * write to the editor's registry and read it back through LayoutStore, MessageMemory or
 * loadPreferences.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include "app/AppRegistry.h"
#include "app/CPanZoomApp.h"
#include "app/CommandLine.h"
#include "core/MessageIds.h"
#include "core/MotionParameter.h"
#include "core/ProjectContext.h"
#include "core/Scene.h"
#include "document/ProjectDocument.h"
#include "document/UndoHistory.h"
#include "ui/framework/CommandIds.h"
#include "ui/framework/CommandTable.h"
#include "ui/framework/MessageWord.h"
#include "ui/framework/PreferenceSheet.h"
#include "ui/framework/SkinStyle.h"
#include "ui/shell/CMainFrame.h"
#include "ui/shell/CPanZoomDoc.h"
#include "ui/shell/DockShares.h"
#include "ui/shell/FileCommands.h"
#include "ui/shell/LayoutCommands.h"
#include "ui/shell/LayoutStore.h"
#include "ui/shell/WindowPlacement.h"
#include "ui/shell/tests/TestEditor.h"
#include "ui/views/CViewMain.h"
#include "ui/views/ConfigurationPane.h"
#include "ui/views/ProjectPane.h"
#include "ui/views/StoryboardView.h"
#include "ui/views/TimelineState.h"
#include "ui/views/TimelineView.h"
#include "ui/views/WorkspaceView.h"

namespace pm::ui {
namespace {

using test::TestEditor;

// Each command-table entry must map to an action whose shortcuts match its keys one to one, none
// of them empty, and whose status tip is its prompt.
TEST(CMainFrame, EveryCommandIsAnActionWithItsKeys) {
    TestEditor editor;
    CPanZoomDoc& doc = editor.doc;
    CMainFrame frame(doc);
    for (const Command& c : commandTable()) {
        QAction* a = frame.action(c.id);
        ASSERT_NE(a, nullptr) << c.id;
        ASSERT_EQ(a->shortcuts().size(), static_cast<qsizetype>(c.keys.size())) << c.id;
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            EXPECT_FALSE(a->shortcuts()[static_cast<qsizetype>(i)].isEmpty())
                << c.id << " " << c.keys[i];
        }
        EXPECT_EQ(a->statusTip().toStdString(), c.prompt);
    }
    // There is one top-level menu per mainMenu entry.
    EXPECT_EQ(frame.menuBar()->actions().size(), static_cast<qsizetype>(mainMenu().size()));
    // What is built is enabled; what is not yet built is there and disabled.
    EXPECT_TRUE(frame.action(cmd::kOpen)->isEnabled());
    EXPECT_TRUE(frame.action(cmd::kExit)->isEnabled());
    EXPECT_FALSE(frame.action(cmd::kRenderVideo)->isEnabled());
    EXPECT_FALSE(frame.action(cmd::kUndo)->isEnabled());
}

// findChildren returns children in creation order, so these lists check both the order and the
// object names the layouts are stored under.
TEST(CMainFrame, PanesAndBarsAreMadeInOrderWithTheirProfileNames) {
    TestEditor editor;
    CPanZoomDoc& doc = editor.doc;
    CMainFrame frame(doc);
    QStringList docks;
    for (QDockWidget* d : frame.findChildren<QDockWidget*>()) {
        docks << d->objectName();
    }
    EXPECT_EQ(docks,
              (QStringList{"BarProject", "BarPreview", "BarConfig", "BarSpline", "BarInfo"}));
    QStringList bars;
    for (QToolBar* t : frame.findChildren<QToolBar*>()) {
        bars << t->objectName();
    }
    EXPECT_EQ(bars, (QStringList{"Main", "Navigation", "EditMode", "PreviewOptions", "Toolbar"}));

    // Shown, so that isVisible on the dock reflects the toggle.
    frame.show();
    QAction* preview = frame.action(cmd::kShowPreview);
    // Refreshed so the checked state is read from the dock's visibility.
    frame.refreshCommands();
    EXPECT_TRUE(preview->isChecked());
    preview->trigger();
    EXPECT_FALSE(frame.findChild<QDockWidget*>("BarPreview")->isVisible());
    EXPECT_FALSE(preview->isChecked());
    frame.action(cmd::kShowStatusBar)->trigger();
    EXPECT_FALSE(frame.statusBar()->isVisible());
}

TEST(CMainFrame, TheCaptionAndTheUndoItemFollowTheDocument) {
    QTemporaryDir dir;
    TestEditor editor;
    CPanZoomDoc& doc = editor.doc;
    CMainFrame frame(doc);
    EXPECT_EQ(frame.windowTitle(), "Untitled[*] - Pictomove");
    EXPECT_FALSE(frame.isWindowModified());
    Project& project = doc.context().project();
    const int base = project.sceneCount();
    // The scene is inserted directly and the step recorded afterwards, as a drag would; the window
    // still learns of the change.
    ASSERT_GE(project.insertSceneAt(0, "", 3 * kTicksPerSecond), 0);
    // A step recorded after its change was told (as a drag's is) reaches the window too.
    doc.document().history().record(msg::kKeyframeAdded);
    EXPECT_TRUE(frame.isWindowModified());
    // The undo item's text carries the name of the recorded step.
    EXPECT_EQ(frame.action(cmd::kUndo)->text(), "&Undo Keyframe Added");
    EXPECT_TRUE(frame.action(cmd::kUndo)->isEnabled());
    // Undoing the only step removes the scene and makes the document unmodified again.
    frame.action(cmd::kUndo)->trigger();
    EXPECT_EQ(project.sceneCount(), base);
    EXPECT_FALSE(frame.isWindowModified());
    EXPECT_TRUE(frame.action(cmd::kRedo)->isEnabled());

    QString error;
    ASSERT_TRUE(doc.saveAs(dir.filePath("trip.mzp"), &error));
    EXPECT_EQ(frame.windowTitle(), "trip.mzp[*] - Pictomove");

    // Opened, the project is first among the recent ones in the File menu.
    ASSERT_TRUE(frame.openProject(dir.filePath("trip.mzp")));
    QMenu* file = frame.menuBar()->actions()[0]->menu();
    // Emitting aboutToShow by hand rebuilds the File menu's recent list without opening the menu.
    emit file->aboutToShow();
    QStringList items;
    for (QAction* a : file->actions()) {
        if (a->isVisible()) {
            items << a->text();
        }
    }
    // The recent entry carries a numbered mnemonic before the full path.
    EXPECT_TRUE(items.contains("&1 " + dir.filePath("trip.mzp"))) << items.join("|").toStdString();
    EXPECT_FALSE(items.contains("Recent Projects"));

    // A project template opens as a new project made from it: saving never writes over it.
    ASSERT_TRUE(QFile::copy(dir.filePath("trip.mzp"), dir.filePath("theme.mzs")));
    const int scenes = project.sceneCount();
    ASSERT_TRUE(frame.openProject(dir.filePath("theme.mzs")));
    EXPECT_EQ(project.sceneCount(), scenes);
    EXPECT_FALSE(doc.hasPath());
    EXPECT_EQ(frame.windowTitle(), "Untitled[*] - Pictomove");
}

TEST(CMainFrame, ALayoutBringsBackItsBarsAndCustomOnesAreListed) {
    TestEditor editor;
    CPanZoomDoc& doc = editor.doc;
    CMainFrame frame(doc);
    frame.show();
    // Must be called before saving or loading layouts.
    frame.startLayouts();
    auto* info = frame.findChild<QDockWidget*>("BarInfo");
    ASSERT_TRUE(info->isVisible());
    info->hide();
    // Saved while minimized, to check that loading brings the window back normal.
    frame.showMinimized();
    ASSERT_TRUE(frame.saveLayout("Layouts\\Test"));
    frame.showNormal();
    info->show();
    ASSERT_TRUE(frame.loadLayout("Layouts\\Test"));
    EXPECT_FALSE(info->isVisible());
    EXPECT_FALSE(frame.isMinimized());  // a minimized window comes back normal
    // A layout key never saved cannot be loaded.
    EXPECT_FALSE(frame.loadLayout("Layouts\\Nothing"));

    // Custom layouts go to the first free index and show after Default with their key.
    ASSERT_TRUE(frame.addLayout("Wide & tall"));
    ASSERT_TRUE(frame.addLayout("Second"));
    // Deleting index 0 frees it, so Third takes Ctrl+1 and is listed before Second, which keeps
    // Ctrl+2.
    ASSERT_TRUE(frame.deleteLayout(0));
    ASSERT_TRUE(frame.addLayout("Third"));
    QStringList items;
    // The sixth top-level menu lists the layouts.
    for (QAction* a : frame.menuBar()->actions()[5]->menu()->actions()) {
        items << a->text();
    }
    ASSERT_GE(items.size(), 4);
    EXPECT_EQ(items.mid(0, 3), (QStringList{"&Default", "Third\tCtrl+1", "Second\tCtrl+2"}));
    // Three more make five custom layouts, the limit checked below.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(frame.addLayout("More"));
    }
    frame.refreshCommands();
    EXPECT_FALSE(frame.action(cmd::kLayoutAdd)->isEnabled());  // five are kept
    EXPECT_FALSE(frame.addLayout("Sixth"));
    // Delete stays available at the limit.
    EXPECT_TRUE(frame.action(cmd::kLayoutDelete)->isEnabled());
}

TEST(CMainFrame, ClosingKeepsTheLayoutBeforeItAsksAboutTheProject) {
    TestEditor editor;
    CMainFrame frame(editor.doc);
    frame.show();
    frame.startLayouts();
    test::addScene(editor.doc);
    int asked = 0;
    // The save question answers Cancel, so the close must be refused after one question.
    frame.files().setSaveQuestion([&](const QString&) {
        ++asked;
        return static_cast<int>(QMessageBox::Cancel);
    });
    LayoutStore layouts(editor.app.registry());
    // Nothing is stored before the close, so the check below shows that the close itself saved the
    // default layout.
    ASSERT_FALSE(layouts.load(LayoutStore::kDefault).has_value());
    EXPECT_FALSE(frame.close());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(frame.isVisible());
    // Kept although the user went back to the project.
    EXPECT_TRUE(layouts.load(LayoutStore::kDefault).has_value());

    // A log-out asks nothing.
    frame.leaveWithoutAsking();
    // No further question is asked, yet the window goes.
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(frame.isVisible());
}

TEST(CMainFrame, ResetMessagesFollowsAnswersKeptByAnyWindow) {
    TestEditor editor;
    CMainFrame frame(editor.doc);
    frame.refreshCommands();
    EXPECT_FALSE(frame.action(cmd::kResetMessages)->isEnabled());
    // A dialog of its own keeps an answer to "Deleting all selected scenes?".
    MessageMemory dialogs(editor.app.registry());
    // An answer stored directly in the registry by a separate MessageMemory; the frame must notice
    // it on the next refresh.
    const MessageWord deleting{514 | 3u << 16 | 1u << 20 | 1u << 21};
    dialogs.remember(deleting, 1u << 4, MessageWord::kOk, true);
    frame.refreshCommands();
    EXPECT_TRUE(frame.action(cmd::kResetMessages)->isEnabled());
    // Resetting clears the stored answers, so the command turns itself off.
    frame.action(cmd::kResetMessages)->trigger();
    EXPECT_FALSE(frame.action(cmd::kResetMessages)->isEnabled());
}

TEST(CMainFrame, KeyAndMarkerCommandsWorkWhereTheyCanEachOneStep) {
    TestEditor editor;
    CMainFrame frame(editor.doc);
    Project& project = editor.doc.context().project();
    ASSERT_GT(project.sceneCount(), 0);
    frame.refreshCommands();
    // On the whole project: markers, but no keys; no marker to clear or go to yet.
    const struct {
        int id;
        bool project;
        bool scene;
    } cases[] = {
        {cmd::kResetKeysFirst, false, true},
        {cmd::kResetKeysFirst + 5, false, true},
        {cmd::kFullscreenKey, false, true},
        {cmd::kAddKeysFirst + 2, false, true},
        {cmd::kAddTimeFirst + 2, false, true},
        {cmd::kCropExcessTime, false, true},  // no key after the scene's cursor
        {cmd::kAddMarker, true, true},
        {cmd::kClearMarkers, false, false},
        {cmd::kNextMarker, false, false},
        {cmd::kLoadImage, true, true},
        {cmd::kLoadAudio, true, true},
        {cmd::kRestoreDefaults, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(frame.action(c.id)->isEnabled(), c.project) << c.id;
    }
    // Selecting a scene enters it, which turns on the key commands.
    project.selectScene(project.idAt(0));
    project.current().setCursor(0.5f);
    frame.refreshCommands();
    for (const auto& c : cases) {
        EXPECT_EQ(frame.action(c.id)->isEnabled(), c.scene) << c.id;
    }
    frame.action(cmd::kAddMarker)->trigger();
    EXPECT_EQ(editor.doc.undoName(), "Marker Added");
    // Resets the keys of one group at the cursor; this records a key at 0.5, which makes Crop
    // Excess Time available there.
    frame.action(cmd::kResetKeysFirst + 1)->trigger();
    EXPECT_EQ(editor.doc.undoName(), "Keyframes Added");
    // A key at the cursor: nothing after it yet, the scene may still be cropped there.
    EXPECT_TRUE(frame.action(cmd::kCropExcessTime)->isEnabled());
    // With the cursor at 0.25, the key at 0.5 lies after it, so cropping is refused; the marker at
    // 0.5 becomes the next one.
    project.current().setCursor(0.25f);
    frame.refreshCommands();
    EXPECT_FALSE(frame.action(cmd::kCropExcessTime)->isEnabled());
    EXPECT_TRUE(frame.action(cmd::kNextMarker)->isEnabled());
    frame.action(cmd::kNextMarker)->trigger();
    EXPECT_FLOAT_EQ(project.current().cursor(), 0.5f);
    // Add Keyframes to Scale keys it at the cursor; Add 1 s lengthens the scene there.
    const TickTime length = project.current().length();
    frame.action(cmd::kAddKeysFirst + 2)->trigger();
    EXPECT_EQ(editor.doc.undoName(), "Keyframe Added");
    frame.action(cmd::kAddTimeFirst + 2)->trigger();
    EXPECT_EQ(editor.doc.undoName(), "Time Added");
    // Add Time lengthens the scene by exactly one second of ticks.
    EXPECT_EQ(project.current().length(), length + kTicksPerSecond);
    // Playing, nothing edits.
    editor.app.setAppState(AppState::Playing);
    EXPECT_FALSE(frame.action(cmd::kResetKeysFirst)->isEnabled());
    EXPECT_FALSE(frame.action(cmd::kAddTimeFirst)->isEnabled());
    EXPECT_FALSE(frame.action(cmd::kLoadImage)->isEnabled());
    editor.app.setAppState(AppState::Idle);
}

TEST(CMainFrame, TheWindowsAreDarkUnlessTheDesktopsColoursAreAskedFor) {
    TestEditor editor;
    // The desktop palette is read before the skin replaces it, so it can be compared once Desktop
    // Colours is turned on.
    const QColor desktop = QApplication::palette().color(QPalette::Window);
    applySkin(*qApp);
    CMainFrame frame(editor.doc);
    frame.refreshCommands();
    // Dark, with text that reads on it, and no check on the menu item.
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 80);
    EXPECT_GT(QApplication::palette().color(QPalette::WindowText).lightness(), 180);
    EXPECT_FALSE(frame.action(cmd::kDesktopColours)->isChecked());
    frame.action(cmd::kDesktopColours)->trigger();
    EXPECT_TRUE(frame.action(cmd::kDesktopColours)->isChecked());
    // Turning Desktop Colours on restores exactly the palette read before the skin.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), desktop);
    // Kept with the preferences.
    EXPECT_TRUE(editor.app.settings().desktopColours);
    frame.action(cmd::kDesktopColours)->trigger();
    EXPECT_FALSE(editor.app.settings().desktopColours);
    // The other tests draw in the desktop's colours.
    useDesktopColours(true);
}

// Lets the window lay itself out.
void settle() {
    // Several passes, so layout requests posted while earlier events are handled get handled too.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
}

TEST(CMainFrame, PanesTakeBackTheirShareWhenTheWindowGrowsAgain) {
    TestEditor editor;
    CMainFrame frame(editor.doc);
    frame.setGeometry(0, 0, 780, 560);
    frame.show();
    frame.startLayouts();
    settle();
    auto* preview = frame.findChild<QDockWidget*>("BarPreview");
    auto* project = frame.findChild<QDockWidget*>("BarProject");
    const int width = preview->width();
    const int height = project->height();
    // The frame records the preview dock's share of the window; it is what lets the dock regain
    // its size.
    ASSERT_GT(frame.dockShares().shareOf(preview), 0.0);
    frame.resize(400, 300);
    settle();
    // The smaller window must really squeeze the preview, or regrowing would prove nothing.
    ASSERT_LT(preview->width(), width);
    frame.resize(780, 560);
    settle();
    // Within 4 pixels of the original width and height once the window is back to full size.
    EXPECT_NEAR(preview->width(), width, 4);
    EXPECT_NEAR(project->height(), height, 4);
}

TEST(CMainFrame, ALayoutKeptOnALargerScreenFitsTheOneItOpensOn) {
    TestEditor editor;
    CMainFrame frame(editor.doc);
    frame.show();
    const QRect room = frame.screen()->availableGeometry();
    // Kept at twice the screen's size, half off it.
    WindowPlacement p;
    // The saved rectangle starts 100 pixels inside the right edge and is twice the available size,
    // so it overflows the screen in both directions.
    p.left = room.right() - 100;
    p.top = room.top() + 50;
    p.right = p.left + 2 * room.width();
    p.bottom = p.top + 2 * room.height();
    LayoutStore(editor.app.registry()).save("Layouts\\Big", {p.format(), ""});
    ASSERT_TRUE(frame.loadLayout("Layouts\\Big"));
    // Loaded, the window is moved and shrunk into the screen's available area.
    EXPECT_TRUE(room.contains(frame.geometry())) << frame.geometry().width();
    // fittedToScreen also fits a rectangle that starts off screen and is far too large.
    EXPECT_TRUE(room.contains(fittedToScreen(QRect(-50, -50, 10000, 10000))));
}

TEST(CMainFrame, DialogModeEditsTheProjectItWasHandedAndAppliesIt) {
    TestEditor editor;
    const QString path = editor.dir.filePath("handed.mzp");
    QString error;
    ASSERT_TRUE(editor.doc.saveAs(path, &error)) << error.toStdString();
    // The temporary folder is pointed at the test's own directory before start-up.
    ASSERT_TRUE(
        editor.app.registry().writeString("", "TempDir", editor.dir.filePath("tmp").toStdString()));
    CommandLine line;
    line.fileName = path.toStdString();
    line.dialogSwitch = true;
    // A file name plus the dialog switch starts the program in dialog mode on that file.
    ASSERT_TRUE(editor.app.initInstance(line, false));
    ASSERT_TRUE(editor.app.dialogMode());
    // The editor makes its document after start-up; this one was made before.
    editor.doc.newDocument();

    CMainFrame frame(editor.doc);
    // The File menu in dialog mode has no New or Save entries and ends with Apply Changes and
    // Exit.
    QStringList file;
    for (QAction* a : frame.menuBar()->actions()[0]->menu()->actions()) {
        if (!a->isSeparator()) {
            file << a->text();
        }
    }
    EXPECT_FALSE(file.contains("&New Project..."));
    EXPECT_FALSE(file.contains("&Save Project"));
    EXPECT_EQ(file.mid(file.size() - 2), (QStringList{"&Apply Changes", "E&xit"}));
    EXPECT_FALSE(frame.action(cmd::kSave)->isEnabled());
    // Nor on the toolbar.
    const QList<QAction*> main = frame.findChild<QToolBar*>("Main")->actions();
    EXPECT_FALSE(main.contains(frame.action(cmd::kNew)));
    EXPECT_FALSE(main.contains(frame.action(cmd::kSave)));
    EXPECT_TRUE(main.contains(frame.action(cmd::kUndo)));

    frame.show();
    frame.startLayouts();
    // The handed project is opened, then a scene is added and its step recorded, so there is
    // something to apply.
    ASSERT_TRUE(frame.openProject(path));
    const int scenes = editor.doc.context().project().sceneCount();
    Project& project = editor.doc.context().project();
    ASSERT_GE(project.insertSceneAt(0, "", 3 * kTicksPerSecond), 0);
    editor.doc.document().history().record(msg::kKeyframeAdded);
    // Apply saves the project to its path, clears modified and hides the window.
    frame.action(cmd::kApplyChanges)->trigger();
    EXPECT_FALSE(frame.isVisible());
    EXPECT_FALSE(editor.doc.modified());

    // Saved where it came from; the layout kept as the dialog's own.
    test::TestEditor reader;
    ASSERT_TRUE(reader.doc.open(path, &error)) << error.toStdString();
    EXPECT_EQ(reader.doc.context().project().sceneCount(), scenes + 1);
    LayoutStore layouts(editor.app.registry());
    // In dialog mode the layout is stored under the dialog's own key, and the ordinary default is
    // left untouched.
    EXPECT_TRUE(layouts.load(LayoutStore::kDialogDefault).has_value());
    EXPECT_FALSE(layouts.load(LayoutStore::kDefault).has_value());
    // Ends the instance started by initInstance above.
    editor.app.exitInstance();
}

TEST(CMainFrame, ExitAndTheModePaneFollowTheApplicationState) {
    TestEditor editor;
    CMainFrame frame(editor.doc);
    editor.app.setEditMode(EditMode::Project);
    // Each row sets a state and checks Exit, Project Settings (on only when idle) and the mode
    // text in status pane 5; the final row checks that Idle restores everything.
    const struct {
        AppState state;
        bool exitEnabled;
        const char* mode;
    } cases[] = {
        {AppState::Idle, true, "Edit Project"},
        {AppState::Playing, true, "Play"},
        {AppState::Busy, false, "Busy"},  // exporting: the program cannot be left
        {AppState::Idle, true, "Edit Project"},
    };
    for (const auto& c : cases) {
        const int state = static_cast<int>(c.state);
        editor.app.setAppState(c.state);
        EXPECT_EQ(frame.action(cmd::kExit)->isEnabled(), c.exitEnabled) << state;
        EXPECT_EQ(frame.action(cmd::kProjectSettings)->isEnabled(), c.state == AppState::Idle)
            << state;
        EXPECT_EQ(frame.statusPaneText(5), c.mode) << state;
    }
    // The pixel and zoom panes belong to a scene's workspace.
    EXPECT_FALSE(frame.statusPaneEnabled(1));
    // Entering scene mode turns on pane 1 and shows the scene mode text.
    editor.app.setEditMode(EditMode::Scene);
    frame.refreshCommands();
    EXPECT_EQ(frame.statusPaneText(5), "Edit Scene");
    EXPECT_TRUE(frame.statusPaneEnabled(1));
}

TEST(CMainFrame, EditSceneAndEditProjectSwitchTheModeAndAreOffWhilePlaying) {
    TestEditor editor;
    CMainFrame frame(editor.doc);
    Project& project = editor.doc.context().project();
    // With every scene deleted, Edit Scene has nothing to open.
    while (project.sceneCount() > 0) {
        ASSERT_TRUE(project.deleteScene(0, true));
    }
    editor.app.setEditMode(EditMode::Project);
    frame.refreshCommands();
    EXPECT_FALSE(frame.action(cmd::kEditScene)->isEnabled());  // no scene to edit
    EXPECT_TRUE(frame.action(cmd::kEditProject)->isChecked());

    test::addScene(editor.doc);
    test::addScene(editor.doc);
    project.setCursor(0.75f);  // in the second scene
    frame.refreshCommands();
    // Edit Scene opens the scene under the project cursor, here the second one.
    frame.action(cmd::kEditScene)->trigger();
    EXPECT_EQ(project.currentSceneId(), project.idAt(1));
    EXPECT_TRUE(frame.action(cmd::kEditScene)->isChecked());
    EXPECT_FALSE(frame.action(cmd::kEditProject)->isChecked());

    project.current().setCursor(0.5f);
    // Leaving the scene maps its cursor back to project time: (start of the scene + 0.5 × its
    // length) divided by the project length.
    frame.action(cmd::kEditProject)->trigger();
    // An id of -1 means no scene is current.
    EXPECT_EQ(project.currentSceneId(), -1);
    // Half way through the second scene, in project time.
    const double second = static_cast<double>(project.startAt(1)) +
                          0.5 * static_cast<double>(project.lengthOf(project.idAt(1)));
    EXPECT_NEAR(project.cursor(), second / static_cast<double>(project.projectLength()), 1e-6);
    EXPECT_TRUE(frame.action(cmd::kEditProject)->isChecked());

    editor.app.setAppState(AppState::Playing);
    EXPECT_FALSE(frame.action(cmd::kEditScene)->isEnabled());
    EXPECT_FALSE(frame.action(cmd::kEditProject)->isEnabled());
    editor.app.setAppState(AppState::Idle);
}

TEST(CMainFrame, TheWorkspaceToolsAreCommandsWhileASceneIsEdited) {
    TestEditor editor;
    CMainFrame frame(editor.doc);
    Project& project = editor.doc.context().project();
    editor.app.setEditMode(EditMode::Project);
    frame.refreshCommands();
    // The fourth tool; tools are off in project mode.
    const int rotate = cmd::kToolFirst + 3;
    EXPECT_FALSE(frame.action(rotate)->isEnabled());
    EXPECT_FALSE(frame.action(cmd::kZoomIn)->isEnabled());
    project.selectScene(project.idAt(0));
    frame.refreshCommands();
    ASSERT_TRUE(frame.action(rotate)->isEnabled());
    // Scale & Move to start with; a tool chosen is the one checked.
    EXPECT_TRUE(frame.action(cmd::kToolFirst + 2)->isChecked());
    frame.action(rotate)->trigger();
    EXPECT_TRUE(frame.action(rotate)->isChecked());
    EXPECT_FALSE(frame.action(cmd::kToolFirst + 2)->isChecked());
    // The zoom in the status bar follows the zoom commands.
    const QString before = frame.statusPaneText(2);
    EXPECT_TRUE(before.endsWith('%')) << before.toStdString();
    // Any zoom step must change the percentage shown in pane 2.
    frame.action(cmd::kZoomIn)->trigger();
    EXPECT_NE(frame.statusPaneText(2), before);
}

// The window shown and active, as a user's, the first scene edited, its cursor half way.
void editShownScene(CMainFrame& frame, Project& project) {
    frame.show();
    QApplication::setActiveWindow(&frame);
    project.selectScene(project.idAt(0));
    project.current().setCursor(0.5f);
}

TEST(CMainFrame, EnterInAConfigurationFieldEndsTheTypingNotTheSceneEdit) {
    TestEditor editor;
    CMainFrame frame(editor.doc);
    Project& project = editor.doc.context().project();
    editShownScene(frame, project);
    auto* pane = frame.findChild<ConfigurationPane*>();
    ASSERT_NE(pane, nullptr);
    QDoubleSpinBox* blur = pane->field(ConfigControl::Blur);
    blur->setFocus();
    blur->selectAll();
    // Types 12 over the selected blur value at the scene cursor 0.5.
    QTest::keyClicks(blur, "12");
    // Return must commit the field without also triggering Edit Scene, which shares the Enter key.
    QTest::keyClick(blur, Qt::Key_Return);
    EXPECT_FLOAT_EQ(project.current().evaluate(Blur, 0.5f), 12.0f);
    // Edit Scene (Enter) did not run: the cursor stays.
    EXPECT_EQ(project.current().cursor(), 0.5f);
}

TEST(CMainFrame, TheArrowKeysAreTheToolsWhileTheWorkspaceHasTheFocus) {
    TestEditor editor;
    CMainFrame frame(editor.doc);
    Project& project = editor.doc.context().project();
    editShownScene(frame, project);
    auto* main = frame.findChild<CViewMain*>();
    ASSERT_NE(main, nullptr);
    WorkspaceView& workspace = main->workspace();
    workspace.setFocus();
    const float x = project.current().evaluate(PosX, 0.5f);
    // With the default tool, Right moves the viewfinder one picture pixel, which is 1 /
    // pictureWidth in position units.
    QTest::keyClick(&workspace, Qt::Key_Right);
    // The viewfinder went a pixel right; the cursor did not go a frame on.
    EXPECT_NEAR(project.current().evaluate(PosX, 0.5f),
                x + 1.0 / workspace.workArea().pictureWidth(), 1e-6);
    EXPECT_EQ(project.current().cursor(), 0.5f);
    // With the Pan tool the arrows are the window's again.
    workspace.setTool(ToolId::Pan);
    QTest::keyClick(&workspace, Qt::Key_Right);
    EXPECT_GT(project.current().cursor(), 0.5f);
}

TEST(CMainFrame, KeysSelectedInTheTimelineCanBeCopiedAndPastedInAnotherScene) {
    TestEditor editor;
    CMainFrame frame(editor.doc);
    frame.show();
    QApplication::setActiveWindow(&frame);
    Project& project = editor.doc.context().project();
    test::addScene(editor.doc);
    project.selectScene(project.idAt(0));
    auto* timeline = frame.findChild<TimelineView*>();
    ASSERT_NE(timeline, nullptr);
    ASSERT_TRUE(timeline->isVisible());
    frame.refreshCommands();
    // With no key selected, Copy is off.
    EXPECT_FALSE(frame.action(cmd::kCopy)->isEnabled());
    // A click on the All row's key at the start selects the keys there; Copy comes alive.
    const TimelineState& state = timeline->state();
    // Time 0 on the timeline's axis plus the margin, at the middle of the first row under the
    // ruler.
    const QPoint key(static_cast<int>(state.axis.xOf(0.0)) + TimelineState::kMargin,
                     TimelineState::kRulerHeight + TimelineState::kRowHeight / 2);
    QTest::mouseClick(&timeline->display(), Qt::LeftButton, {}, key);
    ASSERT_TRUE(frame.action(cmd::kCopy)->isEnabled());
    frame.action(cmd::kCopy)->trigger();
    // In the other scene, at its middle: Paste puts the keys there, one step.
    project.selectScene(project.idAt(1));
    project.current().setCursor(0.5f);
    frame.refreshCommands();
    ASSERT_TRUE(frame.action(cmd::kPaste)->isEnabled());
    EXPECT_EQ(frame.action(cmd::kPaste)->text(), "&Paste Keyframes");  // says what it holds
    frame.action(cmd::kPaste)->trigger();
    EXPECT_EQ(editor.doc.undoName(), "Paste Keyframes");
    float distance = 1.0f;
    int index = 0;
    // A key exactly at 0.5 shows that the paste landed at the cursor.
    ASSERT_TRUE(project.current().nearestKey(PosX, 0.5f, distance, index));
    EXPECT_EQ(distance, 0.0f);
}

TEST(CMainFrame, ThePreferencePagesKeepTheirValuesAndTheFactoryOnesComeBack) {
    TestEditor editor;
    CPanZoomApp& app = editor.app;
    CMainFrame frame(editor.doc);
    auto* main = frame.findChild<CViewMain*>();
    auto* storyboard = frame.findChild<StoryboardView*>();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(storyboard, nullptr);
    std::unique_ptr<PreferenceSheet> sheet = frame.makePreferenceSheet();
    QStringList titles;
    for (int i = 0; i < sheet->pageCount(); ++i) {
        titles << sheet->pageTitle(i);
    }
    // The pages in order; later code reaches them by title, or by index 4 for Tools.
    EXPECT_EQ(titles.join(","), "Application,Timeline,Storyboard,Preview,Tools,Directories");
    const auto page = [&](const QString& title) {
        return sheet->page(static_cast<int>(titles.indexOf(title)));
    };
    // New values on four pages; OK, then the page left open is kept.
    page("Application")->findChildren<QDoubleSpinBox*>().at(2)->setValue(7);   // autosave
    page("Timeline")->findChild<QComboBox*>()->setCurrentIndex(2);             // PAL
    page("Storyboard")->findChildren<QDoubleSpinBox*>().at(0)->setValue(8.0);  // scene length
    page("Tools")->findChild<QDoubleSpinBox*>()->setValue(15.0);
    // The page left open is stored under GUI\TabCache, as checked below.
    sheet->showPage("Tools");
    sheet->applyPages();
    frame.preferencesApplied(*sheet);
    EXPECT_EQ(app.settings().autosaveMinutes, 7);
    // The third timing choice sets a display frame duration of 1'080'000, which is 25 frames a
    // second by the 2.7e7 scale.
    EXPECT_EQ(app.displayFrameDuration(), 1'080'000);
    EXPECT_EQ(storyboard->defaultLength(), 8 * kTicksPerSecond);
    EXPECT_EQ(main->workspace().degreeStepDegrees(), 15.0);
    EXPECT_EQ(app.registry().readString(AppRegistry::Root::User, "GUI\\TabCache", "Preferences"),
              "Tools");

    // Through the registry: changed in memory, they come back from it.
    app.setAutosaveMinutes(1);
    main->workspace().setDegreeStep(3.0);
    // Reloading from the registry must overwrite the in-memory changes with the stored ones.
    ASSERT_TRUE(app.loadPreferences());
    EXPECT_EQ(app.settings().autosaveMinutes, 7);
    EXPECT_EQ(main->workspace().degreeStepDegrees(), 15.0);
    EXPECT_EQ(storyboard->defaultLength(), 8 * kTicksPerSecond);

    // Restore Default Settings: the factory values.
    ASSERT_TRUE(app.restoreDefaultSettings([](int) { return true; }));
    EXPECT_EQ(app.settings().autosaveMinutes, 2);
    EXPECT_EQ(main->workspace().degreeStepDegrees(), 5.0);
    EXPECT_EQ(storyboard->defaultLength(), 5 * kTicksPerSecond);
    // A new sheet shows them.
    sheet = frame.makePreferenceSheet();
    EXPECT_EQ(sheet->page(4)->findChild<QDoubleSpinBox*>()->value(), 5.0);
}

TEST(CMainFrame, TheTimePaneShowsTheCursorInTheTimeDisplay) {
    TestEditor editor;
    CMainFrame frame(editor.doc);
    Project& project = editor.doc.context().project();
    editor.app.setEditMode(EditMode::Project);
    const TickTime length = project.projectLength();
    ASSERT_TRUE(project.current().setCursor(0.5f));
    const TickTime half = static_cast<TickTime>(0.5 * static_cast<double>(length));
    // Pane 4 formats the cursor time with the application's current time display.
    const QString hundredths = frame.statusPaneText(4);
    EXPECT_EQ(hundredths.toStdString(), editor.app.formatTime(half));
    // A change of the time display is shown at once: the same time in PAL frames.
    editor.app.setTimeDisplay(1'080'000, 1);
    EXPECT_EQ(frame.statusPaneText(4).toStdString(), editor.app.formatTime(half));
    EXPECT_NE(frame.statusPaneText(4), hundredths);

    // Typed into the time pane's dialog: the cursor goes there, within a frame of the display.
    const double frameFraction = 1'080'000.0 / static_cast<double>(length);
    ASSERT_TRUE(frame.moveCursorTo(QString::fromStdString(editor.app.formatTime(length / 4))));
    EXPECT_NEAR(project.current().cursor(), 0.25, frameFraction);
    const float typed = project.current().cursor();
    // Text that does not parse as a time is refused and the cursor stays put.
    EXPECT_FALSE(frame.moveCursorTo("soon"));
    EXPECT_EQ(project.current().cursor(), typed);
    // Past the end: the end.
    ASSERT_TRUE(frame.moveCursorTo(QString::fromStdString(editor.app.formatTime(2 * length))));
    // A time beyond the project end clamps the cursor to 1.
    EXPECT_EQ(project.current().cursor(), 1.0f);

    // Project time is the only reference outside scene editing.
    frame.refreshCommands();
    EXPECT_TRUE(frame.action(cmd::kProjectTime)->isChecked());
    EXPECT_FALSE(frame.action(cmd::kSceneTime)->isEnabled());
}

TEST(CMainFrame, WhileBusyExportingEditingAndLeavingAreOffAndComeBackAfter) {
    TestEditor editor;
    CMainFrame frame(editor.doc);
    frame.show();
    test::addScene(editor.doc);
    frame.refreshCommands();
    // Commands that must all be off while the application is busy.
    const int commands[] = {cmd::kExit,
                            cmd::kInsertScene,
                            cmd::kUndo,
                            cmd::kProjectSettings,
                            cmd::kRenderVideo,
                            cmd::kNew,
                            cmd::kOpen,
                            cmd::kLoadAudio,
                            cmd::kAudioProperties,
                            cmd::kLoadTemplate,
                            cmd::kRestoreDefaults,
                            cmd::kPreferences};
    editor.app.setAppState(AppState::Busy);
    // Lets any posted handling of the state change run before refreshing.
    QCoreApplication::processEvents();
    frame.refreshCommands();
    for (const int id : commands) {
        EXPECT_FALSE(frame.action(id)->isEnabled()) << id;
    }
    EXPECT_FALSE(frame.close());  // the close box waits for the export too
    EXPECT_TRUE(frame.isVisible());
    editor.app.setAppState(AppState::Idle);
    QCoreApplication::processEvents();
    frame.refreshCommands();
    // Back to idle, the editing and leaving commands come on again.
    for (const int id : {cmd::kExit, cmd::kInsertScene, cmd::kUndo, cmd::kProjectSettings}) {
        EXPECT_TRUE(frame.action(id)->isEnabled()) << id;
    }
}

}  // namespace
}  // namespace pm::ui
