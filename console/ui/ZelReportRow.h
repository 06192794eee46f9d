#pragma once

#include "console/ui/ZelReportCell.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A row of a report table: its height in report units, the font its cells use unless they name
// one, and its cells from the left (a row may have fewer cells than the table has columns).
class CZelReportRow {
public:
    static constexpr int32_t kDefaultHeight = 14;

    explicit CZelReportRow(const ZFontSpec* font, int32_t height = kDefaultHeight)
        : m_height(height), m_font(font) {}

    CZelReportCell* AddCell(const CZelReportBorder* border);
    CZelReportCell* AddCell(const std::string& text, const CZelReportBorder* border);
    // The cell of a column, or null.
    CZelReportCell* GetCell(int index) const;

    int32_t GetHeight() const { return m_height; }
    void SetHeight(int32_t height) { m_height = height; }
    const ZFontSpec* GetFont() const { return m_font; }
    size_t GetCellCount() const { return m_cells.size(); }

private:
    int32_t m_height;
    const ZFontSpec* m_font;
    std::vector<std::unique_ptr<CZelReportCell>> m_cells;
};
