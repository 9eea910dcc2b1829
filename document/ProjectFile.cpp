/*
 * Reads and writes a project through loader and saver helpers, and turns storage failures into
 * one-line messages naming the file. Each operation bundles the context, sound, options, embedded
 * source, metadata storage, nested projects, picture problems and links into a parts value. It
 * hands that value to a ProjectLoader or ProjectSaver, which works on whole files or, in snapshot
 * mode, on single store keys. Loads and full saves run inside a change batch and update the held
 * path; copies and snapshots leave it alone.
 */
#include "document/ProjectFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/ProjectContext.h"
#include "document/detail/EmbeddedSource.h"
#include "document/detail/ProjectFileParts.h"
#include "document/detail/ProjectLoader.h"
#include "document/detail/ProjectSaver.h"
#include "store/FileStorage.h"
#include "store/MemoryStorage.h"
#include "store/StoreKey.h"

namespace pm {

std::string ProjectFile::problemText(const std::filesystem::path& path, std::string_view what,
                                     std::string_view detail) {
    // Gives "path: what", with " (detail)" appended when detail is not empty, e.g. "/tmp/a.pm: it
    // cannot be read (Permission denied)".
    std::string text = path.string() + ": " + std::string(what);
    if (!detail.empty()) {
        text += " (" + std::string(detail) + ")";
    }
    return text;
}

std::string ProjectFile::notA(std::string_view kind) {
    return "not a " + std::string(kind) + ", or a damaged one";
}

std::string ProjectFile::storeProblemText(const std::filesystem::path& path,
                                          const StoreProblem& problem, std::string_view kind) {
    using Kind = StoreProblem::Kind;
    // The error_code overloads keep the status checks below from throwing; a failed check simply
    // reads as false.
    std::error_code ec;
    switch (problem.kind) {
        case Kind::Malformed:
            return problemText(path, notA(kind), problem.detail);
        case Kind::NotAFile:
            return problemText(path, std::filesystem::is_directory(path, ec)
                                         ? "it is a folder"
                                         : "it is not a regular file");
        // A failed open is split by whether the path exists, so a missing file gets "no such file"
        // without the store's detail.
        case Kind::CannotOpen:
            return std::filesystem::exists(path, ec)
                       ? problemText(path, "it cannot be read", problem.detail)
                       : problemText(path, "no such file");
        case Kind::InUse:
            return problemText(path, "it is being written by another program");
        case Kind::CannotCreate:
        case Kind::CannotWrite:
            return problemText(path, "it cannot be written", problem.detail);
        case Kind::TooLarge:
            return problemText(path, "it would grow past 4 GB");
        // None, and any kind not listed, falls through to the generic message.
        case Kind::None:
            break;
    }
    return problemText(path, "it cannot be used");
}

// Looks for a reason a save to path would fail, before any writing. It checks that the folder
// exists, that it is a folder, that the target is not a folder, and then the folder's permissions.
// The first hit is returned; an empty string means none was found.
std::string ProjectFile::writeProblem(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A bare name such as "a.pm" has no parent, so the current folder is checked instead.
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const fs::file_status folderStatus = fs::status(folder, ec);
    if (!fs::exists(folderStatus)) {
        return problemText(path, "the folder " + folder.string() + " does not exist");
    }
    if (!fs::is_directory(folderStatus)) {
        return problemText(path, folder.string() + " is not a folder");
    }
    if (fs::is_directory(path, ec)) {
        return problemText(path, "it is a folder");
    }
    // A save makes the file anew beside the old one and renames it: the folder must take files,
    // whatever the old file allows.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        return problemText(path, "the folder " + folder.string() + " cannot be written",
                           std::strerror(errno));
    }
    return {};
}

ProjectFile::ProjectFile(ProjectContext& context, SoundTrack& sound)
    : m_context(context),
      m_sound(sound),
      m_metaData(std::make_unique<MemoryStorage>()),
      m_nested(std::make_unique<detail::NestedProjects>()),
      m_links(std::make_unique<detail::StoredLinks>()) {
    // The metadata storage is opened here and again in close, so a fresh or closed file always has
    // it open.
    m_metaData->open();
}

ProjectFile::~ProjectFile() {
    close();
}

void ProjectFile::setOptions(Options options) {
    m_options = std::move(options);
}

bool ProjectFile::load(const std::filesystem::path& path, ProgressReporter* progress,
                       bool* replaced) {
    // Collecting is off: the batch ends with one "everything changed".
    ChangeBatch batch(m_context, false);
    detail::ProjectFileParts parts = this->parts();
    detail::ProjectLoader loader(parts, path, progress);
    const bool ok = loader.run();
    // replaced is reported whether or not the load succeeded. When the project was not replaced,
    // the held path stays as it was.
    if (replaced != nullptr) {
        *replaced = loader.replacedProject();
    }
    if (!loader.replacedProject()) {
        return ok;
    }
    // A replaced project keeps the path only if the loader left a source behind; otherwise the
    // file has no path.
    m_path = m_source ? path : std::filesystem::path();
    return ok;
}

bool ProjectFile::save(const std::filesystem::path& path, ProgressReporter* progress) {
    // A save changes nothing the views show: what it does on the way is not told.
    QuietBatch batch(m_context);
    detail::ProjectFileParts parts = this->parts();
    detail::ProjectSaver saver(parts, path, progress);
    if (!saver.run()) {
        return false;
    }
    // The path moves only after a successful save; saveCopy never touches it.
    m_path = path;
    return true;
}

bool ProjectFile::saveCopy(const std::filesystem::path& path) {
    QuietBatch batch(m_context);
    detail::ProjectFileParts parts = this->parts();
    detail::ProjectSaver saver(parts, path, nullptr, detail::ProjectSaver::Mode::Copy);
    return saver.run();
}

void ProjectFile::close() {
    // The source is detached before it is dropped. Then the nested nodes and links are emptied,
    // the metadata storage is reopened and the path is cleared.
    if (m_source) {
        m_source->detach();
        m_source.reset();
    }
    m_nested->nodes.clear();
    m_links->clear();
    m_metaData->open();
    m_path.clear();
}

detail::ProjectFileParts ProjectFile::parts() {
    return {m_context,   m_sound,   m_options,         m_source,
            *m_metaData, *m_nested, m_pictureProblems, *m_links};
}

StoreKeyPtr ProjectFile::metaData() const {
    return m_metaData->root();
}

// Snapshot mode with an empty path writes one part into root instead of a file. A part value not
// handled below returns false.
bool ProjectFile::writeSnapshot(StoreKey& root, Part part) {
    detail::ProjectFileParts parts = this->parts();
    detail::ProjectSaver saver(parts, {}, nullptr, detail::ProjectSaver::Mode::Snapshot);
    switch (part) {
        case Part::Timing:
            return saver.writeTiming(root);
        case Part::Markers:
            return saver.writeMarkers(root);
        case Part::Sound:
            return saver.writeSound(root);
    }
    return false;
}

// The bytes reach readSound only for Part::Sound; the other parts ignore them.
void ProjectFile::readSnapshot(StoreKey& root, Part part,
                               std::shared_ptr<const std::vector<std::uint8_t>> soundBytes) {
    detail::ProjectFileParts parts = this->parts();
    detail::ProjectLoader loader(parts, {}, nullptr, detail::ProjectLoader::Mode::Snapshot);
    switch (part) {
        case Part::Timing:
            loader.readTiming(root);
            break;
        case Part::Markers:
            loader.readMarkers(root);
            break;
        case Part::Sound:
            loader.readSound(root, std::move(soundBytes));
            break;
    }
}

bool ProjectFile::writeSceneSnapshot(StoreKey& node, Scene& scene) {
    detail::ProjectFileParts parts = this->parts();
    detail::ProjectSaver saver(parts, {}, nullptr, detail::ProjectSaver::Mode::Snapshot);
    return saver.writeSceneNode(node, scene);
}

bool ProjectFile::readSceneSnapshot(StoreKey& node, Scene& scene, ProgressReporter* progress,
                                    std::shared_ptr<const std::vector<std::uint8_t>> pictureBytes) {
    detail::ProjectFileParts parts = this->parts();
    detail::ProjectLoader loader(parts, {}, progress, detail::ProjectLoader::Mode::Snapshot);
    return loader.readScene(node, scene, std::move(pictureBytes));
}

// Returns null when no source is held; otherwise, whatever the source keeps under keyname.
std::shared_ptr<const std::vector<std::uint8_t>> ProjectFile::embeddedPictureBytes(
    const std::string& keyname) const {
    return m_source ? m_source->originalBytes(keyname) : nullptr;
}

}  // namespace pm
