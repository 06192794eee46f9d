#pragma once

#include "server/views/MergeResultsViewRow.h"

// A competitor of a practice merge: the best and second best time over the sources, where each
// was set, the differences, and each source's best and second best.
//
// Used on the result manager's thread.
class CPracticeMergeRow : public CMergeResultsViewRow {
public:
    using CMergeResultsViewRow::CMergeResultsViewRow;
    ~CPracticeMergeRow() override;

    void FillCells(CBaseDataCommInterface* data) override;
};
