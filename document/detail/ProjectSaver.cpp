#include "document/detail/ProjectSaver.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

#include "audio/SoundTrack.h"
#include "core/ErrorInfo.h"
#include "core/MessageIds.h"
#include "core/ProgressReporter.h"
#include "core/ProjectContext.h"
#include "document/MotionFormat.h"
#include "document/detail/EmbeddedSource.h"
#include "document/detail/StoreReading.h"
#include "render/ImageDecoder.h"
#include "render/LevelAccess.h"
#include "render/SceneImage.h"
#include "store/FileStorage.h"
#include "store/StoreKey.h"

namespace pm::detail {

namespace {

// A scene's settings and each of its keys in the file, with room to spare.
constexpr std::int64_t kSceneSettingsBytes = 8 * 1024;
constexpr std::int64_t kKeyBytes = 1024;
constexpr std::int32_t kSceneImageChanged = 1;
constexpr std::int32_t kSceneKeysChanged = 2;
constexpr std::int32_t kSceneLengthChanged = 4;

// A file's bytes written into `node` as the binary value `name` piece by piece, with its size
// as `sizeName`: a large picture or sound is never held whole in memory. False when the file
// cannot be read; `written` tells whether the store refused instead.
bool embedFile(StoreKey& node, const char* name, const char* sizeName, const std::string& path,
               bool& written) {
    written = false;
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (!in || ec || size > static_cast<std::uintmax_t>(INT32_MAX)) {
        return false;
    }
    bool readFailed = false;
    written = node.setBinaryFrom(name, size, [&](void* buffer, std::size_t n) {
        readFailed = !in.read(static_cast<char*>(buffer), static_cast<std::streamsize>(n));
        return !readFailed;
    }) != 0;
    if (readFailed) {
        return false;
    }
    written = written && node.setInt(sizeName, static_cast<std::int32_t>(size));
    return true;
}

// The first bytes of a file, enough to tell its format.
std::vector<std::uint8_t> fileHead(const std::string& path) {
    std::vector<std::uint8_t> head(65536);
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    head.resize(in ? head.size()
                   : static_cast<std::size_t>(std::max<std::streamsize>(0, in.gcount())));
    return head;
}

std::string withoutBrackets(const std::string& name) {
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']') {
        return name.substr(1, name.size() - 2);
    }
    return name;
}

std::string leafOf(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Rows of 32-bit pixels without padding, as the file keeps them.
std::vector<std::uint8_t> packRows(const ImageBuffer& image) {
    const std::size_t row = std::size_t{4} * image.width;
    std::vector<std::uint8_t> bytes(row * image.height);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        std::memcpy(bytes.data() + y * row, image.row(y), row);
    }
    return bytes;
}

int keyCount(const Scene& scene) {
    int count = 0;
    for (int p = 0; p < kParameterCount; ++p) {
        count += scene.keyCount(p);
    }
    return count;
}

// The thumbnail a file save keeps of the scene's picture.
std::int64_t thumbnailBytes(const Scene& scene) {
    const SceneImage* image = sceneImageOf(scene);
    const ImageBuffer proxy = image ? image->proxy() : ImageBuffer{};
    return proxy.pixels != nullptr
               ? std::int64_t{4} * proxy.width * proxy.height
               : std::int64_t{4} * SceneImage::kProxySide * SceneImage::kProxySide;
}

bool isBgra(const ImageBuffer& image) {
    return image.pixels != nullptr && image.format == PixelFormat::Bgra32 && image.width > 0 &&
           image.height > 0;
}

}  // namespace

ProjectSaver::ProjectSaver(ProjectFileParts& parts, std::filesystem::path path,
                           ProgressReporter* progress, Mode mode)
    : m_parts(parts), m_path(std::move(path)), m_progress(progress), m_mode(mode) {}

bool ProjectSaver::failSave(int code) {
    // What the store says went wrong names the file the user chose, not the temporary one.
    std::string why;
    if (m_out != nullptr && m_out->problem().kind != StoreProblem::Kind::None) {
        why = ProjectFile::storeProblemText(m_path, m_out->problem());
    }
    return failSave(code, why);
}

bool ProjectSaver::failSave(int code, const std::string& why) {
    // A snapshot that cannot be written is simply missing from its step.
    return m_mode == Mode::Snapshot ||
           m_parts.context.errors().report(static_cast<std::uint32_t>(code), {}, why) != 0;
}

bool ProjectSaver::embeds(const Scene& scene) const {
    switch (m_mode) {
        case Mode::File:
            return savedEmbedded(scene);
        case Mode::Copy:
            // A copy links every picture that has a file; one that came embedded has none to
            // point to, and the copy is all that would be left of it.
            return hasNoFile(scene);
        default:
            return false;
    }
}

bool ProjectSaver::hasNoFile(const Scene& scene) const {
    const SceneImage* image = sceneImageOf(scene);
    return !scene.picture().isDefault() && image != nullptr &&
           (image->heldPicture() || image->memoryBytes() || image->sourcePixels().pixels);
}

bool ProjectSaver::savedEmbedded(const Scene& scene) const {
    if (scene.picture().isDefault()) {
        return false;
    }
    if (hasNoFile(scene)) {
        return true;
    }
    // The file kept open links to this very picture: it stays linked.
    const auto link = m_parts.links.scenes.find(scene.id());
    if (link != m_parts.links.scenes.end() && link->second.foundAt == scene.picture().path()) {
        return false;
    }
    return m_parts.options.embed;
}

bool ProjectSaver::embedsSound() const {
    const SoundTrack& sound = m_parts.sound;
    if (m_mode == Mode::Snapshot || !sound.isPresent()) {
        return false;
    }
    // A sound that came embedded has no file to point to, in a copy too.
    if (sound.isEmbedded()) {
        return true;
    }
    return m_mode == Mode::File && m_parts.options.embed && m_parts.links.sound != sound.fileName();
}

std::int64_t ProjectSaver::bytesNeeded() {
    // What goes into the file: the pictures and the sound it holds, and for every scene its keys
    // and thumbnail. Linked files are only named.
    const Project& project = m_parts.context.project();
    std::int64_t total = 0;
    for (int i = 0; i < project.sceneCount(); ++i) {
        const Scene& scene = *project.sceneAt(i);
        std::int64_t size = embeds(scene) ? imageDataSize(scene) : 0;
        if (size < 0) {
            m_parts.context.errors().report(msg::kPartsNotSaved);
            size = 0;
        }
        total += size + thumbnailBytes(scene) + kSceneSettingsBytes + kKeyBytes * keyCount(scene);
    }
    const SoundTrack& sound = m_parts.sound;
    if (embedsSound()) {
        if (auto bytes = sound.embeddedBytes()) {
            total += static_cast<std::int64_t>(bytes->size());
        } else {
            std::error_code ec;
            const auto size = std::filesystem::file_size(sound.fileName(), ec);
            total += ec ? 0 : static_cast<std::int64_t>(size);
        }
    }
    return total;
}

bool ProjectSaver::checkFreeSpace() {
    // The new file is written beside the old one, and may be copied once more while it is made
    // compact: twice its size, in whole megabytes.
    const std::int64_t need = (2 * bytesNeeded() + kMegabyte - 1) / kMegabyte;
    const auto freeAt =
        m_parts.options.freeMegabytes ? m_parts.options.freeMegabytes : &freeMegabytesAt;
    const auto available = freeAt(m_path.parent_path());
    if (available && *available < need) {
        return m_parts.context.errors().report(
                   msg::kInsufficientSpace,
                   {textArg(static_cast<int>(std::min<std::int64_t>(need, INT32_MAX))),
                    textArg(static_cast<int>(std::min<std::int64_t>(*available, INT32_MAX)))}) != 0;
    }
    return true;
}

bool ProjectSaver::run() {
    Project& project = m_parts.context.project();
    // A folder that takes no file is said to be so, before its free space is asked (a read-only
    // file system tells of none).
    if (const std::string problem = ProjectFile::writeProblem(m_path); !problem.empty()) {
        return failSave(msg::kCouldNotSaveProject, problem);
    }
    if (!checkFreeSpace()) {
        return false;
    }

    std::filesystem::path temporary = m_path;
    temporary += "tmp";
    // The file is written with no scene current. Saving changes nothing the user sees: the
    // current scene and both cursors come back, and no view hears of the switch.
    const int current = project.currentSceneId();
    const float projectCursor = project.cursor();
    const float sceneCursor = project.current().cursor();
    const QuietBatch quiet(m_parts.context);
    project.selectScene(-1);
    bool ok = false;
    bool closed = false;
    {
        FileStorage out;
        m_out = &out;
        if (!out.open(temporary, FileStorage::kCreateNew)) {
            failSave();
        } else {
            {
                StoreKeyPtr root = out.root();
                ok = root && write(*root);
            }
            closed = out.close();
            if (ok && !closed) {
                failSave();
            }
        }
        m_out = nullptr;
    }
    std::error_code ec;
    if (ok && closed) {
        std::filesystem::rename(temporary, m_path, ec);
        if (ec) {
            failSave(msg::kCouldNotSaveProject,
                     ProjectFile::problemText(m_path, "it cannot be written", ec.message()));
        }
    }
    const bool saved = ok && closed && !ec;
    if (!saved) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
    } else if (m_mode == Mode::File) {
        adoptSavedFile();
    }
    project.selectScene(current);
    project.setCursor(projectCursor);
    project.current().setCursor(sceneCursor);
    return saved;
}

void ProjectSaver::adoptSavedFile() {
    if (!m_parts.source) {
        m_parts.source = std::make_shared<EmbeddedSource>();
    }
    // Pictures still read from the file loaded before now find their data in the new one.
    if (m_parts.source->attach(m_path)) {
        m_parts.source->remap(m_names);
    }
    // The new file is now the one kept open: what it links to stays linked.
    m_parts.links = std::move(m_written);
}

bool ProjectSaver::write(StoreKey& root) {
    const Project& project = m_parts.context.project();
    if (!writeMarkers(root) || !saveGroups(root, m_parts.context.tables())) {
        return failSave();
    }
    if (!root.setString(key::kFileType, key::kFileTypeValue) ||
        !root.setInt(key::kVersion, key::kVersionValue) ||
        !root.setString(key::kProjectType, key::kProjectTypeMulti) ||
        !root.setDouble(key::kVAspRatio, project.vAspRatio()) ||
        !root.setInt(key::kAssumedWidth, project.assumedWidth()) ||
        !root.setInt(key::kSceneCount, project.sceneCount())) {
        return failSave();
    }
    for (int i = 0; i < project.sceneCount(); ++i) {
        if (!writeScene(root, i)) {
            return false;
        }
        if (m_progress != nullptr &&
            !m_progress->setFraction(100.0 * (i + 1) / project.sceneCount())) {
            return false;
        }
    }
    if (!writeTiming(root)) {
        return failSave();
    }
    if (!writeSound(root)) {
        return failSave();
    }
    StoreKeyPtr meta = root.createChild(key::kMetaData);
    StoreKeyPtr kept = m_parts.metaData.root();
    if (!meta || !kept || !copyTree(*meta, *kept, UINT64_MAX)) {
        return failSave();
    }
    return true;
}

bool ProjectSaver::writeMarkers(StoreKey& root) {
    StoreKeyPtr node = root.createChild(key::kMarkers);
    if (!node) {
        return false;
    }
    const auto& markers = m_parts.context.markers().all();
    if (!node->setInt(key::kMarkerCount, static_cast<std::int32_t>(markers.size()))) {
        return false;
    }
    for (std::size_t i = 0; i < markers.size(); ++i) {
        StoreKeyPtr child = node->createChild(key::kMarkerPrefix + std::to_string(i));
        if (!child || !child->setInt(key::kMarkerNumber, markers[i].number) ||
            !child->setInt64(key::kMarkerTime, markers[i].time)) {
            return false;
        }
    }
    return true;
}

bool ProjectSaver::writeTiming(StoreKey& root) {
    const Project& project = m_parts.context.project();
    const Project::Colour colour = project.backgroundColour();
    constexpr double kByte = 1.0 / 255.0;
    return root.setDouble(key::kVAspRatio, project.vAspRatio()) &&
           root.setInt(key::kAssumedWidth, project.assumedWidth()) &&
           root.setDouble(key::kBackgroundR, colour.r * kByte) &&
           root.setDouble(key::kBackgroundG, colour.g * kByte) &&
           root.setDouble(key::kBackgroundB, colour.b * kByte) && writeStartTimes(root);
}

bool ProjectSaver::writeStartTimes(StoreKey& root) {
    StoreKeyPtr node = root.createChild(key::kStartTimes);
    if (!node) {
        return false;
    }
    const Project& project = m_parts.context.project();
    for (int i = 0; i < project.sceneCount(); ++i) {
        StoreKeyPtr child = node->createChild(key::kStartTime + std::to_string(i));
        if (!child || !child->setInt64(key::kStartTime, project.startAt(i))) {
            return false;
        }
        // Scenes come and go between undo steps: their times go back by id, not by place.
        if (m_mode == Mode::Snapshot && !child->setInt(key::kStartTimeId, project.idAt(i))) {
            return false;
        }
    }
    return true;
}

bool ProjectSaver::writeScene(StoreKey& root, int index) {
    const Project& project = m_parts.context.project();
    Scene& scene = *project.sceneAt(index);
    m_nodeName = sceneNodeName(index);
    StoreKeyPtr node = root.createChild(m_nodeName);
    if (!node) {
        return failSave();
    }
    if (auto nested = m_parts.nested.nodes.find(scene.id()); nested != m_parts.nested.nodes.end()) {
        StoreKeyPtr kept = nested->second->root();
        return (kept && copyTree(*node, *kept, UINT64_MAX)) || failSave();
    }
    return writeSceneNode(*node, scene);
}

bool ProjectSaver::writeSceneNode(StoreKey& nodeKey, Scene& scene) {
    StoreKey* node = &nodeKey;
    if (!node->setString(key::kFileType, key::kFileTypeValue)) {
        return failSave();
    }
    const SceneImage* image = sceneImageOf(scene);
    if (image != nullptr) {
        const ImagePrepSettings& prep = image->prepSettings();
        StoreKeyPtr prepNode = node->createChild(key::kImagePrep);
        if (!prepNode || !prepNode->setDouble(key::kGamma, prep.gamma()) ||
            !prepNode->setDouble(key::kContrast, prep.contrast()) ||
            !prepNode->setDouble(key::kBrightness, prep.brightness()) ||
            !prepNode->setInt(key::kAutoLevels, prep.autoLevels() ? 1 : 0)) {
            return failSave();
        }
    }
    StoreKeyPtr settings = node->createChild(key::kRenderSettings);
    if (!settings) {
        return failSave(msg::kCouldNotLoadProject);
    }
    if (!saveMotion(*node, scene)) {
        return failSave();
    }
    std::int32_t changes = 0;
    changes |= scene.picture().modified() ? kSceneImageChanged : 0;
    changes |= scene.modified() ? kSceneKeysChanged : 0;
    changes |= scene.lengthModified() ? kSceneLengthChanged : 0;
    const bool hasAlpha = image != nullptr && image->hasAlpha();
    if (!node->setString(key::kFileType, key::kFileTypeValue) ||
        !settings->setInt(key::kHasAlpha, hasAlpha ? 1 : 0) ||
        !node->setInt(key::kHistChanges, changes) ||
        !settings->setInt64(key::kLength, scene.length())) {
        return failSave();
    }
    if (!embeds(scene)) {
        std::string keyname;
        if (image != nullptr) {
            if (const auto* held =
                    dynamic_cast<const EmbeddedPicture*>(image->heldPicture().get())) {
                keyname = held->keyname();
            }
        }
        if (!settings->setString(key::kKeyname, keyname)) {
            return failSave();
        }
    }
    if (!writeImage(*settings, scene) || !settings->setInt(key::kProjectId, scene.id())) {
        return failSave();
    }
    return true;
}

bool ProjectSaver::writeImage(StoreKey& settings, Scene& scene) {
    ScenePicture& picture = scene.picture();
    if (picture.isDefault()) {
        return writeDefaultImage(settings, scene);
    }
    auto* image = dynamic_cast<SceneImage*>(&picture);
    const std::string path = picture.path();
    const std::string display = withoutBrackets(image ? image->displayName() : leafOf(path));
    const int width = image ? image->decodedWidth() : picture.width();
    const int height = image ? image->decodedHeight() : picture.height();
    bool ok = settings.setString(key::kDisplayName, display) &&
              settings.setInt(key::kWidth, width) && settings.setInt(key::kHeight, height);
    if (image != nullptr && m_mode != Mode::Snapshot) {
        ok = ok && writeThumbnail(settings, *image);
    }
    const bool isFile = !image || (!image->heldPicture() && !image->memoryBytes() &&
                                   image->sourcePixels().pixels == nullptr);
    if (isFile && m_mode != Mode::Snapshot) {
        if (const auto time = modificationTime(path)) {
            ok = ok && settings.setInt64(key::kModifiedTime, *time);
        }
    }
    if (!ok) {
        return false;
    }
    if (!embeds(scene)) {
        if (isFile) {
            m_written.scenes[scene.id()] = {path, display, width, height, path};
        }
        // A copy links every picture file; one that the project's own file would hold must not
        // come back from the copy as a link to keep.
        if (m_mode == Mode::Copy && isFile && savedEmbedded(scene) &&
            !settings.setInt(key::kEmbedOnSave, 1)) {
            return false;
        }
        return settings.setString(key::kImageName, path);
    }
    if (image == nullptr) {
        return settings.setString(key::kImageName, path);
    }
    return isFile ? embedPictureFile(settings, *image, path, display)
                  : embedHeldPicture(settings, *image, display);
}

bool ProjectSaver::writeDefaultImage(StoreKey& settings, const Scene& scene) {
    const ScenePicture& picture = scene.picture();
    const auto link = m_parts.links.scenes.find(scene.id());
    // A picture that was not found keeps the name it had, so that it is found once it is back.
    if (m_mode != Mode::Snapshot && link != m_parts.links.scenes.end() &&
        link->second.foundAt.empty()) {
        const StoredLink& missing = link->second;
        m_written.scenes[scene.id()] = missing;
        return settings.setString(key::kDisplayName, missing.displayName) &&
               settings.setInt(key::kWidth, missing.width) &&
               settings.setInt(key::kHeight, missing.height) &&
               settings.setString(key::kImageName, missing.imageName);
    }
    const auto* image = dynamic_cast<const SceneImage*>(&picture);
    bool ok = settings.setString(key::kDisplayName, {}) &&
              settings.setInt(key::kWidth, image ? image->decodedWidth() : picture.width()) &&
              settings.setInt(key::kHeight, image ? image->decodedHeight() : picture.height());
    if (image != nullptr && m_mode != Mode::Snapshot) {
        ok = ok && writeThumbnail(settings, *image);
    }
    return ok && settings.setString(key::kImageName, {});
}

bool ProjectSaver::writeThumbnail(StoreKey& settings, const SceneImage& image) {
    const ImageBuffer proxy = image.proxy();
    if (!isBgra(proxy)) {
        return true;
    }
    const auto bytes = packRows(proxy);
    return settings.setInt(key::kThumbWidth, static_cast<std::int32_t>(proxy.width)) &&
           settings.setInt(key::kThumbHeight, static_cast<std::int32_t>(proxy.height)) &&
           settings.setBinary(key::kThumbData, bytes.data(), bytes.size());
}

bool ProjectSaver::embedPictureFile(StoreKey& settings, SceneImage& image, const std::string& path,
                                    const std::string& display) {
    // Form 1, the picture file itself.
    const std::vector<std::uint8_t> head = fileHead(path);
    const int format = ImageDecoder::formatCode(head.data(), head.size(), display);
    bool written = false;
    if (settings.setString(key::kImageName, {}) && settings.setInt(key::kImageFormat, format) &&
        embedFile(settings, key::kOriginalData, key::kOriginalSize, path, written)) {
        return written;
    }
    m_parts.context.errors().report(msg::kPartsNotSaved);
    return embedPixels(settings, image, path);
}

bool ProjectSaver::embedHeldPicture(StoreKey& settings, SceneImage& image,
                                    const std::string& display) {
    // Form 1 from memory, or copied from the node of the file last loaded that held it.
    std::shared_ptr<const std::vector<std::uint8_t>> bytes = image.memoryBytes();
    const std::shared_ptr<const HeldPicture> held = image.heldPicture();
    if (const auto* embedded = dynamic_cast<const EmbeddedPicture*>(held.get())) {
        bytes = embedded->source()->originalBytes(embedded->keyname());
        m_names[embedded->keyname()] = m_nodeName;
    }
    if (bytes && bytes->size() <= static_cast<std::size_t>(INT32_MAX)) {
        const int format = ImageDecoder::formatCode(bytes->data(), bytes->size(), display);
        return settings.setString(key::kImageName, {}) &&
               settings.setInt(key::kImageFormat, format) &&
               settings.setBinary(key::kOriginalData, bytes->data(), bytes->size()) &&
               settings.setInt(key::kOriginalSize, static_cast<std::int32_t>(bytes->size()));
    }
    return embedPixels(settings, image, {});
}

bool ProjectSaver::embedPixels(StoreKey& settings, SceneImage& image, const std::string& path) {
    // Form 2, the decoded pixels.
    ImageBuffer pixels = image.sourcePixels();
    std::optional<LevelAccess> full;
    if (!isBgra(pixels)) {
        full.emplace(image, 0, PictureAccess::Full);
        if (full->given() == PictureAccess::Full) {
            pixels = full->image();
        }
    }
    if (isBgra(pixels)) {
        const auto data = packRows(pixels);
        return settings.setString(key::kImageName, {}) &&
               settings.setInt(key::kWidth, static_cast<std::int32_t>(pixels.width)) &&
               settings.setInt(key::kHeight, static_cast<std::int32_t>(pixels.height)) &&
               settings.setBinary(key::kPixelData, data.data(), data.size());
    }
    // Nothing of the picture can be kept: at least its path is.
    m_parts.context.errors().report(msg::kPartsNotSaved);
    return settings.setString(key::kImageName, path);
}

bool ProjectSaver::writeSound(StoreKey& root) {
    StoreKeyPtr node = root.createChild(key::kSound);
    const SoundTrack& sound = m_parts.sound;
    // A sound that was not found, and that the user put no other in the place of, keeps its name
    // and times.
    if (const auto& missing = m_parts.links.missingSound;
        node && !sound.isPresent() && missing && m_mode != Mode::Snapshot) {
        return node->setInt64(key::kSoundIn, missing->in) &&
               node->setInt64(key::kSoundOut, missing->out) &&
               node->setInt64(key::kSoundFadeIn, missing->fadeIn) &&
               node->setInt64(key::kSoundFadeOut, missing->fadeOut) &&
               node->setString(key::kSoundFile, missing->fileName);
    }
    if (!node || !node->setInt64(key::kSoundIn, sound.inPoint()) ||
        !node->setInt64(key::kSoundOut, sound.outPoint()) ||
        !node->setInt64(key::kSoundFadeIn, sound.fadeIn()) ||
        !node->setInt64(key::kSoundFadeOut, sound.fadeOut())) {
        return false;
    }
    if (!sound.isPresent()) {
        return node->setString(key::kSoundFile, {});
    }
    // The file's own name, also for an embedded sound: its bracketed display name would gain
    // another pair of brackets at every load.
    if (!node->setString(key::kSoundFile, sound.fileName())) {
        return false;
    }
    if (!embedsSound()) {
        if (m_mode == Mode::File) {
            m_written.sound = sound.fileName();
        }
        return true;
    }
    std::shared_ptr<const std::vector<std::uint8_t>> bytes = sound.embeddedBytes();
    if (!bytes) {
        bool written = false;
        if (embedFile(*node, key::kSoundData, key::kSoundDataSize, sound.fileName(), written)) {
            return written;
        }
    }
    if (!bytes || bytes->size() > static_cast<std::size_t>(INT32_MAX)) {
        m_parts.context.errors().report(msg::kPartsNotSaved);
        return true;
    }
    return node->setBinary(key::kSoundData, bytes->data(), bytes->size()) &&
           node->setInt(key::kSoundDataSize, static_cast<std::int32_t>(bytes->size()));
}

}  // namespace pm::detail
