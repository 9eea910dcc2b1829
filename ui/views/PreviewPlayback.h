#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include "app/AppStates.h"
#include "core/TickTime.h"
#include "preview/FrameRing.h"

namespace pm {
class ImageCache;
class ProjectContext;
class ProjectRenderer;
class SoundPlayer;
class SoundTrack;
}  // namespace pm

namespace pm::preview {
class PlaybackPipeline;
}

namespace pm::ui {

// Playing the project in the preview: the render-ahead pipeline at the pane's size, the sound
// from the cursor, and a timer that shows each frame when the sound's clock (or, without sound,
// the system's) reaches it, moving the project's cursor along.
class PreviewPlayback : public QObject {
    Q_OBJECT
public:
    struct Host {
        ProjectContext& context;
        ImageCache* cache = nullptr;
        SoundTrack* sound = nullptr;
        // Tells the program it plays (2) or is idle (0).
        std::function<void(AppState state)> setAppState;
        // Seconds per frame of the project (the shortest step between frames).
        double frameSeconds = 1.0 / 30.0;
    };

    explicit PreviewPlayback(Host host, QObject* parent = nullptr);
    ~PreviewPlayback() override;

    // Starts at the cursor (from the start when it is at the end), frames `width` x `height`.
    bool play(int width, int height);
    // Stops and leaves the cursor at the last frame shown.
    void stop();
    bool playing() const { return m_playing; }
    double frameSeconds() const { return m_host.frameSeconds; }
    // From the next start on.
    void setFrameSeconds(double seconds) { m_host.frameSeconds = seconds; }
    // The frame duration playback steps by at least, for the program's time display: its frame
    // rate when it is a video rate (10 to 60 frames a second), 30 frames a second otherwise (the
    // display in hundredths of a second, say).
    static double frameSecondsFor(TickTime displayFrameDuration);
    void setContinuous(bool continuous) { m_continuous = continuous; }
    bool continuous() const { return m_continuous; }
    // A sound snippet at the cursor while it is dragged (not while playing); a drag sounds, an
    // isolated move does not.
    void scrub(double cursor);
    void setScrubAudio(bool on);
    // The crop mode's zoom for the frames played from the next start on.
    void setOverscan(double x, double y) {
        m_cropX = x;
        m_cropY = y;
    }
    bool scrubAudio() const { return m_scrubAudio; }
    // Frames show their transparency over a checkerboard (the renderer must keep alpha).
    void setAlphaDisplay(bool on) { m_alphaDisplay = on; }
    // The frame to paint while playing; null before the first.
    const preview::PreviewFrame* shown() const { return m_shownAny ? &m_shown : nullptr; }
    int framesShown() const { return m_framesShown; }
    int framesDropped() const { return m_framesDropped; }
    // The largest distance, in seconds, between a frame's time and the clock when it was shown.
    double largestGap() const { return m_largestGap; }

signals:
    void frameShown();
    void stopped();

private:
    void tick();
    double clock() const;
    double lengthSeconds() const;
    double soundStartSeconds() const;

    Host m_host;
    std::unique_ptr<ProjectRenderer> m_renderer;
    std::unique_ptr<preview::PlaybackPipeline> m_pipeline;
    std::unique_ptr<SoundPlayer> m_sound;
    QTimer m_timer;
    bool m_playing = false;
    bool m_continuous = false;
    bool m_scrubAudio = true;
    double m_cropX = 0.0;
    double m_cropY = 0.0;
    // Read by the pipeline's worker.
    std::atomic<bool> m_alphaDisplay{false};
    bool m_withSound = false;
    double m_start = 0.0;
    std::chrono::steady_clock::time_point m_startedAt;
    int m_width = 0;
    int m_height = 0;
    preview::PreviewFrame m_shown;
    bool m_shownAny = false;
    int m_framesShown = 0;
    int m_framesDropped = 0;
    double m_largestGap = 0.0;
};

}  // namespace pm::ui
