/*
 * Writes one spell in the lead: the competitor, where the spell began, where it ended and how long
 * it lasted. The end comes from the next change of leader or, for the spell still running, from
 * the leader's result row as it stands at the time of the fill.
 */
#include "server/views/LeaderViewRow.h"

#include "server/results/NewLeader.h"
#include "server/results/ResultRow.h"
#include "server/views/LeaderView.h"

CLeaderViewRow::CLeaderViewRow(uint32_t rowId, CLeaderView& view, const CNewLeader& leader,
                               const CNewLeader* next)
    : CBaseResultViewRow(rowId, view, leader.row), m_leader(leader), m_next(next) {}

CLeaderViewRow::~CLeaderViewRow() = default;

void CLeaderViewRow::FillCells(CBaseDataCommInterface* data) {
    ClearCells();
    const CResultRow* leader = m_leader.row;
    // Without a competitor the row is left with no cells at all.
    if (leader == nullptr || leader->GetCompetitor() == nullptr) {
        return;
    }
    PutCompetitorCells(data, *leader->GetCompetitor(), true, CResultRow::kNoDriver, 0,
                       GetNamesInUppercase());
    const auto laps = static_cast<int32_t>(m_leader.laps);
    PutIntegerCell(laps);
    PutTimeCell(m_leader.totalTime);
    PutTimeCell(m_leader.lastPassingTime);
    if (m_next != nullptr) {
        // The spell ended when the next leader completed its lap.
        PutIntegerCell(static_cast<int32_t>(m_next->laps) - 1);
        PutTimeCell(m_next->totalTime);
        PutTimeCell(m_next->lastPassingTime);
        // A lead taken at lap 5 and lost at lap 9 shows laps 5 to 8, so the count is 9 - 5 = 4.
        PutIntegerCell(static_cast<int32_t>(m_next->laps) - laps);
        PutTimeCell(m_next->lastPassingTime - m_leader.lastPassingTime);
        return;
    }
    // The current leader: up to its latest figures.
    const int64_t lastPassing = leader->GetLastTimedPassing();
    PutIntegerCell(static_cast<int32_t>(leader->GetLaps()));
    PutTimeCell(leader->GetElapsedTime());
    PutTimeCell(lastPassing);
    // The last lap belongs to the spell here, hence the + 1: from lap 9 with 12 laps done, 12 - 9
    // + 1 = 4.
    PutIntegerCell(static_cast<int32_t>(leader->GetLaps()) - laps + 1);
    // The difference is taken only when both passings have a time; else the cell has no time.
    PutTimeCell(lastPassing != CResultRow::kNoTime && m_leader.lastPassingTime != CResultRow::kNoTime
                    ? lastPassing - m_leader.lastPassingTime
                    : CResultRow::kNoTime);
}
