#pragma once

namespace pm::ui {

// Scrolling while a drag has left the window: the edges the mouse is beyond, and a speed that
// grows from 1 pixel every 100 ms to 7 pixels every 25 ms while it stays out.
class AutoScroll {
public:
    static constexpr unsigned kLeft = 1;
    static constexpr unsigned kTop = 2;
    static constexpr unsigned kRight = 4;
    static constexpr unsigned kBottom = 8;
    static constexpr int kFirstInterval = 100;

    // The edges a point is beyond in a window of the size given.
    static unsigned edgesOf(double x, double y, int width, int height);

    // A drag goes out (edges set) or comes back in (none): the speed starts over on going out.
    void follow(unsigned edges);
    unsigned edges() const { return m_edges; }
    bool running() const { return m_edges != 0; }
    int interval() const { return m_interval; }
    // One tick: the pixels to scroll now towards each edge; the next tick comes sooner.
    int tick();

private:
    unsigned m_edges = 0;
    int m_interval = kFirstInterval;
};

}  // namespace pm::ui
