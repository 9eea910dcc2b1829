/*
 * Builds the flat list of timeline rows from the motion tables and keeps track of which rows are
 * visible and how far the list is scrolled. Each group row is followed by its value rows, except
 * group 0, which has no value rows of its own even though parameters() still gives its range.
 * toggle changes visibility, and scrollTo clamps the first shown row so the shown rows fill the
 * fitting count where they can.
 */
#include "ui/views/TimelineRows.h"

#include <algorithm>

#include "core/MotionTables.h"

namespace pm::ui {

TimelineRows::TimelineRows(const MotionTables& tables) : m_tables(tables) {
    for (int g = 0; g < kGroupCount; ++g) {
        const GroupInfo& group = tables.group(g);
        // The fields follow Row's order: name, group, index, members, expanded, visible. Every
        // group row starts visible, only group 0 starts open, and all value rows start hidden.
        m_rows.push_back({group.displayName, true, g, group.count, g == 0, true});
        if (g == 0) {
            continue;
        }
        for (int p = group.firstParameter; p < group.firstParameter + group.count; ++p) {
            m_rows.push_back({tables.parameter(p).displayName, false, p, 0, false, false});
        }
    }
}

std::vector<int> TimelineRows::shown() const {
    std::vector<int> rows;
    for (int i = 0; i < static_cast<int>(m_rows.size()); ++i) {
        if (m_rows[i].visible) {
            rows.push_back(i);
        }
    }
    return rows;
}

void TimelineRows::toggle(int row) {
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || !m_rows[row].group) {
        return;
    }
    Row& group = m_rows[row];
    group.expanded = !group.expanded;
    if (group.index == 0) {
        // Every other row, the values only of the groups that are open themselves.
        bool openGroup = false;
        // openGroup carries the last group row's open state down to the value rows that follow it.
        for (int i = row + 1; i < static_cast<int>(m_rows.size()); ++i) {
            Row& r = m_rows[i];
            if (r.group) {
                openGroup = r.expanded;
                r.visible = group.expanded;
            } else {
                r.visible = group.expanded && openGroup;
            }
        }
    } else {
        // Stops at the next group row, so only this group's values change.
        for (int i = row + 1; i < static_cast<int>(m_rows.size()) && !m_rows[i].group; ++i) {
            m_rows[i].visible = group.expanded;
        }
    }
    // Reclamps the scroll, since fewer rows may be shown now.
    scrollTo(m_first);
}

std::vector<int> TimelineRows::parameters(int row) const {
    // at() throws on a row outside the list.
    const Row& r = m_rows.at(row);
    if (!r.group) {
        return {r.index};
    }
    const GroupInfo& group = m_tables.group(r.index);
    std::vector<int> values;
    for (int p = group.firstParameter; p < group.firstParameter + group.count; ++p) {
        values.push_back(p);
    }
    return values;
}

void TimelineRows::setFitting(int rows) {
    // At least one row always fits, so scrollTo's upper bound never goes past the count.
    m_fitting = std::max(rows, 1);
    scrollTo(m_first);
}

void TimelineRows::scrollTo(int first) {
    const int count = static_cast<int>(shown().size());
    // Example: 20 shown rows with 8 fitting allow first rows 0 to 12, while 5 shown rows allow 0
    // only.
    m_first = std::clamp(first, 0, std::max(count - m_fitting, 0));
}

}  // namespace pm::ui
