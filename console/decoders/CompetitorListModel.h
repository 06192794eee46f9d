#pragma once

#include "platform/ui/ZMenuItem.h"
#include "platform/ui/ZTypes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CBaseCompetitor;
class CBaseField;

// The rules of the diagnostics competitor list: its columns (six fixed ones, then one per
// additional competitor field but "lgHeader_CarAdditional8" and "lgHeader_CarAdditional9"), the
// cell texts and the colours of hidden competitors. Rows hold competitor ids and every record is
// looked up when it is asked for, so a changed list leaves no row pointing at a freed record. Each
// additional column shows the text of its own field, whatever columns were skipped before it.
// The list's commands and its context menu: a new competitor and deletion only where the owner is
// a run, as an event's competitors are not changed here. No widget.
class CompetitorListModel {
public:
    // Finds a listed competitor by id; null when the owner no longer holds it.
    using CompetitorLookup = std::function<const CBaseCompetitor*(uint32_t id)>;

    static constexpr int kFixedColumns = 6;

    enum Command : uint32_t {
        kNewCompetitor = 34000,
        kEditCompetitor = 34001,  // also a double click on a row
        kDeleteCompetitors = 34002,
        kNoCommand = 34004,  // does nothing
    };

    struct Column {
        std::string caption;
        int width;
        bool rightAligned;
        int field;  // the additional text's index; -1 for a fixed column
    };

    explicit CompetitorListModel(CompetitorLookup lookup) : m_lookup(std::move(lookup)) {}

    // The competitors' additional fields, in order; rebuilds the additional columns.
    void SetFields(const std::vector<const CBaseField*>& fields);
    const std::vector<Column>& Columns() const { return m_columns; }

    void Fill(std::vector<uint32_t> ids) { m_rows = std::move(ids); }
    // Appends the competitors not listed yet: a competitor that comes back is not listed twice.
    void Add(const std::vector<uint32_t>& ids);
    void Remove(const std::vector<uint32_t>& ids);
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    // The competitor id of a row; -1 beyond the end.
    int64_t RowId(int row) const;

    std::string CellText(int row, int column) const;
    struct Colors {
        COLORREF text;
        COLORREF background;
    };
    Colors CellColors(int row, int column) const;

    // Whether the command acts with that many rows selected, for an owner that is a run or not.
    static bool IsEnabled(uint32_t command, size_t selected, bool ownerIsRun);
    // New, edit and delete as they act on the selected rows (in list order); empty when none
    // acts. Edit and a single deletion name the first selected competitor.
    std::vector<ZMenuItem> ContextMenu(const std::vector<int>& selectedRows, bool ownerIsRun) const;
    // The competitor ids of the rows, in their order, without rows past the end.
    std::vector<uint32_t> RowIds(const std::vector<int>& rows) const;

private:
    const CBaseCompetitor* Competitor(int row) const;

    CompetitorLookup m_lookup;
    std::vector<Column> m_columns = FixedColumns();
    std::vector<uint32_t> m_rows;

    static std::vector<Column> FixedColumns();
};
