#pragma once

#include "server/views/BaseResultView.h"

#include <cstdint>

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
    // The rows replaced by a rebuild go; row ids given out count again.
    void ClearRows();
    // The natural id (a passing id), unless it is -1 or another row of the view already has it;
    // then the next free id counting down from 0xFFFFFFFE.
    uint32_t TakeRowId(int64_t natural);

private:
    uint32_t m_nextFreeId = kFirstFreeId;
    static constexpr uint32_t kFirstFreeId = 0xFFFFFFFE;
};
