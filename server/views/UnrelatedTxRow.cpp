/*
 * Fills the row of one transponder that belongs to no competitor, from a record and a table that
 * the row only refers to. SetRecord must come before FillCells whenever the table has made its
 * records anew.
 */
#include "server/views/UnrelatedTxRow.h"

#include "core/model/BaseTimeline.h"
#include "server/results/ResultTable.h"
#include "server/results/UnrelatedTx.h"

// The transponder number is the row id, by which CUnrelatedTxView::Refresh finds the row again.
CUnrelatedTxRow::CUnrelatedTxRow(const CParameters& parameters, const CUnrelatedTx& record,
                                 const CResultTable& table)
    : CBaseViewRow(record.transponder, parameters), m_record(&record), m_table(table) {}

CUnrelatedTxRow::~CUnrelatedTxRow() = default;

void CUnrelatedTxRow::FillCells(CBaseDataCommInterface* data) {
    ClearCells();
    const CUnrelatedTx& record = *m_record;
    // A translation is written whole; the receiver cuts it to what it can show.
    const std::string text =
        GetTransponderText(data, record.transponder, GetUseFullTransponderNumber());
    PutDWordCell(record.transponder, 0, text.c_str());
    PutTimeCell(record.lastPassingTime);
    PutIntegerCell(static_cast<int32_t>(record.passingCount));
    const CBaseTimeline* timeline =
        m_table.FindTrackTimeline(static_cast<uint32_t>(record.lastTimelineId));
    PutStringCell(timeline != nullptr ? timeline->GetName() : std::string("??"));
}
