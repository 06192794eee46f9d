#pragma once

#include "server/views/MergeResultsViewRow.h"

// A competitor of a race merge: laps and total time over the sources, the source that gave its
// laps, the differences, and each source's laps and time.
//
// Used on the result manager's thread.
class CRaceMergeRow : public CMergeResultsViewRow {
public:
    using CMergeResultsViewRow::CMergeResultsViewRow;
    ~CRaceMergeRow() override;

    void FillCells(CBaseDataCommInterface* data) override;
};
