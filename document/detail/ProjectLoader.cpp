/*
 * Reads a project store file into the open project, either whole through run() or part by part
 * through readScene, readTiming, readMarkers and readSound; in Snapshot mode the loader borrows
 * the source already open and reports no failure. run() attaches a new EmbeddedSource and holds
 * its lock for the whole read. It then has checkProject() read every scene node into scratch
 * motion first, so a file that would fail part-way is refused before replaceProject() drops the
 * open project. Markers, groups, scenes and sound are then loaded inside a raw edit, and metadata
 * is copied after it. Each scene's picture comes through loadImage() from an embedded copy, a
 * deferred thumbnail, bytes handed in, or a file found with the host's help; m_where names the
 * scene for messages and m_pictureError keeps the last picture failure for notePictureProblem().
 */
#include "document/detail/ProjectLoader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "audio/SoundTrack.h"
#include "core/ErrorInfo.h"
#include "core/MessageIds.h"
#include "core/ProgressReporter.h"
#include "core/ProjectContext.h"
#include "core/StandaloneMotionContext.h"
#include "document/MotionFormat.h"
#include "document/detail/EmbeddedSource.h"
#include "document/detail/StoreReading.h"
#include "render/SceneImage.h"
#include "store/StoreKey.h"

namespace pm::detail {

namespace {

// Length used when a scene node stores a zero length, and when a nested scene or a whole nested
// project comes out with no positive length.
constexpr TickTime kDefaultSceneLength = 135'000'000;
// Placeholder length for scenes added before their node is read; loadScene() sets the real length
// once the node has been read.
constexpr TickTime kNewSceneLength = kTicksPerSecond;
// Starts beyond the longest possible project are nonsense; keeping them in this range keeps every
// sum of a start and a length far from overflowing.
constexpr TickTime kMaxStart = kMaxSceneLength * 200;
// Upper bound on the display aspect taken from a file, shared by readTiming() and usableAspect().
constexpr double kMaxAspectRatio = 100.0;
// Upper bound on the assumed width taken from a file; readTiming() and usableWidth() refuse
// anything above it.
constexpr int kMaxAssumedWidth = 65536;
// What a file that does not say gets: the project values of the format's first files.
constexpr double kFileAspect = 1.3333;
// Width given when the file's AssumedWidth is missing, zero, negative or above kMaxAssumedWidth.
constexpr int kFileWidth = 720;
// Cap on the child names listed under the marker node, so a file with huge numbers of children
// cannot make the listing unbounded.
constexpr std::size_t kMaxMarkers = 100'000;
// Stored thumbnails larger than the proxy side on either axis are refused, which also keeps 4 × w
// × h small.
constexpr std::uint32_t kMaxThumbnailSide = SceneImage::kProxySide;

// ASCII-only case folding: the sizes must match first, and bytes outside A–Z are compared as they
// are, so "C:\Pics\A.JPG" equals "c:\pics\a.jpg" while accented letters must match exactly.
bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

bool usableAspect(double ratio) {
    // isfinite turns away NaN and infinities; zero and negatives are refused, so the ratio can
    // later be used as a divisor.
    return std::isfinite(ratio) && ratio > 0.0 && ratio <= kMaxAspectRatio;
}

bool usableWidth(std::int32_t width) {
    return width > 0 && width <= kMaxAssumedWidth;
}

// A name that points to a picture file of its own (not one the project held, not the name of
// a picture that was never stored).
bool namesPictureFile(const std::string& name) {
    // The bracket test matches the "[" + display name + "]" form that loadEmbedded() and
    // notePictureProblem() give to pictures held in the project.
    return !name.empty() && name.front() != '[' && name != key::kImageNameDefault;
}

// A nonzero OrigBmpSize (the embedded picture file) or a binary BmpData value (decoded pixels)
// means the node holds its own picture; loadImage() makes the same test before trying
// loadEmbedded().
bool holdsPicture(StoreKey& settings) {
    return settings.getInt(key::kOriginalSize, 0) != 0 ||
           settings.valueType(key::kPixelData) == ValueType::Binary;
}

// Both the type text and a nonzero count are needed, so a node typed as multi-scene with a count
// of 0 is read as a single scene.
bool isMultiScene(StoreKey& node) {
    return readText(node, key::kProjectType, key::kProjectTypeDefault) == key::kProjectTypeMulti &&
           node.getInt(key::kSceneCount, 0) != 0;
}

// The index of a child named `prefix` followed by a decimal number without padding.
std::optional<std::int64_t> indexAfter(const std::string& name, std::string_view prefix) {
    // At most nine digits after the prefix, so the value stays below 1,000,000,000 and cannot
    // overflow; a name no longer than the prefix has no index.
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 9 ||
        name.compare(0, prefix.size(), prefix) != 0) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') {
            return std::nullopt;
        }
        value = value * 10 + (name[i] - '0');
    }
    // The round trip turns away padded numbers: "Marker_07" gives 7, whose text "7" differs from
    // "07", so it is refused, while "Marker_0" and "Marker_12" pass.
    if (std::to_string(value) != name.substr(prefix.size())) {
        return std::nullopt;
    }
    return value;
}

// Returns a BGRA thumbnail only when both sides are 1 to kMaxThumbnailSide and the stored value is
// exactly 4 × w × h bytes (160 × 120 needs 76,800); the size is checked before anything is read,
// and readBlob is bounded by the file size.
std::optional<ImageBuffer> readThumbnail(StoreKey& settings, std::uint64_t fileSize) {
    const std::int32_t w = settings.getInt(key::kThumbWidth, 0);
    const std::int32_t h = settings.getInt(key::kThumbHeight, 0);
    if (w <= 0 || h <= 0 || static_cast<std::uint32_t>(w) > kMaxThumbnailSide ||
        static_cast<std::uint32_t>(h) > kMaxThumbnailSide) {
        return std::nullopt;
    }
    // Computed in 64 bits so the product is compared with valueSize() without narrowing.
    const std::int64_t bytes = std::int64_t{4} * w * h;
    if (settings.valueSize(key::kThumbData) != bytes) {
        return std::nullopt;
    }
    auto data = readBlob(settings, key::kThumbData, fileSize);
    if (!data) {
        return std::nullopt;
    }
    ImageBuffer thumb;
    thumb.format = PixelFormat::Bgra32;
    thumb.width = static_cast<std::uint32_t>(w);
    thumb.height = static_cast<std::uint32_t>(h);
    thumb.pitch = 4 * w;
    thumb.bitsPerPixel = 32;
    // The bytes are copied into storage the buffer owns, so the thumbnail outlives the vector
    // readBlob returned.
    thumb.storage = std::shared_ptr<std::uint8_t[]>(new std::uint8_t[data->size()]);
    std::memcpy(thumb.storage.get(), data->data(), data->size());
    thumb.pixels = thumb.storage.get();
    return thumb;
}

// Copies the bytes as they are into a new buffer described as 32-bit BGRA rows of 4 × w bytes; an
// allocation that fails gives an empty buffer with null pixels, which loadEmbedded() checks.
ImageBuffer pixelsFrom(const std::vector<std::uint8_t>& data, std::uint32_t w, std::uint32_t h) {
    ImageBuffer image;
    image.format = PixelFormat::Bgra32;
    image.width = w;
    image.height = h;
    image.pitch = static_cast<std::int32_t>(4 * w);
    image.bitsPerPixel = 32;
    // The size comes from file data, so the nothrow allocation turns an allocation failure into an
    // empty result instead of an exception.
    image.storage = std::shared_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[data.size()]);
    if (!image.storage) {
        return {};
    }
    std::memcpy(image.storage.get(), data.data(), data.size());
    image.pixels = image.storage.get();
    return image;
}

}  // namespace

// In Snapshot mode the loader reads into the project already open: it borrows the current source
// and its file size, and takes the project's aspect for the check in readSceneNode(); in File mode
// run() sets all three.
ProjectLoader::ProjectLoader(ProjectFileParts& parts, std::filesystem::path path,
                             ProgressReporter* progress, Mode mode)
    : m_parts(parts), m_path(std::move(path)), m_progress(progress), m_mode(mode) {
    if (m_mode == Mode::Snapshot) {
        m_source = m_parts.source;
        m_fileSize = m_source ? m_source->fileSize() : 0;
        m_vAspRatio = m_parts.context.project().vAspRatio();
    }
}

// Wraps the reason into the text that names the path as not a project file, then goes through
// failWith().
bool ProjectLoader::fail(const std::string& why) {
    return failWith(ProjectFile::problemText(m_path, ProjectFile::notA(), why));
}

// Snapshot reads fail quietly; otherwise the result is whatever the error report returns, compared
// with zero, so callers return it directly.
bool ProjectLoader::failWith(const std::string& text) {
    if (m_mode == Mode::Snapshot) {
        return false;
    }
    return m_parts.context.errors().report(msg::kCouldNotLoadProject, {}, text) != 0;
}

// Reads one node into an existing scene, with pictureBytes available to loadImage() in Snapshot
// mode; the empty node name given to loadScene() is the name of a single-scene file's root in
// EmbeddedSource.
bool ProjectLoader::readScene(StoreKey& node, Scene& scene,
                              std::shared_ptr<const std::vector<std::uint8_t>> pictureBytes) {
    // Kept as a member because loadImage() is reached through loadScene() without a parameter for
    // it.
    m_pictureBytes = std::move(pictureBytes);
    const bool ok = loadScene(node, scene, {});
    // Preparation still pending is applied at once, under the renderer's edit guard, so the scene
    // is shown prepared; the result is still loadScene()'s.
    if (SceneImage* image = sceneImageOf(scene); image != nullptr && image->preparationPending()) {
        const RendererGate::EditGuard edit(scene.rendererGate());
        image->applyPreparation(m_progress, m_parts.context.errors());
    }
    Project& project = m_parts.context.project();
    project.updateMemoryEstimate(scene.id());
    return ok;
}

// Applies the aspect and width only when they are usable and differ from the project's, then the
// background, then start times matched to scenes by StartTimeID rather than by the index in the
// child's name as loadStartTimes() does.
void ProjectLoader::readTiming(StoreKey& root) {
    Project& project = m_parts.context.project();
    const double ratio = readFinite(root, key::kVAspRatio, project.vAspRatio());
    if (ratio > 0.0 && ratio <= kMaxAspectRatio && ratio != project.vAspRatio()) {
        project.setVAspRatio(ratio);
    }
    const std::int32_t width = root.getInt(key::kAssumedWidth, project.assumedWidth());
    if (width > 0 && width <= kMaxAssumedWidth && width != project.assumedWidth()) {
        project.setAssumedWidth(width);
    }
    loadBackground(root);
    StoreKeyPtr node = root.openChild(key::kStartTimes);
    if (!node) {
        return;
    }
    // Up to twice the scene limit of children are looked at; names beyond that are not seen.
    for (const std::string& name : childNames(*node, Project::kMaxScenes * 2)) {
        StoreKeyPtr child = node->openChild(name);
        // A missing child or a StartTimeID that matches no scene gives -1, and that entry is
        // skipped.
        const int index = child ? project.indexOf(child->getInt(key::kStartTimeId, -1)) : -1;
        if (index < 0) {
            continue;
        }
        const TickTime start =
            std::clamp<TickTime>(child->getInt64(key::kStartTime, 0), 0, kMaxStart);
        // Only starts that actually change are set, clamped as everywhere else to 0..kMaxStart.
        if (start != project.startAt(index)) {
            project.setSceneStart(index, start, false);
        }
    }
}

// loadMarkers() only adds, so the old markers are cleared first to make this a replacement.
void ProjectLoader::readMarkers(StoreKey& root) {
    m_parts.context.clearMarkers();
    loadMarkers(root);
}

// A missing sound node leaves the sound as it is, and an empty file name clears it. The open sound
// is kept, and only its times are set, when the name matches and it holds the very same embedded
// byte buffer (the shared_ptr comparison is by pointer), or when neither is embedded.
void ProjectLoader::readSound(StoreKey& root,
                              std::shared_ptr<const std::vector<std::uint8_t>> bytes) {
    StoreKeyPtr node = root.openChild(key::kSound);
    if (!node) {
        return;
    }
    SoundTrack& sound = m_parts.sound;
    const std::string name = readText(*node, key::kSoundFile, {});
    if (name.empty()) {
        if (sound.isPresent()) {
            sound.clear();
        }
        return;
    }
    const bool same = sound.isPresent() && sound.fileName() == name &&
                      (bytes ? sound.embeddedBytes() == bytes : !sound.isEmbedded());
    if (!same) {
        // A failed open clears the sound rather than leaving the old one playing under new times.
        const bool opened =
            bytes ? sound.openEmbedded(name, std::move(bytes)).ok() : sound.open(name).ok();
        if (!opened) {
            sound.clear();
            return;
        }
    }
    sound.setTimes(node->getInt64(key::kSoundIn, 0), node->getInt64(key::kSoundOut, 0),
                   node->getInt64(key::kSoundFadeIn, 0), node->getInt64(key::kSoundFadeOut, 0));
}

bool ProjectLoader::run() {
    ProjectContext& context = m_parts.context;
    Project& project = context.project();
    std::error_code ec;
    // A missing path, or one whose existence cannot be checked, starts an empty project in the new
    // format and counts as success.
    if (!std::filesystem::exists(m_path, ec)) {
        replaceProject(nullptr);
        project.useNewProjectFormat();
        m_parts.metaData.open();
        return true;
    }

    // The new source is attached before anything of the open project is touched, so a file that
    // does not open leaves that project as it was.
    m_source = std::make_shared<EmbeddedSource>();
    if (std::string why; !m_source->attach(m_path, &why)) {
        return failWith(why);
    }
    // The lock is held for the whole read because pictures are read through the same store,
    // possibly on the picture loader's thread.
    auto held = m_source->hold();
    m_fileSize = m_source->fileSize();
    StoreKeyPtr root = m_source->root();
    // A file that would fail part-way is refused while the open project is still there.
    if (!checkProject(*root)) {
        return false;
    }
    // A multi-scene file deselects before the reset; replaceProject() deselects on its own only
    // when there is no new source.
    if (isMultiScene(*root)) {
        project.selectScene(-1);
    }
    replaceProject(m_source);

    // Markers come before the scenes and the sound only after they all loaded; endRawEdit() runs
    // on failure too, so the raw edit is always closed.
    context.beginRawEdit();
    loadMarkers(*root);
    bool ok = loadProject(*root);
    if (ok) {
        loadSound(*root);
    }
    context.endRawEdit();
    context.hooks().forgetSearchFolder();
    // Metadata is copied even when the scenes failed, and the scene result is what run() returns.
    copyMetaData(*root);
    return ok;
}

// Drops everything of the old project, including nested nodes, picture problems and stored links.
// The old source is detached before the new one takes its place as the source that scene pictures
// read from.
void ProjectLoader::replaceProject(std::shared_ptr<EmbeddedSource> source) {
    // From here on the old project is gone, and the new file is the source of its pictures.
    m_replaced = true;
    Project& project = m_parts.context.project();
    if (!source) {
        project.selectScene(-1);
    }
    m_parts.context.clearMarkers();
    project.reset();
    m_parts.nested.nodes.clear();
    m_parts.pictureProblems.clear();
    m_parts.links.clear();
    if (m_parts.source) {
        m_parts.source->detach();
    }
    m_parts.source = std::move(source);
}

// A dry run over every scene node, reading its motion into a scratch SceneMotion with its own
// context so the open project is not changed. Nested multi-scene nodes are skipped here because
// loadNested() accepts them as they come.
bool ProjectLoader::checkProject(StoreKey& root) {
    if (readText(root, key::kFileType, {}) != key::kFileTypeValue) {
        return fail(std::string(key::kFileType) + " is not \"" + key::kFileTypeValue + "\"");
    }
    StandaloneMotionContext scratchContext;
    SceneMotion scratch(scratchContext);
    StoreKeyPtr settings;
    TickTime length = 0;
    if (!isMultiScene(root)) {
        m_where = "the scene";
        // A single-scene file is checked with the format's first aspect; loadProject() later takes
        // the file's own value when it is usable.
        m_vAspRatio = kFileAspect;
        const std::string why = readSceneNode(root, scratch, settings, length);
        // Either no reason, or the result of fail(), which is false in Snapshot mode.
        return why.empty() || fail(why);
    }
    // The count is validated before any node is opened; zero cannot reach here because
    // isMultiScene() required a nonzero count, but negatives can.
    const std::int32_t count = root.getInt(key::kSceneCount, 0);
    m_vAspRatio = root.getDouble(key::kVAspRatio, kFileAspect);
    if (count < 0 || count > Project::kMaxScenes) {
        return fail(std::string(key::kSceneCount) + " is " + std::to_string(count) +
                    ", not a number of scenes from 0 to " + std::to_string(Project::kMaxScenes));
    }
    if (!usableAspect(m_vAspRatio)) {
        return fail(std::string(key::kVAspRatio) + " is not a usable display aspect");
    }
    for (int i = 0; i < count; ++i) {
        const std::string name = sceneNodeName(i);
        StoreKeyPtr node = root.openChild(name);
        // Messages name the scene one-based with its node, as in "scene 3 (ProjectKey2)" for i =
        // 2.
        m_where = "scene " + std::to_string(i + 1) + " (" + name + ")";
        if (!node) {
            return fail(m_where + " is missing; " + key::kSceneCount + " is " +
                        std::to_string(count));
        }
        if (isMultiScene(*node)) {
            continue;
        }
        if (const std::string why = readSceneNode(*node, scratch, settings, length); !why.empty()) {
            return fail(why);
        }
    }
    return true;
}

// Only children named Marker_<n> with n below NbMarkers are taken, sorted by number so "Marker_10"
// comes after "Marker_2". With a count of 3 and children Marker_0, Marker_2 and Marker_5, Marker_5
// is dropped and 0 then 2 are added.
void ProjectLoader::loadMarkers(StoreKey& root) {
    StoreKeyPtr node = root.openChild(key::kMarkers);
    if (!node) {
        return;
    }
    const std::int64_t count = node->getInt(key::kMarkerCount, 0);
    std::vector<std::pair<std::int64_t, std::string>> found;
    for (const std::string& name : childNames(*node, kMaxMarkers)) {
        const auto index = indexAfter(name, key::kMarkerPrefix);
        if (index && *index < count) {
            found.emplace_back(*index, name);
        }
    }
    std::sort(found.begin(), found.end());
    for (const auto& [index, name] : found) {
        StoreKeyPtr marker = node->openChild(name);
        if (!marker) {
            continue;
        }
        // A numbered marker whose number is already used is dropped by the list itself.
        m_parts.context.addMarker(-1, marker->getInt64(key::kMarkerTime, 0),
                                  marker->getInt(key::kMarkerNumber, 0));
    }
}

// Groups are loaded first; a multi-scene root goes to loadScenes(), otherwise the root itself is
// the only scene.
bool ProjectLoader::loadProject(StoreKey& root) {
    loadGroups(root, m_parts.context.tables());
    Project& project = m_parts.context.project();
    if (isMultiScene(root)) {
        return loadScenes(root);
    }
    // An older file whose root is its only scene: it is framed as the format's first files were
    // unless it says otherwise, whatever the project open before had.
    const double ratio = readFinite(root, key::kVAspRatio, kFileAspect);
    // The aspect is set before loadScene() because readSceneNode() checks m_vAspRatio.
    m_vAspRatio = usableAspect(ratio) ? ratio : kFileAspect;
    const std::int32_t width = root.getInt(key::kAssumedWidth, kFileWidth);
    project.setVAspRatio(m_vAspRatio);
    project.setAssumedWidth(usableWidth(width) ? width : kFileWidth);
    // After the reset the project may already have a scene, which is reused as scene 0; otherwise
    // one is added with the placeholder length.
    if (project.sceneCount() == 0 && project.addScene({}, 0, kNewSceneLength) < 0) {
        return false;
    }
    Scene* scene = project.sceneAt(0);
    m_where = "the scene";
    if (!loadScene(root, *scene, {})) {
        return false;
    }
    project.updateMemoryEstimate(scene->id());
    return true;
}

// Every scene is deleted, then each node in file order becomes either a nested scene or a new
// scene. Its id goes into ids, which loadStartTimes() pairs with the node index. The aspect and
// width are applied only after all scenes have loaded.
bool ProjectLoader::loadScenes(StoreKey& root) {
    // checkProject() found the count and the aspect usable, and every scene node there.
    Project& project = m_parts.context.project();
    const std::int32_t count = root.getInt(key::kSceneCount, 0);
    // checkProject() already refused an unusable aspect, so it is taken here without a test.
    m_vAspRatio = root.getDouble(key::kVAspRatio, kFileAspect);
    while (project.sceneCount() > 0) {
        project.deleteScene(0, false);
    }
    std::vector<int> ids;
    for (int i = 0; i < count; ++i) {
        const std::string name = sceneNodeName(i);
        StoreKeyPtr node = root.openChild(name);
        m_where = "scene " + std::to_string(i + 1) + " (" + name + ")";
        if (!node) {
            return false;
        }
        int id = -1;
        if (isMultiScene(*node)) {
            id = loadNested(*node);
            if (id < 0) {
                return false;
            }
        } else {
            id = project.addScene({}, 0, kNewSceneLength);
            if (id < 0 || !loadScene(*node, *project.sceneById(id), name)) {
                return false;
            }
        }
        ids.push_back(id);
        project.updateMemoryEstimate(id);
        // Progress runs in percent of the scenes read, so with 4 scenes it reads 50 after the
        // second; a false answer from setFraction() cancels the load.
        if (m_progress != nullptr && !m_progress->setFraction(100.0 * (i + 1) / count)) {
            return false;
        }
    }
    loadStartTimes(root, ids);
    loadBackground(root);
    project.setVAspRatio(m_vAspRatio);
    const std::int32_t width = root.getInt(key::kAssumedWidth, kFileWidth);
    project.setAssumedWidth(usableWidth(width) ? width : kFileWidth);
    return true;
}

// The scene's length is the latest end among the nested scenes, with each start clamped to
// 0..kMaxStart and each length capped at kMaxSceneLength so the sum cannot overflow. Starts 0 and
// 8 s with lengths 10 s and 5 s give 13 s. A nested scene without render settings adds nothing.
int ProjectLoader::loadNested(StoreKey& node) {
    // Nested projects come only from files; the scene that stands for one keeps its node as it
    // came, to be written back in its place, and spans the nested project's length.
    TickTime length = 0;
    const std::int32_t count = std::min(node.getInt(key::kSceneCount, 0), Project::kMaxScenes);
    StoreKeyPtr starts = node.openChild(key::kStartTimes);
    for (int i = 0; i < count; ++i) {
        StoreKeyPtr child = node.openChild(sceneNodeName(i));
        StoreKeyPtr settings = child ? child->openChild(key::kRenderSettings) : nullptr;
        if (!settings) {
            continue;
        }
        TickTime sceneLength = settings->getInt64(key::kLength, 0);
        if (sceneLength <= 0) {
            sceneLength = kDefaultSceneLength;
        }
        TickTime start = 0;
        if (starts) {
            // Start nodes are named by index, as in "SceneStartTime3" for the fourth nested scene.
            if (StoreKeyPtr time = starts->openChild(key::kStartTime + std::to_string(i))) {
                start = time->getInt64(key::kStartTime, 0);
            }
        }
        start = std::clamp<TickTime>(start, 0, kMaxStart);
        sceneLength = std::min(sceneLength, kMaxSceneLength);
        length = std::max(length, start + sceneLength);
    }
    if (length <= 0) {
        length = kDefaultSceneLength;
    }
    auto copy = std::make_unique<MemoryStorage>();
    copy->open();
    StoreKeyPtr copyRoot = copy->root();
    // The copy is bounded by the file size, as every blob read here is.
    copyTree(*copyRoot, node, m_fileSize);
    copyRoot.reset();
    Project& project = m_parts.context.project();
    const int id = project.addScene({}, 0, length);
    // If the scene cannot be added, the copied node is discarded together with the unique_ptr.
    if (id >= 0) {
        m_parts.nested.nodes[id] = std::move(copy);
    }
    return id;
}

// A gamma that is NaN, zero, negative or above 100 becomes 1, and contrast and brightness are
// clamped to ±100, so 250 becomes 100; without a preparation node or a SceneImage nothing changes.
void ProjectLoader::loadPreparation(StoreKey& node, Scene& scene) {
    StoreKeyPtr prep = node.openChild(key::kImagePrep);
    SceneImage* image = sceneImageOf(scene);
    if (!prep || image == nullptr) {
        return;
    }
    ImagePrepSettings& settings = image->prepSettings();
    // Gamma 0 and 1 give the same curve; 1 is the value that means "no correction".
    double gamma = readFinite(*prep, key::kGamma, 1.0);
    if (!(gamma > 0.0) || gamma > 100.0) {
        gamma = 1.0;
    }
    settings.setGamma(static_cast<float>(gamma));
    settings.setContrast(
        static_cast<float>(std::clamp(readFinite(*prep, key::kContrast, 0.0), -100.0, 100.0)));
    settings.setBrightness(
        static_cast<float>(std::clamp(readFinite(*prep, key::kBrightness, 0.0), -100.0, 100.0)));
    settings.setAutoLevels(prep->getInt(key::kAutoLevels, 0) != 0);
}

// Shared by the dry run and the real load: fills motion, settings and length and returns an empty
// text on success, or the reason prefixed with m_where.
std::string ProjectLoader::readSceneNode(StoreKey& node, SceneMotion& motion, StoreKeyPtr& settings,
                                         TickTime& length) const {
    if (readText(node, key::kFileType, {}) != key::kFileTypeValue) {
        return m_where + ": " + key::kFileType + " is not \"" + key::kFileTypeValue + "\"";
    }
    settings = node.openChild(key::kRenderSettings);
    if (!settings) {
        return m_where + ": " + key::kRenderSettings + " is missing";
    }
    if (std::string why; !loadMotion(node, motion, &why)) {
        return m_where + ", " + why;
    }
    length = settings->getInt64(key::kLength, 0);
    if (length == 0) {
        length = kDefaultSceneLength;
    }
    const std::int32_t frames = settings->getInt(key::kFrameCount, 0);
    const std::int32_t numerator = settings->getInt(key::kRateNumerator, 0);
    const std::int32_t denominator = settings->getInt(key::kRateDenominator, 0);
    // A stored frame count and rate override the length: 250 frames at 25/1 give 250 × 1 / 25 = 10
    // s. Beyond 1e9 seconds the length becomes 0 and is refused below.
    if (frames != 0 && numerator != 0 && denominator != 0) {
        const double seconds = static_cast<double>(frames) * denominator / numerator;
        length = std::abs(seconds) < 1e9 ? secondsToTicks(seconds) : 0;
    }
    if (length <= 0) {
        return m_where + ": " + key::kRenderSettings + "/" + key::kLength +
               " is not a positive time";
    }
    // m_vAspRatio comes from checkProject(), loadProject(), loadScenes() or, in Snapshot mode,
    // from the project.
    if (!(m_vAspRatio != 0.0)) {
        return std::string(key::kVAspRatio) + " is not a usable display aspect";
    }
    return {};
}

// A picture that fails does not fail the scene: the problem is noted, the built-in picture is
// loaded and the errors are cleared. In File mode a scene whose picture is neither named by
// keyname, nor held in the node, nor flagged EmbedOnSave is remembered as a link. The length is
// set last.
bool ProjectLoader::loadScene(StoreKey& node, Scene& scene, const std::string& nodeName) {
    StoreKeyPtr settings;
    TickTime length = 0;
    if (const std::string why = readSceneNode(node, scene, settings, length); !why.empty()) {
        return fail(why);
    }
    loadPreparation(node, scene);
    const bool hasAlpha = settings->getInt(key::kHasAlpha, 0) != 0;
    const std::string keyname =
        readText(*settings, key::kKeyname, {}, StoreKey::kMaxComponentLength + 1);
    // Cleared so that a reason left by an earlier scene's locate() is not reported for this one.
    m_pictureError.clear();
    if (!loadImage(*settings, scene, nodeName, keyname, hasAlpha)) {
        notePictureProblem(*settings, scene);
        // The scene shows the built-in picture; its motion loaded, so the load goes on quietly.
        RendererGate::EditGuard edit(scene.rendererGate());
        scene.picture().load({}, nullptr, m_parts.context.errors());
        m_parts.context.errors().clear();
    }
    if (m_mode == Mode::File && keyname.empty() && !holdsPicture(*settings) &&
        settings->getInt(key::kEmbedOnSave, 0) == 0) {
        noteLink(*settings, scene);
    }
    Project& project = m_parts.context.project();
    project.setSceneLength(project.indexOf(scene.id()), length, false);
    return true;
}

// The name reported is ImageName, or the bracketed display name when ImageName is empty. The
// reason is locate()'s last one, else the error text, else a plain fallback. The scene number is
// one-based.
void ProjectLoader::notePictureProblem(StoreKey& settings, const Scene& scene) {
    // Kept for the command that opened the project, which tells the user.
    std::string name = readText(settings, key::kImageName, key::kImageNameDefault);
    const std::string display = readText(settings, key::kDisplayName, {});
    if (name.empty() && !display.empty()) {
        name = "[" + display + "]";  // held in the project file
    }
    // An empty name is the built-in picture, chosen on purpose.
    if (m_mode != Mode::File || name.empty()) {
        return;
    }
    std::string reason = m_pictureError;
    if (reason.empty()) {
        reason = m_parts.context.errors().text();
    }
    if (reason.empty()) {
        reason = "it could not be read";
    }
    const int index = m_parts.context.project().indexOf(scene.id());
    m_parts.pictureProblems.push_back({index + 1, name, reason});
}

// Only names that point to a picture file are remembered, keyed by scene id; foundAt stays empty
// when the scene fell back to the built-in picture.
void ProjectLoader::noteLink(StoreKey& settings, const Scene& scene) {
    StoredLink link;
    link.imageName = readText(settings, key::kImageName, key::kImageNameDefault);
    if (!namesPictureFile(link.imageName)) {
        return;
    }
    link.displayName = readText(settings, key::kDisplayName, {});
    link.width = settings.getInt(key::kWidth, 0);
    link.height = settings.getInt(key::kHeight, 0);
    const ScenePicture& picture = scene.picture();
    link.foundAt = picture.isDefault() ? std::string() : picture.path();
    m_parts.links.scenes[scene.id()] = std::move(link);
}

// Tries, in order: keeping the picture already shown when its path matches ignoring case; the
// picture named by keyname; in Snapshot mode the bytes handed in or the path again. In File mode
// it then tries a deferred load when the file's modification time matches, then a picture held in
// this node, and finally locate().
bool ProjectLoader::loadImage(StoreKey& settings, Scene& scene, const std::string& nodeName,
                              const std::string& keyname, bool hasAlpha) {
    const std::string imageName = readText(settings, key::kImageName, key::kImageNameDefault);
    const std::string displayName = readText(settings, key::kDisplayName, {});
    // The renderer's edit guard covers every branch, since each one may change the picture.
    RendererGate::EditGuard edit(scene.rendererGate());
    ScenePicture& picture = scene.picture();
    if (!picture.isDefault() && picture.width() > 0 &&
        equalsIgnoringCase(picture.path(), imageName)) {
        return true;
    }
    if (!keyname.empty()) {
        return loadEmbedded(settings, scene, keyname, displayName, hasAlpha);
    }
    if (m_mode == Mode::Snapshot) {
        if (m_pictureBytes) {
            SceneImage* image = sceneImageOf(scene);
            return image != nullptr && image->loadFromMemory(imageName, m_pictureBytes, m_progress,
                                                             m_parts.context.errors());
        }
        // The file was there when the step was taken; nobody is asked for it now. A bracketed
        // name is a picture the project held, which is gone.
        return !imageName.empty() && imageName.front() != '[' &&
               picture.load(imageName, m_progress, m_parts.context.errors());
    }
    SceneImage* image = sceneImageOf(scene);
    if (image != nullptr && !imageName.empty()) {
        // modificationTime() gives nothing for a file that cannot be read, so a missing file goes
        // on to the later tries.
        const auto stored = settings.getInt64(key::kModifiedTime, 0);
        const auto actual = modificationTime(imageName);
        if (actual && *actual == stored) {
            const std::int32_t w = settings.getInt(key::kWidth, 0);
            const std::int32_t h = settings.getInt(key::kHeight, 0);
            // A null held source makes the deferred picture read from imageName when it is needed;
            // an unusable thumbnail or size falls through.
            if (auto thumb = readThumbnail(settings, m_fileSize);
                thumb && w > 0 && h > 0 &&
                image->adoptDeferred(imageName, nullptr, static_cast<std::uint32_t>(w),
                                     static_cast<std::uint32_t>(h), hasAlpha, *thumb)) {
                return true;
            }
        }
    }
    // The node holds its own picture, read under its node name (empty for the root of a
    // single-scene file).
    if (settings.getInt(key::kOriginalSize, 0) != 0 ||
        settings.valueType(key::kPixelData) == ValueType::Binary) {
        return loadEmbedded(settings, scene, nodeName, displayName, hasAlpha);
    }
    return locate(scene, imageName);
}

// Form 1 (an embedded picture file) is adopted deferred with its thumbnail when that is valid,
// else decoded now by loadHeld(). Form 2 (raw pixels) is copied and loaded. With neither, the
// result is what the error report returns. The name shown is the bracketed display name, as in
// "[beach.jpg]".
bool ProjectLoader::loadEmbedded(StoreKey& settings, Scene& scene, const std::string& keyname,
                                 const std::string& displayName, bool hasAlpha) {
    SceneImage* image = sceneImageOf(scene);
    ErrorInfo& errors = m_parts.context.errors();
    if (image == nullptr || !m_source) {
        return false;
    }
    // The held picture shares the source, so it can read its bytes through the file kept open
    // after loading ends.
    auto held = std::make_shared<EmbeddedPicture>(m_source, keyname);
    const std::string name = "[" + displayName + "]";
    if (m_source->originalSize(keyname) > 0) {
        // The thumbnail stands in until the picture is needed; it is only trusted from the node
        // it was stored with.
        const std::int32_t w = settings.getInt(key::kWidth, 0);
        const std::int32_t h = settings.getInt(key::kHeight, 0);
        if (auto thumb = readThumbnail(settings, m_fileSize); thumb && w > 0 && h > 0) {
            if (image->adoptDeferred(name, held, static_cast<std::uint32_t>(w),
                                     static_cast<std::uint32_t>(h), hasAlpha, *thumb)) {
                return true;
            }
        }
        return image->loadHeld(name, held, m_progress, errors);
    }
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    if (auto data = m_source->pixels(keyname, &w, &h)) {
        const ImageBuffer pixels = pixelsFrom(*data, w, h);
        return pixels.pixels != nullptr &&
               image->loadFromPixels(name, pixels, hasAlpha, held, errors);
    }
    return errors.report(msg::kCouldNotLoadBitmap) != 0;
}

// Tries the path, then once the host's search, then asks the user with the reason the last try
// failed; an empty answer ends the loop. If nothing loads, the last reason (or "no such file")
// stays in m_pictureError, and the error info is cleared either way.
bool ProjectLoader::locate(Scene& scene, std::string path) {
    ErrorInfo& errors = m_parts.context.errors();
    HostHooks& hooks = m_parts.context.hooks();
    ScenePicture& picture = scene.picture();
    bool searched = false;
    bool found = false;
    while (!path.empty()) {
        if (picture.load(path, m_progress, errors)) {
            found = true;
            break;
        }
        if (!searched) {
            searched = true;
            std::string candidate = path;
            // The search result is used only when the hook returns nonzero and gives a name that
            // is not empty.
            if (hooks.searchForMissingFile(candidate) != 0 && !candidate.empty() &&
                picture.load(candidate, m_progress, errors)) {
                found = true;
                break;
            }
        }
        // Each question tells the reason of the try just failed.
        const std::string reason = errors.text();
        errors.clear();
        // The answer starts as the old path and is whatever the host leaves in it; an empty answer
        // stops the loop.
        std::string answer = path;
        hooks.askForMissingImage(path, reason, answer);
        path = std::move(answer);
    }
    // The failed attempts leave no message behind, but the reason of the last is kept.
    if (!found) {
        m_pictureError = errors.text();
        if (m_pictureError.empty()) {
            m_pictureError = "no such file";
        }
    }
    errors.clear();
    return found;
}

void ProjectLoader::loadStartTimes(StoreKey& root, const std::vector<int>& ids) {
    StoreKeyPtr node = root.openChild(key::kStartTimes);
    if (!node) {
        return;
    }
    Project& project = m_parts.context.project();
    // Each scene's start is found by its index in the name: in store order "SceneStartTime10"
    // comes before "SceneStartTime2".
    for (std::size_t i = 0; i < ids.size(); ++i) {
        StoreKeyPtr child = node->openChild(key::kStartTime + std::to_string(i));
        if (!child) {
            continue;
        }
        const TickTime start =
            std::clamp<TickTime>(child->getInt64(key::kStartTime, 0), 0, kMaxStart);
        project.setSceneStart(project.indexOf(ids[i]), start, false);
    }
}

void ProjectLoader::loadBackground(StoreKey& root) {
    // Bytes were written as byte / 255; rounding brings every one of them back, where cutting
    // the fraction off would lose one on some (33 among them).
    const auto channel = [&](const char* name) {
        // A missing value reads as 0, a black channel; 0.5 gives 127.5, which rounds to 128.
        const double value = readFinite(root, name, 0.0) * 255.0;
        return static_cast<std::uint8_t>(std::clamp(std::round(value), 0.0, 255.0));
    };
    Project& project = m_parts.context.project();
    // Only r, g and b are replaced; the colour's kind is kept.
    Project::Colour colour = project.backgroundColour();
    colour.r = channel(key::kBackgroundR);
    colour.g = channel(key::kBackgroundG);
    colour.b = channel(key::kBackgroundB);
    project.setBackgroundColour(colour, project.backgroundColourKind());
}

// A missing sound node clears the sound. Embedded data is used only when the declared size is
// positive and equals the stored value's size exactly; otherwise the file is opened by name, with
// the user asked while it fails. Only a sound opened from a file is recorded as a link.
void ProjectLoader::loadSound(StoreKey& root) {
    SoundTrack& sound = m_parts.sound;
    StoreKeyPtr node = root.openChild(key::kSound);
    if (!node) {
        sound.clear();
        return;
    }
    const std::string name = readText(*node, key::kSoundFile, {});
    bool opened = false;
    const std::int32_t declared = node->getInt(key::kSoundDataSize, 0);
    if (declared > 0 && node->valueSize(key::kSoundData) == declared) {
        if (auto bytes = readSharedBlob(*node, key::kSoundData, m_fileSize)) {
            opened = sound.openEmbedded(name, std::move(bytes)).ok();
        }
    }
    std::string path = name;
    while (!opened && !path.empty()) {
        const AudioStatus status = sound.open(path);
        if (status.ok()) {
            opened = true;
            // The name the sound track reports is stored, not the path that was tried.
            m_parts.links.sound = sound.fileName();
            break;
        }
        std::string answer = path;
        m_parts.context.hooks().askForMissingSound(path, status.text, answer);
        path = std::move(answer);
    }
    if (opened) {
        sound.setTimes(node->getInt64(key::kSoundIn, 0), node->getInt64(key::kSoundOut, 0),
                       node->getInt64(key::kSoundFadeIn, 0), node->getInt64(key::kSoundFadeOut, 0));
    } else {
        sound.clear();
        // The project opens without its sound; the user is told which file was lost, and a save
        // keeps naming it, so that it is found again once it is back.
        if (!name.empty()) {
            m_parts.context.errors().report(msg::kCouldNotLoadSound, {textArg(name)});
            // The times are kept with the name so a save can write the sound back as the file had
            // it.
            m_parts.links.missingSound = MissingSound{
                name, node->getInt64(key::kSoundIn, 0), node->getInt64(key::kSoundOut, 0),
                node->getInt64(key::kSoundFadeIn, 0), node->getInt64(key::kSoundFadeOut, 0)};
        }
    }
}

void ProjectLoader::copyMetaData(StoreKey& root) {
    // The metadata store is opened before looking for the node, so it is open even when the file
    // has none; the copy is bounded by the file size.
    m_parts.metaData.open();
    StoreKeyPtr node = root.openChild(key::kMetaData);
    if (!node) {
        return;
    }
    StoreKeyPtr copy = m_parts.metaData.root();
    copyTree(*copy, *node, m_fileSize);
}

}  // namespace pm::detail
