#pragma once

#include "server/views/BaseResultView.h"
#include "server/views/PendingRows.h"

#include <cstdint>

// The transponders read during a run that belong to none of its competitors, by transponder
// number: how often each was seen and its last crossing, so that race control finds the car
// whose transponder was entered wrong. A full recalculation rebuilds the rows and sends them
// whole; a batch of passings adds and refreshes rows.
//
// Used on the result manager's thread.
class CUnrelatedTxView : public CBaseResultView {
public:
    CUnrelatedTxView(CBaseModule* owner, CBaseDataCommInterface* data);
    ~CUnrelatedTxView() override;

    bool DefineColumns() override;
    // Unrelated transponders changed: 0 rebuilds, 1 and 2 refresh every transponder.
    void OnResultsChanged3(int32_t code, CResultsSubject* subject, int64_t requestNumber) override;

private:
    void Rebuild();
    void Refresh();

    CPendingRows m_changes;
};
