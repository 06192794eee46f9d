#pragma once

#include "server/views/BaseViewRow.h"

// A line of a printed report's header or footer: its three text cells are written by the view
// when it makes the row, and stay as they are.
class CPrintHeaderViewRow : public CBaseViewRow {
public:
    explicit CPrintHeaderViewRow(uint32_t rowId);
    ~CPrintHeaderViewRow() override;

    // The cells are the view's; nothing to fill.
    void FillCells(CBaseDataCommInterface* data) override;
};
