#pragma once

#include "server/views/BaseViewRow.h"

class CBaseMerge;

// One merge of `lgView_Merges`: its id, its track and its name.
class CMergeViewRow : public CBaseViewRow {
public:
    // The merge is not owned.
    explicit CMergeViewRow(CBaseMerge* merge);
    ~CMergeViewRow() override;

    void FillCells(CBaseDataCommInterface* data) override;

private:
    CBaseMerge* m_merge;
};
