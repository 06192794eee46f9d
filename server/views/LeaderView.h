#pragma once

#include "server/views/SnapshotResultView.h"

// The spells in the lead of a run: who led, from which lap and time to which lap and time, one
// row per change of leader in the order they happened; the last spell runs to the current
// leader's latest figures.
//
// Used on the result manager's thread.
class CLeaderView : public CSnapshotResultView {
public:
    CLeaderView(CBaseModule* owner, CBaseDataCommInterface* data);
    ~CLeaderView() override;

    bool DefineColumns() override;
    // Without any change of leader the rows stay as they are.
    bool Rebuild() override;
};
