/*
 * Keeps a per-position selection over an ordered list of scene ids, with a count of the selected
 * bits, and tells listeners when the set of selected ids changes. Most mutators open a Change
 * guard. The outermost guard takes the selected ids when there are listeners, and when it ends it
 * compares the sorted before and after lists and calls the listeners only if they differ. Guards
 * nest through a depth counter, so selectOnly, which calls clear inside, notifies once. setBit
 * changes one bit and the count without a guard; follow and selectIds rewrite the bits and then
 * recount.
 */
#include "app/SceneSelection.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace pm {

class SceneSelection::Change {
public:
    explicit Change(SceneSelection& selection) : m_selection(selection) {
        if (m_selection.m_changeDepth++ == 0 && !m_selection.m_listeners.empty()) {
            m_selection.m_before = m_selection.selectedIds();
        }
    }
    ~Change() {
        if (--m_selection.m_changeDepth > 0 || m_selection.m_listeners.empty()) {
            return;
        }
        std::vector<int> after = m_selection.selectedIds();
        std::vector<int> before = std::exchange(m_selection.m_before, {});
        // Sorting both lists makes the comparison ignore order, so follow with a reordered list
        // and the same selected ids tells nobody.
        std::sort(after.begin(), after.end());
        std::sort(before.begin(), before.end());
        if (after == before) {
            return;
        }
        // A listener may leave while it is told.
        const auto listeners = m_selection.m_listeners;
        for (const auto& [token, listener] : listeners) {
            listener();
        }
    }
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;

private:
    SceneSelection& m_selection;
};

int SceneSelection::addListener(Listener listener) {
    // Each call hands out the token one past the previous one, and removeListener takes it back.
    m_listeners.emplace_back(++m_nextToken, std::move(listener));
    return m_nextToken;
}

void SceneSelection::removeListener(int token) {
    // A token that is not registered removes nothing.
    std::erase_if(m_listeners, [token](const auto& entry) { return entry.first == token; });
}

void SceneSelection::follow(const std::vector<int>& idsInOrder) {
    const Change change(*this);
    const std::vector<int> selected = selectedIds();
    const std::unordered_set<int> keep(selected.begin(), selected.end());
    // Selected ids keep their selection at their new positions. Ids missing from the new list lose
    // it, and new ids start unselected.
    m_ids = idsInOrder;
    m_bits.assign(m_ids.size(), false);
    for (std::size_t i = 0; i < m_ids.size(); ++i) {
        m_bits[i] = keep.count(m_ids[i]) != 0;
    }
    recount();
}

void SceneSelection::reset(const std::vector<int>& idsInOrder) {
    const Change change(*this);
    m_ids = idsInOrder;
    m_bits.assign(m_ids.size(), false);
    m_selected = 0;
}

bool SceneSelection::isSelected(int position) const {
    // A position outside the table reads as not selected.
    return position >= 0 && position < sceneCount() && m_bits[static_cast<std::size_t>(position)];
}

void SceneSelection::set(int position, bool selected) {
    const Change change(*this);
    setBit(position, selected);
}

void SceneSelection::setBit(int position, bool selected) {
    // An out-of-range position is ignored. The count moves only when a bit really flips, which
    // keeps m_selected equal to the number of set bits.
    if (position < 0 || position >= sceneCount()) {
        return;
    }
    const auto at = static_cast<std::size_t>(position);
    if (m_bits[at] != selected) {
        m_bits[at] = selected;
        m_selected += selected ? 1 : -1;
    }
}

void SceneSelection::toggle(int position) {
    const Change change(*this);
    setBit(position, !isSelected(position));
}

void SceneSelection::selectRange(int first, int last) {
    // first and last may come in either order and are cut to the table: (7, 2) over 5 scenes
    // selects 2..4. With no scenes, `to` is -1 and the loop does nothing.
    const int from = std::max(0, std::min(first, last));
    const int to = std::min(sceneCount() - 1, std::max(first, last));
    const Change change(*this);
    for (int i = from; i <= to; ++i) {
        setBit(i, true);
    }
}

void SceneSelection::selectOnly(int position) {
    const Change change(*this);
    clear();
    setBit(position, true);
}

void SceneSelection::selectAll() {
    const Change change(*this);
    m_bits.assign(m_ids.size(), true);
    m_selected = sceneCount();
}

void SceneSelection::clear() {
    const Change change(*this);
    m_bits.assign(m_ids.size(), false);
    m_selected = 0;
}

void SceneSelection::invert() {
    const Change change(*this);
    // flip inverts every bit, so the count becomes its complement: 2 of 5 selected becomes 3.
    m_bits.flip();
    m_selected = sceneCount() - m_selected;
}

void SceneSelection::selectIds(const std::vector<int>& ids) {
    const Change change(*this);
    const std::unordered_set<int> wanted(ids.begin(), ids.end());
    for (std::size_t i = 0; i < m_ids.size(); ++i) {
        // Ids not in the table are ignored. Every position is rewritten, so anything not asked for
        // ends up unselected.
        m_bits[i] = wanted.count(m_ids[i]) != 0;
    }
    recount();
}

std::vector<int> SceneSelection::selectedPositions() const {
    std::vector<int> positions;
    for (int i = 0; i < sceneCount(); ++i) {
        if (m_bits[static_cast<std::size_t>(i)]) {
            positions.push_back(i);
        }
    }
    return positions;
}

std::vector<int> SceneSelection::selectedIds() const {
    std::vector<int> ids;
    for (const int position : selectedPositions()) {
        ids.push_back(m_ids[static_cast<std::size_t>(position)]);
    }
    return ids;
}

std::string SceneSelection::label() const {
    // With a selection the label reads selected/total, such as "2/5"; otherwise it is just the
    // total, such as "5".
    if (m_selected > 0) {
        return std::to_string(m_selected) + "/" + std::to_string(sceneCount());
    }
    return std::to_string(sceneCount());
}

void SceneSelection::recount() {
    m_selected = static_cast<int>(std::count(m_bits.begin(), m_bits.end(), true));
}

}  // namespace pm
