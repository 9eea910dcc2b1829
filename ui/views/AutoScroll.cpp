/*
 * Reports which window edges a drag point lies beyond, as bit flags, and paces the scrolling: each
 * tick makes the next interval shorter and the step larger.
 */
#include "ui/views/AutoScroll.h"

namespace pm::ui {

unsigned AutoScroll::edgesOf(double x, double y, int width, int height) {
    unsigned edges = 0;
    if (x < 0.0) {
        edges |= kLeft;
    }
    if (y < 0.0) {
        edges |= kTop;
    }
    if (x >= width) {
        edges |= kRight;
    }
    if (y >= height) {
        edges |= kBottom;
    }
    return edges;
}

void AutoScroll::follow(unsigned edges) {
    if (m_edges == 0 && edges != 0) {
        m_interval = kFirstInterval;
    }
    m_edges = edges;
}

int AutoScroll::tick() {
    // The step grows with the time cut so far. At interval 80 it is 1 + 2 × (20 / 20) = 3. The
    // interval stops at 25, where the step is 7.
    const int pixels = 1 + 2 * ((kFirstInterval - m_interval) / 20);
    if (m_interval >= 26) {
        m_interval -= 5;
    }
    return pixels;
}

}  // namespace pm::ui
