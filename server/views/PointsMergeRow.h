#pragma once

#include "server/views/MergeResultsViewRow.h"

// A competitor of a points merge: the total points and the differences in points, laps, time
// and best time, and each source's points (or its text, for a result without points).
//
// Used on the result manager's thread.
class CPointsMergeRow : public CMergeResultsViewRow {
public:
    using CMergeResultsViewRow::CMergeResultsViewRow;
    ~CPointsMergeRow() override;

    void FillCells(CBaseDataCommInterface* data) override;
};
