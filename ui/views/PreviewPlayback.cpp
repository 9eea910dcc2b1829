/*
 * Plays the current object (the edited scene, or the project) in step with its sound. play
 * prepares the renderer, then builds a PlaybackPipeline whose worker renders frames into
 * PreviewFrame buffers at the given size. It starts the pipeline at the cursor, calibrates, starts
 * the sound and a precise timer. Each tick turns the sound's clock, or elapsed steady time without
 * sound, into a cursor fraction. It then takes the frame the pipeline offers, moves the cursor to
 * it and emits frameShown. stop tears everything down and, only when something was playing,
 * settles the cursor, reports idle and emits stopped.
 */
#include "ui/views/PreviewPlayback.h"

#include <algorithm>
#include <cmath>

#include "app/AppStates.h"
#include "audio/SoundPlayer.h"
#include "audio/SoundTrack.h"
#include "core/ProjectContext.h"
#include "core/TickTime.h"
#include "preview/PlaybackPipeline.h"
#include "preview/PreviewRender.h"
#include "preview/ProcessorSpeed.h"
#include "render/ProjectRenderer.h"

namespace pm::ui {

using preview::PlaybackPipeline;
using preview::PreviewFrame;

PreviewPlayback::PreviewPlayback(Host host, QObject* parent)
    : QObject(parent),
      m_host(std::move(host)),
      m_renderer(std::make_unique<ProjectRenderer>(m_host.context)) {
    // Without a sound track no player exists, and play and scrub run silent.
    if (m_host.sound != nullptr) {
        m_sound = std::make_unique<SoundPlayer>(*m_host.sound);
    }
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PreviewPlayback::tick);
}

PreviewPlayback::~PreviewPlayback() {
    stop();
}

// 1/25 s is kept; 1/100 s is below 1/60 and gives 1/30; 59.94 fps, about 0.01668 s, passes the
// lower bound of 0.0165.
double PreviewPlayback::frameSecondsFor(TickTime displayFrameDuration) {
    constexpr double kFastest = 1.0 / 60.0;
    constexpr double kSlowest = 1.0 / 10.0;
    constexpr double kUsual = 1.0 / 30.0;
    // A little room for rates such as 59.94 that round either way.
    const double seconds = ticksToSeconds(displayFrameDuration);
    return seconds >= kFastest * 0.99 && seconds <= kSlowest * 1.01 ? seconds : kUsual;
}

// The current object's: the scene being edited, or the project.
double PreviewPlayback::lengthSeconds() const {
    const Project& project = m_host.context.project();
    return ticksToSeconds(project.lengthOf(project.currentSceneId()));
}

// Where the current object's time 0 lies in the sound: the scene's start, or 0 for the project,
// from the sound's in point.
double PreviewPlayback::soundStartSeconds() const {
    const Project& project = m_host.context.project();
    return ticksToSeconds(project.startOf(project.currentSceneId()) + m_host.sound->inPoint());
}

bool PreviewPlayback::play(int width, int height) {
    stop();
    const double length = lengthSeconds();
    // The negated test also rejects a length that is NaN.
    if (width <= 0 || height <= 0 || !(length > 0.0)) {
        return false;
    }
    m_width = width;
    m_height = height;
    // Before the worker starts: it alone uses the renderer while playing.
    m_renderer->setOverscan(m_cropX, m_cropY);
    m_renderer->setScene(m_host.context.project().currentSceneId());
    if (m_host.setAppState) {
        m_host.setAppState(AppState::Playing);
    }
    m_pipeline = std::make_unique<PlaybackPipeline>(
        length, m_host.frameSeconds * 1000.0, [this](double time, PreviewFrame& frame) {
            frame.width = m_width;
            frame.height = m_height;
            // Four bytes per Bgra32 pixel; m_width and m_height are set before the pipeline
            // exists, so the worker sees them.
            const auto pitch = static_cast<std::int32_t>(m_width * 4);
            frame.pixels.resize(static_cast<std::size_t>(pitch) * m_height);
            const ImageBuffer target = ImageBuffer::wrap(PixelFormat::Bgra32, m_width, m_height,
                                                         pitch, frame.pixels.data());
            return static_cast<int>(preview::renderPreviewFrame(*m_renderer, m_host.cache, time,
                                                                target, m_alphaDisplay));
        });
    // start returns the fraction playback begins at. With 0.5 of a 20 s scene starting at 10 s,
    // and an in point of 0, the sound starts at 20 s.
    m_start = m_pipeline->start(m_host.context.project().current().cursor());
    if (!m_pipeline->calibrate()) {
        stop();
        return false;
    }
    // If the sound fails to start, m_withSound stays false and clock falls back to the steady
    // clock.
    m_withSound = m_sound && m_host.sound->isPresent() &&
                  m_sound->startPlayback(m_start * length + soundStartSeconds(), true);
    m_startedAt = std::chrono::steady_clock::now();
    m_playing = true;
    m_shownAny = false;
    m_framesShown = 0;
    m_framesDropped = 0;
    m_largestGap = 0.0;
    // The processor is measured when playback first starts, not while the editor opens.
    m_timer.setInterval(PlaybackPipeline::timerIntervalMs(preview::ProcessorSpeed::megahertz()));
    m_timer.start();
    return true;
}

void PreviewPlayback::scrub(double cursor) {
    if (m_playing || !m_sound || !m_host.sound->isPresent()) {
        return;
    }
    m_sound->startScrub(cursor * lengthSeconds() + soundStartSeconds(), true);
}

void PreviewPlayback::setScrubAudio(bool on) {
    m_scrubAudio = on;
    if (m_sound) {
        m_sound->setScrubEnabled(on);
    }
}

double PreviewPlayback::clock() const {
    const double played =
        m_withSound
            ? m_sound->clockSeconds()
            : std::chrono::duration<double>(std::chrono::steady_clock::now() - m_startedAt).count();
    return PlaybackPipeline::clockFraction(played, lengthSeconds(), m_start);
}

void PreviewPlayback::tick() {
    if (!m_pipeline) {
        return;
    }
    const double now = clock();
    const PlaybackPipeline::Tick t = m_pipeline->tick(now);
    m_framesDropped += t.dropped;
    if (t.ended) {
        // stop may place the cursor on the last shown frame; the next line then puts it at 0 to
        // loop, or at 1.
        stop();
        m_host.context.project().current().setCursor(m_continuous ? 0.0f : 1.0f);
        if (m_continuous) {
            play(m_width, m_height);
        }
        return;
    }
    if (t.show != nullptr) {
        // The pipeline's slot receives the previously shown frame in exchange, so no pixels are
        // copied.
        std::swap(m_shown, *t.show);
        m_shownAny = true;
        // Both times are fractions, so their difference times the length gives seconds.
        m_largestGap = std::max(m_largestGap, std::abs(now - m_shown.time) * lengthSeconds());
        ++m_framesShown;
        // The views follow the frame on screen.
        m_host.context.project().current().setCursor(static_cast<float>(m_shown.time));
        emit frameShown();
    }
}

void PreviewPlayback::stop() {
    const bool was = m_playing;
    m_timer.stop();
    if (m_pipeline) {
        m_pipeline->stop();
        m_pipeline.reset();
    }
    if (m_sound) {
        m_sound->stop();
    }
    m_playing = false;
    if (was) {
        // A last frame at exactly 0 or 1 leaves the cursor where ticks put it.
        if (m_shownAny && m_shown.time > 0.0 && m_shown.time < 1.0) {
            m_host.context.project().current().setCursor(static_cast<float>(m_shown.time));
        }
        if (m_host.setAppState) {
            m_host.setAppState(AppState::Idle);
        }
        emit stopped();
    }
}

}  // namespace pm::ui
