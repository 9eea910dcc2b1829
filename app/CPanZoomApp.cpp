/*
 * Runs the application's life around one document. initInstance reads the machine and user
 * settings, sets the path macros, takes the temporary folder and initialises the project context.
 * It then opens a new or named project and only after that loads the preferences. exitInstance
 * undoes this, and saves preferences only if they were loaded. Setters change m_settings or
 * m_memory and broadcast change codes through the context, and the apply methods push the values
 * into the current scene, the tables and the image cache. The image cache is unloaded before a
 * project is replaced and preloaded after, and notifications keep the scene selection and edit
 * mode in step with the project.
 */
#include "app/CPanZoomApp.h"

#include <algorithm>
#include <utility>

#include "app/PixelSettings.h"
#include "app/SceneEdits.h"
#include "app/SystemFolders.h"
#include "core/MessageIds.h"
#include "core/StringTable.h"
#include "core/Timecode.h"
#include "export/ExporterManager.h"
#include "render/ImageCache.h"
#include "render/PerfKit.h"
#include "render/ProjectCacheOwner.h"
#include "render/ScenePictureFactory.h"
#include "store/NullKey.h"
#include "store/StoreKey.h"

namespace pm {

namespace {

// Failures with no message of their own name the file and the reason after this text.

}  // namespace

CPanZoomApp::CPanZoomApp() : CPanZoomApp(AppRegistry()) {}

// Members initialise in declaration order, so m_document must come before m_context, and
// m_cacheOwner before m_imageCache, for these references to be valid.
CPanZoomApp::CPanZoomApp(AppRegistry registry)
    : m_registry(std::move(registry)),
      m_headlessServices(std::make_unique<HeadlessHostServices>()),
      m_hostServices(m_headlessServices.get()),
      m_context(m_document.context()),
      m_physicalMegabytes(MemorySettings::physicalMegabytes()),
      m_memory(MemorySettings::defaults(m_physicalMegabytes)),
      m_cacheOwner(std::make_unique<ProjectCacheOwner>(m_context)),
      m_imageCache(std::make_unique<ImageCache>(*m_cacheOwner)) {
    // The cache is built from its owner and then attached back to it; the destructor detaches them
    // before the cache goes.
    m_cacheOwner->attach(m_imageCache.get());
    // The lambda keeps a raw pointer to the cache, so the destructor clears the probe before
    // resetting the cache.
    m_document.history().setLoadingProbe(
        [cache = m_imageCache.get()] { return cache->isLoadingInBackground(); });
    m_context.setHooks(this);
    m_preferences.attach(PreferenceSlot::Application, this);
    setProjectOpener(nullptr);
}

CPanZoomApp::~CPanZoomApp() {
    // exitInstance runs first, so preferences are saved and the cache unloaded while the context
    // is still hooked.
    exitInstance();
    // The loader thread ends (its decode cancelled) before anything it might load goes.
    m_cacheOwner->attach(nullptr);
    m_document.history().setLoadingProbe(nullptr);
    m_imageCache.reset();
    m_context.setHooks(nullptr);
}

void CPanZoomApp::setProjectOpener(ProjectOpener opener) {
    if (opener) {
        m_openProject = std::move(opener);
        return;
    }
    // The document's own file reading; another opener serves tests and special starts.
    m_openProject = [this](ProjectContext& context, const std::string& path) {
        // A context other than this application's own gets a load-failure report instead of a
        // document open.
        if (&context != &m_context) {
            return context.errors().report(msg::kCouldNotLoadProject, {}, path) != 0;
        }
        return m_document.open(path);
    };
}

void CPanZoomApp::setHostServices(plugin::HostServices* services) {
    // Null brings back the headless services the app owns, so m_hostServices is never null.
    m_hostServices = services != nullptr ? services : m_headlessServices.get();
}

void CPanZoomApp::status(const std::string& text) {
    if (m_status) {
        m_status(text);
    }
}

void CPanZoomApp::setPathMacros() {
    using Root = AppRegistry::Root;
    // Each macro takes the stored value when there is one and a system folder otherwise.
    const std::string temp =
        m_registry.readString(Root::User, {}, "TempDir").value_or(SystemFolders::temporaryBase());
    m_macros.set("TMP", temp);
    const std::optional<std::string> destDir = m_registry.readString(Root::Machine, {}, "DestDir");
    const std::string prefix = destDir.value_or(SystemFolders::installPrefix());
    m_macros.set("PRG", prefix);
    // CMN is derived from PRG's value, so PRG must be set first.
    m_macros.set("CMN", SystemFolders::commonFolder(*m_macros.value("PRG")));
    m_macros.set("IMG", SystemFolders::picturesFolder());
    if (auto config = m_registry.readString(Root::User, {}, "ConfigDir")) {
        m_macros.set("CFG", *config);
    } else {
        // CFG falls back from the user's ConfigDir to the system config folder and then to the
        // install prefix.
        m_macros.set("CFG", SystemFolders::configFolder().value_or(prefix));
    }
    m_macros.set("USR", m_registry.readString(Root::User, {}, "UserDir")
                            .value_or(SystemFolders::documentsFolder()));
}

bool CPanZoomApp::initInstance(const CommandLine& commandLine, bool openFile) {
    // Starts with exitInstance, so a second call begins from a clean state.
    exitInstance();
    errors().clear();
    m_closed = false;
    m_preferencesLoaded = false;
    m_dialogMode = commandLine.dialogMode();

    // Chosen once, before any other thread renders.
    if (StoreKeyPtr machine = m_registry.openRoot(AppRegistry::Root::Machine)) {
        // The CPU options come from the machine root only; without that file PerfKit gets none.
        PerfKit::initialise(readCpuOptions(*machine));
    } else {
        PerfKit::initialise(std::nullopt);
    }
    setPathMacros();

    m_settings = AppSettings{};
    if (StoreKeyPtr section = m_registry.openUserKey(kSettingsSection, false)) {
        // Only UseDfltScene is read this early, because the context's initialisation needs it; the
        // rest waits for loadPreferences.
        m_settings.readUseDefaultScene(*section);
    }
    m_settings.applyVideoFormat(
        m_registry.readDword(AppRegistry::Root::Machine, {}, "VideoFormat"));

    if (!guardTempFolder()) {
        return false;
    }
    if (!m_context.initialise(m_settings.useDefaultScene)) {
        if (!errors().hasFailure()) {
            errors().report(msg::kCannotInitialise);
        }
        // The folder is given back here because exitInstance does nothing while m_running is
        // false.
        m_tempFolder.release();
        return false;
    }
    m_running = true;
    if (!m_registry.lastError().empty()) {
        // A damaged settings file is left as it is; the program runs on its defaults.
        errors().report(msg::kCannotInitialise, {}, m_registry.lastError());
    }

    m_helpFilePath = m_macros.expand("{PRG}/help/" + SystemFolders::executableName() + ".html");

    // With m_deferExporters set, the plug-ins load on first use through exporters().
    if (!m_deferExporters) {
        loadExporters();
    }
    if (m_registry.readString(AppRegistry::Root::Machine, {}, "Version")) {
        status(version());
    }

    // With no file name, or with openFile false, a new project starts.
    const bool opened = commandLine.fileName.empty() || !openFile
                            ? newProject()
                            : openProject(commandLine.fileName);
    if (!opened) {
        // Nothing was loaded, so nothing may overwrite the stored preferences.
        m_closed = true;
        exitInstance();
        return false;
    }

    loadPreferences();

    // The wizard shows only when no file was named and PWLaunchStartup, 1 when missing, is
    // nonzero.
    m_launchWizard =
        commandLine.fileName.empty() &&
        m_registry.readDword(AppRegistry::Root::User, "ProjWiz", "PWLaunchStartup").value_or(1) !=
            0;
    return true;
}

bool CPanZoomApp::guardTempFolder() {
    m_macros.createFolderPath("{TMP}");
    const auto folder = TempFolder::folderFor(m_macros.expand("{TMP}"));
    std::string why;
    if (!m_tempFolder.acquire(folder, &why)) {
        errors().report(msg::kCannotInitialise, {}, why);
        return false;
    }
    m_tempFiles.setFolder(folder);
    return true;
}

ExporterManager* CPanZoomApp::exporters() {
    // Loads lazily, and only while running, so after exitInstance this returns null.
    if (!m_exporters && m_running) {
        loadExporters();
    }
    return m_exporters.get();
}

const std::vector<std::string>& CPanZoomApp::loadedModules() {
    // Called for its effect: it loads deferred plug-ins before the list is read.
    exporters();
    return m_loadedModules;
}

void CPanZoomApp::loadExporters() {
    m_exporters = std::make_unique<ExporterManager>(*m_hostServices);
    m_loadedModules = m_exporters->loadFolder(m_macros.expand("{PRG}/plugins"));
    for (const auto& name : m_loadedModules) {
        status(name);
    }
}

std::string CPanZoomApp::version() const {
    constexpr std::size_t kLongest = 40;
    const std::string stored =
        m_registry.readString(AppRegistry::Root::Machine, {}, "Version").value_or("2.00.01.05");
    // Cut to 40 characters; shorter text comes back whole.
    return stored.substr(0, kLongest);
}

bool CPanZoomApp::close() {
    // Marked closed either way, so exitInstance does not save a second time; without loaded
    // preferences nothing is written and the result is false.
    m_closed = true;
    return m_preferencesLoaded && savePreferences();
}

void CPanZoomApp::exitInstance() {
    if (!m_running) {
        return;
    }
    if (!m_closed) {
        close();
    }
    // The cache is unloaded first, then the plug-ins, the temporary files and the hold on the
    // folder go.
    m_imageCache->unloadAll();
    m_exporters.reset();
    m_loadedModules.clear();
    m_tempFiles.deleteAll();
    m_tempFolder.release();
    m_running = false;
}

void CPanZoomApp::setAppState(AppState state) {
    m_appState = state;
    // Broadcast on every call, even when the state is unchanged, unlike setEditMode.
    m_context.notify(kChangeAppState, static_cast<ChangeArgument>(state));
}

void CPanZoomApp::setEditMode(EditMode mode) {
    if (mode == m_editMode) {
        return;
    }
    m_editMode = mode;
    m_context.notify(kChangeEditMode, static_cast<ChangeArgument>(mode));
}

void CPanZoomApp::setSceneTime(bool sceneTime) {
    if (sceneTime == m_sceneTime) {
        return;
    }
    m_sceneTime = sceneTime;
    // A notice goes out only while a scene is edited; in project mode the flag changes silently.
    if (m_editMode == EditMode::Scene) {
        m_context.notify(kChangeTimeDisplay, 0);
    }
}

void CPanZoomApp::setTimeDisplay(TickTime frameDuration, int timecodeType) {
    // Compared after effectiveFrameDuration, so a duration that maps to the current value sends no
    // notice.
    const TickTime duration = effectiveFrameDuration(frameDuration);
    if (duration == m_settings.displayFrameDuration && timecodeType == m_settings.timecodeType) {
        return;
    }
    m_settings.displayFrameDuration = duration;
    m_settings.timecodeType = timecodeType;
    m_context.notify(kChangeTimeDisplay, 0);
}

std::string CPanZoomApp::formatTime(TickTime ticks) const {
    return formatTimecode(ticks, m_settings.displayFrameDuration, m_settings.timecodeType);
}

TickTime CPanZoomApp::parseTime(std::string_view text) const {
    return parseTimecode(text, m_settings.displayFrameDuration, m_settings.timecodeType);
}

void CPanZoomApp::setDefaultInterpolation(int mode) {
    // Modes outside 1 to 3 are ignored, the same range load accepts.
    if (mode >= 1 && mode <= 3) {
        m_settings.defaultInterpolation = mode;
        applyKeyframeSettings();
    }
}

void CPanZoomApp::setDefaultPosSmoothing(double smoothing) {
    // Not range-checked here; load rejects only non-finite values.
    m_settings.defaultPosSmoothing = smoothing;
    applyKeyframeSettings();
}

void CPanZoomApp::applyKeyframeSettings() {
    // The table serves every scene made from now on; the scene being edited takes the values at
    // once, the others when they are next created or loaded.
    m_context.tables().setPositionSmoothing(m_settings.defaultPosSmoothing);
    Scene& current = m_context.project().current();
    current.takeParameterInfo();
    current.setDefaultInterpolationMode(
        static_cast<InterpolationMode>(m_settings.defaultInterpolation));
}

bool CPanZoomApp::newProject() {
    // No background load may run while the scenes it loads are deleted.
    m_imageCache->unloadAll();
    m_document.newProject();
    setDocumentPath({});
    applyKeyframeSettings();
    m_imageCache->preloadAll(nullptr);
    return true;
}

bool CPanZoomApp::openProject(const std::string& path) {
    m_imageCache->unloadAll();
    if (!m_openProject(m_context, path)) {
        // A refused file leaves the open project, whose pictures come back.
        m_imageCache->preloadAll(nullptr);
        return false;
    }
    applyKeyframeSettings();
    m_imageCache->preloadAll(nullptr);
    return true;
}

void CPanZoomApp::setMemorySettings(const MemorySettings& settings) {
    m_memory = settings;
    // The target is kept between kMinTarget and the maximum for this machine's physical memory,
    // and the source limit between its fixed bounds.
    m_memory.targetMemUsage =
        std::clamp(m_memory.targetMemUsage, MemorySettings::kMinTarget,
                   static_cast<double>(MemorySettings::maximumTarget(m_physicalMegabytes)));
    m_memory.srcMaxMemSize = std::clamp(m_memory.srcMaxMemSize, MemorySettings::kMinSourceLimit,
                                        MemorySettings::kMaxSourceLimit);
    applyMemorySettings();
}

void CPanZoomApp::applyMemorySettings() {
    applyImageMemory(m_context, m_memory.imageMemory());
    m_imageCache->setBudget(m_memory.cacheBudget());
}

bool CPanZoomApp::loadPreferences(std::string_view section) {
    StoreKeyPtr settings = m_registry.openUserKey(section, false);
    if (!settings) {
        // The section exists from the first run on; make it, then read it back.
        m_registry.openUserKey(section, true);
        m_registry.flushUser();
        settings = m_registry.openUserKey(section, false);
    }
    if (!settings) {
        // When the file can be neither read nor created, a NullKey node is loaded instead, so the
        // preferences are still set.
        settings = NullKey::create();
    }
    m_preferences.load(*settings);
    // From here on, close() may save.
    m_preferencesLoaded = true;
    return true;
}

bool CPanZoomApp::savePreferences(std::string_view section) {
    StoreKeyPtr settings = m_registry.openUserKey(section, true);
    if (!settings) {
        return false;
    }
    m_preferences.save(*settings);
    return m_registry.flushUser();
}

bool CPanZoomApp::restoreDefaultSettings(const Question& ask) {
    // With no question callback, or when the answer is no, nothing changes.
    if (!ask || !ask(msg::kRestoreDefaultsQuestion)) {
        return false;
    }
    m_preferences.restoreDefaults();
    return true;
}

void CPanZoomApp::exchangePreferences(StoreKey& settings, bool save) {
    if (save) {
        m_settings.save(settings);
        m_memory.save(settings);
        return;
    }
    m_memory.load(settings, m_physicalMegabytes);
    // Memory settings are loaded and applied at once.
    applyMemorySettings();
    // Missing values take the factory ones (so that Restore Default Settings, which reads from an
    // empty node, brings them back), but for the time display, whose default is the one in use,
    // and the default scene, which is read at start-up only.
    AppSettings loaded;
    loaded.displayFrameDuration = m_settings.displayFrameDuration;
    loaded.timecodeType = m_settings.timecodeType;
    loaded.useDefaultScene = m_settings.useDefaultScene;
    loaded.load(settings);
    // The loaded time display is taken out and the current one put back before the assignment, so
    // that setTimeDisplay compares against the old values and notifies only when they differ.
    const TickTime duration = loaded.displayFrameDuration;
    const int type = loaded.timecodeType;
    loaded.displayFrameDuration = m_settings.displayFrameDuration;
    loaded.timecodeType = m_settings.timecodeType;
    m_settings = loaded;
    setTimeDisplay(duration, type);
    applyKeyframeSettings();
}

std::int32_t CPanZoomApp::onNotification(std::uint32_t code, ChangeArgument) {
    // The selection follows the scene table whichever view changed it, before any view is told.
    if (code == kChangeProjectReplaced) {
        // A replaced project resets the selection to the new scene ids; other project or scene
        // changes let it follow the existing selection.
        m_sceneSelection.reset(SceneEdits::sceneIds(m_context.project()));
    } else if (code == kChangeProject || code == kChangeScene) {
        m_sceneSelection.follow(SceneEdits::sceneIds(m_context.project()));
    }
    if (code == kChangeProjectReplaced) {
        setEditMode(EditMode::Project);
    } else if (code == kChangeCurrentScene) {
        // A negative current scene id means no scene is current, so project mode.
        setEditMode(m_context.project().currentSceneId() >= 0 ? EditMode::Scene
                                                              : EditMode::Project);
        // New keys of whatever is edited now follow the preference.
        m_context.project().current().setDefaultInterpolationMode(
            static_cast<InterpolationMode>(m_settings.defaultInterpolation));
    }
    return 0;
}

void CPanZoomApp::showUndoNames(const std::optional<std::string>& undo,
                                const std::optional<std::string>& redo) {
    m_canUndo = undo.has_value();
    m_canRedo = redo.has_value();
    m_undoText = pm::undoMenuText(false, undo);
    m_redoText = pm::undoMenuText(true, redo);
    if (m_undoListener) {
        m_undoListener();
    }
}

void CPanZoomApp::setDocumentPath(const std::string& path) {
    m_documentHooks.setDocumentPath(path);
    m_documentPath = path;
}

std::int32_t CPanZoomApp::searchForMissingFile(std::string& path) {
    // The search beside m_searchPath runs only when RplcAutocheck is on and a search path is set;
    // a hit returns 1 without asking the document hooks.
    if (m_settings.replaceAutoCheck && !m_searchPath.empty() &&
        DocumentHooks::besideFile(m_searchPath, path)) {
        return 1;
    }
    return m_documentHooks.searchForMissingFile(path);
}

}  // namespace pm
