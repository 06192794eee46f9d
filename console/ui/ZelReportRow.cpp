/*
 * Builds a row by appending cells from the left; the row owns each cell as a separate heap object,
 * so a returned pointer stays valid while more cells are added.
 */
#include "console/ui/ZelReportRow.h"

CZelReportCell* CZelReportRow::AddCell(const CZelReportBorder* border) {
    return AddCell(std::string(), border);
}

CZelReportCell* CZelReportRow::AddCell(const std::string& text, const CZelReportBorder* border) {
    auto cell = std::make_unique<CZelReportCell>();
    cell->text = text;
    cell->border = border;
    m_cells.push_back(std::move(cell));
    return m_cells.back().get();
}

CZelReportCell* CZelReportRow::GetCell(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_cells.size()) {
        return nullptr;
    }
    return m_cells[static_cast<size_t>(index)].get();
}
