#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CImportCompetitor;

// The rules of the competitor import wizard's row page: the importer's rows in the wizard's
// sixteen columns, which of them the operator chose for the import, their colours, and the
// header clicks that sort them. The page's owner-data list asks it for the rows it draws.
// User interface thread.
class ImportRowPicker {
public:
    // Colours as 0x00BBGGRR.
    static constexpr uint32_t kBlack = 0x000000;
    static constexpr uint32_t kGrey = 0xC0C0C0;
    static constexpr uint32_t kHeaderBack = 0xE6E6E6;
    static constexpr uint32_t kWhite = 0xFFFFFF;

    struct Colors {
        uint32_t text;
        uint32_t back;
    };

    // Not owned; it outlives the picker.
    explicit ImportRowPicker(CImportCompetitor& importer) : m_importer(importer) {}

    size_t GetRowCount() const;
    // The cell of the column's key in the row; empty when the key is unmapped or the row short.
    std::string Cell(size_t row, size_t column) const;
    bool IsChosen(size_t row) const;
    // The file's header row grey on light grey; a chosen row black, another grey.
    Colors RowColors(size_t row) const;

    // A click: each row's choice turns over. The menu and the buttons set or clear it.
    void Toggle(const std::vector<int>& rows);
    void Choose(const std::vector<int>& rows, bool chosen);
    void ChooseAll(bool chosen);

    // A header click: ascending unless the column is the one sorted ascending already.
    void SortBy(size_t column);
    // -1 while unsorted.
    int GetSortColumn() const { return m_sortColumn; }
    bool IsAscending() const { return m_ascending; }

    // The import; false (the page stays) when no column was mapped.
    bool Import();

private:
    CImportCompetitor& m_importer;
    int m_sortColumn = -1;
    bool m_ascending = true;
};
