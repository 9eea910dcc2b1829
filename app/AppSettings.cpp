/*
 * Moves the application preferences between AppSettings fields and a store node, checking each
 * value read so that bad data keeps the current value or falls back to a constant. The frame rate
 * is stored in frames per second but held as a frame duration in ticks, converted both ways with
 * the 2.7e7 factor. Key-frame values live in a "KeyFrames" subsection and the tooltip flag in
 * "Timeline", both reached through Preferences::subsection.
 */
#include "app/AppSettings.h"

#include <algorithm>
#include <cmath>

#include "app/Preferences.h"
#include "core/Timecode.h"
#include "store/StoreKey.h"

namespace pm {

namespace {

constexpr char kKeyFrames[] = "KeyFrames";

bool readFlag(StoreKey& key, const char* name, bool current) {
    // Stored as an int: any nonzero value reads as true, and a missing one gives `current`.
    return key.getInt(name, current ? 1 : 0) != 0;
}

}  // namespace

std::optional<TickTime> AppSettings::frameDurationForFrameRate(double framesPerSecond) {
    if (!std::isfinite(framesPerSecond) || framesPerSecond <= 0.0) {
        return std::nullopt;
    }
    // Rounds to the nearest tick. 24 fps gives 2.7e7 / 24 = 1,125,000, which stays 1,125,000. 7
    // fps gives 3,857,142.86 + 0.5, which truncates to 3,857,143.
    const double ticks = std::trunc(2.7e7 / framesPerSecond + 0.5);
    // Below one tick or beyond the longest scene is no frame rate anyone can mean.
    if (!(ticks >= 1.0) || ticks > static_cast<double>(kMaxSceneLength)) {
        return std::nullopt;
    }
    return static_cast<TickTime>(ticks);
}

double AppSettings::frameRateForDuration(TickTime frameDuration) {
    // Divides by effectiveFrameDuration's result rather than by the raw duration.
    return 2.7e7 / static_cast<double>(effectiveFrameDuration(frameDuration));
}

void AppSettings::applyVideoFormat(std::optional<std::uint32_t> videoFormat) {
    // An empty optional never equals 1u or 2u, so a missing VideoFormat skips both branches.
    if (videoFormat == 1u) {
        displayFrameDuration = 900'901;
        timecodeType = 0;
    } else if (videoFormat == 2u) {
        displayFrameDuration = 1'080'000;
        timecodeType = 1;
    }
}

void AppSettings::readUseDefaultScene(StoreKey& settings) {
    useDefaultScene = readFlag(settings, "UseDfltScene", true);
}

void AppSettings::load(StoreKey& settings) {
    // The default is the current duration turned into a rate, so a missing FrameRate converts back
    // to the duration already in use.
    const double rate = settings.getDouble("FrameRate", frameRateForDuration(displayFrameDuration));
    if (auto duration = frameDurationForFrameRate(rate)) {
        displayFrameDuration = *duration;
    }
    // The formatter knows types 0 to 3; any other would show every time as empty text.
    const int type = settings.getInt("TimeCodeType", timecodeType);
    // An out-of-range type keeps the current one, not the default.
    if (type >= 0 && type <= 3) {
        timecodeType = type;
    }

    StoreKeyPtr keyFrames = Preferences::subsection(settings, kKeyFrames, false);
    const int mode = keyFrames->getInt("DefaultInterpolation", kDefaultInterpolation);
    // Modes outside 1 to 3 fall back to the constant, not to the current value.
    defaultInterpolation = mode >= 1 && mode <= 3 ? mode : kDefaultInterpolation;
    const double smoothing = keyFrames->getDouble("DefaultPosSmoothing", kDefaultPosSmoothing);
    // NaN or infinity is replaced by the constant; finite values are taken without a range check.
    defaultPosSmoothing = std::isfinite(smoothing) ? smoothing : kDefaultPosSmoothing;
    imagesInProject = readFlag(*keyFrames, "BmpInPzp", true);
    replaceAutoCheck = readFlag(*keyFrames, "RplcAutocheck", true);
    desktopColours = readFlag(settings, "DesktopColours", false);
    // Clamped rather than rejected: 900 becomes 600, and -5 becomes 0, which turns autosave off.
    autosaveMinutes = std::clamp(settings.getInt("AutosaveMinutes", kDefaultAutosaveMinutes), 0,
                                 kMostAutosaveMinutes);
    StoreKeyPtr timeline = Preferences::subsection(settings, "Timeline", false);
    enableTooltips = readFlag(*timeline, "EnableTooltips", true);
}

void AppSettings::save(StoreKey& settings) const {
    settings.setDouble("FrameRate", frameRateForDuration(displayFrameDuration));
    settings.setInt("TimeCodeType", timecodeType);
    // Written here although load leaves it to readUseDefaultScene, so a change is only read again
    // at start-up.
    settings.setInt("UseDfltScene", useDefaultScene ? 1 : 0);
    settings.setInt("DesktopColours", desktopColours ? 1 : 0);
    settings.setInt("AutosaveMinutes", autosaveMinutes);
    Preferences::subsection(settings, "Timeline", true)
        ->setInt("EnableTooltips", enableTooltips ? 1 : 0);

    // Opened writable, so KeyFrames is created when it is missing.
    StoreKeyPtr keyFrames = Preferences::subsection(settings, kKeyFrames, true);
    keyFrames->setInt("DefaultInterpolation", defaultInterpolation);
    keyFrames->setDouble("DefaultPosSmoothing", defaultPosSmoothing);
    keyFrames->setInt("BmpInPzp", imagesInProject ? 1 : 0);
    keyFrames->setInt("RplcAutocheck", replaceAutoCheck ? 1 : 0);
}

}  // namespace pm
