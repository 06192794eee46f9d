#pragma once

#include "console/ui/ZelReportColumn.h"
#include "console/ui/ZelReportRow.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct CZelReportBorder;
struct ZFontSpec;

// A table of a report: columns and rows of text cells. The report places the tables one below
// the other; its origin, width and height are set when the report is cut into pages.
class CZelReportTable {
public:
    explicit CZelReportTable(const ZFontSpec* defaultFont) : m_defaultFont(defaultFont) {}

    CZelReportColumn* AddColumn(int32_t width, int32_t alignment, const ZFontSpec* font);
    // A column whose header is a cell of the first row; nothing without a row.
    CZelReportColumn* AddHeaderColumn(const std::string& text, int32_t width, int32_t alignment,
                                      const ZFontSpec* font, const CZelReportBorder* border);
    CZelReportRow* AddRow(const ZFontSpec* font);
    CZelReportRow* AddRow(int32_t height, const ZFontSpec* font);
    // An empty row with the table's default font before the row at the index.
    CZelReportRow* InsertRow(size_t index, int32_t height);

    // Sums the column widths and row heights.
    void UpdateSize();

    const std::vector<std::unique_ptr<CZelReportColumn>>& Columns() const { return m_columns; }
    const std::vector<std::unique_ptr<CZelReportRow>>& Rows() const { return m_rows; }
    const ZFontSpec* GetDefaultFont() const { return m_defaultFont; }

    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

private:
    const ZFontSpec* m_defaultFont;
    std::vector<std::unique_ptr<CZelReportColumn>> m_columns;
    std::vector<std::unique_ptr<CZelReportRow>> m_rows;
};
