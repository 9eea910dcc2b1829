#pragma once

#include <string>
#include <vector>

namespace pm {

// The scenes the user has selected on the storyboard, which the other views read (the preview's
// previous and next selected scene, the wizards, copying). Positions are the scenes' places in
// project order, counted from 0. The selection is kept by scene id, so that scenes deleted,
// inserted or moved elsewhere take their selection with them: `follow` maps it onto the
// project's table after each change.
class SceneSelection {
public:
    // The scene ids in project order. Scenes no longer there lose their selection; new ones
    // start unselected.
    void follow(const std::vector<int>& idsInOrder);
    // No scene selected, and the table forgotten (a project replaced).
    void reset(const std::vector<int>& idsInOrder);

    int sceneCount() const { return static_cast<int>(m_ids.size()); }
    int selectedCount() const { return m_selected; }
    // False outside 0..count-1.
    bool isSelected(int position) const;

    // Each ignores positions outside the table.
    void set(int position, bool selected);
    void toggle(int position);
    // The positions from `first` to `last`, in either order.
    void selectRange(int first, int last);
    void selectOnly(int position);
    void selectAll();
    void clear();
    void invert();
    // Exactly the scenes with these ids (those in the table).
    void selectIds(const std::vector<int>& ids);

    std::vector<int> selectedPositions() const;
    std::vector<int> selectedIds() const;
    // The storyboard's count: "selected/count" while some are selected, else the count.
    std::string label() const;

private:
    void recount();

    std::vector<int> m_ids;
    std::vector<bool> m_bits;
    int m_selected = 0;
};

}  // namespace pm
