/*
 * Builds the menu as a snapshot of the column set and later translates the chosen command back
 * into an action. Column commands are numbered by position, which indexes both m_columnIds and
 * m_shown, so the two vectors must grow together.
 */
#include "console/ui/ColumnMenu.h"

#include "console/ui/ColumnSetModel.h"
#include "core/foundation/Languages.h"

ColumnMenu::ColumnMenu(const ColumnSetModel& columns, bool hasRows) {
    if (hasRows) {
        m_items.push_back(
            ZMenuItem::Command(kSizeToFit, CLanguages::CurrentText("lgMenu_Size_To_Fit")));
        m_items.push_back(ZMenuItem::Separator());
    }
    for (const CZelHeaderColumn* column : columns.GetColumns()) {
        const bool shown = columns.IsColumnShown(column->m_id);
        if (!shown && !column->m_shownByDefault)
            continue;
        // Numbered by listed columns, not by id, so skipped columns leave no gaps: the first
        // listed gets 30003, the next 30004.
        ZMenuItem item = ZMenuItem::Command(
            kFirstColumn + static_cast<uint32_t>(m_columnIds.size()), column->m_caption);
        item.checked = shown;
        m_items.push_back(std::move(item));
        m_columnIds.push_back(column->m_id);
        m_shown.push_back(shown);
    }
    m_items.push_back(ZMenuItem::Separator());
    m_items.push_back(
        ZMenuItem::Command(kMoreColumns, CLanguages::CurrentText("lgMenu_More_Columns")));
}

ColumnMenu::Action ColumnMenu::Resolve(uint32_t command, int& columnId) const {
    // The list is never empty here, as the constructor always adds the chooser item. Without rows
    // the first item is not the sizing one, and the command resolves to nothing.
    if (command == kSizeToFit)
        return m_items.front().command == kSizeToFit ? Action::kSizeToFit : Action::kNone;
    if (command == kMoreColumns)
        return Action::kShowColumnDialog;
    // The lower bound is tested first because the unsigned subtraction would wrap round for
    // smaller commands.
    if (command < kFirstColumn || command - kFirstColumn >= m_columnIds.size())
        return Action::kNone;
    const size_t index = command - kFirstColumn;
    columnId = m_columnIds[index];
    // Follows the check mark the user saw, even if the column was shown or hidden since.
    return m_shown[index] ? Action::kHideColumn : Action::kShowColumn;
}

ColumnMenu::Action ColumnMenu::Apply(uint32_t command, ColumnSetModel& columns) const {
    int columnId = 0;
    const Action action = Resolve(command, columnId);
    if (action == Action::kShowColumn)
        columns.ShowColumn(columnId);
    else if (action == Action::kHideColumn)
        columns.HideColumn(columnId);
    return action;
}
