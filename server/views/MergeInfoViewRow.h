#pragma once

#include "server/views/BaseViewRow.h"

#include <cstdint>

// One source of a merge in its legend: the short label the per-source columns use (R1., M2. ...)
// and the source's event and name.
//
// Used on the result manager's thread.
class CMergeInfoViewRow : public CBaseViewRow {
public:
    // The row id is the source's id (a run's or a merge's); numbers count from 1.
    CMergeInfoViewRow(uint32_t sourceId, uint32_t sourceNumber);
    ~CMergeInfoViewRow() override;

    void FillCells(CBaseDataCommInterface* data) override;

private:
    uint32_t m_sourceNumber;
};
