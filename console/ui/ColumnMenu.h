#pragma once

#include "platform/ui/ZMenuItem.h"

#include <cstdint>
#include <vector>

class ColumnSetModel;

// The header's context menu of a list: "size columns to fit" while the list has rows, one check
// item per column that is shown or shown by default (in id order, so the row-number column -1
// comes last), and the column chooser. Columns neither shown nor shown by default are reached
// through the chooser only. Widget-free: the items are plain data.
class ColumnMenu {
public:
    static constexpr uint32_t kSizeToFit = 30000;
    static constexpr uint32_t kMoreColumns = 30001;
    static constexpr uint32_t kFirstColumn = 30003;

    enum class Action { kNone, kSizeToFit, kShowColumnDialog, kShowColumn, kHideColumn };

    ColumnMenu(const ColumnSetModel& columns, bool hasRows);

    const std::vector<ZMenuItem>& GetItems() const { return m_items; }
    // What the chosen command asks for; `columnId` is set for a column item.
    Action Resolve(uint32_t command, int& columnId) const;
    // Carries the command out on the column set, but for sizing and the chooser, which need the
    // list's window; returns what it asked for.
    Action Apply(uint32_t command, ColumnSetModel& columns) const;

private:
    std::vector<ZMenuItem> m_items;
    std::vector<int> m_columnIds;  // by command - kFirstColumn
    std::vector<bool> m_shown;     // when the menu was built
};
