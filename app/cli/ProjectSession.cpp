/*
 * Wraps one ProjectDocument for the command-line tools. The constructor applies the user's memory
 * settings. open, newProject, save and setSound turn each failure into one line kept for
 * errorText, and useImageCache adds an optional picture cache. Pictures found unreadable at open
 * and pictures that fail only while drawing are reported to stderr separately. Export presets are
 * read from .EPF files in the settings folder.
 */
#include "app/cli/ProjectSession.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/AppIdentity.h"
#include "app/AppRegistry.h"
#include "app/MemorySettings.h"
#include "app/SystemFolders.h"
#include "audio/SoundTrack.h"
#include "core/ErrorInfo.h"
#include "core/ProjectContext.h"
#include "core/ScenePicture.h"
#include "document/ProjectDocument.h"
#include "render/ImageCache.h"
#include "render/ProjectCacheOwner.h"
#include "render/SceneImage.h"
#include "render/ScenePictureFactory.h"
#include "store/FileStorage.h"
#include "store/NullKey.h"
#include "store/StoreKey.h"

namespace pm::cli {

namespace {

// What went wrong with the project file at `path`, naming it once: the document's own wording
// where it gave one, else the record's text after the file's name.
std::string failureText(const std::string& path, const ErrorInfo& errors, const char* otherwise) {
    // If the document's detail already begins with "path: ", it is returned as is, so the path is
    // named once. Otherwise the text, or `otherwise` when the text is empty, follows "path: ".
    const std::string detail = errors.detail();
    if (detail.rfind(path + ": ", 0) == 0) {
        return detail;
    }
    const std::string text = errors.text();
    return path + ": " + (text.empty() ? otherwise : text);
}

// {CFG}: the program's settings folder.
std::filesystem::path configFolder() {
    // A fixed folder is used when the system gives none.
    return SystemFolders::configFolder().value_or("/tmp/Korvane/Pictomove");
}

}  // namespace

ProjectSession::ProjectSession() : m_document(std::make_unique<ProjectDocument>()) {
    // The picture limit of the "Config" settings, as the editor applies it: off unless the user
    // turned it on, so that pictures are drawn at their full resolution.
    MemorySettings memory = MemorySettings::defaults(MemorySettings::physicalMegabytes());
    const AppRegistry registry;
    StoreKeyPtr settings = registry.openUserKey(kSettingsSection, false);
    // When the user has no settings key, load is given an empty key instead.
    if (!settings) {
        settings = NullKey::create();
    }
    memory.load(*settings, MemorySettings::physicalMegabytes());
    applyImageMemory(context(), memory.imageMemory());
    // Only kept here; the budget goes to the cache if useImageCache is called.
    m_cacheBudget = memory.cacheBudget();
}

ProjectSession::~ProjectSession() {
    // The owner is detached from the cache before the members are destroyed.
    if (m_cacheOwner) {
        m_cacheOwner->attach(nullptr);
    }
}

void ProjectSession::useImageCache() {
    // A second call keeps the existing cache.
    if (m_cache) {
        return;
    }
    // The owner is made first because the cache is built on it. attach comes last, once the budget
    // and prefetch are set.
    m_cacheOwner = std::make_unique<ProjectCacheOwner>(context());
    m_cache = std::make_unique<ImageCache>(*m_cacheOwner);
    m_cache->setBudget(m_cacheBudget);
    // Nothing is shown: there is no scene to prepare ahead of.
    m_cache->setPrefetchEnabled(false);
    m_cacheOwner->attach(m_cache.get());
}

void ProjectSession::setEmbed(bool embed) {
    // The options are copied, changed and set back, so only embed changes.
    ProjectFile::Options options = m_document->file().options();
    options.embed = embed;
    m_document->file().setOptions(options);
}

ProjectContext& ProjectSession::context() {
    return m_document->context();
}

SoundTrack* ProjectSession::sound() {
    SoundTrack& sound = m_document->sound();
    return sound.isPresent() ? &sound : nullptr;
}

bool ProjectSession::open(const std::string& path) {
    // The path is kept even when opening fails.
    m_path = path;
    std::error_code ec;
    // Opening a path without a file would make a new project; here it is a mistake.
    if (!std::filesystem::exists(path, ec)) {
        m_error = ProjectFile::problemText(path, "no such file");
        return false;
    }
    // Earlier errors are cleared so the failure text comes from this open alone.
    context().errors().clear();
    if (!m_document->open(path)) {
        m_error = failureText(path, context().errors(), "cannot open the project");
        return false;
    }
    return true;
}

void ProjectSession::newProject() {
    // Set before the document makes the new project, so the project starts with no scene and every
    // scene counted comes from the pictures added.
    context().project().setAddDefaultScene(false);
    m_document->newProject();
    context().errors().clear();
}

bool ProjectSession::save(const std::string& path) {
    context().errors().clear();
    if (!m_document->save(path)) {
        m_error = failureText(path, context().errors(), "cannot save the project");
        return false;
    }
    // The path changes only on success, so title and inputFiles go on naming the last good file.
    m_path = path;
    return true;
}

bool ProjectSession::setSound(const std::string& path) {
    const AudioStatus status = m_document->sound().open(path);
    if (!status.ok()) {
        m_error = status.text;
        return false;
    }
    return true;
}

std::vector<std::string> ProjectSession::inputFiles() {
    // Once a path is known, the project file joins the document's inputs, so an output naming it
    // can be refused.
    std::vector<std::string> files = m_document->inputFiles();
    if (!m_path.empty()) {
        files.push_back(m_path);
    }
    return files;
}

bool ProjectSession::reportPictureProblems() const {
    const auto& problems = m_document->file().pictureProblems();
    for (const ProjectFile::PictureProblem& problem : problems) {
        std::string reason = problem.reason;
        std::replace(reason.begin(), reason.end(), '\n', ' ');
        std::fprintf(stderr,
                     "pictomove: warning: scene %d: %s cannot be read (%s); the scene shows the "
                     "built-in picture\n",
                     problem.scene, problem.picture.c_str(), reason.c_str());
    }
    // True when the file reported no unreadable picture.
    return problems.empty();
}

bool ProjectSession::reportLateFailures() const {
    const auto& known = m_document->file().pictureProblems();
    const Project& project = m_document->context().project();
    bool none = true;
    for (int i = 0; i < project.sceneCount(); ++i) {
        // Pictures that are not a SceneImage give null and are never reported here.
        const auto* image = dynamic_cast<const SceneImage*>(&project.sceneAt(i)->picture());
        const bool reported = std::any_of(known.begin(), known.end(),
                                          [i](const auto& p) { return p.scene == i + 1; });
        if (image != nullptr && image->lastLoadFailed() && !reported) {
            std::fprintf(stderr,
                         "pictomove: warning: scene %d: %s could not be decoded when it was "
                         "drawn; its frames show the preview picture instead\n",
                         i + 1, image->path().c_str());
            none = false;
        }
    }
    return none;
}

std::string ProjectSession::title() const {
    // "/x/show.mzp" gives "show"; with no path the title is empty.
    return std::filesystem::path(m_path).stem().string();
}

std::string ProjectSession::errorText() const {
    return m_error;
}

bool ProjectSession::loadPreset(const std::string& presetFile, const std::string& name,
                                StoreKey& into) {
    // Stops at the first preset whose Name matches. The result is true only when that preset has a
    // Data child and copyContent into `into` returns non-zero.
    bool copied = false;
    const bool found = forEachPreset(presetFile, [&](StoreKey& preset) {
        if (preset.readString("Name") != name) {
            return true;
        }
        StoreKeyPtr data = preset.openChild("Data");
        copied = data && into.copyContent(*data) != 0;
        return false;
    });
    return found && copied;
}

}  // namespace pm::cli

namespace pm::cli {

bool ProjectSession::forEachPreset(const std::string& presetFile,
                                   const std::function<bool(StoreKey& preset)>& visit) const {
    FileStorage presets;
    // The file is Settings/<presetFile>.EPF in the settings folder.
    if (!presets.open(configFolder() / "Settings" / (presetFile + ".EPF"), 0)) {
        return false;
    }
    StoreKeyPtr root = presets.root();
    char child[300];
    // Children are visited in index order until childName fails or the root is missing.
    for (int i = 0; root && root->childName(i, child, sizeof child); ++i) {
        if (StoreKeyPtr preset = root->openChild(child); preset && !visit(*preset)) {
            // True means visit stopped at this preset. Running through every preset, or failing to
            // open the file, gives false.
            return true;
        }
    }
    return false;
}

std::vector<std::string> ProjectSession::presetNames(const std::string& presetFile) const {
    // Every preset's Name, in file order; empty when the file cannot be opened.
    std::vector<std::string> names;
    forEachPreset(presetFile, [&](StoreKey& preset) {
        names.push_back(preset.readString("Name"));
        return true;
    });
    return names;
}

}  // namespace pm::cli
