/*
 * Tests the application object's start, stop and saving of preferences, using the ScratchHome
 * registry files and folders as the machine it runs on. Each test writes registry values first,
 * then builds an app with makeApp and calls initInstance, which reads them. Preferences reach the
 * user registry file only through exitInstance or close, so a second app built afterwards reads
 * what the first one saved. Other tests attach a CodeLog to the app's context to count broadcasts,
 * or check undo menu texts and temp-file cleanup.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "AppTestEnvironment.h"
#include "app/CPanZoomApp.h"
#include "core/ChangeListener.h"
#include "core/KeyframeDesc.h"
#include "core/MotionParameter.h"
#include "core/StringTable.h"
#include "document/ProjectDocument.h"
#include "export/ExporterManager.h"
#include "render/ImageCache.h"
#include "store/RegistryKey.h"
#include "store/StoreKey.h"

namespace pm {
namespace {

namespace fs = std::filesystem;
using test::ScratchHome;

// Counts the broadcasts of each code the application sends about itself.
class CodeLog : public ChangeListener {
public:
    // Keeps every code with its argument in arrival order and returns 0; count() then filters by
    // code, so a test can check that a setter broadcast exactly once or not at all.
    std::int32_t onChange(std::uint32_t code, ChangeArgument argument) override {
        codes.emplace_back(code, argument);
        return 0;
    }
    int count(std::uint32_t code) const {
        return static_cast<int>(std::count_if(codes.begin(), codes.end(),
                                              [&](const auto& c) { return c.first == code; }));
    }
    std::vector<std::pair<std::uint32_t, ChangeArgument>> codes;
};

class AppTest : public ::testing::Test {
protected:
    // DestDir is what {PRG} expands to and where startup finds the exporter modules, so it must be
    // set before any initInstance.
    void SetUp() override {
        // Installed where the build keeps its plug-ins.
        ScratchHome::setString(m_scratch.machineRegistry(), "", "DestDir", PICTOMOVE_BUILD_DIR);
    }
    // Every app built here uses the same scratch registry, so a later app sees what an earlier one
    // saved, and two live apps share one temp folder.
    std::unique_ptr<CPanZoomApp> makeApp() {
        return std::make_unique<CPanZoomApp>(m_scratch.registry());
    }
    // Reads the registry file from disk on each call, so it shows what was saved rather than the
    // app's settings in memory; null when the file does not open.
    StoreKeyPtr userSettings() {
        StoreKeyPtr root = RegistryKey::openFile(m_scratch.userRegistry(), true);
        return root ? root->openPath("SOFTWARE\\Korvane\\Pictomove\\Settings") : nullptr;
    }
    fs::path tempFolder() const { return m_scratch.runtime() / "Pictomove"; }

    ScratchHome m_scratch;
};

// With exporters deferred, initInstance loads no module and reports nothing; the first exporters()
// call loads both modules and sends their names to the status sink in that order.
TEST_F(AppTest, DeferredExporterModulesLoadOnFirstUse) {
    auto app = makeApp();
    std::vector<std::string> status;
    app->setStatusSink([&](const std::string& text) { status.push_back(text); });
    app->deferExporters(true);
    ASSERT_TRUE(app->initInstance(CommandLine{})) << app->errors().text();
    EXPECT_TRUE(status.empty());
    ASSERT_NE(app->exporters(), nullptr);
    EXPECT_EQ(status, (std::vector<std::string>{"ffmpeg.mzx", "images.mzx"}));
    EXPECT_FALSE(app->exporters()->formats().empty());
    app->exitInstance();
}

TEST_F(AppTest, FirstRunStartsOnDefaultsAndSetsTheMacros) {
    auto app = makeApp();
    std::vector<std::string> status;
    app->setStatusSink([&](const std::string& text) { status.push_back(text); });
    ASSERT_TRUE(app->initInstance(CommandLine{})) << app->errors().text();
    EXPECT_FALSE(app->errors().hasFailure()) << app->errors().text();

    // With nothing stored, every macro comes from the scratch home's folders or the build folder.
    const PathMacros& macros = app->macros();
    EXPECT_EQ(macros.expand("{TMP}"), m_scratch.runtime().string());
    EXPECT_EQ(macros.expand("{PRG}"), PICTOMOVE_BUILD_DIR);
    EXPECT_EQ(macros.expand("{CMN}"), std::string(PICTOMOVE_BUILD_DIR) + "/share/pictomove");
    EXPECT_EQ(macros.expand("{CFG}"), (m_scratch.config() / "Korvane/Pictomove").string());
    EXPECT_EQ(macros.expand("{IMG}"), (m_scratch.home() / "Pictures").string());
    EXPECT_EQ(macros.expand("{USR}"), (m_scratch.home() / "Documents").string());
    EXPECT_EQ(app->folders().folder("PzpPath"),
              (m_scratch.home() / "Documents/Pictomove").string());

    EXPECT_EQ(app->displayFrameDuration(), 270'000);
    EXPECT_EQ(app->timecodeType(), 1);
    // 270,000 ticks a frame with type 1 shows hundredths: 40,500,000 ticks is 150 such frames,
    // 1.50 s, printed as 01:50, so a second is 27,000,000 ticks.
    EXPECT_EQ(app->formatTime(40'500'000), "00:00:01:50");
    EXPECT_EQ(app->editMode(), EditMode::Project);
    // UseDfltScene is unset, so one default scene is added; the next test stores 0 and gets none.
    EXPECT_EQ(app->context().project().sceneCount(), 1);
    EXPECT_TRUE(app->launchWizardAtStartup());
    EXPECT_EQ(app->settings(), AppSettings{});
    EXPECT_EQ(app->context().tables().positionSmoothing(), 50.0);

    // The exporter modules of the build folder were started and announced.
    ASSERT_NE(app->exporters(), nullptr);
    EXPECT_EQ(app->loadedModules(), (std::vector<std::string>{"ffmpeg.mzx", "images.mzx"}));
    EXPECT_EQ(status, app->loadedModules());
    EXPECT_FALSE(app->exporters()->formats().empty());

    // The settings section exists from the first run on.
    EXPECT_TRUE(userSettings());
    // No other app holds the temp folder, so this one counts as the first instance.
    EXPECT_TRUE(app->tempFolder().isFirstInstance());
    EXPECT_EQ(app->tempFiles().folder(), tempFolder());
}

// Every value written here, in the machine and the user registry, is read by the initInstance
// below.
TEST_F(AppTest, StoredSettingsAndInstallationFormatAreRead) {
    ScratchHome::setInt(m_scratch.machineRegistry(), "", "VideoFormat", 2);
    ScratchHome::setString(m_scratch.machineRegistry(), "", "Version", "2.01.00.07");
    ScratchHome::setString(m_scratch.userRegistry(), "", "TempDir",
                           (m_scratch.root() / "t/").string());
    ScratchHome::setString(m_scratch.userRegistry(), "", "UserDir", "/my/docs");
    ScratchHome::setInt(m_scratch.userRegistry(), "Settings", "UseDfltScene", 0);
    ScratchHome::setInt(m_scratch.userRegistry(), "ProjWiz", "PWLaunchStartup", 0);
    {
        auto app = makeApp();
        std::vector<std::string> status;
        app->setStatusSink([&](const std::string& text) { status.push_back(text); });
        ASSERT_TRUE(app->initInstance(CommandLine{}));
        // The installed version, for the About box; the factory's without one.
        EXPECT_EQ(app->version(), "2.01.00.07");
        // Installation format 2 gives 1,080,000-tick frames; 25 of them make 27,000,000 ticks,
        // shown as exactly one second.
        EXPECT_EQ(app->displayFrameDuration(), 1'080'000);
        EXPECT_EQ(app->timecodeType(), 1);
        EXPECT_EQ(app->formatTime(25 * 1'080'000), "00:00:01:00");
        // The macro name matches in lower case, and TempDir's trailing slash is not doubled:
        // root/t/ and a.txt give root/t/a.txt.
        EXPECT_EQ(app->macros().expand("{tmp}\\a.txt"), (m_scratch.root() / "t/a.txt").string());
        EXPECT_EQ(app->tempFiles().folder(), m_scratch.root() / "t/Pictomove");
        EXPECT_EQ(app->macros().expand("{USR}"), "/my/docs");
        EXPECT_EQ(app->context().project().sceneCount(), 0);
        EXPECT_FALSE(app->launchWizardAtStartup());
        EXPECT_EQ(status.back(), "2.01.00.07");
    }
    // A stored frame rate wins over the installation's format.
    ScratchHome::setDouble(m_scratch.userRegistry(), "Settings", "FrameRate", 29.97);
    auto app = makeApp();
    ASSERT_TRUE(app->initInstance(CommandLine{}));
    // 27,000,000 / 29.97 is about 900,900.9, kept as 900,901.
    EXPECT_EQ(app->displayFrameDuration(), 900'901);
    EXPECT_EQ(app->timecodeType(), 1);
}

TEST_F(AppTest, PreferencesSurviveARestartAndRestoreDefaultsAsksFirst) {
    {
        auto app = makeApp();
        ASSERT_TRUE(app->initInstance(CommandLine{}));
        // Type 0 is drop-frame numbering: 1800 frames are a minute at a nominal 30 a second, and
        // frame labels 00 and 01 of that minute are skipped, giving 00:01:00;02. parseTime reads
        // the shortened form back to the same tick count.
        app->setTimeDisplay(900'901, 0);
        app->setDefaultInterpolation(2);
        app->setDefaultPosSmoothing(20.0);
        app->setImagesInProject(false);
        app->setUseDefaultScene(false);
        EXPECT_EQ(app->context().project().current().defaultInterpolationMode(),
                  InterpolationMode::Linear);
        EXPECT_EQ(app->context().tables().positionSmoothing(), 20.0);
        // Without this save the next app would start on the defaults.
        app->exitInstance();  // saves
    }
    auto app = makeApp();
    ASSERT_TRUE(app->initInstance(CommandLine{}));
    EXPECT_EQ(app->displayFrameDuration(), 900'901);
    EXPECT_EQ(app->timecodeType(), 0);
    EXPECT_EQ(app->formatTime(1800 * 900'901), "00:01:00;02");
    EXPECT_EQ(app->parseTime("1:00;02"), 1800 * 900'901);
    EXPECT_EQ(app->settings().defaultInterpolation, 2);
    EXPECT_EQ(app->context().tables().positionSmoothing(), 20.0);
    EXPECT_FALSE(app->settings().imagesInProject);
    EXPECT_FALSE(app->settings().useDefaultScene);
    EXPECT_EQ(app->context().project().sceneCount(), 0);

    // Snapshot of the file, to show that restoreDefaultSettings itself writes nothing.
    const std::string stored = test::readFile(m_scratch.userRegistry());
    std::vector<int> asked;
    // The callback is asked with id 501; false leaves every setting as it was and returns false,
    // true resets them in memory and returns true.
    EXPECT_FALSE(app->restoreDefaultSettings([&](int id) {
        asked.push_back(id);
        return false;
    }));
    EXPECT_EQ(app->settings().defaultInterpolation, 2);
    EXPECT_TRUE(app->restoreDefaultSettings([&](int id) {
        asked.push_back(id);
        return true;
    }));
    EXPECT_EQ(asked, (std::vector<int>{501, 501}));
    EXPECT_NE(strings::find(501), nullptr);
    EXPECT_EQ(app->settings().defaultInterpolation, 3);
    EXPECT_EQ(app->context().tables().positionSmoothing(), 50.0);
    EXPECT_TRUE(app->settings().imagesInProject);
    EXPECT_EQ(app->context().project().current().defaultInterpolationMode(),
              InterpolationMode::Spline);
    // Nothing is written until the next save.
    EXPECT_EQ(test::readFile(m_scratch.userRegistry()), stored);
    // close() saves, so the restored interpolation 3 is now under Settings/KeyFrames.
    ASSERT_TRUE(app->close());
    EXPECT_EQ(userSettings()->openChild("KeyFrames")->getInt("DefaultInterpolation", 0), 3);
}

TEST_F(AppTest, MemorySettingsAreStoredAndApplied) {
    // The maximum depends on the machine's physical memory, so expectations are built from it, not
    // from a fixed number.
    const auto maximum = MemorySettings::maximumTarget(MemorySettings::physicalMegabytes());
    {
        auto app = makeApp();
        ASSERT_TRUE(app->initInstance(CommandLine{}));
        // The defaults: full resolution, and the cache's budget 20 below the target.
        EXPECT_FALSE(app->context().project().imageMemory().limitPerScene);
        EXPECT_EQ(app->imageCache().budget(), app->memorySettings().cacheBudget());
        MemorySettings settings = app->memorySettings();
        settings.enableMaxMemSize = true;
        settings.srcMaxMemSize = 96.0;
        settings.targetMemUsage = 5000.0;  // above any machine's maximum
        // The target is lowered to the maximum, the cache budget becomes maximum - 20, and
        // enableMaxMemSize with srcMaxMemSize 96.0 turns on a per-scene image limit of 96
        // megabytes.
        app->setMemorySettings(settings);
        EXPECT_EQ(app->memorySettings().targetMemUsage, maximum);
        EXPECT_EQ(app->imageCache().budget(), maximum - 20);
        EXPECT_TRUE(app->context().project().imageMemory().limitPerScene);
        EXPECT_EQ(app->context().project().imageMemory().limitMegabytes, 96);
        app->exitInstance();  // saves
    }
    EXPECT_EQ(userSettings()->openChild("Config")->getDouble("SrcMaxMemSize", 0.0), 96.0);
    // A target stored above the maximum is lowered on reading.
    userSettings()->openChild("Config")->setDouble("TargetMemUsage", 100000.0);
    auto app = makeApp();
    ASSERT_TRUE(app->initInstance(CommandLine{}));
    EXPECT_EQ(app->memorySettings().targetMemUsage, maximum);
    EXPECT_EQ(app->imageCache().budget(), maximum - 20);
    EXPECT_EQ(app->context().project().imageMemory().limitMegabytes, 96);
}

TEST_F(AppTest, ShutDownLeavesNoTemporaryFiles) {
    fs::create_directories(tempFolder());
    test::writeFile(tempFolder() / "pcmv0.tmp", "from a crashed run");
    auto app = makeApp();
    ASSERT_TRUE(app->initInstance(CommandLine{}));
    // As first instance, startup cleared the temp folder, so create() below can use the name
    // pcmv0.tmp again.
    EXPECT_FALSE(fs::exists(tempFolder() / "pcmv0.tmp"));
    const std::string a = app->tempFiles().create();
    // Files are named pcmvN with the given extension, tmp when none is given.
    const std::string b = app->tempFiles().create("wav");
    EXPECT_EQ(a, (tempFolder() / "pcmv0.tmp").string());
    EXPECT_TRUE(fs::exists(b));

    // A second instance meanwhile leaves the first one's files alone.
    {
        // Started while the first app is still live, so it is not the first instance; neither its
        // start nor its end removes the first app's files.
        auto second = makeApp();
        ASSERT_TRUE(second->initInstance(CommandLine{}));
        EXPECT_FALSE(second->tempFolder().isFirstInstance());
        EXPECT_TRUE(fs::exists(a));
        EXPECT_TRUE(fs::exists(b));
    }
    EXPECT_TRUE(fs::exists(a));

    // Exiting removes this app's temp files and unloads the exporters; the lock file is the only
    // entry left.
    app->exitInstance();
    EXPECT_FALSE(app->isRunning());
    EXPECT_EQ(app->exporters(), nullptr);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(tempFolder())) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{TempFolder::lockFileName()});
}

TEST_F(AppTest, StartsWithTheProjectFileNamedOnTheCommandLine) {
    const std::string path = (m_scratch.root() / "two.mzp").string();
    {
        ProjectDocument document;
        document.newProject();
        Project& project = document.context().project();
        project.setAddDefaultScene(false);
        project.reset();
        ASSERT_GE(project.addScene("", 0, 2 * kTicksPerSecond), 0);
        // addScene takes a start and a length: this scene starts at 1 s and lasts 3 s, ending at 4
        // s, the project's length.
        ASSERT_GE(project.addScene("", kTicksPerSecond, 3 * kTicksPerSecond), 0);
        ASSERT_TRUE(document.save(path));
    }
    auto app = makeApp();
    ASSERT_TRUE(app->initInstance(CommandLine::parse({path})));
    EXPECT_EQ(app->context().project().sceneCount(), 2);
    EXPECT_EQ(app->context().project().projectLength(), 4 * kTicksPerSecond);
    app->exitInstance();

    // A name with no file behind it starts a new project under that name.
    auto fresh = makeApp();
    // A missing file is not an error at startup.
    EXPECT_TRUE(fresh->initInstance(CommandLine::parse({(m_scratch.root() / "new.mzp").string()})));
    fresh->exitInstance();
}

TEST_F(AppTest, CommandLineProjectGoesThroughTheOpener) {
    // Stored beforehand so that a failed start can be seen to leave it untouched.
    ScratchHome::setInt(m_scratch.userRegistry(), "Settings", "TimeCodeType", 0);
    const std::string broken = (m_scratch.root() / "broken.mzp").string();
    std::ofstream(broken) << "not a project";
    {
        auto app = makeApp();
        // An unreadable project makes initInstance fail with code 6205, an error text naming the
        // path, and an app that is not running.
        const bool started = app->initInstance(CommandLine::parse({broken}));
        EXPECT_FALSE(started);
        EXPECT_EQ(app->errors().code(), 6205u);
        EXPECT_NE(app->errors().text().find(broken), std::string::npos);
        EXPECT_FALSE(app->isRunning());
    }
    // A failed start wrote nothing over the stored preferences.
    EXPECT_EQ(userSettings()->getInt("TimeCodeType", 1), 0);
    EXPECT_FALSE(userSettings()->hasValue("FrameRate"));

    auto app = makeApp();
    std::string opened;
    // Called in place of the built-in load with the command line's path; it sets the document path
    // through the context's hooks, which is what documentPath() returns afterwards.
    app->setProjectOpener([&](ProjectContext& context, const std::string& path) {
        opened = path;
        context.notify(kChangeProjectReplaced, 0);
        context.hooks().setDocumentPath(path);
        return true;
    });
    // -dialog turns on dialog mode, and a project named on the command line turns off the startup
    // wizard.
    ASSERT_TRUE(app->initInstance(CommandLine::parse({"-dialog", "/p/a.mzp"})));
    EXPECT_EQ(opened, "/p/a.mzp");
    EXPECT_EQ(app->documentPath(), "/p/a.mzp");
    EXPECT_TRUE(app->dialogMode());
    EXPECT_FALSE(app->launchWizardAtStartup());
}

TEST_F(AppTest, StateSettersBroadcastOnlyChanges) {
    auto app = makeApp();
    ASSERT_TRUE(app->initInstance(CommandLine{}));
    CodeLog log;
    app->context().addListener(&log);

    // 270,000 with type 1 is what the app already shows, and 0 means hundredths, the same display,
    // so neither call broadcasts; 1,080,000 differs and broadcasts once.
    app->setTimeDisplay(270'000, 1);
    app->setTimeDisplay(0, 1);  // 0 stands for hundredths
    EXPECT_EQ(log.count(kChangeTimeDisplay), 0);
    app->setTimeDisplay(1'080'000, 1);
    EXPECT_EQ(log.count(kChangeTimeDisplay), 1);

    // In project edit mode scene time does not change the display.
    app->setSceneTime(false);  // project edit mode: no broadcast
    EXPECT_EQ(log.count(kChangeTimeDisplay), 1);

    // Selecting a scene switches to Scene edit mode and broadcasts once; setting the mode it
    // already has sends nothing more.
    app->context().project().selectScene(0);
    EXPECT_EQ(app->editMode(), EditMode::Scene);
    EXPECT_EQ(log.count(kChangeEditMode), 1);
    app->setSceneTime(true);
    EXPECT_EQ(log.count(kChangeTimeDisplay), 2);
    app->setEditMode(EditMode::Scene);
    EXPECT_EQ(log.count(kChangeEditMode), 1);

    // The app state is broadcast on every call, even for the same state twice.
    app->setAppState(AppState::Busy);
    app->setAppState(AppState::Busy);
    EXPECT_EQ(log.count(kChangeAppState), 2);

    // A new project returns to Project edit mode.
    ASSERT_TRUE(app->newProject());
    EXPECT_EQ(app->editMode(), EditMode::Project);
    // The log is destroyed before the app, so it has to leave the context's listeners first.
    app->context().removeListener(&log);
}

// No initInstance is needed: the menu texts and canUndo/canRedo follow the names shown through the
// hooks, and nullopt clears that side.
TEST_F(AppTest, UndoMenuTexts) {
    auto app = makeApp();
    app->context().hooks().showUndoNames(std::string("Scene Added"), std::nullopt);
    EXPECT_EQ(app->undoMenuText(), "&Undo Scene Added\tCtrl+Z");
    EXPECT_TRUE(app->canUndo());
    EXPECT_FALSE(app->canRedo());
    app->context().hooks().showUndoNames(std::nullopt, std::string("Marker Moved"));
    EXPECT_EQ(app->redoMenuText(), "&Redo Marker Moved\tCtrl+Y");
    EXPECT_FALSE(app->canUndo());
}

TEST_F(AppTest, AKeyframeEditBecomesOneUndoStep) {
    auto app = makeApp();
    ASSERT_TRUE(app->newProject());
    EXPECT_FALSE(app->canUndo());
    Scene& scene = *app->context().project().sceneAt(0);
    const float before = scene.evaluate(PosX, 0.5f);
    for (float value : {0.1f, 0.2f, 0.3f}) {
        KeyframeDesc key;
        key.value = value;
        key.time = 0.5f;
        key.mask = KF_VALUE | KF_TIME;
        // Three sets at the same time are gathered by pendingUndo; finishEdit makes them a single
        // step, named for the key first added, and undoing it restores the value from before all
        // three.
        app->pendingUndo().noteKeySet(scene.setKeyAtTime(PosX, 0.5f, key));
    }
    app->finishEdit();
    EXPECT_EQ(app->undoMenuText(), "&Undo Keyframe Added\tCtrl+Z");
    ASSERT_TRUE(app->undo());
    EXPECT_FALSE(app->canUndo());
    EXPECT_EQ(app->redoMenuText(), "&Redo Keyframe Added\tCtrl+Y");
    EXPECT_FLOAT_EQ(app->context().project().sceneAt(0)->evaluate(PosX, 0.5f), before);
}

TEST_F(AppTest, TheEditorsNewProjectsAreSixteenByNineAtFullHd) {
    auto app = makeApp();
    ASSERT_TRUE(app->initInstance(CommandLine{})) << app->errors().text();
    Project& project = app->context().project();
    EXPECT_EQ(project.vAspRatio(), Project::kNewProjectAspect);
    EXPECT_EQ(project.defaultOutputWidth(), 1920);
    EXPECT_EQ(project.defaultOutputHeight(), 1080);
    // Whatever the project before was made for.
    project.setVAspRatio(1.3333);
    project.setAssumedWidth(720);
    ASSERT_TRUE(app->newProject());
    EXPECT_EQ(project.vAspRatio(), Project::kNewProjectAspect);
    EXPECT_EQ(project.assumedWidth(), Project::kNewProjectWidth);
    app->exitInstance();
}

}  // namespace
}  // namespace pm
