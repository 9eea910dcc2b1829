#pragma once

namespace pm {
class Scene;
}

namespace pm::ui {

class GestureEdit;

// A drag of the selected keys in time. At the press it measures how far the selection may go
// either way: to one frame short of the nearest key that stays, or to the span's ends. The
// pressed key then follows the mouse within that room and every selected key moves with it, so
// that keys never cross or meet.
class KeyMove {
public:
    // `pressed` is the pressed key's time; `frame` one frame in normalized time.
    KeyMove(const Scene& scene, double pressed, double frame);

    double leftRoom() const { return m_left; }
    double rightRoom() const { return m_right; }
    // The time the pressed key goes to for the mouse at `time`.
    double limit(double time) const;
    // Moves the selection so that the pressed key is at `time` (limited); its keys are written
    // through the gesture. False when nothing moved.
    bool moveTo(Scene& scene, GestureEdit& edits, double time);
    double pressed() const { return m_pressed; }
    bool moved() const { return m_applied != 0.0; }

private:
    double m_pressed;
    double m_left = 0.0;
    double m_right = 0.0;
    double m_applied = 0.0;
};

}  // namespace pm::ui
