/*
 * Writes the four cells of the practice info row in the order of the info places in the
 * PracticeColumns table: clock, last crossing, best lap, holder.
 */
#include "server/views/PracticeInfoViewRow.h"

#include "core/foundation/TimeSpan.h"
#include "core/foundation/TimeTexts.h"
#include "server/results/PracticeRow.h"
#include "server/results/PracticeTable.h"

namespace {

constexpr uint8_t kCountsUp = 1;

}  // namespace

CPracticeInfoViewRow::CPracticeInfoViewRow(const CPracticeTable* practice)
    : CBaseViewRow(0), m_practice(practice) {}

CPracticeInfoViewRow::~CPracticeInfoViewRow() = default;

void CPracticeInfoViewRow::FillCells(CBaseDataCommInterface* /*data*/) {
    ClearCells();
    // The time is read once, so the clock's value and its text describe the same moment.
    const int64_t now = GetCurrentTimeUs();
    char clock[64] = "";
    FormatTimeSpan(clock, sizeof clock, now, 1, 0, false);
    PutRunningTimeCell(now, now, kCountsUp, 0, 0, clock);
    // The clock is already written here; the other three cells are still put, but empty, to keep
    // the columns filled.
    if (m_practice == nullptr) {
        PutTimeCell(kNoTime);
        PutTimeCell(kNoTime);
        PutStringCell("");
        return;
    }
    PutTimeCell(m_practice->GetLastPassingTime());
    PutTimeCell(m_practice->GetBestLapTime());
    PutStringCell(m_practice->GetBestLapName());
}
