#pragma once

#include "server/views/BaseResultView.h"
#include "server/views/LapValuesMemo.h"

#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

class CResultRow;

// A result view that shows a snapshot of its run: its rows are built when it is defined (once the
// table has loaded) and built again, all of them, at each full recalculation of the table; the
// whole row set then goes to every subscriber. New laps between two recalculations leave it as
// it is.
//
// A recalculation changes few of a long run's laps, so a rebuild gives each competitor back the
// rows the last build made for it (BeginCompetitor), and a row whose cells would be written from
// the same values as at its last fill keeps the cells it has: only the rows of the laps that
// changed are written again.
//
// Used on the result manager's thread.
class CSnapshotResultView : public CBaseResultView {
public:
    CSnapshotResultView(CBaseModule* owner, CBaseDataCommInterface* data);
    ~CSnapshotResultView() override;

    // Kind 0 only: the rows again, sent whole.
    void OnResultsChanged(int32_t code, CResultsSubject* subject, int64_t requestNumber) override;

    // Builds the rows again; false when the rows stay as they were and nothing is to be sent.
    virtual bool Rebuild() = 0;

protected:
    // The first rows, once the table has loaded: called at the end of DefineColumns.
    void BuildFirstRows();
    // The rows replaced by a rebuild leave the view; row ids given out count again. They are
    // kept, in their order, for AddReusedRow until the rebuild ends, and then deleted.
    void ClearRows();
    // Adds the rebuild's next row: the next row the last build left, when it is a TRow, made
    // over with TRow::Reset(rowId, args...), else a new TRow(rowId, view, args...). A rebuild of
    // thousands of lap rows then keeps the rows it had and their cell blocks, and makes or
    // deletes only the rows it has more or fewer than the last.
    template <typename TRow, typename TView, typename... Args>
    TRow& AddReusedRow(TView& view, uint32_t rowId, const Args&... args) {
        std::unique_ptr<CBaseViewRow> row = TakeSpareRow(typeid(TRow));
        if (row != nullptr) {
            static_cast<TRow&>(*row).Reset(rowId, args...);
        } else {
            row = std::make_unique<TRow>(rowId, view, args...);
        }
        return static_cast<TRow&>(*AddRow(std::move(row)));
    }
    // The natural id (a passing id), unless it is -1 or another row of the view already has it;
    // then the next free id counting down from 0xFFFFFFFE.
    uint32_t TakeRowId(int64_t natural);
    // The rows the rebuild adds next, up to the next call, are the competitor's: AddReusedRow
    // takes them, in their order, from the rows the last build added for the same competitor,
    // and makes new ones once those run out. Views that never call it take the last build's
    // rows in their order.
    void BeginCompetitor(int32_t competitorId);
    // The competitor's laps as read at the table's current notice of kind 0, shared with the
    // other views of the table; null outside such a notice (the rows then read the laps).
    const CLapValuesMemo::Laps* GetLapMemo(const CResultRow& row);

private:
    // The rows a build added for one competitor: [first, end) of its row order.
    struct CompetitorRows {
        int32_t competitorId;
        size_t first;
        size_t end;
    };

    // Rebuild, then the rows it did not take again go.
    bool RebuildRows();
    // The next spare row when it is of that class, else null.
    std::unique_ptr<CBaseViewRow> TakeSpareRow(const std::type_info& type);

    // The rebuild under way: it has forgotten the rows of the last one.
    void CloseCompetitorRows();

    std::vector<std::unique_ptr<CBaseViewRow>> m_spareRows;
    size_t m_nextSpare = 0;
    // Where the rows that AddReusedRow may take end.
    size_t m_spareEnd = 0;
    // The competitors' rows of the build under way, in build order, and those of the last build
    // (the spare rows), by competitor id.
    std::vector<CompetitorRows> m_builtRows;
    std::vector<CompetitorRows> m_spareRowsOf;
    // The row count the last build ended with: its competitors' rows hold only while the view
    // still has that many rows when the next build starts.
    size_t m_builtRowCount = 0;
    // The rebuild runs at a notice of kind 0 from the table.
    bool m_atTableNotice = false;
    uint32_t m_nextFreeId = kFirstFreeId;
    static constexpr uint32_t kFirstFreeId = 0xFFFFFFFE;
};
