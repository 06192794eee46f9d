#pragma once

#include "server/views/BaseDriverViewRow.h"

// One driver under its competitor's heading.
//
// Used on the result manager's thread.
class CDriverViewRow : public CBaseDriverViewRow {
public:
    CDriverViewRow(uint32_t rowId, int orderKind, CDriverResult& driver);
    ~CDriverViewRow() override;

    void FillCells(CBaseDataCommInterface* data) override;
};
