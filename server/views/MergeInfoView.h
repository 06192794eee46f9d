#pragma once

#include "server/views/BaseView.h"

// The legend of a merge's sources (the parameter UniqueID): one row per source in the merge's
// order, labelled as the merge result view's per-source columns are. It is built once.
//
// Used on the result manager's thread.
class CMergeInfoView : public CBaseView {
public:
    CMergeInfoView(CBaseModule* owner, CBaseDataCommInterface* data);
    ~CMergeInfoView() override;

    // False when no merge has the UniqueID.
    bool DefineColumns() override;
};
