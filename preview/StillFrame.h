#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "render/ImageBuffer.h"
#include "render/RenderModes.h"

namespace pm::preview {

// The preview's frame when it is not playing: a worker renders the frame at a time into the one
// of two buffers not on screen and swaps them, then asks for a repaint. A request is taken only
// when the worker is ready (not rendering, no frame waiting to be painted); otherwise the refresh
// timer asks again, so a burst of cursor moves renders the latest time, not each one.
class StillFrame {
public:
    using Render = std::function<RenderQuality(double time, const ImageBuffer& target)>;
    using Rendered = std::function<void()>;

    // `rendered` is called on the worker after each swap (the pane posts a repaint).
    StillFrame(Render render, Rendered rendered);
    ~StillFrame();
    StillFrame(const StillFrame&) = delete;
    StillFrame& operator=(const StillFrame&) = delete;

    // False when the worker is busy or a frame waits to be painted (try again later).
    bool request(double time, int width, int height);
    // After painting: the worker is ready again.
    void painted();
    // Ready again without a paint: playback has stopped, and the frame that waited was never
    // painted because playback's own frames were shown instead.
    void release();

    // The frame on screen, with its time and quality, held still: the worker cannot swap the
    // buffers while a Front lives. Keep it for one paint; it must be gone before painted(),
    // release() or the time and quality below are called, which take the same lock.
    class Front {
    public:
        const ImageBuffer& frame() const { return m_still->m_front; }
        double time() const { return m_still->m_frontTime; }
        RenderQuality quality() const { return m_still->m_frontQuality; }
        // Whether a frame has been rendered at all.
        bool shown() const { return frame().pixels != nullptr && time() >= 0.0; }

    private:
        friend class StillFrame;
        explicit Front(const StillFrame& still) : m_lock(still.m_mutex), m_still(&still) {}
        std::unique_lock<std::mutex> m_lock;
        const StillFrame* m_still;
    };
    Front front() const { return Front(*this); }
    double frontTime() const;
    RenderQuality frontQuality() const;

private:
    enum class State { Ready, Rendering, Rendered };
    void work();
    static bool sized(ImageBuffer& buffer, int width, int height);

    Render m_render;
    Rendered m_rendered;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    State m_state = State::Ready;
    bool m_quit = false;
    double m_time = 0.0;
    int m_width = 0;
    int m_height = 0;
    ImageBuffer m_back;
    ImageBuffer m_front;
    double m_frontTime = -1.0;
    RenderQuality m_frontQuality = RenderQuality::Failed;
    std::thread m_worker;
};

}  // namespace pm::preview
