/*
 * At the press, measures across every parameter's track how far the selected keys may move in
 * normalized time; each drag step then shifts them all by the increment since the last step,
 * written through the gesture as time-only key writes.
 */
#include "ui/views/KeyMove.h"

#include <algorithm>
#include <vector>

#include "core/KeyframeDesc.h"
#include "core/MotionParameter.h"
#include "core/Scene.h"
#include "ui/views/GestureEdit.h"

namespace pm::ui {

KeyMove::KeyMove(const Scene& scene, double pressed, double frame)
    : m_pressed(pressed), m_left(1.0), m_right(1.0) {
    // Both rooms start at the full span of 1, and each selected key can only shrink them.
    for (int p = 0; p < kParameterCount; ++p) {
        std::vector<KeyframeDesc> keys;
        KeyframeDesc key;
        for (int i = 0; scene.getKey(p, i, key); ++i) {
            keys.push_back(key);
        }
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (keys[i].selected == 0) {
                continue;
            }
            // The nearest key that stays on either side; the span's ends when none does.
            double left = keys[i].time;
            for (std::size_t j = i; j-- > 0;) {
                if (keys[j].selected == 0) {
                    // Example: a selected key at 0.5, an unselected one at 0.3 and a frame of 0.01
                    // give a room of 0.19.
                    left = keys[i].time - keys[j].time - frame;
                    break;
                }
            }
            double right = 1.0 - keys[i].time;
            for (std::size_t j = i + 1; j < keys.size(); ++j) {
                if (keys[j].selected == 0) {
                    right = keys[j].time - keys[i].time - frame;
                    break;
                }
            }
            // A room under zero, as with a kept key less than a frame away, becomes zero, so that
            // side is blocked.
            m_left = std::min(m_left, std::max(left, 0.0));
            m_right = std::min(m_right, std::max(right, 0.0));
        }
    }
}

double KeyMove::limit(double time) const {
    return std::clamp(time, m_pressed - m_left, m_pressed + m_right);
}

bool KeyMove::moveTo(Scene& scene, GestureEdit& edits, double time) {
    const double offset = limit(time) - m_pressed;
    // The keys already carry m_applied, so only the difference is written; an unchanged limited
    // time returns false.
    const double change = offset - m_applied;
    if (change == 0.0) {
        return false;
    }
    // Keys go in the order that never lands one on another still in place: from the first when
    // moving left, from the last when moving right.
    std::vector<GestureEdit::KeyWrite> writes;
    for (int p = 0; p < kParameterCount; ++p) {
        std::vector<GestureEdit::KeyWrite> track;
        KeyframeDesc key;
        for (int i = 0; scene.getKey(p, i, key); ++i) {
            if (key.selected == 0) {
                continue;
            }
            KeyframeDesc moved;
            moved.time = static_cast<float>(std::clamp(key.time + change, 0.0, 1.0));
            moved.value = key.value;
            moved.mask = KF_TIME;
            // The key is addressed by its present time, and only its time is written.
            track.push_back({p, key.time, moved});
        }
        if (change > 0.0) {
            std::reverse(track.begin(), track.end());
        }
        writes.insert(writes.end(), track.begin(), track.end());
    }
    m_applied = offset;
    return edits.writeKeys(scene, writes);
}

}  // namespace pm::ui
