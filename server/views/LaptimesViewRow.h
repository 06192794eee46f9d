#pragma once

#include "server/views/BaseResultViewRow.h"

#include <cstdint>

class CLapRow;
class CLaptimesView;

// One lap of a competitor in the lap-time table. The lap, and the lap listed before it for the
// same competitor (none for the first), are the result row's; neither is owned.
//
// Used on the result manager's thread.
class CLaptimesViewRow : public CBaseResultViewRow {
public:
    CLaptimesViewRow(uint32_t rowId, CLaptimesView& view, const CLapRow& lap,
                     const CLapRow* previous);
    ~CLaptimesViewRow() override;

    // The row kept for another lap (AddReusedRow).
    void Reset(uint32_t rowId, const CLapRow& lap, const CLapRow* previous);

    void FillCells(CBaseDataCommInterface* data) override;

    const CLapRow& GetLap() const { return *m_lap; }

private:
    CLaptimesView& m_laptimesView;
    const CLapRow* m_lap;
    const CLapRow* m_previous;
};
