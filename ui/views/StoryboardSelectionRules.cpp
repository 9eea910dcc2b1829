/*
 * Turns presses, releases, rubber bands and key moves into changes of the shared SceneSelection,
 * keeping the Shift anchor in m_anchor between calls. Press and release work as a pair: a plain
 * press on an already selected scene leaves a multiple selection alone so it can still be dragged,
 * and the matching release narrows it to that scene. keyTarget and moveAllowed are static and
 * never touch the anchor.
 */
#include "ui/views/StoryboardSelectionRules.h"

#include <algorithm>

#include "app/SceneSelection.h"

namespace pm::ui {

void StoryboardSelectionRules::pressScene(int index, bool shift, bool ctrl) {
    if (shift) {
        if (!ctrl) {
            m_selection.clear();
        }
        // With no anchor yet, the range is only the pressed scene.
        m_selection.selectRange(m_anchor >= 0 ? m_anchor : index, index);
        // Ctrl+Shift adds the range to what was selected and moves the anchor there; plain Shift
        // keeps the anchor, so further Shift presses extend from the same scene.
        if (ctrl) {
            m_anchor = index;
        }
        return;
    }
    m_anchor = index;
    // A Ctrl press changes nothing here; its release does the toggling.
    if (!ctrl && !m_selection.isSelected(index)) {
        m_selection.selectOnly(index);
    }
}

void StoryboardSelectionRules::releaseScene(int index, bool shift, bool ctrl) {
    if (ctrl) {
        m_selection.toggle(index);
    } else if (!shift && m_selection.selectedCount() > 1) {
        m_selection.selectOnly(index);
    }
}

void StoryboardSelectionRules::pressEmpty(bool shift, bool ctrl) {
    if (!shift && !ctrl) {
        m_selection.clear();
    }
}

void StoryboardSelectionRules::band(const std::vector<int>& scenes, bool ctrl) {
    // The band never clears: pressEmpty already did unless a modifier was held, so Shift adds the
    // band's scenes and Ctrl toggles each one.
    for (const int index : scenes) {
        if (ctrl) {
            m_selection.toggle(index);
        } else {
            m_selection.set(index, true);
        }
    }
}

void StoryboardSelectionRules::rightPress(int index, bool ctrl) {
    if (ctrl || m_selection.isSelected(index)) {
        return;
    }
    // The scene right-clicked becomes the only one selected, so that its menu acts on it alone.
    m_selection.selectOnly(index);
}

// Ctrl moves the current scene without touching the selection or the anchor.
void StoryboardSelectionRules::moveTo(int target, bool shift, bool ctrl) {
    if (target < 0) {
        return;
    }
    if (shift) {
        m_selection.clear();
        m_selection.selectRange(m_anchor >= 0 ? m_anchor : target, target);
    } else if (!ctrl) {
        m_selection.selectOnly(target);
        m_anchor = target;
    }
}

bool StoryboardSelectionRules::moveAllowed(const SceneSelection& selection, int target) {
    // -2 fails the first test; a target whose own scene and the one after it are both selected
    // would leave the scenes where they are.
    return target >= -1 && selection.selectedCount() > 0 &&
           !(selection.isSelected(target) && selection.isSelected(target + 1));
}

int StoryboardSelectionRules::keyTarget(Key key, int current, int count, int columns, bool oneRow) {
    if (count <= 0) {
        return -1;
    }
    // Example: 10 scenes, 4 columns, current 2: Down gives 6; from 8, Down gives 12, which is
    // clamped to 9.
    const int row = oneRow ? 1 : std::max(1, columns);
    int target = current;
    switch (key) {
        case Key::Home:
            target = 0;
            break;
        case Key::End:
            target = count - 1;
            break;
        case Key::Left:
            target = current - 1;
            break;
        case Key::Right:
            target = current + 1;
            break;
        case Key::Up:
            target = current - row;
            break;
        case Key::Down:
            target = current + row;
            break;
    }
    // From nothing current, every move starts at the first scene.
    return current < 0 ? (key == Key::End ? count - 1 : 0) : std::clamp(target, 0, count - 1);
}

}  // namespace pm::ui
