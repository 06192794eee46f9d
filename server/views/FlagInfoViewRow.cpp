/*
 * Puts one flag's cells, working out its duration and covered laps from the difference between its
 * own lap row and that of the next flag. Both lap rows are read at each fill, so they have to stay
 * valid as long as the row is used.
 */
#include "server/views/FlagInfoViewRow.h"

#include "server/results/LapRow.h"

namespace {

// Marks the covered laps of a flag without a successor; 0 would mean that the next flag came at
// the same leader lap.
constexpr uint32_t kNoLaps = 0xFFFFFFFF;

}  // namespace

CFlagInfoViewRow::CFlagInfoViewRow(uint32_t rowId, const CLapRow* flagRow,
                                   const CLapRow* nextFlagRow)
    : CBaseViewRow(rowId), m_flagRow(flagRow), m_nextFlagRow(nextFlagRow) {}

CFlagInfoViewRow::~CFlagInfoViewRow() = default;

void CFlagInfoViewRow::FillCells(CBaseDataCommInterface* /*data*/) {
    ClearCells();
    const uint32_t kind = m_flagRow->GetFinishKind();
    PutStringCell(kind >= CLapRow::kFinishWhite && kind <= CLapRow::kFinishExtra
                      ? GetFlagKindText(kind)
                      : GetRunFlagText(m_flagRow->GetFlagKind()));
    const int64_t begin = m_flagRow->GetPassingTime();
    PutTimeCell(begin);
    if (m_nextFlagRow != nullptr) {
        const int64_t end = m_nextFlagRow->GetPassingTime();
        PutTimeCell(end);
        PutTimeCell(end - begin);
    } else {
        PutTimeCell(kNoTime);
        PutTimeCell(kNoTime);
    }
    PutIntegerCell(static_cast<int32_t>(m_flagRow->GetLeaderLaps()));
    // If the leader had 12 laps at this flag and 15 at the next, the cell shows 3.
    PutDWordCell(m_nextFlagRow != nullptr
                     ? m_nextFlagRow->GetLeaderLaps() - m_flagRow->GetLeaderLaps()
                     : kNoLaps);
    PutIntegerCell((m_flagRow->GetFlags() & CLapRow::kFlagRemoved) != 0 ? 1 : 0);
    PutDWordCell(m_flagRow->GetFlags());
}
