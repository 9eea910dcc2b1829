/*
 * Builds and owns one open project's parts and keeps them in step: the context, its sound, the
 * file and the undo history. The constructor wires them in a fixed order, relays sound changes as
 * context notifications, and keeps the sound's length equal to the project's through a listener.
 * Open, save and new project move the document path, the hooks' search folder and the history
 * together, restarting the history whenever the project is replaced.
 */
#include "document/ProjectDocument.h"

#include "audio/SoundTrack.h"
#include "core/ChangeListener.h"
#include "core/Project.h"
#include "core/ProjectContext.h"
#include "core/Scene.h"
#include "core/ScenePicture.h"
#include "document/DocumentHooks.h"
#include "document/UndoHistory.h"
#include "render/ScenePictureFactory.h"

namespace pm {

// The sound ends where the project ends, so it follows every change of the project's length.
class ProjectDocument::LengthFollower final : public ChangeListener {
public:
    LengthFollower(ProjectContext& context, SoundTrack& sound)
        : m_context(context), m_sound(sound) {}
    std::int32_t onChange(std::uint32_t code, ChangeArgument) override {
        // Every code from kChangeProjectReplaced through kChangeCurrentScene, inclusive, resets
        // the sound's length; other codes are ignored, and 0 is always returned.
        if (code >= kChangeProjectReplaced && code <= kChangeCurrentScene) {
            m_sound.setProjectLength(m_context.project().projectLength());
        }
        return 0;
    }

private:
    ProjectContext& m_context;
    SoundTrack& m_sound;
};

ProjectDocument::ProjectDocument()
    : m_context(std::make_unique<ProjectContext>()),
      m_sound(std::make_unique<SoundTrack>()),
      m_hooks(std::make_unique<DocumentHooks>()) {
    installScenePictures(*m_context);
    m_context->setHooks(m_hooks.get());
    ProjectContext* context = m_context.get();
    // The callback keeps a bare pointer to the context, and the destructor clears the callback
    // before the members are destroyed.
    m_sound->setChangeCallback([context](int code, int argument) {
        context->notify(static_cast<std::uint32_t>(code), static_cast<ChangeArgument>(argument));
    });
    m_file = std::make_unique<ProjectFile>(*m_context, *m_sound);
    // The file needs the context and sound, and the history needs all three, so these lines must
    // keep this order.
    m_history = std::make_unique<UndoHistory>(*m_context, *m_sound, *m_file);
    m_follower = std::make_unique<LengthFollower>(*m_context, *m_sound);
    m_context->addListener(m_follower.get());
    m_context->initialise();
    // The length is set directly once initialise has run, so the sound matches even without a
    // notification reaching the follower. The resulting state then becomes the history's first
    // step.
    m_sound->setProjectLength(m_context->project().projectLength());
    m_history->record(UndoHistory::DocumentEvent::Created);
}

ProjectDocument::~ProjectDocument() {
    m_context->removeListener(m_follower.get());
    m_sound->setChangeCallback(nullptr);
    // Scenes go before the file their pictures may read from.
    m_context->setHooks(nullptr);
}

bool ProjectDocument::open(const std::filesystem::path& path, ProgressReporter* progress) {
    // Pointing the hooks at the new path first lets missing-file searches during the load look in
    // that file's folder.
    m_context->hooks().setDocumentPath(path.string());
    bool replaced = false;
    const bool ok = m_file->load(path, progress, &replaced);
    // A refused file must never become the target of the next save: the project still open
    // keeps its own path, and what is left of a half-read file has none.
    if (ok) {
        m_path = path;
    } else if (replaced) {
        m_path.clear();
    }
    // After a failure the hooks return to the path the document now keeps: the old one, or empty
    // if the half-read project replaced it.
    if (!ok) {
        m_context->hooks().setDocumentPath(m_path.string());
    }
    if (!replaced) {
        // The project still open goes on as it was, with its history.
        return ok;
    }
    m_history->clear();
    m_context->notify(kChangeProjectReplaced, 0);
    // Whatever the load left is the base of the new history.
    m_history->record(UndoHistory::DocumentEvent::Opened);
    return ok;
}

bool ProjectDocument::save(const std::filesystem::path& path, ProgressReporter* progress) {
    m_history->holdPicturesBeforeSave();
    if (!m_file->save(path, progress)) {
        return false;
    }
    m_path = path;
    m_context->hooks().setDocumentPath(path.string());
    m_history->record(UndoHistory::DocumentEvent::Saved);
    return true;
}

bool ProjectDocument::saveCopy(const std::filesystem::path& path) {
    return m_file->saveCopy(path);
}

void ProjectDocument::setPath(const std::filesystem::path& path) {
    m_path = path;
    m_context->hooks().setDocumentPath(path.string());
}

void ProjectDocument::newProject() {
    // The history is cleared before the reset, and its new first step is recorded only after
    // kChangeProjectReplaced has been sent.
    m_history->clear();
    {
        ChangeBatch batch(*m_context, false);
        m_context->project().selectScene(-1);
        m_context->clearMarkers();
        m_context->project().reset();
        m_context->project().useNewProjectFormat();
        m_sound->clear();
        m_file->close();
    }
    m_path.clear();
    m_context->hooks().setDocumentPath({});
    m_context->notify(kChangeProjectReplaced, 0);
    m_history->record(UndoHistory::DocumentEvent::Created);
}

std::vector<std::string> ProjectDocument::inputFiles() {
    // The order is the project file, then each non-default scene picture, then an external sound
    // file. The same path can appear more than once.
    std::vector<std::string> files;
    if (!m_path.empty()) {
        files.push_back(m_path.string());
    }
    const Project& project = m_context->project();
    for (int i = 0; i < project.sceneCount(); ++i) {
        const ScenePicture& picture = project.sceneAt(i)->picture();
        if (!picture.isDefault()) {
            files.push_back(picture.path());
        }
    }
    if (m_sound->isPresent() && !m_sound->isEmbedded()) {
        files.push_back(m_sound->fileName());
    }
    return files;
}

}  // namespace pm
