#pragma once

namespace pm::ui {

// The visible part of a range, as a view bar shows and changes it: the first unit shown and how
// many, never fewer than a minimum and never beyond the range. The timeline counts frames, the
// spline editor fractions of its curve.
class ViewWindow {
public:
    void setRange(double total);
    void setMinimum(double count) { m_minimum = count; }
    // Keeps the window inside the range and at least the minimum wide.
    void set(double first, double count);

    double total() const { return m_total; }
    double first() const { return m_first; }
    double count() const { return m_count; }
    double minimum() const { return m_minimum; }
    bool whole() const { return m_first <= 0.0 && m_count >= m_total; }

    void showAll() { set(0.0, m_total); }
    // Halves (doubles) the window. A cursor inside it keeps its place in the window; otherwise the
    // middle stays.
    void zoomIn(double cursor);
    void zoomOut(double cursor);
    // The cursor in the middle of the window.
    void centreOn(double cursor);
    // The wheel: delta x count / 240 units (half a window a notch of 120).
    void wheel(int delta);
    // Shows the whole range or the minimum around `centre`, whichever it does not show now.
    void toggleWhole(double centre);

private:
    void zoomTo(double count, double cursor);

    double m_total = 1.0;
    double m_first = 0.0;
    double m_count = 1.0;
    double m_minimum = 1.0;
};

}  // namespace pm::ui
