/*
 * Translates the row page's row and column numbers into calls on the importer, and keeps the sort
 * state. Choices are stored in the importer's own rows, so Import acts on them without any copying
 * back.
 */
#include "console/exchange/ImportRowPicker.h"

#include "console/exchange/ImportCompetitor.h"
#include "console/exchange/ImportWizardColumns.h"

size_t ImportRowPicker::GetRowCount() const {
    return m_importer.GetRows().size();
}

std::string ImportRowPicker::Cell(size_t row, size_t column) const {
    const auto& rows = m_importer.GetRows();
    if (row >= rows.size() || column >= kImportWizardColumns.size()) {
        return std::string();
    }
    // Goes from column number to key to the importer's index for that key.
    return CImportCompetitor::GetCell(*rows[row],
                                      m_importer.GetColumnIndex(kImportWizardColumns[column].key));
}

bool ImportRowPicker::IsChosen(size_t row) const {
    const auto& rows = m_importer.GetRows();
    return row < rows.size() && rows[row]->selected != 0;
}

ImportRowPicker::Colors ImportRowPicker::RowColors(size_t row) const {
    // The header test comes first, so row 0 looks the same whether or not it is chosen.
    if (row == 0 && m_importer.GetHeader() != 0) {
        return {kGrey, kHeaderBack};
    }
    return {IsChosen(row) ? kBlack : kGrey, kWhite};
}

// Numbers outside the list are skipped. A row listed twice turns over twice and ends as it began.
void ImportRowPicker::Toggle(const std::vector<int>& rows) {
    const auto& all = m_importer.GetRows();
    for (const int row : rows) {
        if (row >= 0 && static_cast<size_t>(row) < all.size()) {
            all[static_cast<size_t>(row)]->selected =
                all[static_cast<size_t>(row)]->selected ? 0 : 1;
        }
    }
}

void ImportRowPicker::Choose(const std::vector<int>& rows, bool chosen) {
    const auto& all = m_importer.GetRows();
    for (const int row : rows) {
        if (row >= 0 && static_cast<size_t>(row) < all.size()) {
            all[static_cast<size_t>(row)]->selected = chosen ? 1 : 0;
        }
    }
}

void ImportRowPicker::ChooseAll(bool chosen) {
    for (const auto& row : m_importer.GetRows()) {
        row->selected = chosen ? 1 : 0;
    }
}

void ImportRowPicker::SortBy(size_t column) {
    if (column >= kImportWizardColumns.size()) {
        return;
    }
    const int wanted = static_cast<int>(column);
    // Must run before m_sortColumn changes, as it compares with the previous column. Clicking
    // column 3 three times gives ascending, descending, ascending; column 5 next starts ascending.
    m_ascending = !(wanted == m_sortColumn && m_ascending);
    m_sortColumn = wanted;
    m_importer.SortRows(kImportWizardColumns[column].key, m_ascending);
}

bool ImportRowPicker::Import() {
    return m_importer.Import() != 0;
}
