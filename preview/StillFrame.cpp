/*
 * Renders still frames on one worker thread into a back buffer, then swaps it with the front
 * buffer under the shared mutex. The state moves in a fixed cycle. `request` takes it from Ready
 * to Rendering and wakes the worker. The worker renders, swaps and sets Rendered. `painted` or
 * `release` brings it back to Ready.
 */
#include "preview/StillFrame.h"

#include <utility>

#include "render/PerfKit.h"

namespace pm::preview {

StillFrame::StillFrame(Render render, Rendered rendered)
    : m_render(std::move(render)), m_rendered(std::move(rendered)) {
    // The thread starts in the body, so every member is already initialised when `work` first
    // reads them.
    m_worker = std::thread([this] { work(); });
}

StillFrame::~StillFrame() {
    {
        std::lock_guard lock(m_mutex);
        // The flag is set under the lock, so the worker cannot check its wait condition, miss the
        // flag and then sleep for good.
        m_quit = true;
    }
    m_wake.notify_all();
    // If a render is under way, this waits for it and for the `rendered` callback before any
    // member is destroyed.
    m_worker.join();
}

bool StillFrame::request(double time, int width, int height) {
    if (width <= 0 || height <= 0) {
        return false;
    }
    {
        std::lock_guard lock(m_mutex);
        // Refusing during Rendered as well as Rendering means a frame waiting for its paint is
        // never overwritten.
        if (m_state != State::Ready) {
            return false;
        }
        m_state = State::Rendering;
        m_time = time;
        m_width = width;
        m_height = height;
    }
    m_wake.notify_all();
    return true;
}

void StillFrame::painted() {
    std::lock_guard lock(m_mutex);
    // Outside Rendered this does nothing, so a call made while the worker renders cannot open the
    // way for a second request.
    if (m_state == State::Rendered) {
        m_state = State::Ready;
    }
}

void StillFrame::release() {
    painted();
}

double StillFrame::frontTime() const {
    std::lock_guard lock(m_mutex);
    return m_frontTime;
}

RenderQuality StillFrame::frontQuality() const {
    std::lock_guard lock(m_mutex);
    return m_frontQuality;
}

// A buffer of the same size is reused. On a failed allocation the old buffer stays as it was.
bool StillFrame::sized(ImageBuffer& buffer, int width, int height) {
    if (buffer.pixels != nullptr && static_cast<int>(buffer.width) == width &&
        static_cast<int>(buffer.height) == height) {
        return true;
    }
    ImageBuffer fresh;
    if (PerfKit::allocate(&fresh, PixelFormat::Bgra32, width, height) != PixelStatus::Ok) {
        return false;
    }
    buffer = fresh;
    return true;
}

void StillFrame::work() {
    std::unique_lock lock(m_mutex);
    while (true) {
        // The condition covers spurious wakeups and also a notify that came before the worker
        // began waiting.
        m_wake.wait(lock, [this] { return m_quit || m_state == State::Rendering; });
        if (m_quit) {
            return;
        }
        const double time = m_time;
        const int width = m_width;
        const int height = m_height;
        // The back buffer is the worker's alone while it renders.
        lock.unlock();
        // If allocation fails, the swap still happens with quality Failed, so the state never
        // stays stuck at Rendering.
        RenderQuality quality = RenderQuality::Failed;
        if (sized(m_back, width, height)) {
            quality = m_render(time, m_back);
        }
        lock.lock();
        // A Front holds this same mutex, so a paint never sees the buffers, time and quality
        // part-way through a swap.
        std::swap(m_back, m_front);
        m_frontTime = time;
        m_frontQuality = quality;
        m_state = State::Rendered;
        // The callback runs unlocked, so it may take the lock itself, for example through
        // `frontTime`, without deadlocking.
        lock.unlock();
        m_rendered();
        lock.lock();
    }
}

}  // namespace pm::preview
