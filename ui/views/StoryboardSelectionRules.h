#pragma once

#include <vector>

namespace pm {
class SceneSelection;
}

namespace pm::ui {

// How clicks and keys on the storyboard change the scene selection. Shift extends from the
// anchor, the scene last clicked or moved to without Shift; Ctrl toggles, or moves without
// changing the selection. Positions are scenes in project order.
class StoryboardSelectionRules {
public:
    explicit StoryboardSelectionRules(SceneSelection& selection) : m_selection(selection) {}

    int anchor() const { return m_anchor; }
    void forgetAnchor() { m_anchor = -1; }

    // A left press on a scene, and its release when it did not become a drag.
    void pressScene(int index, bool shift, bool ctrl);
    void releaseScene(int index, bool shift, bool ctrl);
    // A left press on empty space, and the rubber band it started, released over `scenes`.
    void pressEmpty(bool shift, bool ctrl);
    void band(const std::vector<int>& scenes, bool ctrl);
    // A right press on a scene or on the overlap after it.
    void rightPress(int index, bool ctrl);
    // The keyboard moved the current scene to `target`.
    void moveTo(int target, bool shift, bool ctrl);

    // Whether the selected scenes may be dragged to just after `target` (-1: the start; -2 is
    // outside the area): not between two selected scenes, where they are already.
    static bool moveAllowed(const SceneSelection& selection, int target);

    enum class Key { Home, End, Left, Right, Up, Down };
    // Where a key moves the current scene among `count`, laid out `columns` to a row; -1 when
    // there are no scenes. Up and Down go a row, or one scene when all are in one row.
    static int keyTarget(Key key, int current, int count, int columns, bool oneRow);

private:
    SceneSelection& m_selection;
    int m_anchor = -1;
};

}  // namespace pm::ui
