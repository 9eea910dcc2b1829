/*
 * Holds one scene's picture and makes it ready to draw. The picture can come from a file, from
 * memory bytes, from a held picture, from raw pixels or from the built-in picture. A load runs in
 * order: an up-to-date check, claimLoading, planLoad, decodeInto (optionally feeding a
 * LevelPipeline as rows arrive), dropFullImage, buildFromDecoded and finally publishLocked. The
 * last step swaps level 0, the reduced levels and a small proxy in at once under dataMutex. The
 * loading flag serializes loads, and every path that claims it ends with endLoading. Writers use
 * WriteGuard to wait until no reader holds a reference and then mark the picture busy; while it is
 * busy or not loaded, getImage hands out the proxy. The per-scene memory budget and the detail the
 * frames need can shrink level 0 or limit which levels are built.
 */
#include "render/SceneImage.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "core/ErrorInfo.h"
#include "core/MessageIds.h"
#include "core/MotionParameter.h"
#include "core/ProgressReporter.h"
#include "core/ProjectContext.h"
#include "core/SceneMotion.h"
#include "core/StringTable.h"
#include "render/DefaultPicture.h"
#include "render/ImageDecoder.h"
#include "render/ImageMemoryBudget.h"
#include "render/PerfKit.h"
#include "render/PictureLoader.h"
#include "render/detail/AreaResampler.h"
#include "render/detail/ImageOps.h"
#include "render/detail/LevelPipeline.h"
#include "render/detail/RowHalves.h"

namespace pm {

namespace {

// What the user is told about a picture file that did not load.
std::string whyNotRead(ImageDecoder::Status status, const std::string& path) {
    // The error_code overloads keep these checks from throwing; a query that fails reads as false
    // and falls through to the general message.
    std::error_code error;
    switch (status) {
        case ImageDecoder::Status::CannotOpen:
            if (!std::filesystem::exists(path, error)) {
                return "There is no such file.";
            }
            if (std::filesystem::is_directory(path, error)) {
                return "It is a folder.";
            }
            // On failure, file_size with an error_code returns the all-ones value rather than 0,
            // so an unreadable size does not produce the empty-file message.
            if (std::filesystem::is_regular_file(path, error) &&
                std::filesystem::file_size(path, error) == 0) {
                return "The file is empty.";
            }
            return "The file cannot be read.";
        case ImageDecoder::Status::UnknownFormat:
            return "It is not a picture in a format the program reads.";
        case ImageDecoder::Status::Undecodable:
            return "The picture is damaged or incomplete.";
        // Other statuses give no reason, leaving only the record's own message.
        default:
            return {};
    }
}

constexpr std::uint32_t kOutOfMemory = msg::kMemoryAllocationFailed | ErrorInfo::kSerious;

// The first interval is used while waiting for another load to finish, the second while waiting
// for readers to release the picture.
constexpr auto kLoadPoll = std::chrono::milliseconds(5);
constexpr auto kReaderPoll = std::chrono::milliseconds(2);
// Scale changes within this ratio over a scene keep one level for all its frames.
constexpr double kSteadyZoomRatio = 1.3;

// A scene whose zoom changes little: every frame is drawn from the level its middle needs.
bool steadyZoom(const SceneMotion& scene) {
    const int keys = scene.keyCount(Scale);
    // With fewer than two Scale keys, the zoom is not treated as steady.
    if (keys < 2) {
        return false;
    }
    double low = 1e9;
    double high = -1.0;
    // Evaluates the scale at five evenly spaced times across the span, both ends included,
    // widening the low/high range.
    auto sampleSpan = [&](float from, float to) {
        for (int i = 0; i <= 4; ++i) {
            const double v = scene.evaluate(Scale, from + (to - from) * static_cast<float>(i) / 4);
            low = std::min(low, v);
            high = std::max(high, v);
        }
    };
    KeyframeDesc key;
    KeyframeDesc next;
    for (int i = 0; i + 1 < keys; ++i) {
        scene.getKey(Scale, i, key);
        scene.getKey(Scale, i + 1, next);
        sampleSpan(key.time, next.time);
    }
    // The span after the last key runs to the end of the scene, time 1.
    scene.getKey(Scale, keys - 1, key);
    sampleSpan(key.time, 1.0f);
    // For example, a low of 1.0 and a high of 1.25 give a ratio of 1.25, which is steady; a high
    // of 1.4 is not. A low of zero or below is never steady.
    return low > 0.0 && high / low <= kSteadyZoomRatio;
}
// Level sizes are exact products such as 0.7 × 700 = 490; the tolerance keeps binary rounding
// from truncating them to one pixel less.
constexpr double kSizeTolerance = 1e-6;

std::uint32_t scaledSide(double factor, std::uint32_t side) {
    // Truncates after adding the tolerance, so 0.7 × 700, held as 489.999…, still gives 490.
    return static_cast<std::uint32_t>(factor * side + kSizeTolerance);
}

// The sizes of levels 1 onwards of a picture of w × h, each made from the one before.
std::vector<detail::LevelPipeline::Size> levelSizes(const MipSchedule& scheduleIn, std::uint32_t w,
                                                    std::uint32_t h, int lastLevel) {
    // The schedule is copied because fill() changes it for this width.
    MipSchedule schedule = scheduleIn;
    schedule.fill(w);
    std::vector<detail::LevelPipeline::Size> sizes;
    // The last level is bounded by the schedule's level count, the absolute maximum and the
    // caller's limit, whichever is smallest.
    const int last = std::min({schedule.levelCount() - 1, MipSchedule::kMaxLevels, lastLevel});
    detail::LevelPipeline::Size from{w, h};
    for (int level = 1; level <= last; ++level) {
        if (scaledSide(schedule.scale(level), w) < MipSchedule::kMinLevelWidth) {
            break;
        }
        // Each level is made from the previous one, so its factor is relative to it. With scales
        // 1, 0.5 and 0.25, level 2 halves level 1's size. buildLevels computes sizes the same way,
        // so the two agree level for level.
        const double factor =
            level == 1 ? schedule.scale(1) : schedule.scale(level) / schedule.scale(level - 1);
        from = {std::max<std::uint32_t>(1, scaledSide(factor, from.width)),
                std::max<std::uint32_t>(1, scaledSide(factor, from.height))};
        sizes.push_back(from);
    }
    return sizes;
}

// Frames need the picture this much wider than the scale's samples say, to cover the frames
// between the samples.
constexpr double kDetailMargin = 1.03;

// The last level to build for frames needing at least `narrowest` pixels across, of a picture
// whose level 0 is `width` wide: one past the coarsest level chooseLevel() gives any of them,
// since it never gives the last level built. Every level when nothing is known.
int lastLevelFor(const MipSchedule& schedule, std::uint32_t narrowest, std::uint32_t width) {
    if (narrowest == 0 || width == 0) {
        return MipSchedule::kMaxLevels;
    }
    // The required scale relative to level 0. For example, narrowest 515 and width 2000 give 515 /
    // 1.03 / 2000 = 0.25. The loop keeps the highest level whose threshold is still above that
    // value.
    const double needed = narrowest / kDetailMargin / width;
    int coarsest = 0;
    for (int level = 1; level <= MipSchedule::kMaxLevels; ++level) {
        if (needed < schedule.threshold(level)) {
            coarsest = level;
        }
    }
    return coarsest + 1;
}

bool isHeldPath(const std::string& path) {
    return !path.empty() && path.front() == '[';
}

// A held picture's path shows its file name in square brackets; the decoder wants the name.
std::string decoderName(const std::string& path) {
    // A bracketed path such as "[a.jpg]" gives "a.jpg"; a path without both brackets is returned
    // unchanged.
    if (path.size() >= 2 && path.front() == '[' && path.back() == ']') {
        return path.substr(1, path.size() - 2);
    }
    return path;
}

// Bands smaller than this are not worth a second thread.
constexpr std::uint64_t kBandPixels = 1u << 18;

// Rows of a picture of this width worth a second thread.
std::uint32_t rowsWorthSplitting(std::uint32_t width) {
    // Twice the band size divided by the width; for example, width 4096 gives 128 rows. The max
    // with 1 keeps a zero width from dividing by zero.
    return static_cast<std::uint32_t>(2 * kBandPixels / std::max<std::uint32_t>(width, 1));
}

// Applies a tone curve to a picture in place, half of the rows on a second processor.
PixelStatus applyInBands(const LevelsTable& table, const ImageBuffer& image) {
    bool ok = true;
    detail::inRowHalves(0, image.height, rowsWorthSplitting(image.width),
                        [&](std::uint32_t first, std::uint32_t end) {
                            // Each half is a view of the picture's own rows, with the same pitch,
                            // so the curve is applied in place.
                            const ImageBuffer band =
                                ImageBuffer::wrap(image.format, image.width, end - first,
                                                  image.pitch, image.row(first));
                            if (table.apply(band, band) != PixelStatus::Ok) {
                                ok = false;
                            }
                        });
    // Any failing half turns the whole result into InvalidSize.
    return ok ? PixelStatus::Ok : PixelStatus::InvalidSize;
}

// Returns the first image's status when it fails, otherwise the second's.
PixelStatus validateBoth(const ImageBuffer& a, const ImageBuffer& b) {
    const PixelStatus s = detail::validateImage(a);
    return s != PixelStatus::Ok ? s : detail::validateImage(b);
}

// Area averaging of a large picture on two processors, each making half of the rows: every
// destination row depends only on the source rows it covers, so the halves are those of a
// single pass.
PixelStatus resampleLarge(const ImageBuffer& destination, const ImageBuffer& source) {
    // Pictures that differ in format, are not four bytes per pixel, or fail validation are handed
    // to PerfKit::copy instead.
    if (destination.format != source.format || bytesPerPixel(source.format) != 4 ||
        validateBoth(destination, source) != PixelStatus::Ok) {
        return PerfKit::copy(destination, source);
    }
    const detail::AreaResampler resampler(source.width, source.height, destination.width,
                                          destination.height);
    if (!resampler.usable()) {
        return PerfKit::copy(destination, source);
    }
    // The threshold uses the sum of both widths, because every destination row reads source rows
    // as well as writing its own.
    detail::inRowHalves(0, destination.height, rowsWorthSplitting(destination.width + source.width),
                        [&](std::uint32_t first, std::uint32_t end) {
                            resampler.run(destination, source, first, end);
                        });
    return PixelStatus::Ok;
}

}  // namespace

PixelStatus SceneImage::resample(const ImageBuffer& destination, const ImageBuffer& source) {
    return resampleLarge(destination, source);
}

namespace {

// Pixels shared with another holder (the built-in picture, a copied scene) are never written.
bool ownsAlone(const ImageBuffer& image) {
    // An empty storage counts as not owned, so such pixels are also copied before they are
    // changed.
    return image.storage && image.storage.use_count() == 1;
}

}  // namespace

// What the pixels come from, kept for reloading.
struct SceneImage::Source {
    enum class Kind { Default, File, Memory, Pixels } kind = Kind::Default;
    std::string path;
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    std::shared_ptr<const HeldPicture> held;
    ImageBuffer pixels;
    bool pixelsHaveAlpha = false;
    // Memory, held and pixel sources compare by pointer, not by content: the same bytes in a new
    // buffer count as a different source.
    bool sameAs(const Source& other) const {
        return kind == other.kind && path == other.path && bytes == other.bytes &&
               held == other.held && pixels.pixels == other.pixels.pixels;
    }
};

// Everything one load produces, built aside and published at once; the published one is what
// readers see.
struct SceneImage::Built {
    std::array<ImageBuffer, kLevelCount> levels;
    // Counts the levels from 1 upward that exist; level 0 is not included.
    int levelsBuilt = 0;
    ImageBuffer proxy;
    // The held size, for a picture copied while its full image is unloaded.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // The full size reported by the decoder, which can exceed level 0 when the decode or the
    // budget reduced it.
    std::uint32_t decodedWidth = 0;
    std::uint32_t decodedHeight = 0;
    bool hasAlpha = false;
    // Whether level 0 already has the preparation applied, which tells later steps whether to
    // prepare it again.
    bool prepared = false;
    // Whether level building has run, even if it stopped early; deferred loads leave this false
    // until finishLevels.
    bool levelsDone = false;
    bool reducedForDetail = false;
    // The detail the pixels were limited to; stays unknown when the full picture and every level
    // are present.
    DetailNeeded madeFor;
};

// What one load decided before decoding, and the pipeline that builds the reduced copies while
// it decodes.
struct SceneImage::LoadPlan {
    // A copy of the settings taken when the load starts, so the whole load uses one set of
    // settings.
    ImagePrepSettings prep;
    MipSchedule schedule;
    int budgetMegabytes = 0;  // 0: no memory limit
    DetailNeeded need;
    // Empty when the load builds its levels after decoding instead of while decoding.
    std::optional<detail::LevelPipeline> pipeline;
    // Makes sure the decision to start the pipeline is taken on the first batch of rows only.
    bool pipelineTried = false;
};

struct SceneImage::State {
    // The three locks of the reader protocol: state (loaded, loading), busy, readers.
    std::mutex stateMutex;
    // Loaded means level 0 may be handed to readers; loading is held by one load, level build or
    // unload at a time.
    bool loaded = false;
    bool loading = false;
    std::mutex busyMutex;
    bool busy = false;
    std::mutex readerMutex;
    // References handed out by getImage and not yet released; writers wait for this count to reach
    // zero.
    int readers = 0;

    // Guards the fields below for short reads and the publication of a rebuilt picture.
    std::mutex dataMutex;
    Source source;
    std::string displayName;
    Built current;
    // Set by setHasAlpha and applied on every publish until the source changes.
    std::optional<bool> alphaOverride;
    DetailNeeded detailNeeded;
    // The preparation change count the current pixels were made with; preparationPending compares
    // it with the settings.
    std::uint32_t preparedCount = 0;
    MipSchedule schedule{1};
    bool modified = false;

    // Atomic so it can be read without taking any of the locks.
    std::atomic<bool> loadFailed{false};
};

// Waits until no reader holds a reference, then marks the picture busy and keeps readers out
// until it is destroyed.
class SceneImage::WriteGuard {
public:
    // Holds readerMutex for its whole life, so getImage blocks at its own lock or returns the
    // proxy. The lock is released during each sleep so releaseImage can lower the count.
    explicit WriteGuard(SceneImage& image) : m_image(image), m_readers(image.m_state->readerMutex) {
        while (m_image.m_state->readers > 0) {
            m_readers.unlock();
            std::this_thread::sleep_for(kReaderPoll);
            m_readers.lock();
        }
        // Busy is set only once no reader remains, while readerMutex is still held.
        std::lock_guard busy(m_image.m_state->busyMutex);
        m_image.m_state->busy = true;
    }
    // Busy is cleared in the body, before the member lock releases readerMutex, so a reader that
    // then gets the mutex sees busy already false.
    ~WriteGuard() {
        std::lock_guard busy(m_image.m_state->busyMutex);
        m_image.m_state->busy = false;
    }
    WriteGuard(const WriteGuard&) = delete;
    WriteGuard& operator=(const WriteGuard&) = delete;

private:
    SceneImage& m_image;
    std::unique_lock<std::mutex> m_readers;
};

SceneImage::SceneImage(ProjectContext* context, PublishedHook published)
    : m_context(context), m_published(std::move(published)), m_state(std::make_unique<State>()) {
    // Starts with the built-in picture; its errors go to a local record and are dropped.
    ErrorInfo scratch;
    installDefault(nullptr, scratch);
}

SceneImage::~SceneImage() {
    // A load still running on this picture is waited for before the state is destroyed.
    waitWhileLoading();
}

// ---------------------------------------------------------------------------------------------
// Loading

bool SceneImage::load(const std::string& path, ProgressReporter* progress, ErrorInfo& errors) {
    return load(path, progress, errors, 0);
}

bool SceneImage::load(const std::string& path, ProgressReporter* progress, ErrorInfo& errors,
                      unsigned flags) {
    // An empty path stands for the built-in picture.
    if (path.empty()) {
        return installDefault(progress, errors);
    }
    // Nothing is loaded and true is returned; the held picture's bytes come in through another
    // call.
    if (isHeldPath(path)) {
        // Pictures held in the project arrive through loadFromMemory.
        return true;
    }
    Source source;
    source.kind = Source::Kind::File;
    source.path = path;
    // Force is off here, so a file already loaded, prepared and at its budget size is not decoded
    // again.
    return loadSource(source, progress, errors, flags, false);
}

bool SceneImage::loadFromMemory(const std::string& name,
                                std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                                ProgressReporter* progress, ErrorInfo& errors, unsigned flags) {
    Source source;
    source.kind = Source::Kind::Memory;
    source.path = name;
    source.bytes = std::move(bytes);
    return loadSource(source, progress, errors, flags, true);
}

bool SceneImage::loadHeld(const std::string& name, std::shared_ptr<const HeldPicture> held,
                          ProgressReporter* progress, ErrorInfo& errors) {
    Source source;
    source.kind = Source::Kind::Memory;
    source.path = name;
    source.held = std::move(held);
    // No bytes are given: decodeSource fetches them from the held picture.
    return loadSource(source, progress, errors, 0, true);
}

bool SceneImage::loadFromPixels(const std::string& name, const ImageBuffer& pixels, bool hasAlpha,
                                std::shared_ptr<const HeldPicture> held, ErrorInfo& errors) {
    // Only 32-bit BGRA pixels within the side limits are taken; anything else is reported and
    // nothing is loaded.
    if (pixels.pixels == nullptr || pixels.format != PixelFormat::Bgra32 ||
        pixels.width < kMinSide || pixels.height < kMinSide || pixels.width > kMaxSide ||
        pixels.height > kMaxSide) {
        return errors.report(msg::kCouldNotLoadBitmap) != 0;
    }
    Source source;
    source.kind = Source::Kind::Pixels;
    source.path = name;
    source.held = std::move(held);
    // The pixels are kept in the source, so a reload decodes from them again.
    source.pixels = pixels;
    source.pixelsHaveAlpha = hasAlpha;
    return loadSource(source, nullptr, errors, 0, true);
}

bool SceneImage::adoptDeferred(const std::string& path, std::shared_ptr<const HeldPicture> held,
                               std::uint32_t width, std::uint32_t height, bool hasAlpha,
                               const ImageBuffer& proxy) {
    // Takes the picture's size and proxy without decoding it. The full image stays unloaded until
    // ensureLoaded or a loader decodes it.
    if (proxy.pixels == nullptr || proxy.format != PixelFormat::Bgra32 || width < kMinSide ||
        height < kMinSide || width > kMaxSide || height > kMaxSide) {
        return false;
    }
    Source source;
    source.kind = held ? Source::Kind::Memory : Source::Kind::File;
    source.path = path;
    source.held = std::move(held);
    // No levels are set, so publishLocked takes the width and height from these fields.
    Built built;
    built.proxy = proxy;
    built.width = width;
    built.height = height;
    built.decodedWidth = width;
    built.decodedHeight = height;
    built.hasAlpha = hasAlpha;
    claimLoading();
    {
        WriteGuard guard(*this);
        // The stored proxy was made from the prepared picture.
        publishLocked(std::move(built), source, m_prep.changeCount());
    }
    // Ends as not loaded, so readers get the proxy and ensureLoaded decodes on first full access.
    endLoading(false);
    return true;
}

bool SceneImage::reload(ProgressReporter* progress, ErrorInfo& errors) {
    Source source;
    {
        std::lock_guard data(m_state->dataMutex);
        // The source is copied under the lock and then loaded with force, so a reload always
        // decodes.
        source = m_state->source;
    }
    return loadSource(source, progress, errors, 0, true);
}

bool SceneImage::installDefault(ProgressReporter* progress, ErrorInfo& errors) {
    if (progress != nullptr) {
        progress->setStatusText(strings::text(msg::kLoadingDefaultImage));
    }
    return loadSource(Source{}, nullptr, errors, 0, true);
}

bool SceneImage::decodeSource(const Source& source, ProgressReporter* progress, ErrorInfo& errors,
                              ImageBuffer* out, bool* hasAlpha, std::uint32_t* width,
                              std::uint32_t* height, const RowsReady& rowsReady,
                              std::uint32_t minimumWidth) {
    if (source.kind == Source::Kind::Default) {
        *out = DefaultPicture::image();
        *hasAlpha = false;
        *width = DefaultPicture::kWidth;
        *height = DefaultPicture::kHeight;
        // The built-in pixels are used as they are, with no decode and no size check.
        return out->pixels != nullptr;
    }
    ImageDecoder::Options options;
    options.maxSide = kMaxSide;
    options.rowsReady = rowsReady;
    options.minimumWidth = minimumWidth;
    if (source.kind == Source::Kind::Pixels) {
        *out = source.pixels;
        *hasAlpha = source.pixelsHaveAlpha;
        *width = source.pixels.width;
        *height = source.pixels.height;
        // Raw pixels are shared, not decoded; their size was checked when they were given.
        return out->pixels != nullptr;
    }
    ImageDecoder::Result result;
    if (source.kind == Source::Kind::File) {
        result = ImageDecoder::decodeFile(source.path, out, progress, options);
    } else {
        std::shared_ptr<const std::vector<std::uint8_t>> bytes = source.bytes;
        // When a held picture yields no bytes, the failure is reported here and the decoder is
        // never called.
        if (!bytes && source.held) {
            bytes = source.held->bytes();
            if (!bytes) {
                errors.report(msg::kCouldNotLoadBitmap);
            }
        }
        if (bytes) {
            result = ImageDecoder::decodeMemory(bytes->data(), bytes->size(),
                                                decoderName(source.path), out, progress, options);
        }
    }
    bool ok = result.ok();
    // The minimum is checked against the picture's full size, so a picture decoded reduced on
    // purpose is not refused.
    const bool sizeRefused = result.status == ImageDecoder::Status::TooLarge ||
                             (ok && (result.fullWidth < kMinSide || result.fullHeight < kMinSide));
    if (sizeRefused) {
        errors.report(msg::kUnsupportedSize,
                      {textArg(static_cast<int>(kMinSide)), textArg(static_cast<int>(kMinSide)),
                       textArg(static_cast<int>(kMaxSide)), textArg(static_cast<int>(kMaxSide))});
        ok = false;
    } else if (result.status == ImageDecoder::Status::OutOfMemory) {
        errors.report(kOutOfMemory);
    }
    if (!ok) {
        *out = ImageBuffer{};
        // Only files get a reason, because only they can be checked on disk.
        errors.report(msg::kCouldNotLoadImage, {textArg(source.path)},
                      source.kind == Source::Kind::File ? whyNotRead(result.status, source.path)
                                                        : std::string());
        return false;
    }
    *hasAlpha = result.hasAlpha;
    *width = result.fullWidth;
    *height = result.fullHeight;
    return true;
}

bool SceneImage::loadSource(const Source& source, ProgressReporter* progress, ErrorInfo& errors,
                            unsigned flags, bool force) {
    // Skips the load entirely, without claiming loading, when the same file is already in the
    // required state.
    if (upToDate(source, force)) {
        return true;
    }
    if (progress != nullptr && source.kind != Source::Kind::Default) {
        progress->setStatusFormat(strings::text(msg::kLoadingImage),
                                  {textArg(nameOf(source.path))});
    }
    // From here on, every path must end with endLoading; loadFailed, publishSharedDefault and
    // publishLoaded each do.
    claimLoading();
    LoadPlan plan;
    plan.prep = m_prep;
    {
        std::lock_guard data(m_state->dataMutex);
        plan.schedule = m_state->schedule;
    }
    // The built-in picture without preparation is the same for every scene: share one copy.
    if (source.kind == Source::Kind::Default && !plan.prep.isActive() &&
        plan.schedule.index() == 1 && (flags & kDeferLevels) == 0) {
        publishSharedDefault(source, plan.prep.changeCount());
        return true;
    }
    planLoad(plan, source, flags);
    Built built;
    if (!decodeInto(built, plan, source, progress, errors)) {
        // loadFailed ends the loading and may install the built-in picture.
        return loadFailed(progress, errors);
    }
    m_state->loadFailed = false;
    // Must come before building: dropFullImage needs loaded still true from the previous load to
    // know there is something to free.
    dropFullImage();
    buildFromDecoded(built, plan, flags, progress, errors);
    publishLoaded(std::move(built), plan, source);
    return true;
}

bool SceneImage::upToDate(const Source& source, bool force) const {
    if (force || source.kind != Source::Kind::File) {
        return false;
    }
    bool same = false;
    {
        std::lock_guard data(m_state->dataMutex);
        same = m_state->source.kind == Source::Kind::File && m_state->source.path == source.path;
    }
    // A file counts as up to date only when it is loaded, its preparation is current and its size
    // fits the budget or the detail it needs.
    return same && isLoaded() && !preparationPending() && atBudgetSize();
}

const SceneImage::Built* SceneImage::sharedDefault(bool wait) {
    // A function-local static, built once on its own thread by the first call; later calls share
    // the same future.
    static const std::shared_future<Built> shared = std::async(std::launch::async, [] {
                                                        Built b;
                                                        b.levels[0] = DefaultPicture::image();
                                                        b.decodedWidth = DefaultPicture::kWidth;
                                                        b.decodedHeight = DefaultPicture::kHeight;
                                                        ErrorInfo scratch;
                                                        buildLevels(b, MipSchedule(1), scratch);
                                                        buildProxy(b, ImagePrepSettings{}, scratch);
                                                        return b;
                                                    }).share();
    // Without waiting, the call only starts the build, which is how prepareDefaultPicture warms it
    // early.
    return wait ? &shared.get() : nullptr;
}

void SceneImage::prepareDefaultPicture() {
    sharedDefault(false);
}

void SceneImage::publishSharedDefault(const Source& source, std::uint32_t prepCount) {
    // Copying Built copies its buffers' shared storage, so the pixels themselves are shared with
    // the cached copy.
    Built copy = *sharedDefault(true);
    {
        WriteGuard guard(*this);
        publishLocked(std::move(copy), source, prepCount);
    }
    endLoading(true);
}

// A picture decoded in place has its levels and proxy made from the rows already there while
// the rest is decoded. Not when auto levels must see the whole picture first, when the budget
// will replace level 0, or while a picture of the file's own is held (both sets of levels would
// be held at once; the built-in picture is small).
void SceneImage::planLoad(LoadPlan& plan, const Source& source, unsigned flags) const {
    // A budget of zero means no limit, or an export in progress.
    plan.budgetMegabytes = limitMegabytes();
    bool holdsPicture = false;
    {
        std::lock_guard data(m_state->dataMutex);
        // True when a picture of the file's own is held, not only the built-in one.
        holdsPicture = m_state->source.kind != Source::Kind::Default &&
                       m_state->current.levels[0].pixels != nullptr;
    }
    // Auto levels needs the whole picture's histogram before anything can be made: the pipeline
    // gathers that meanwhile.
    const bool histogramOnly = plan.prep.isActive() && plan.prep.autoLevels();
    // A reduced decode only while nothing else decides the size, and not for auto levels, whose
    // curve comes from the whole picture's histogram.
    if (plan.budgetMegabytes == 0 && !histogramOnly) {
        std::lock_guard data(m_state->dataMutex);
        plan.need = m_state->detailNeeded;
    }
    if ((flags & kDeferLevels) == 0 && source.kind != Source::Kind::Pixels && !holdsPicture) {
        if (histogramOnly) {
            // Only gathers the histogram while rows arrive; the curve and levels are made in
            // finish().
            plan.pipeline.emplace(detail::LevelPipeline::Work::Histogram, std::nullopt);
        } else {
            // A curve computed without any picture content is given up front, so the pipeline can
            // prepare rows as they arrive.
            plan.pipeline.emplace(detail::LevelPipeline::Work::Levels,
                                  plan.prep.isActive()
                                      ? std::optional(plan.prep.levelsFor(ImageBuffer{}))
                                      : std::nullopt);
        }
    }
}

bool SceneImage::decodeInto(Built& built, LoadPlan& plan, const Source& source,
                            ProgressReporter* progress, ErrorInfo& errors) {
    const RowsReady rowsReady = [&plan](const ImageBuffer& picture, std::uint32_t rows) {
        if (!plan.pipelineTried) {
            plan.pipelineTried = true;
            // Rows that arrive all at once (a turned picture) are made faster afterwards, on
            // two processors.
            const bool gradual = rows < picture.height;
            // The pipeline is skipped when the budget will reduce the picture, because the levels
            // would then be made from a level 0 that is replaced.
            if (gradual &&
                (plan.budgetMegabytes == 0 ||
                 !ImageMemoryBudget::reducedSize(picture.bitsPerPixel, picture.width,
                                                 picture.height, plan.budgetMegabytes))) {
                plan.pipeline->start(
                    picture,
                    levelSizes(plan.schedule, picture.width, picture.height,
                               lastLevelFor(plan.schedule, plan.need.narrowest, picture.width)),
                    {proxyWidth(picture.width, picture.height),
                     proxyHeight(picture.width, picture.height)});
            }
        }
        // Every batch is forwarded, whether or not the pipeline was started.
        plan.pipeline->rowsReady(rows);
    };
    ImageBuffer fresh;
    if (!decodeSource(source, progress, errors, &fresh, &built.hasAlpha, &built.decodedWidth,
                      &built.decodedHeight, plan.pipeline ? rowsReady : RowsReady{},
                      plan.need.widest)) {
        // A failed decode also discards whatever the pipeline had made.
        plan.pipeline.reset();
        return false;
    }
    // True when the decoder returned fewer columns than the picture's full width; for example,
    // 2000 delivered of 8000.
    built.reducedForDetail = fresh.width < built.decodedWidth;
    built.levels[0] = std::move(fresh);
    return true;
}

bool SceneImage::loadFailed(ProgressReporter* progress, ErrorInfo& errors) {
    m_state->loadFailed = true;
    bool hasOwnPicture = false;
    {
        std::lock_guard data(m_state->dataMutex);
        // A picture counts as its own when it is not the built-in one and still has level 0 or a
        // proxy.
        hasOwnPicture = m_state->source.kind != Source::Kind::Default &&
                        (m_state->current.levels[0].pixels != nullptr ||
                         m_state->current.proxy.pixels != nullptr);
    }
    // Loading must end first, because installDefault claims loading itself and would otherwise
    // wait forever. The loaded state is left as it was.
    endLoading(isLoaded());
    // A scene always has pixels: one that had none of its own shows the built-in picture.
    if (!hasOwnPicture) {
        installDefault(progress, errors);
    }
    return false;
}

// The old full image goes before the new one is built, so that both are not held at once;
// readers see the proxy meanwhile.
void SceneImage::dropFullImage() {
    if (!isLoaded()) {
        return;
    }
    WriteGuard guard(*this);
    {
        std::lock_guard state(m_state->stateMutex);
        // Loaded is cleared before the levels go, so a reader that gets in after the guard is
        // handed the proxy.
        m_state->loaded = false;
    }
    std::lock_guard data(m_state->dataMutex);
    m_state->current.levels.fill(ImageBuffer{});
    m_state->current.levelsBuilt = 0;
}

void SceneImage::buildFromDecoded(Built& built, LoadPlan& plan, unsigned flags,
                                  ProgressReporter* progress, ErrorInfo& errors) {
    std::vector<ImageBuffer> madeLevels;
    if (plan.pipeline && plan.pipeline->started() && progress != nullptr) {
        progress->setStatusText(strings::text(msg::kCreatingMipmaps));
    }
    // The pipeline calls this once the histogram is complete, to get the preparation curve for it.
    const detail::LevelPipeline::CurveFor curveFor =
        [&plan](const LevelsTable::Histogram& histogram) { return plan.prep.levelsFor(histogram); };
    // Succeeds only when the pipeline ran; it then supplies levels 1 onward and the proxy.
    const bool pipelined = plan.pipeline && plan.pipeline->finish(built.levels[0], curveFor,
                                                                  &madeLevels, &built.proxy);
    if (pipelined) {
        for (std::size_t i = 0; i < madeLevels.size(); ++i) {
            built.levels[i + 1] = std::move(madeLevels[i]);
        }
        built.levelsBuilt = static_cast<int>(madeLevels.size());
        built.levelsDone = true;
        // The pipeline applied the curve while building, so level 0 is prepared exactly when
        // preparation is active.
        built.prepared = plan.prep.isActive();
    } else {
        if (plan.budgetMegabytes > 0) {
            const ImageBuffer& full = built.levels[0];
            // When the budget needs a smaller picture, level 0 is replaced by an area-averaged
            // copy. If allocation or resampling fails, the failure is reported and the full
            // picture is kept.
            if (const auto size = ImageMemoryBudget::reducedSize(
                    full.bitsPerPixel, full.width, full.height, plan.budgetMegabytes)) {
                ImageBuffer reduced;
                if (PerfKit::allocate(&reduced, full.format, static_cast<int>(size->width),
                                      static_cast<int>(size->height)) == PixelStatus::Ok &&
                    resample(reduced, full) == PixelStatus::Ok) {
                    built.levels[0] = std::move(reduced);
                } else {
                    errors.report(kOutOfMemory);
                }
            }
        }
        // With deferred levels, level 0 stays unprepared and only the proxy is built; finishLevels
        // does the rest later.
        if ((flags & kDeferLevels) == 0) {
            if (progress != nullptr) {
                progress->setStatusText(strings::text(msg::kCreatingMipmaps));
            }
            prepareLevel0(built, plan.prep, errors);
            // The last level is worked out from level 0's width after any budget reduction.
            buildLevels(built, plan.schedule, errors,
                        lastLevelFor(plan.schedule, plan.need.narrowest, built.levels[0].width));
        }
        buildProxy(built, plan.prep, errors);
    }
}

void SceneImage::publishLoaded(Built&& built, const LoadPlan& plan, const Source& source) {
    // Pixels made for the need alone: reduced, or without the coarser copies.
    const ImageBuffer& level0 = built.levels[0];
    // True when the levels were built but fewer of them exist than level 0's size allows; for
    // example, because lastLevelFor stopped early.
    const bool capped =
        built.levelsDone && level0.pixels != nullptr &&
        built.levelsBuilt < static_cast<int>(levelSizes(plan.schedule, level0.width, level0.height,
                                                        MipSchedule::kMaxLevels)
                                                 .size());
    // When nothing was limited, madeFor stays unknown, and atBudgetSize then compares the width
    // with the decoded width instead.
    built.madeFor = built.reducedForDetail || capped ? plan.need : DetailNeeded{};
    {
        WriteGuard guard(*this);
        publishLocked(std::move(built), source, plan.prep.changeCount());
    }
    endLoading(true);
    // The hook runs after loading has ended, so it may load or read this picture again.
    if (m_published) {
        m_published();
    }
}

bool SceneImage::prepareLevel0(Built& built, const ImagePrepSettings& prep, ErrorInfo& errors) {
    built.prepared = false;
    // Returns success with prepared left false, so later steps do not take the pixels as prepared.
    if (!prep.isActive()) {
        return true;
    }
    ImageBuffer& full = built.levels[0];
    // Shared pixels, such as the built-in picture or a copied scene, are prepared into a fresh
    // buffer instead of in place.
    if (!ownsAlone(full)) {
        ImageBuffer own;
        if (PerfKit::allocate(&own, full.format, static_cast<int>(full.width),
                              static_cast<int>(full.height)) != PixelStatus::Ok) {
            return errors.report(kOutOfMemory) != 0;
        }
        if (prep.prepare(own, full) != PixelStatus::Ok) {
            return false;
        }
        full = std::move(own);
    } else if (applyInBands(prep.levelsFor(full), full) != PixelStatus::Ok) {
        return false;
    }
    built.prepared = true;
    return true;
}

bool SceneImage::buildLevels(Built& built, const MipSchedule& scheduleIn, ErrorInfo& errors,
                             int lastLevel) {
    MipSchedule schedule = scheduleIn;
    const ImageBuffer& full = built.levels[0];
    // The schedule is filled for level 0's current width, which may be a reduced width.
    schedule.fill(full.width);
    bool ok = true;
    int count = 0;
    const int last = std::min({schedule.levelCount() - 1, MipSchedule::kMaxLevels, lastLevel});
    for (int level = 1; level <= last; ++level) {
        if (scaledSide(schedule.scale(level), full.width) < MipSchedule::kMinLevelWidth) {
            break;
        }
        ImageBuffer& target = built.levels[static_cast<std::size_t>(level)];
        // Levels already present, such as those made by the pipeline, are kept and counted, not
        // rebuilt.
        if (target.pixels == nullptr) {
            const ImageBuffer& from = built.levels[static_cast<std::size_t>(level - 1)];
            // A missing previous level stops the chain, since every level is made from the one
            // before it.
            if (from.pixels == nullptr) {
                break;
            }
            const double factor =
                level == 1 ? schedule.scale(1) : schedule.scale(level) / schedule.scale(level - 1);
            const std::uint32_t w = std::max<std::uint32_t>(1, scaledSide(factor, from.width));
            const std::uint32_t h = std::max<std::uint32_t>(1, scaledSide(factor, from.height));
            ImageBuffer made;
            if (PerfKit::allocate(&made, from.format, static_cast<int>(w), static_cast<int>(h)) !=
                PixelStatus::Ok) {
                // The smaller levels come from this one, so they stay missing too.
                errors.report(kOutOfMemory);
                ok = false;
                break;
            }
            // The new buffer's pages are touched before resampling.
            detail::prefaultImage(made);
            if (resample(made, from) != PixelStatus::Ok) {
                ok = false;
                break;
            }
            target = std::move(made);
        }
        ++count;
    }
    built.levelsBuilt = count;
    // Marked done even after a failure, so that finishLevels does not keep retrying.
    built.levelsDone = true;
    return ok;
}

std::uint32_t SceneImage::proxyWidth(std::uint32_t width, std::uint32_t height) {
    // Returns 0 for an empty picture. Otherwise the longer side gets kProxySide and the shorter
    // one keeps the aspect ratio, never below 1. For example, 3000 × 2000 gives kProxySide by 2000
    // × kProxySide / 3000; the 64-bit product keeps that from overflowing.
    if (width == 0 || height == 0) {
        return 0;
    }
    if (width >= height) {
        return kProxySide;
    }
    return std::max<std::uint32_t>(
        1, static_cast<std::uint32_t>(std::uint64_t{width} * kProxySide / height));
}

std::uint32_t SceneImage::proxyHeight(std::uint32_t width, std::uint32_t height) {
    return proxyWidth(height, width);
}

bool SceneImage::buildProxy(Built& built, const ImagePrepSettings& prep, ErrorInfo& errors) {
    const ImageBuffer& full = built.levels[0];
    // Without level 0 there is nothing to reduce, and any earlier proxy stays as it is.
    if (full.pixels == nullptr) {
        return false;
    }
    ImageBuffer proxy;
    if (PerfKit::allocate(
            &proxy, full.format, static_cast<int>(proxyWidth(full.width, full.height)),
            static_cast<int>(proxyHeight(full.width, full.height))) != PixelStatus::Ok) {
        return errors.report(kOutOfMemory) != 0;
    }
    if (resample(proxy, full) != PixelStatus::Ok) {
        return false;
    }
    // A deferred preparation must not leave the storyboard showing the raw picture.
    if (prep.isActive() && !built.prepared) {
        prep.prepare(proxy, proxy);
    }
    built.proxy = std::move(proxy);
    return true;
}

void SceneImage::publishLocked(Built&& built, const Source& source, std::uint32_t prepCount) {
    // Every caller holds a WriteGuard, so no reader holds the levels being replaced.
    std::lock_guard data(m_state->dataMutex);
    // A different source marks the scene modified and drops any alpha override.
    const bool changed = !source.sameAs(m_state->source);
    if (changed) {
        m_state->modified = true;
        m_state->alphaOverride.reset();
    }
    m_state->source = source;
    m_state->displayName =
        source.kind == Source::Kind::Default ? std::string() : nameOf(source.path);
    // Every level is replaced, including empty ones, so levels from an older load never survive.
    for (int level = 0; level < kLevelCount; ++level) {
        m_state->current.levels[static_cast<std::size_t>(level)] =
            std::move(built.levels[static_cast<std::size_t>(level)]);
    }
    m_state->current.levelsBuilt = built.levelsBuilt;
    // A load that made no proxy keeps the old one, so readers always have something to show.
    if (built.proxy.pixels != nullptr) {
        m_state->current.proxy = std::move(built.proxy);
    }
    // Without level 0, for example after adoptDeferred, the size the caller gave is used.
    if (m_state->current.levels[0].pixels != nullptr) {
        m_state->current.width = m_state->current.levels[0].width;
        m_state->current.height = m_state->current.levels[0].height;
    } else {
        m_state->current.width = built.width;
        m_state->current.height = built.height;
    }
    m_state->current.decodedWidth = built.decodedWidth;
    m_state->current.decodedHeight = built.decodedHeight;
    m_state->current.hasAlpha = m_state->alphaOverride.value_or(built.hasAlpha);
    m_state->current.prepared = built.prepared;
    m_state->current.levelsDone = built.levelsDone;
    // The detail fields describe level 0 and are cleared when there is none.
    m_state->current.reducedForDetail =
        built.reducedForDetail && m_state->current.levels[0].pixels != nullptr;
    m_state->current.madeFor =
        m_state->current.levels[0].pixels != nullptr ? built.madeFor : DetailNeeded{};
    m_state->preparedCount = prepCount;
}

SceneImage::Built SceneImage::takeBuilt() {
    std::lock_guard data(m_state->dataMutex);
    // The levels move out (nobody else then holds them, so they may be written in place); the
    // proxy stays for readers.
    Built built = m_state->current;
    m_state->current.levels.fill(ImageBuffer{});
    return built;
}

bool SceneImage::copyFrom(const ScenePicture& source, ProgressReporter* progress,
                          ErrorInfo& errors) {
    const auto* other = dynamic_cast<const SceneImage*>(&source);
    if (other == nullptr) {
        // Pictures of another kind are loaded again from their path.
        return load(source.path(), progress, errors);
    }
    if (other == this) {
        return true;
    }
    // Waits for the other picture's load to finish, so the state copied next is complete.
    other->waitWhileLoading();
    // The pixels are shared, not copied: nothing writes into pixels that another holder has.
    Built built;
    Source from;
    MipSchedule schedule;
    std::uint32_t prepCount = 0;
    {
        std::lock_guard theirs(other->m_state->dataMutex);
        built = other->m_state->current;
        from = other->m_state->source;
        schedule = other->m_state->schedule;
        prepCount = other->m_state->preparedCount;
    }
    // This picture ends up loaded exactly when the other one was.
    const bool loaded = other->isLoaded();
    claimLoading();
    // The preparation settings are copied along with the pixels, so preparationPending agrees with
    // the copied prepared count.
    m_prep = other->m_prep;
    {
        WriteGuard guard(*this);
        publishLocked(std::move(built), from, prepCount);
        std::lock_guard data(m_state->dataMutex);
        // The schedule is set under the same guard, so readers never see the copied levels with
        // the old schedule.
        m_state->schedule = schedule;
    }
    endLoading(loaded);
    return true;
}

// ---------------------------------------------------------------------------------------------
// State

void SceneImage::claimLoading() {
    // Polls with no timeout until the current holder calls endLoading.
    for (;;) {
        {
            std::lock_guard state(m_state->stateMutex);
            if (!m_state->loading) {
                m_state->loading = true;
                return;
            }
        }
        std::this_thread::sleep_for(kLoadPoll);
    }
}

void SceneImage::endLoading(bool loaded) {
    std::lock_guard state(m_state->stateMutex);
    m_state->loading = false;
    m_state->loaded = loaded;
}

void SceneImage::waitWhileLoading() const {
    while (isLoading()) {
        std::this_thread::sleep_for(kLoadPoll);
    }
}

bool SceneImage::isLoaded() const {
    std::lock_guard state(m_state->stateMutex);
    return m_state->loaded;
}

bool SceneImage::isLoading() const {
    std::lock_guard state(m_state->stateMutex);
    return m_state->loading;
}

bool SceneImage::lastLoadFailed() const {
    return m_state->loadFailed;
}

bool SceneImage::isBusy() const {
    std::lock_guard busy(m_state->busyMutex);
    return m_state->busy;
}

bool SceneImage::ensureLoaded() {
    if (isLoaded()) {
        return true;
    }
    // Another load may already be bringing the picture in; if it ends without loading, this call
    // loads it itself.
    if (isLoading()) {
        waitWhileLoading();
        if (isLoaded()) {
            return true;
        }
    }
    // An attached loader decodes the picture; without one, it is reloaded here.
    if (PictureLoader* loader = m_loader.load()) {
        return loader->loadNow(*this);
    }
    if (m_context != nullptr) {
        // With no context, the errors go to a local record and are dropped.
        return reload(nullptr, m_context->errors());
    }
    ErrorInfo scratch;
    return reload(nullptr, scratch);
}

void SceneImage::unload(bool alsoProxy) {
    claimLoading();
    {
        WriteGuard guard(*this);
        std::lock_guard data(m_state->dataMutex);
        // Every level goes; the proxy is kept unless the caller asks for it too, so readers can
        // still draw something.
        m_state->current.levels.fill(ImageBuffer{});
        m_state->current.levelsBuilt = 0;
        m_state->current.prepared = false;
        m_state->current.levelsDone = false;
        m_state->current.reducedForDetail = false;
        m_state->current.madeFor = {};
        if (alsoProxy) {
            m_state->current.proxy = ImageBuffer{};
        }
    }
    endLoading(false);
}

void SceneImage::setLoader(PictureLoader* loader) {
    m_loader = loader;
}

int SceneImage::limitMegabytes() const {
    if (m_context == nullptr) {
        return 0;
    }
    // Exports draw every picture at its full resolution, whatever the preview's limit.
    if (m_context->project().exportState() != 0) {
        return 0;
    }
    const Project::ImageMemory memory = m_context->project().imageMemory();
    // The limit applies only when the per-scene limit is on and positive.
    return memory.limitPerScene && memory.limitMegabytes > 0 ? memory.limitMegabytes : 0;
}

bool SceneImage::atBudgetSize() const {
    const int budget = limitMegabytes();
    std::lock_guard data(m_state->dataMutex);
    if (budget == 0) {
        // Without a budget, a picture made for a known need is current only if that need has not
        // changed. Otherwise it must be at its full decoded width.
        return m_state->current.madeFor.known()
                   ? m_state->current.madeFor == m_state->detailNeeded
                   : m_state->current.width == m_state->current.decodedWidth;
    }
    const std::uint64_t size =
        ImageMemoryBudget::megabytes(32, m_state->current.width, m_state->current.height);
    const std::uint64_t decoded = ImageMemoryBudget::megabytes(32, m_state->current.decodedWidth,
                                                               m_state->current.decodedHeight);
    const auto cap = static_cast<std::uint64_t>(budget);
    // With a budget, the picture is at the right size when it uses exactly the budget, or is under
    // the budget and no smaller than the decoded picture. For example, with a budget of 50, sizes
    // 30 and 30 are right, while 48 against a decoded 80 is not.
    return size == cap || (size < cap && size >= decoded);
}

std::string SceneImage::nameOf(const std::string& path) {
    // Accepts either separator; "C:\\a\\b.jpg" gives "b.jpg", and a path without one is returned
    // whole.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ---------------------------------------------------------------------------------------------
// Facts

std::string SceneImage::path() const {
    std::lock_guard data(m_state->dataMutex);
    // The built-in picture reports an empty path, like the empty path load() takes for it.
    return m_state->source.kind == Source::Kind::Default ? std::string() : m_state->source.path;
}

std::shared_ptr<const HeldPicture> SceneImage::heldPicture() const {
    std::lock_guard data(m_state->dataMutex);
    return m_state->source.held;
}

std::shared_ptr<const std::vector<std::uint8_t>> SceneImage::memoryBytes() const {
    std::lock_guard data(m_state->dataMutex);
    return m_state->source.bytes;
}

ImageBuffer SceneImage::sourcePixels() const {
    std::lock_guard data(m_state->dataMutex);
    return m_state->source.pixels;
}

std::string SceneImage::displayName() const {
    std::lock_guard data(m_state->dataMutex);
    return m_state->displayName;
}

bool SceneImage::isDefault() const {
    std::lock_guard data(m_state->dataMutex);
    return m_state->source.kind == Source::Kind::Default;
}

int SceneImage::width() const {
    std::lock_guard data(m_state->dataMutex);
    return static_cast<int>(m_state->current.width);
}

int SceneImage::height() const {
    std::lock_guard data(m_state->dataMutex);
    return static_cast<int>(m_state->current.height);
}

int SceneImage::decodedWidth() const {
    std::lock_guard data(m_state->dataMutex);
    return static_cast<int>(m_state->current.decodedWidth);
}

int SceneImage::decodedHeight() const {
    std::lock_guard data(m_state->dataMutex);
    return static_cast<int>(m_state->current.decodedHeight);
}

std::int64_t SceneImage::memoryEstimate() const {
    std::lock_guard data(m_state->dataMutex);
    const std::int64_t pw =
        proxyWidth(m_state->current.decodedWidth, m_state->current.decodedHeight);
    const std::int64_t ph =
        proxyHeight(m_state->current.decodedWidth, m_state->current.decodedHeight);
    // Four bytes per proxy pixel, a fixed 5000, and eight bytes per pixel of the full decoded
    // size. For example, a decoded 1000 × 1000 picture adds 8,000,000.
    return 4 * pw * ph + 5000 +
           8 * std::int64_t{m_state->current.decodedWidth} * m_state->current.decodedHeight;
}

bool SceneImage::modified() const {
    std::lock_guard data(m_state->dataMutex);
    return m_state->modified;
}

void SceneImage::setModified(bool modified) {
    std::lock_guard data(m_state->dataMutex);
    m_state->modified = modified;
}

bool SceneImage::hasAlpha() const {
    std::lock_guard data(m_state->dataMutex);
    return m_state->current.hasAlpha;
}

void SceneImage::setHasAlpha(bool hasAlpha) {
    std::lock_guard data(m_state->dataMutex);
    // The override also applies to later publishes of the same source.
    m_state->alphaOverride = hasAlpha;
    m_state->current.hasAlpha = hasAlpha;
}

int SceneImage::mipLevelsBuilt() const {
    std::lock_guard data(m_state->dataMutex);
    return m_state->current.levelsBuilt;
}

bool SceneImage::isPrepared() const {
    std::lock_guard data(m_state->dataMutex);
    return m_state->current.prepared;
}

ImageBuffer SceneImage::proxy() const {
    std::lock_guard data(m_state->dataMutex);
    return m_state->current.proxy;
}

int SceneImage::mipSchedule() const {
    std::lock_guard data(m_state->dataMutex);
    return m_state->schedule.index();
}

// ---------------------------------------------------------------------------------------------
// Readers

ImageBuffer SceneImage::getImage(int level, bool* locked, PictureAccess* access) {
    if (locked != nullptr) {
        *locked = false;
    }
    // Callers asking only for the proxy never trigger a decode; the others may load synchronously
    // here.
    if (access == nullptr || *access == PictureAccess::Full) {
        ensureLoaded();
    }
    auto giveProxy = [&] {
        if (access != nullptr) {
            *access = PictureAccess::Proxy;
        }
        return proxy();
    };
    // A cheap first check that returns the proxy without waiting on readerMutex while a writer is
    // at work.
    if (isBusy()) {
        return giveProxy();
    }
    std::lock_guard readers(m_state->readerMutex);
    // Checked again under readerMutex, because a writer may have taken the picture between the
    // first check and now.
    if (!isLoaded() || isBusy()) {
        return giveProxy();
    }
    // Each counted reference must be given back with releaseImage; locked tells the caller whether
    // one was taken.
    ++m_state->readers;
    if (locked != nullptr) {
        *locked = true;
    }
    if (access != nullptr) {
        *access = PictureAccess::Full;
    }
    std::lock_guard data(m_state->dataMutex);
    // A level out of range or not built still returns the proxy, and the caller still counts as a
    // reader.
    if (level >= 0 && level < kLevelCount &&
        m_state->current.levels[static_cast<std::size_t>(level)].pixels != nullptr) {
        return m_state->current.levels[static_cast<std::size_t>(level)];
    }
    return m_state->current.proxy;
}

void SceneImage::releaseImage() {
    std::lock_guard readers(m_state->readerMutex);
    // Never falls below zero, even when release is called more often than getImage counted.
    if (m_state->readers > 0) {
        --m_state->readers;
    }
}

int SceneImage::readerCount() const {
    std::lock_guard readers(m_state->readerMutex);
    return m_state->readers;
}

// ---------------------------------------------------------------------------------------------
// Level choice

int SceneImage::chooseLevel(double neededScale) const {
    std::lock_guard data(m_state->dataMutex);
    // Scans from the coarsest level that may be chosen down to level 1 and returns the first one
    // whose threshold is above the needed scale, otherwise level 0. Starting at levelsBuilt − 1
    // means the last level built is never returned.
    for (int level = m_state->current.levelsBuilt - 1; level >= 1; --level) {
        if (neededScale < m_state->schedule.threshold(level)) {
            return level;
        }
    }
    return 0;
}

float SceneImage::neededScale(const SceneMotion& scene, float time, bool useDecodedWidth,
                              int outputWidth) const {
    const double scale = scene.evaluate(Scale, time);
    double w = 0.0;
    double h = 0.0;
    double decoded = 0.0;
    {
        const bool loaded = isLoaded();
        std::lock_guard data(m_state->dataMutex);
        // Uses level 0 when it is loaded, otherwise the proxy's size.
        const bool full = loaded && m_state->current.levels[0].pixels != nullptr;
        const ImageBuffer& basis = full ? m_state->current.levels[0] : m_state->current.proxy;
        w = basis.width;
        h = basis.height;
        // A picture decoded reduced for the detail its frames need has its levels chosen
        // against its own size: the decoded width would pick levels it does not have.
        decoded = full && m_state->current.reducedForDetail ? w : m_state->current.decodedWidth;
    }
    if (outputWidth <= 0) {
        // Without a context, an output width of 720 is assumed.
        outputWidth = m_context != nullptr ? m_context->project().assumedWidth() : 720;
    }
    // Wide pictures scale with their aspect ratio. For example, scale 1 at 4000 × 2000 gives 2,
    // and with an output of 720 over a decoded width of 4000 that is 720 × 2 / 4000 = 0.36.
    const double effective = h < w ? scale * w / h : scale;
    const double d = useDecodedWidth ? decoded : w;
    return d > 0.0 ? static_cast<float>(outputWidth * effective / d) : 0.0f;
}

SceneImage::DetailNeeded SceneImage::detailNeeded(const SceneMotion& scene, int outputWidth) const {
    double w = 0.0;
    double h = 0.0;
    {
        const bool loaded = isLoaded();
        std::lock_guard data(m_state->dataMutex);
        const ImageBuffer& basis = loaded && m_state->current.levels[0].pixels != nullptr
                                       ? m_state->current.levels[0]
                                       : m_state->current.proxy;
        w = basis.width;
        h = basis.height;
    }
    // An empty basis or output gives an unknown need, meaning no limit.
    if (w <= 0.0 || h <= 0.0 || outputWidth <= 0) {
        return {};
    }
    // neededScale() is the output width times this over the decoded width.
    const auto widthAt = [&](float time, int output) {
        const double scale = scene.evaluate(Scale, time);
        return output * (h < w ? scale * w / h : scale);
    };
    // The scale's curve is smooth: dense samples and a margin cover the frames between them.
    constexpr int kSamples = 512;
    double most = 0.0;
    double least = 1e300;
    const auto take = [&](double width) {
        most = std::max(most, width);
        least = std::min(least, width);
    };
    // 513 evenly spaced times from 0 to 1, both ends included.
    for (int i = 0; i <= kSamples; ++i) {
        take(widthAt(static_cast<float>(i) / kSamples, outputWidth));
    }
    // A steady zoom picks its level for the project's assumed output width.
    if (steadyZoom(scene)) {
        take(widthAt(0.5f, m_context != nullptr ? m_context->project().assumedWidth() : 720));
    }
    // No positive width, or a need near the decoder's side limit, gives an unknown need and so the
    // full picture.
    if (!(least > 0.0) || most * kDetailMargin >= static_cast<double>(kMaxSide)) {
        return {};
    }
    // At least proxy-sized on both sides: a long, thin picture shown small would otherwise keep
    // only a few rows.
    const double floor = std::max(1.0, w / h) * kProxySide;
    // For example, a widest need of 2000 asks for ceil(2060) = 2060 columns, and at least the
    // proxy-sized floor. The narrowest is rounded down.
    return {static_cast<std::uint32_t>(std::ceil(std::max(most * kDetailMargin, floor))),
            static_cast<std::uint32_t>(std::floor(least))};
}

void SceneImage::setDetailNeeded(DetailNeeded need) {
    std::lock_guard data(m_state->dataMutex);
    // A need that is not known is stored as the default, unknown value.
    m_state->detailNeeded = need.known() ? need : DetailNeeded{};
}

SceneImage::DetailNeeded SceneImage::madeFor() const {
    std::lock_guard data(m_state->dataMutex);
    return m_state->current.madeFor;
}

bool SceneImage::reducedForDetail() const {
    std::lock_guard data(m_state->dataMutex);
    return m_state->current.reducedForDetail;
}

int SceneImage::levelForRendering(const SceneMotion& scene, double neededScale,
                                  bool useDecodedWidth) const {
    if (!steadyZoom(scene)) {
        return chooseLevel(neededScale);
    }
    // The zoom changes little, so every frame uses the level the middle of the scene needs.
    return chooseLevel(this->neededScale(scene, 0.5f, useDecodedWidth));
}

double SceneImage::finerShare(const SceneMotion& scene, double neededScale, int level) const {
    // Level 0 has nothing finer to mix in, and a steady zoom keeps one level, so neither gets a
    // share.
    if (level < 1 || steadyZoom(scene)) {
        return 0.0;
    }
    std::lock_guard data(m_state->dataMutex);
    return m_state->schedule.finerShare(level, neededScale);
}

// ---------------------------------------------------------------------------------------------
// Preparation and levels

bool SceneImage::preparationPending() const {
    std::lock_guard data(m_state->dataMutex);
    // Pending whenever the settings changed after the current pixels were made.
    return m_prep.changeCount() != m_state->preparedCount;
}

bool SceneImage::applyPreparation(ProgressReporter* progress, ErrorInfo& errors) {
    if (!preparationPending()) {
        return true;
    }
    // Prepared pixels cannot be unprepared: the picture is decoded again with the new settings.
    const bool wasLoaded = isLoaded();
    const bool ok = reload(progress, errors);
    // A picture that was unloaded before is unloaded again, but keeps its newly prepared proxy.
    if (ok && !wasLoaded) {
        unload(false);
    }
    return ok;
}

bool SceneImage::finishLevels(ProgressReporter* progress, ErrorInfo& errors) {
    claimLoading();
    const bool loaded = isLoaded();
    bool done = false;
    {
        std::lock_guard data(m_state->dataMutex);
        done = m_state->current.levelsDone;
    }
    bool ok = true;
    // Only a loaded picture whose levels were deferred is built here; otherwise the call just ends
    // the claim.
    if (loaded && !done) {
        if (progress != nullptr) {
            progress->setStatusText(strings::text(msg::kCreatingMipmaps));
        }
        const ImagePrepSettings prep = m_prep;
        WriteGuard guard(*this);
        Built built = takeBuilt();
        Source source;
        MipSchedule schedule;
        {
            std::lock_guard data(m_state->dataMutex);
            source = m_state->source;
            schedule = m_state->schedule;
        }
        if (!built.prepared) {
            ok = prepareLevel0(built, prep, errors);
        }
        // Builds every level, without the detail limit, and fails if either step failed.
        ok = buildLevels(built, schedule, errors) && ok;
        // Publishing with the current change count marks the preparation as applied.
        publishLocked(std::move(built), source, prep.changeCount());
    }
    endLoading(loaded);
    return ok;
}

bool SceneImage::setMipSchedule(int index, ErrorInfo& errors) {
    // Only schedule indices 0 to 3 are taken.
    if (index < 0 || index > 3) {
        return false;
    }
    claimLoading();
    const bool loaded = isLoaded();
    bool ok = true;
    {
        WriteGuard guard(*this);
        Built built = takeBuilt();
        Source source;
        std::uint32_t prepCount = 0;
        {
            std::lock_guard data(m_state->dataMutex);
            m_state->schedule = MipSchedule(index);
            source = m_state->source;
            prepCount = m_state->preparedCount;
        }
        // The coarser levels belong to the old schedule, so they are dropped and built again.
        for (int level = 1; level < kLevelCount; ++level) {
            built.levels[static_cast<std::size_t>(level)] = ImageBuffer{};
        }
        built.levelsBuilt = 0;
        // Deferred levels stay deferred: only a picture whose levels were already built gets new
        // ones now.
        if (built.levels[0].pixels != nullptr && built.levelsDone) {
            ok = buildLevels(built, MipSchedule(index), errors);
        }
        publishLocked(std::move(built), source, prepCount);
    }
    endLoading(loaded);
    return ok;
}

}  // namespace pm
