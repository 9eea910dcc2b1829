#include "app/SceneSelection.h"

#include <algorithm>
#include <unordered_set>

namespace pm {

void SceneSelection::follow(const std::vector<int>& idsInOrder) {
    const std::vector<int> selected = selectedIds();
    const std::unordered_set<int> keep(selected.begin(), selected.end());
    m_ids = idsInOrder;
    m_bits.assign(m_ids.size(), false);
    for (std::size_t i = 0; i < m_ids.size(); ++i) {
        m_bits[i] = keep.count(m_ids[i]) != 0;
    }
    recount();
}

void SceneSelection::reset(const std::vector<int>& idsInOrder) {
    m_ids = idsInOrder;
    m_bits.assign(m_ids.size(), false);
    m_selected = 0;
}

bool SceneSelection::isSelected(int position) const {
    return position >= 0 && position < sceneCount() && m_bits[static_cast<std::size_t>(position)];
}

void SceneSelection::set(int position, bool selected) {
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
    set(position, !isSelected(position));
}

void SceneSelection::selectRange(int first, int last) {
    const int from = std::max(0, std::min(first, last));
    const int to = std::min(sceneCount() - 1, std::max(first, last));
    for (int i = from; i <= to; ++i) {
        set(i, true);
    }
}

void SceneSelection::selectOnly(int position) {
    clear();
    set(position, true);
}

void SceneSelection::selectAll() {
    m_bits.assign(m_ids.size(), true);
    m_selected = sceneCount();
}

void SceneSelection::clear() {
    m_bits.assign(m_ids.size(), false);
    m_selected = 0;
}

void SceneSelection::invert() {
    m_bits.flip();
    m_selected = sceneCount() - m_selected;
}

void SceneSelection::selectIds(const std::vector<int>& ids) {
    const std::unordered_set<int> wanted(ids.begin(), ids.end());
    for (std::size_t i = 0; i < m_ids.size(); ++i) {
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
    if (m_selected > 0) {
        return std::to_string(m_selected) + "/" + std::to_string(sceneCount());
    }
    return std::to_string(sceneCount());
}

void SceneSelection::recount() {
    m_selected = static_cast<int>(std::count(m_bits.begin(), m_bits.end(), true));
}

}  // namespace pm
