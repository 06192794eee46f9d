#pragma once

#include "server/views/BaseViewRow.h"

// The one row of `lgView_Info`: the time of day in hours and minutes, a clock cell that runs on
// in the client, and the date, all of the process clock's present.
class CInfoViewRow : public CBaseViewRow {
public:
    CInfoViewRow();
    ~CInfoViewRow() override;

    void FillCells(CBaseDataCommInterface* data) override;
};
