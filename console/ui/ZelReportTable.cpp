/*
 * Builds a table's columns and rows and sums their sizes. The table owns each column and row as
 * its own heap object, so the returned pointers stay valid while others are added or inserted. The
 * header row has to exist before the first header column is added.
 */
#include "console/ui/ZelReportTable.h"

#include <algorithm>

CZelReportColumn* CZelReportTable::AddColumn(int32_t columnWidth, int32_t alignment,
                                             const ZFontSpec* font) {
    auto column = std::make_unique<CZelReportColumn>();
    column->width = columnWidth;
    column->alignment = alignment;
    column->font = font;
    m_columns.push_back(std::move(column));
    return m_columns.back().get();
}

CZelReportColumn* CZelReportTable::AddHeaderColumn(const std::string& text, int32_t columnWidth,
                                                   int32_t alignment, const ZFontSpec* font,
                                                   const CZelReportBorder* border) {
    if (m_rows.empty()) {
        return nullptr;
    }
    CZelReportColumn* column =
        AddColumn(columnWidth, alignment, font != nullptr ? font : m_defaultFont);
    // The text becomes the row's next cell, so it stands over the new column only while the first
    // row has one cell for each earlier column.
    m_rows.front()->AddCell(text, border);
    return column;
}

CZelReportRow* CZelReportTable::AddRow(const ZFontSpec* font) {
    return AddRow(CZelReportRow::kDefaultHeight, font);
}

CZelReportRow* CZelReportTable::AddRow(int32_t rowHeight, const ZFontSpec* font) {
    m_rows.push_back(std::make_unique<CZelReportRow>(font, rowHeight));
    return m_rows.back().get();
}

CZelReportRow* CZelReportTable::InsertRow(size_t index, int32_t rowHeight) {
    // An index past the end appends: with 3 rows, 10 becomes 3.
    index = std::min(index, m_rows.size());
    const auto at = m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(index),
                                  std::make_unique<CZelReportRow>(m_defaultFont, rowHeight));
    return at->get();
}

// Both sums restart from zero, so it can be called again after a change.
void CZelReportTable::UpdateSize() {
    width = 0;
    for (const auto& column : m_columns) {
        width += column->width;
    }
    height = 0;
    for (const auto& row : m_rows) {
        height += row->GetHeight();
    }
}
