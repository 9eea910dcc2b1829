/*
 * Reads or writes the preview preferences in one subsection of the settings store; each read
 * passes the default-constructed struct's value as its fallback, and out-of-range values are
 * replaced by that default.
 */
#include "preview/PreviewSettings.h"

#include "app/Preferences.h"
#include "store/StoreKey.h"

namespace pm::preview {

namespace {

constexpr char kSection[] = "Preview";

bool flag(StoreKey& node, const char* name, bool fallback) {
    // Flags are stored as integers and any non-zero value reads as true, so a stored 2 gives true.
    return node.getInt(name, fallback ? 1 : 0) != 0;
}

}  // namespace

void PreviewSettings::exchange(StoreKey& settings, bool save) {
    StoreKeyPtr node = Preferences::subsection(settings, kSection, save);
    if (save) {
        node->setDouble("ShowTitleSafe", titleSafePercent);
        node->setInt("UpdateGUI", updateGui ? 1 : 0);
        node->setInt("ContinuousPlayback", continuous ? 1 : 0);
        node->setInt("PlaybackOvscnMode", overscanMode);
        node->setInt("PlaybackTsAreaMode", titleSafe ? 1 : 0);
        node->setInt("PBScrubAudio", scrubAudio ? 1 : 0);
        return;
    }
    const PreviewSettings defaults;
    const double percent = node->getDouble("ShowTitleSafe", defaults.titleSafePercent);
    // Example: a stored 0 or 150 both give the default 80, while 100 is kept.
    titleSafePercent = percent > 0.0 && percent <= 100.0 ? percent : defaults.titleSafePercent;
    updateGui = flag(*node, "UpdateGUI", defaults.updateGui);
    continuous = flag(*node, "ContinuousPlayback", defaults.continuous);
    const int mode = node->getInt("PlaybackOvscnMode", defaults.overscanMode);
    // Only modes 0 to 3 are accepted; a stored 7 or -1 gives the default 0.
    overscanMode = mode >= 0 && mode <= 3 ? mode : defaults.overscanMode;
    titleSafe = flag(*node, "PlaybackTsAreaMode", defaults.titleSafe);
    scrubAudio = flag(*node, "PBScrubAudio", defaults.scrubAudio);
}

}  // namespace pm::preview
