/*
 * Holds what the rows of the three merge kinds share. PutLeadingCells starts a fill by clearing
 * the row and writing the positions, the number of sources and the competitor's cells; the
 * remaining helpers serve the result and per-source cells that follow. The view hands over the
 * position in class through SetPositionInClass before it refills a row. PutSourceTotalTimeCells
 * and FirstSourceName walk the sources in the merge's order, the one in which CMergeResultsView
 * adds its source columns.
 */
#include "server/views/MergeResultsViewRow.h"

#include "core/foundation/TimeSpan.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseMerge.h"
#include "core/model/BaseMergeCell.h"
#include "core/model/BaseMergeRow.h"
#include "core/model/BaseRun.h"
#include "core/model/CompetitorStatusText.h"
#include "core/model/DefaultTimeDecimals.h"
#include "core/model/ModifyField.h"
#include "server/results/MergeCellFields.h"

namespace {

constexpr uint32_t kMergeSource = 0x20000000;
constexpr uint32_t kOwnName = 255;

}  // namespace

CMergeResultsViewRow::CMergeResultsViewRow(CBaseMerge& merge, CBaseMergeRow& mergeRow)
    : CBaseViewRow(mergeRow.GetRowKey()), m_merge(merge), m_mergeRow(mergeRow) {}

CMergeResultsViewRow::~CMergeResultsViewRow() = default;

void CMergeResultsViewRow::PutLeadingCells(CBaseDataCommInterface* data) {
    ClearCells();
    SetPosition(m_mergeRow.GetPosition());
    // Separates rows with state 1 from the others. With class grouping, the view replaces this key
    // after the fill.
    SetCaptionKey(m_mergeRow.GetState() == 1 ? 1 : 0);
    const std::string status = CompetitorStatusText(m_mergeRow.GetStatus(), true);
    // A competitor 7th overall and 2nd in class shows 7 and 2 in the first two cells, or 2 in both
    // under class headings.
    const int32_t position = m_showPositionInClass ? m_positionInClass : m_mergeRow.GetPosition();
    // The status text accompanies the position; null, not an empty string, is passed when there is
    // none.
    PutDWordCell(static_cast<uint32_t>(position), 0, status.empty() ? nullptr : status.c_str());
    PutDWordCell(static_cast<uint32_t>(m_positionInClass));
    PutIntegerCell(static_cast<int32_t>(m_mergeRow.GetCells().GetCount()));
    PutMergeCompetitorCells(data, m_mergeRow);
}

void CMergeResultsViewRow::PutMergeCompetitorCells(CBaseDataCommInterface* data,
                                                   CBaseMergeRow& mergeRow) {
    PutCompetitorNameCells(mergeRow, kOwnName, 0, 0, false);
    // The correction is included in the total: 20 points with a correction of -5 show as 15.
    PutStringCell(FormatNumber(mergeRow.GetPoints() + mergeRow.GetCorrectionPoints()));
    PutStringCell(mergeRow.GetComment());
    PutIntegerCell(CompetitorStatusMarker(mergeRow.GetStatus()));
    PutFieldCells(data, CModifyField::kCompetitorFields, mergeRow.GetTexts());
    PutStringCell(mergeRow.GetRegistration());
    PutTranspondersCell(data, mergeRow);
}

std::string CMergeResultsViewRow::GetSourceName(CBaseDataCommInterface* data, uint32_t sourceId) {
    if (data == nullptr) {
        return {};
    }
    // The bit decides which lookup the id belongs to.
    if ((sourceId & kMergeSource) != 0) {
        const CBaseMerge* merge = data->FindMerge(sourceId);
        return merge != nullptr ? merge->GetName() : std::string();
    }
    const CBaseRun* run = data->FindRun(sourceId);
    return run != nullptr ? run->GetRunName() : std::string();
}

CBaseMergeCell* CMergeResultsViewRow::FindSourceCell(uint32_t sourceId) const {
    return m_mergeRow.FindCell(sourceId);
}

std::string CMergeResultsViewRow::FirstSourceName(
    CBaseDataCommInterface* data, const std::function<bool(const CBaseMergeCell&)>& matches,
    const char* none) const {
    for (const uint32_t source : m_merge.GetRunIds()) {
        const CBaseMergeCell* cell = FindSourceCell(source);
        // Stops at the first match, so when two sources match, the earlier one in the merge is
        // named. A source without a cell is passed over before matches is called.
        if (cell != nullptr && matches(*cell)) {
            return GetSourceName(data, source);
        }
    }
    // Becomes a std::string, so callers must not pass null.
    return none;
}

void CMergeResultsViewRow::PutSourceTotalTimeCells() {
    for (const uint32_t source : m_merge.GetRunIds()) {
        const CBaseMergeCell* cell = FindSourceCell(source);
        // A missing result still gets a cell; without it the times of later sources would move one
        // column to the left.
        PutTimeCell(cell != nullptr ? MergeCellFields::ElapsedTime(*cell) : kNoTime);
    }
}

std::string CMergeResultsViewRow::CompactTime(int64_t time) {
    // Starts as an empty string, so the text is terminated even before anything is written to it.
    char text[64] = "";
    FormatTimeSpan(text, sizeof text, time, 1, static_cast<unsigned>(GetDefaultTimeDecimals(1)),
                   false);
    return text;
}
