#pragma once

#include "server/views/BaseViewRow.h"

#include <cstdint>

class CResultTable;
struct CUnrelatedTx;

// One transponder without a competitor: its number (or its translation), the time and timeline
// of its last crossing and its passing count. The record is the result table's; the view hands
// the row the table's current record before each refill, since a recalculation makes them anew.
//
// Used on the result manager's thread.
class CUnrelatedTxRow : public CBaseViewRow {
public:
    CUnrelatedTxRow(const CParameters& parameters, const CUnrelatedTx& record,
                    const CResultTable& table);
    ~CUnrelatedTxRow() override;

    void FillCells(CBaseDataCommInterface* data) override;
    void SetRecord(const CUnrelatedTx& record) { m_record = &record; }

private:
    const CUnrelatedTx* m_record;
    const CResultTable& m_table;
};
