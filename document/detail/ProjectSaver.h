#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "core/MessageIds.h"
#include "document/detail/ProjectFileParts.h"

namespace pm {

class FileStorage;
class ProgressReporter;
class Scene;
class SceneImage;
class StoreKey;

namespace detail {

// One save of a project file: the whole tree goes into a temporary file beside the target,
// which replaces the target only once it is complete and closed.
//
// A copy is a whole file written the same way that the project does not adopt: the file kept open
// stays the one pictures are read from, and pictures with a file of their own are linked, not
// embedded (the autosave of the editor).
//
// A snapshot saver writes parts of the same tree into a store of the caller's (undo steps):
// pictures are referenced by path or by their node in the file kept open, never copied, the
// sound's bytes stay out, start times carry their scene's id, and failures are not reported.
class ProjectSaver {
public:
    enum class Mode { File, Copy, Snapshot };

    ProjectSaver(ProjectFileParts& parts, std::filesystem::path path, ProgressReporter* progress,
                 Mode mode = Mode::File);
    bool run();

    bool writeMarkers(StoreKey& root);
    bool writeSceneNode(StoreKey& node, Scene& scene);
    // The project's own settings and the start times.
    bool writeTiming(StoreKey& root);
    bool writeSound(StoreKey& root);

private:
    // Reports `code` (6206 unless the file format names another) with what the store being
    // written says went wrong, and returns false.
    bool failSave(int code = msg::kCouldNotSaveProject);
    // The same with the reason worded by the caller (ProjectFile::problemText).
    bool failSave(int code, const std::string& why);
    // Whether the scene's picture, and the sound, go into the file rather than being named by
    // their paths: pictures that came embedded always do, pictures and a sound the file kept open
    // links to stay linked, and the others follow the "BmpInPzp" preference. Copies hold only
    // what has no file of its own; snapshots hold nothing.
    bool embeds(const Scene& scene) const;
    // Whether a save of the project's own file would embed the scene's picture.
    bool savedEmbedded(const Scene& scene) const;
    // The picture came embedded (or from memory): no file of its own holds it.
    bool hasNoFile(const Scene& scene) const;
    bool embedsSound() const;
    // What the new file takes, in bytes.
    std::int64_t bytesNeeded();
    bool checkFreeSpace();
    bool write(StoreKey& root);
    bool writeScene(StoreKey& root, int index);
    bool writeImage(StoreKey& settings, Scene& scene);
    bool writeDefaultImage(StoreKey& settings, const Scene& scene);
    bool writeThumbnail(StoreKey& settings, const SceneImage& image);
    bool embedPictureFile(StoreKey& settings, SceneImage& image, const std::string& path,
                          const std::string& display);
    bool embedHeldPicture(StoreKey& settings, SceneImage& image, const std::string& display);
    // The last resort: the decoded pixels, else at least the picture's path.
    bool embedPixels(StoreKey& settings, SceneImage& image, const std::string& path);
    bool writeStartTimes(StoreKey& root);
    void adoptSavedFile();

    ProjectFileParts& m_parts;
    std::filesystem::path m_path;
    ProgressReporter* m_progress;
    Mode m_mode;
    // The store being written, while run() writes it.
    const FileStorage* m_out = nullptr;
    // Scene nodes of the file last loaded, by the node of the new file that took their pictures.
    std::map<std::string, std::string> m_names;
    std::string m_nodeName;
    // What the new file links to, for the project to keep once the file is saved.
    StoredLinks m_written;
};

}  // namespace detail
}  // namespace pm
