#pragma once

#include <string>
#include <vector>

namespace pm {
class MotionTables;
}

namespace pm::ui {

// The timeline's rows: a row for each group in table order, each followed by a row for each of
// its values (but for "All", whose members are everything). "All" starts open, the others closed,
// so that at first one row shows per group. The names column and the keys show the same rows.
class TimelineRows {
public:
    struct Row {
        std::string name;
        bool group = false;
        int index = 0;    // the group's, or the value's (parameter) index
        int members = 0;  // a group's number of values; 0 for a value row
        bool expanded = false;
        bool visible = false;
    };

    explicit TimelineRows(const MotionTables& tables);

    const std::vector<Row>& rows() const { return m_rows; }
    // The rows shown, top to bottom (indexes into rows()).
    std::vector<int> shown() const;
    // Opens or closes a group row: "All" shows or hides every other row (the values only of open
    // groups), another group its own values.
    void toggle(int row);
    // The values a row stands for: its own, or its group's members.
    std::vector<int> parameters(int row) const;
    const MotionTables& tables() const { return m_tables; }

    // Vertical scrolling: the first shown row at the top, kept so that the rows fill what fits.
    void setFitting(int rows);
    int firstShown() const { return m_first; }
    int fitting() const { return m_fitting; }
    void scrollTo(int first);

private:
    const MotionTables& m_tables;
    std::vector<Row> m_rows;
    int m_first = 0;
    int m_fitting = 1;
};

}  // namespace pm::ui
