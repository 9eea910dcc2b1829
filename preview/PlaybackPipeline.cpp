/*
 * Runs one worker thread that renders frames into the ring at times from the chooser, while the
 * caller's timer passes the playback clock to tick, which takes and shows them. start stops any
 * previous run, resets the atomics the worker and timer share and launches the worker; calibrate
 * only makes sense after it, since it waits on that worker. m_display and m_holding are used by
 * start and tick, never by the worker.
 */
#include "preview/PlaybackPipeline.h"

#include <algorithm>

namespace pm::preview {

namespace {

constexpr std::chrono::milliseconds kCalibrationPoll{3};
// A frame within 5 ms of the clock counts as on time.
constexpr double kOnTimeSeconds = 0.005;

}  // namespace

PlaybackPipeline::PlaybackPipeline(double lengthSeconds, double minimumStepMs, Render render,
                                   Now now)
    : m_length(lengthSeconds),
      m_render(std::move(render)),
      m_now(std::move(now)),
      m_chooser(lengthSeconds, minimumStepMs) {}

PlaybackPipeline::~PlaybackPipeline() {
    stop();
}

double PlaybackPipeline::clockFraction(double secondsPlayed, double lengthSeconds, double start) {
    return secondsPlayed / lengthSeconds + start;
}

int PlaybackPipeline::timerIntervalMs(double megahertz) {
    if (megahertz > 1500) {
        return 5;
    }
    if (megahertz > 1000) {
        return 10;
    }
    if (megahertz > 500) {
        return 20;
    }
    return megahertz > 300 ? 35 : 70;
}

double PlaybackPipeline::late() const {
    return kOnTimeSeconds / m_length;
}

double PlaybackPipeline::start(double cursor) {
    stop();
    // A cursor past kLastTime restarts from 0 and a negative one starts at 0; for example
    // 0.9999995 gives 0.
    const double from = cursor > kLastTime ? 0.0 : std::max(cursor, 0.0);
    m_ring.restart();
    m_stop = false;
    m_calibrated = false;
    m_published = 0;
    m_calibrationDone = 0;
    m_workerDone = false;
    m_calibratedStepMs = 0.0;
    m_holding = false;
    m_cursor = from;
    m_startedAt = m_now();
    m_worker = std::thread([this, from] { work(from); });
    return from;
}

void PlaybackPipeline::work(double from) {
    // Done sets m_workerDone on every exit from work, including the early returns, so calibrate
    // stops waiting for frames that will never come.
    struct Done {
        std::atomic<bool>& flag;
        ~Done() { flag = true; }
    } done{m_workerDone};
    double previous = from;
    bool first = true;
    while (!m_stop) {
        PreviewFrame* slot = m_ring.waitForFree();
        if (slot == nullptr) {
            return;
        }
        double time = from;
        if (!first) {
            // The last frame is rendered once; the timer ends playback after it.
            if (previous >= kLastTime) {
                m_ring.stop();
                return;
            }
            time = m_calibrated
                       ? m_chooser.nextAfterCalibration(previous, m_ring.waiting(), m_cursor)
                       : m_chooser.nextBeforeCalibration(previous);
        }
        time = std::min(time, kLastTime);
        const auto began = m_now();
        slot->quality = m_render(time, *slot);
        slot->time = time;
        m_chooser.recordDuration(
            std::chrono::duration<double, std::milli>(m_now() - began).count());
        m_ring.publish();
        if (++m_published == kCalibrationFrames) {
            // Storing the clock's raw count in an atomic lets calibrate read the moment without a
            // lock; while it is zero, calibrate keeps waiting.
            m_calibrationDone = m_now().time_since_epoch().count();
        }
        previous = time;
        first = false;
    }
}

bool PlaybackPipeline::calibrate(const std::function<bool()>& cancelled) {
    while (m_calibrationDone == 0) {
        if (m_stop || (cancelled && cancelled())) {
            return false;
        }
        // A project shorter than the calibration's frames has rendered all it has.
        if (m_workerDone) {
            break;
        }
        std::this_thread::sleep_for(kCalibrationPoll);
    }
    const Clock::time_point done =
        m_calibrationDone != 0 ? Clock::time_point{Clock::duration(m_calibrationDone.load())}
                               : m_now();
    // Example: a worker that finished after only 3 frames has the elapsed time divided by 3; one
    // that published none still divides by 1.
    const int frames = std::clamp(m_published.load(), 1, kCalibrationFrames);
    m_calibratedStepMs =
        std::chrono::duration<double, std::milli>(done - m_startedAt).count() / frames;
    m_calibrated = true;
    return true;
}

PlaybackPipeline::Tick PlaybackPipeline::tick(double clock) {
    Tick result;
    if (clock > 1.0) {
        result.ended = true;
        return result;
    }
    m_cursor = clock;
    if (!m_holding) {
        // A new frame is taken only when none is held, so a frame that came early is kept across
        // ticks rather than replaced.
        m_holding = m_ring.takeOldest(clock, late(), m_display, &result.dropped);
    }
    // With a 10 s object late() is 0.0005, so a frame at 0.5 is shown once the clock passes
    // 0.4995.
    if (m_holding && m_display.time - late() < clock && m_display.time < 1.0) {
        result.show = &m_display;
        m_holding = false;
    }
    return result;
}

void PlaybackPipeline::stop() {
    m_stop = true;
    m_ring.stop();
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

}  // namespace pm::preview
