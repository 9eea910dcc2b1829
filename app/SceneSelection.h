#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pm {

// The scenes the user has selected on the storyboard, which the other views read (the preview's
// previous and next selected scene, the wizards, copying). Positions are the scenes' places in
// project order, counted from 0. The selection is kept by scene id, so that scenes deleted,
// inserted or moved elsewhere take their selection with them: `follow` maps it onto the
// project's table after each change. Whoever follows the selection is told after each change of
// which scenes are selected.
class SceneSelection {
public:
    using Listener = std::function<void()>;
    // Returns the token that removes it.
    int addListener(Listener listener);
    void removeListener(int token);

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
    // Tells the listeners once the outermost change ends, when the selected scenes differ.
    class Change;
    void recount();
    void setBit(int position, bool selected);

    std::vector<std::pair<int, Listener>> m_listeners;
    int m_nextToken = 0;
    int m_changeDepth = 0;
    std::vector<int> m_before;
    std::vector<int> m_ids;
    std::vector<bool> m_bits;
    int m_selected = 0;
};

}  // namespace pm
