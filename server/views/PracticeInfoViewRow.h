#pragma once

#include "server/views/BaseViewRow.h"

class CPracticeTable;

// The practice info row: the running clock, the last crossing and the best lap with its holder.
//
// Used on the result manager's thread.
class CPracticeInfoViewRow : public CBaseViewRow {
public:
    // Without a practice table the row shows no crossing and no best lap.
    explicit CPracticeInfoViewRow(const CPracticeTable* practice);
    ~CPracticeInfoViewRow() override;

    void FillCells(CBaseDataCommInterface* data) override;

private:
    const CPracticeTable* m_practice;
};
