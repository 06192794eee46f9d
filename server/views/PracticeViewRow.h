#pragma once

#include "server/views/BaseViewRow.h"

class CPracticeRow;

// One transponder of the practice list: its owner, laps and the difference of its last lap to
// its best. The practice row is the table's.
//
// Used on the result manager's thread.
class CPracticeViewRow : public CBaseViewRow {
public:
    explicit CPracticeViewRow(CPracticeRow& practice);
    ~CPracticeViewRow() override;

    void FillCells(CBaseDataCommInterface* data) override;

private:
    CPracticeRow& m_practice;
};
