#pragma once

namespace pm {
class StoreKey;
}

namespace pm::preview {

// The preview's preferences, kept in the subsection "Preview" of the settings.
struct PreviewSettings {
    double titleSafePercent = 80.0;  // "ShowTitleSafe"
    bool updateGui = true;           // "UpdateGUI": the other panes follow playback
    bool continuous = false;         // "ContinuousPlayback"
    int overscanMode = 0;            // "PlaybackOvscnMode": 0 off, 1 rectangle, 2 crop, 3 mask
    bool titleSafe = false;          // "PlaybackTsAreaMode"
    bool scrubAudio = true;          // "PBScrubAudio"

    // Reads (values out of range keep their defaults) or writes them.
    void exchange(StoreKey& settings, bool save);
    bool operator==(const PreviewSettings&) const = default;
};

}  // namespace pm::preview
