#pragma once

#include "server/views/SnapshotResultView.h"

// The lap rows the result engine built for a run, one row per lap row of every competitor with
// the passing that closed it, its times, the passing time at every timeline and the lap's
// sections: for checking a result calculation. Its column keys are plain texts.
//
// Used on the result manager's thread.
class CDebugLapView : public CSnapshotResultView {
public:
    CDebugLapView(CBaseModule* owner, CBaseDataCommInterface* data);
    ~CDebugLapView() override;

    bool DefineColumns() override;
    // Without result rows in the order kind (the class orders have none) or without a track the
    // rows stay as they are.
    bool Rebuild() override;

protected:
    // The track and its section count as well: the rows write a cell pair per track section.
    void AppendBuildKey(std::string& key) const override;
};
