#pragma once

#include "server/views/BaseResultView.h"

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

private:
    // Rebuild, then the rows it did not take again go.
    bool RebuildRows();
    // The next spare row when it is of that class, else null.
    std::unique_ptr<CBaseViewRow> TakeSpareRow(const std::type_info& type);

    std::vector<std::unique_ptr<CBaseViewRow>> m_spareRows;
    size_t m_nextSpare = 0;
    uint32_t m_nextFreeId = kFirstFreeId;
    static constexpr uint32_t kFirstFreeId = 0xFFFFFFFE;
};
