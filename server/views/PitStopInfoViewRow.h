#pragma once

#include "server/views/BaseResultViewRow.h"

#include <cstdint>

class CPitResult;
class CPitStopInfoView;

// One pit stop of a competitor: the lap it was made on and its pit-lane section results. The
// stop is the result row's; it is not owned.
//
// Used on the result manager's thread.
class CPitStopInfoViewRow : public CBaseResultViewRow {
public:
    CPitStopInfoViewRow(uint32_t rowId, CPitStopInfoView& view, CResultRow* resultRow,
                        const CPitResult& pitStop);
    ~CPitStopInfoViewRow() override;

    void FillCells(CBaseDataCommInterface* data) override;

private:
    const CPitResult& m_pitStop;
};
