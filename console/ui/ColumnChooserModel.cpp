/*
 * Builds the chooser's groups and check items from the column definitions, then passes clicks back
 * to the column set. Fill works in two passes: it collects items under provisional group numbers,
 * then drops the empty groups and renumbers. The check marks are a copy taken by Fill, so changes
 * made to the columns elsewhere appear after another Fill.
 */
#include "console/ui/ColumnChooserModel.h"

#include "console/ui/ColumnSetModel.h"
#include "core/foundation/Languages.h"

#include <algorithm>

const std::vector<std::string>& ColumnChooserModel::TechnicalColumns() {
    static const std::vector<std::string> names = {
        "lgHeader_Marker",      "lgHeader_CombinedResultID", "lgHeader_RunID",
        "lgHeader_IsHidden",    "lgHeader_CarAdditional8",   "lgHeader_CarAdditional9",
        "lgHeader_HasPassings", "lgHeader_HasManuals",       "lgHeader_HasPenalties",
        "lgHeader_RMFlags",     "lgHeader_OstrelDiff",       "lgHeader_NumberBehind",
        "lgHeader_IsRunning",   "lgHeader_UseMiles",         "lgHeader_Flag",
        "lgHeader_FlagSpecial", "lgHeader_LeaderID"};
    return names;
}

bool ColumnChooserModel::IsTechnical(const std::string& internalName) {
    const auto& names = TechnicalColumns();
    return std::find(names.begin(), names.end(), internalName) != names.end();
}

void ColumnChooserModel::Fill(const ColumnSetModel& columns) {
    m_groups.clear();
    m_items.clear();
    const std::string general = CLanguages::CurrentText("lgHeader_General");
    std::string previous;
    for (const CZelHeaderColumn* column : columns.GetColumns()) {
        const std::string caption = column->m_group.empty() ? general : column->m_group;
        // Only the preceding caption is compared, so the captions A, B, A give three groups, two
        // of them named A.
        if (m_groups.empty() || caption != previous)
            m_groups.push_back(caption);
        previous = caption;
        const bool shown = columns.IsColumnShown(column->m_id);
        // This test comes after the group was opened, so a left-out column still separates its
        // neighbours: A, a hidden technical column in B, then A leaves two groups named A.
        if (!shown && IsTechnical(column->m_internalName))
            continue;
        m_items.push_back(
            {column->m_caption, column->m_id, static_cast<int>(m_groups.size()) - 1, shown});
    }
    // A group whose columns were all left out shows no header.
    std::vector<std::string> used;
    // Maps provisional numbers to final ones, with -1 for not used yet. If group 1 of three has no
    // items, the map ends as 0, -1, 1.
    std::vector<int> renumber(m_groups.size(), -1);
    for (Item& item : m_items) {
        int& number = renumber[static_cast<size_t>(item.group)];
        if (number < 0) {
            number = static_cast<int>(used.size());
            used.push_back(m_groups[static_cast<size_t>(item.group)]);
        }
        item.group = number;
    }
    m_groups = std::move(used);
}

bool ColumnChooserModel::Click(int item, ColumnSetModel& columns) {
    if (item < 0 || item >= static_cast<int>(m_items.size()))
        return false;
    Item& clicked = m_items[static_cast<size_t>(item)];
    // Checked before the mark is flipped, so a click on a vanished column changes nothing.
    if (!columns.FindColumn(clicked.columnId))
        return false;
    clicked.checked = !clicked.checked;
    if (clicked.checked)
        columns.ShowColumn(clicked.columnId);
    else
        columns.HideColumn(clicked.columnId);
    return true;
}
