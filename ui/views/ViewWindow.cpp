/*
 * Keeps a first and count inside [0, total], at least min(minimum, total) wide. Every change ends
 * in set, which clamps the count first, because the first's upper bound depends on it.
 */
#include "ui/views/ViewWindow.h"

#include <algorithm>

namespace pm::ui {

void ViewWindow::setRange(double total) {
    // A negative total counts as empty, and setting the window again clamps the old one to the new
    // range.
    m_total = std::max(total, 0.0);
    set(m_first, m_count);
}

void ViewWindow::set(double first, double count) {
    // When the minimum exceeds the range, the whole range is the least.
    const double least = std::min(m_minimum, m_total);
    m_count = std::clamp(count, least, std::max(m_total, least));
    m_first = std::clamp(first, 0.0, std::max(m_total - m_count, 0.0));
}

void ViewWindow::zoomTo(double count, double cursor) {
    const double old = m_count;
    const double wanted = std::clamp(count, std::min(m_minimum, m_total), m_total);
    // Example: first 0, count 100, cursor 25, wanted 50 gives first 12.5. With the cursor outside,
    // the middle stays and first becomes 25. old > 0 avoids dividing by zero.
    if (cursor >= m_first && cursor <= m_first + old && old > 0.0) {
        // The cursor keeps its place in the window.
        set(cursor - (cursor - m_first) * wanted / old, wanted);
    } else {
        set(m_first + (old - wanted) / 2.0, wanted);
    }
}

void ViewWindow::zoomIn(double cursor) {
    zoomTo(m_count / 2.0, cursor);
}

void ViewWindow::zoomOut(double cursor) {
    zoomTo(m_count * 2.0, cursor);
}

void ViewWindow::centreOn(double cursor) {
    set(cursor - m_count / 2.0, m_count);
}

void ViewWindow::wheel(int delta) {
    set(m_first - delta * m_count / 240.0, m_count);
}

void ViewWindow::toggleWhole(double centre) {
    if (whole()) {
        set(centre - m_minimum / 2.0, m_minimum);
    } else {
        showAll();
    }
}

}  // namespace pm::ui
