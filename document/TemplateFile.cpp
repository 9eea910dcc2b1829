/*
 * Reads and writes motion template files: key/value stores holding one scene's motion as a project
 * file's scene node, marked as a template, with an optional icon of the motion's path. Saving
 * writes the scene through ProjectFile's scene snapshot, then adds the marker and the icon.
 * Applying checks the marker, loads the motion into a scene, keeps the scene's length and takes
 * the picture settings the file holds. applyTemplateList spreads a list of templates over the
 * selected scenes, in order or at random, within one edit step. Changes run inside a change batch,
 * which is opened here only when none is open yet.
 */
#include "document/TemplateFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "audio/SoundTrack.h"
#include "core/ChangeHub.h"
#include "core/ErrorInfo.h"
#include "core/KeyframeRandom.h"
#include "core/MessageIds.h"
#include "core/ProjectContext.h"
#include "core/Scene.h"
#include "document/EditStep.h"
#include "document/MotionFormat.h"
#include "document/ProjectFile.h"
#include "document/UndoHistory.h"
#include "document/detail/ProjectFileParts.h"
#include "render/PerfKit.h"
#include "render/SceneImage.h"
#include "render/ScenePictureFactory.h"
#include "render/TemplateIcon.h"
#include "store/FileStorage.h"
#include "store/StoreKey.h"

namespace pm::templates {

namespace {

namespace key = detail::key;

constexpr const char* kTemplate = "Template";
constexpr const char* kIsTemplate = "IsTemplate";
constexpr const char* kIconWidth = "TemplateIconWidth";
constexpr const char* kIconHeight = "TemplateIconHeight";
constexpr const char* kIconBits = "TemplateIconBits";
constexpr const char* kOrientation = "TemplateOrienation";  // sic: the files spell it so

// Opens a batch unless one is open already.
class BatchIfNone {
public:
    // Only the outermost caller opens and ends the batch, so a call made while a batch is already
    // open joins that batch instead of ending it early.
    explicit BatchIfNone(ProjectContext& context) : m_context(context) {
        m_opened = context.batchDepth() == 0;
        if (m_opened) {
            context.beginBatch(true);
        }
    }
    ~BatchIfNone() {
        if (m_opened) {
            m_context.endBatch(false);
        }
    }
    BatchIfNone(const BatchIfNone&) = delete;
    BatchIfNone& operator=(const BatchIfNone&) = delete;

private:
    ProjectContext& m_context;
    bool m_opened = false;
};

TickTime secondsTicks(double seconds) {
    return secondsToTicks(seconds);
}

// The motion drawn as its path over the built-in picture, 128 x 128.
std::vector<std::uint8_t> motionIcon(const Scene& scene) {
    // Draws in a throwaway context of its own, so the icon never touches the user's project; only
    // the aspect ratio is taken over, so the path is drawn in the same frame shape.
    ProjectContext sketch;
    sketch.initialise(false);
    installScenePictures(sketch);
    sketch.project().setVAspRatio(scene.project().project().vAspRatio());
    const int id = sketch.project().addScene("", 0, kTicksPerSecond);
    Scene* copy = sketch.project().sceneById(id);
    if (!copy) {
        return {};
    }
    // Every key of every parameter is copied as stored, so the copy moves exactly like the scene.
    for (int p = 0; p < kParameterCount; ++p) {
        for (int k = 0; k < scene.keyCount(p); ++k) {
            KeyframeDesc d;
            scene.getKey(p, k, d);
            copy->addStoredKey(p, d);
        }
    }
    ImageBuffer path;
    // The path is sampled at the scene's start, its quarters and its end. A drawing failure gives
    // an empty icon, which saveMotionTemplate then leaves out of the file.
    if (!drawTemplateIcon(*copy, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}, true, 0.0, path)) {
        return {};
    }
    ImageBuffer icon;
    std::vector<std::uint8_t> bytes;
    // The drawing is converted into a square BGRA buffer of side kIconSide and packed row by row,
    // since a buffer's rows need not lie back to back. The result is kIconSide * kIconSide * 4
    // bytes, or empty when either step fails.
    if (PerfKit::allocate(&icon, PixelFormat::Bgra32, kIconSide, kIconSide) == PixelStatus::Ok &&
        PerfKit::copy(icon, path) == PixelStatus::Ok) {
        for (int y = 0; y < kIconSide; ++y) {
            bytes.insert(bytes.end(), icon.row(static_cast<std::uint32_t>(y)),
                         icon.row(static_cast<std::uint32_t>(y)) + kIconSide * 4);
        }
    }
    PerfKit::free(&icon);
    PerfKit::free(&path);
    return bytes;
}

// The scene as a project file's scene node, with its picture named by its path and no
// thumbnail: a template carries motion, never pictures.
bool writeSceneNode(StoreKey& root, Scene& scene) {
    // ProjectFile serves here only to reach writeSceneSnapshot; an empty SoundTrack fills the
    // sound it needs.
    SoundTrack noSound;
    ProjectFile file(scene.project(), noSound);
    return file.writeSceneSnapshot(root, scene);
}

// Non-finite stored values such as NaN or infinity give the fallback too. The result is true in
// every case.
bool readFinite(StoreKey& node, const char* name, double fallback, double& out) {
    const double v = node.getDouble(name, fallback);
    out = std::isfinite(v) ? v : fallback;
    return true;
}

}  // namespace

bool isMotionTemplate(const std::filesystem::path& path) {
    FileStorage storage;
    // True only for a file that opens, has a root, carries the template marker and has a project
    // file's file type; a plain project file fails on the marker.
    if (!storage.open(path, FileStorage::kReadOnly)) {
        return false;
    }
    StoreKeyPtr root = storage.root();
    return root && root->readString(kTemplate) == kIsTemplate &&
           root->readString(key::kFileType) == key::kFileTypeValue;
}

bool saveMotionTemplate(Scene& scene, const std::filesystem::path& path) {
    ErrorInfo& errors = scene.project().errors();
    FileStorage storage;
    // A failure to open the file or to get its root is reported against the path.
    if (!storage.open(path, FileStorage::kCreateNew)) {
        errors.report(msg::kCouldNotSaveTemplate, {}, path.string());
        return true;  // shown already: the caller goes on
    }
    StoreKeyPtr root = storage.root();
    if (!root) {
        errors.report(msg::kCouldNotLoadTemplate, {}, path.string());
        return true;
    }
    {
        BatchIfNone batch(scene.project());
        // The scene node is written first; the file type and the template marker follow only when
        // it succeeded, so a file without its scene is never marked as a template. Either failure
        // is reported, but the icon is still added and the file still closed.
        if (!writeSceneNode(*root, scene)) {
            errors.report(msg::kCouldNotSaveTemplate, {}, path.string());
        } else if (!root->setString(key::kFileType, key::kFileTypeValue) ||
                   !root->setString(kTemplate, kIsTemplate)) {
            errors.report(msg::kCouldNotSaveTemplate, {}, path.string());
        }
        const std::vector<std::uint8_t> icon = motionIcon(scene);
        if (!icon.empty()) {
            root->setInt(kIconWidth, kIconSide);
            root->setInt(kIconHeight, kIconSide);
            root->setBinary(kIconBits, icon.data(), icon.size());
        }
    }
    // The root key is let go before the storage closes. The return value is close's result, so a
    // failed final write shows as false.
    root.reset();
    return storage.close();
}

bool applyMotionTemplate(ProjectContext& context, int sceneId, const std::filesystem::path& path) {
    ErrorInfo& errors = context.errors();
    Scene* scene = context.project().sceneById(sceneId);
    // An unknown scene id, or a file that is not a template, is reported before the file is opened
    // for reading.
    if (!scene || !isMotionTemplate(path)) {
        return errors.report(msg::kCouldNotLoadTemplate, {}, path.string()) != 0;
    }
    FileStorage storage;
    if (!storage.open(path, FileStorage::kReadOnly)) {
        errors.report(msg::kCouldNotLoadTemplate, {}, path.string());
        return true;
    }
    StoreKeyPtr root = storage.root();
    if (!root) {
        errors.report(msg::kCouldNotLoadTemplate, {}, path.string());
        return true;
    }
    // Key times are fractions of the scene: the template's motion stretches to this scene.
    const TickTime length = scene->length();
    {
        BatchIfNone batch(context);
        if (!loadMotion(*root, *scene)) {
            errors.report(msg::kCouldNotLoadTemplate, {}, path.string());
        }
        // Picture settings are applied only when the scene's picture is a SceneImage; any other
        // picture takes only the motion.
        if (auto* image = dynamic_cast<SceneImage*>(&scene->picture())) {
            if (StoreKeyPtr settings = root->openChild(key::kRenderSettings)) {
                image->setHasAlpha(settings->getInt(key::kHasAlpha, 0) != 0);
            }
            if (StoreKeyPtr prep = root->openChild(key::kImagePrep)) {
                ImagePrepSettings& settings = image->prepSettings();
                double gamma = 1.0, contrast = 0.0, brightness = 0.0;
                // Each value falls back when absent or not finite, then is brought into range. A
                // gamma outside (0, 100] becomes 1, so a stored 0 gives 1; contrast and brightness
                // are clamped to -100..100, so a stored 250 gives 100.
                readFinite(*prep, key::kGamma, 1.0, gamma);
                readFinite(*prep, key::kContrast, 0.0, contrast);
                readFinite(*prep, key::kBrightness, 0.0, brightness);
                settings.setGamma(static_cast<float>(gamma > 0.0 && gamma <= 100.0 ? gamma : 1.0));
                settings.setContrast(static_cast<float>(std::clamp(contrast, -100.0, 100.0)));
                settings.setBrightness(static_cast<float>(std::clamp(brightness, -100.0, 100.0)));
                settings.setAutoLevels(prep->getInt(key::kAutoLevels, 0) != 0);
            }
        }
        // Puts back the length taken before loading, so the scene's length stays as it was before
        // the template, whatever loadMotion did to it.
        scene->setLength(length);
        // The scene is marked modified in every case that gets this far, including a reported
        // loadMotion failure.
        scene->setModified(true);
    }
    root.reset();
    return storage.close();
}

bool applyTemplateList(ProjectContext& context, const std::vector<int>& selectedIds,
                       const std::vector<std::filesystem::path>& list, ApplyOrder order,
                       UndoHistory* history) {
    const int n = static_cast<int>(list.size());
    // An empty list applies nothing and returns false without opening an edit step.
    if (n == 0) {
        return false;
    }
    std::vector<int> landscape;
    std::vector<int> portrait;
    if (order == ApplyOrder::RandomByOrientation) {
        // Only this order reads each file's orientation. A value of 1 puts a template in the
        // landscape list only, 2 puts it in the portrait list only, and anything else, including
        // the 0 given for none stored or an unreadable file, puts it in both.
        for (int i = 0; i < n; ++i) {
            const int o = readTemplateOrientation(list[static_cast<std::size_t>(i)]);
            if (o != 1) {
                portrait.push_back(i);
            }
            if (o != 2) {
                landscape.push_back(i);
            }
        }
    }
    KeyframeRandom& random = context.keyframeRandom();
    // Scales a raw random number by the list size and divides by 32768. With 3 entries and a raw
    // value of 20000, 60000 / 32768 gives index 1; the index stays in range while nextRaw yields
    // less than 32768.
    const auto pick = [&](const std::vector<int>& from) {
        const auto m = static_cast<long>(from.size());
        return from[static_cast<std::size_t>(m * random.nextRaw() / 32768)];
    };
    bool ok = true;
    // What went on before a failure is one step of its own, so that it does not fold into the
    // user's next one.
    editStep(context, history, msg::kTemplateApplied, [&] {
        int applied = 0;
        Project& project = context.project();
        int k = -1;
        // Scenes are walked from the last to the first, and only selected ones are counted. The
        // loop stops after the first template that fails to apply.
        for (int index = project.sceneCount() - 1; index >= 0 && ok; --index) {
            Scene* scene = project.sceneAt(index);
            if (std::find(selectedIds.begin(), selectedIds.end(), scene->id()) ==
                selectedIds.end()) {
                continue;
            }
            int t = 0;
            if (order == ApplyOrder::InOrder) {
                // In order, the templates cycle through the list from the first. With three
                // templates, the walked scenes get 0, 1, 2, 0, and so on, starting at the last
                // selected scene in the storyboard.
                k = k + 1 >= n ? 0 : k + 1;
                t = k;
            } else {
                const int w = scene->picture().width();
                const int h = scene->picture().height();
                // Wider pictures draw from the landscape list and taller ones from the portrait
                // list. Square pictures, an empty matching list and the other orders take any
                // template: with n = 4 and a raw value of 20000, 80000 >> 15 gives 2.
                if (order == ApplyOrder::RandomByOrientation && h < w && !landscape.empty()) {
                    t = pick(landscape);
                } else if (order == ApplyOrder::RandomByOrientation && w < h && !portrait.empty()) {
                    t = pick(portrait);
                } else {
                    t = (n * random.nextRaw()) >> 15;
                }
            }
            ok = applyMotionTemplate(context, scene->id(), list[static_cast<std::size_t>(t)]);
            applied += ok ? 1 : 0;
        }
        // The step's result tells whether any scene took a template.
        return applied > 0;
    });
    return ok;
}

bool readTemplateIcon(const std::filesystem::path& path, ImageBuffer& icon) {
    // The icon is emptied first, so a false return does not leave an earlier icon in it.
    icon = ImageBuffer{};
    if (!isMotionTemplate(path)) {
        return false;
    }
    FileStorage storage;
    if (!storage.open(path, FileStorage::kReadOnly)) {
        return false;
    }
    StoreKeyPtr root = storage.root();
    const int width = root ? root->getInt(kIconWidth, 0) : 0;
    const int height = root ? root->getInt(kIconHeight, 0) : 0;
    // Each side is held to 1..4096 before the byte count is worked out. The stored value must be
    // exactly width * height * 4 bytes, so a 128 x 128 icon needs 65536.
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) {
        return false;
    }
    const std::size_t bytes =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    if (root->valueSize(kIconBits) != static_cast<std::int64_t>(bytes)) {
        return false;
    }
    std::vector<std::uint8_t> data(bytes);
    if (root->getBinary(kIconBits, data.data(), data.size(), nullptr) !=
            static_cast<std::int64_t>(bytes) ||
        PerfKit::allocate(&icon, PixelFormat::Bgra32, width, height) != PixelStatus::Ok) {
        return false;
    }
    // Copied row by row into the allocated buffer, whose rows need not lie back to back as they do
    // in the file.
    for (int y = 0; y < height; ++y) {
        std::memcpy(icon.row(static_cast<std::uint32_t>(y)),
                    data.data() + static_cast<std::size_t>(y) * width * 4,
                    static_cast<std::size_t>(width) * 4);
    }
    return true;
}

int readTemplateOrientation(const std::filesystem::path& path) {
    FileStorage storage;
    if (!storage.open(path, FileStorage::kReadOnly)) {
        return 0;
    }
    StoreKeyPtr root = storage.root();
    // Gives 0 when the file cannot be opened, has no root or holds no orientation.
    return root ? root->getInt(kOrientation, 0) : 0;
}

std::optional<ProjectTemplate> readProjectTemplate(const std::filesystem::path& path) {
    FileStorage storage;
    if (!storage.open(path, FileStorage::kReadOnly)) {
        return std::nullopt;
    }
    StoreKeyPtr root = storage.root();
    // Only files with a ProjectTemplate node count; anything else gives nullopt.
    StoreKeyPtr node = root ? root->openChild("ProjectTemplate") : StoreKeyPtr();
    if (!node) {
        return std::nullopt;
    }
    ProjectTemplate t;
    t.name = node->readString("Name");
    t.info = node->readString("Info");
    const auto seconds = [&](const char* name, double fallback) {
        double v = fallback;
        readFinite(*node, name, fallback, v);
        // Times are read in seconds, with non-finite values replaced by the fallback, and clamped
        // to 0..7200 seconds before they are converted to ticks.
        return secondsTicks(std::clamp(v, 0.0, 7200.0));
    };
    // Defaults when a value is absent: five-second scenes, a one-second overlap and one-second
    // sound fades.
    t.sceneLength = seconds("SceneLength", 5.0);
    t.overlap = seconds("OverlapLength", 1.0);
    t.soundFadeIn = seconds("SoundFadeIn", 1.0);
    t.soundFadeOut = seconds("SoundFadeOut", 1.0);
    t.soundFile = node->readString("SoundFile");
    t.templateFolder = node->readString("TemplateFolder");
    return t;
}

}  // namespace pm::templates
