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
    // The frame on screen, with its time and quality; call from the painting thread. The buffer
    // stays valid until the next painted().
    const ImageBuffer& front() const { return m_front; }
    double frontTime() const { return m_frontTime; }
    RenderQuality frontQuality() const { return m_frontQuality; }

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
