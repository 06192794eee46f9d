/*
 * Decides whether a passing is offered to the operator as a too short lap and builds the two texts
 * of that question. Qualifies needs the run's minimum lap time, and LapTimeText expects a row that
 * passed it, since it subtracts the lap from the minimum.
 */
#include "console/timing/ShortLapRule.h"

#include "core/comm/RMLapViewRow.h"
#include "core/foundation/CurrentFormat.h"
#include "core/foundation/Languages.h"
#include "core/foundation/TimeSpan.h"
#include "core/model/BaseCompetitor.h"

#include <algorithm>

namespace {

constexpr uint32_t kColourMask = 0x7u << CRMLapViewRow::kColourShift;

// Decimals outside 0 to 4 are pulled to the nearest limit, so 7 formats as 4.
std::string ShortTime(int64_t time, int decimals) {
    char buffer[40] = {};
    FormatTimeSpan(buffer, sizeof buffer, time, 1,
                   static_cast<unsigned>(std::clamp(decimals, 0, 4)), false);
    return buffer;
}

}  // namespace

bool ShortLapRule::Qualifies(const CRMLapViewRow& row, int64_t minimumLapTime) {
    const RMLapRow& fields = row.GetFields();
    // A passing without a lap (a manual passing not yet assigned comes back with lap time 0 and
    // marked invalid until the result manager takes it) is no short lap.
    if (minimumLapTime == kNoMinimum || fields.lapTime == RMLapRow::kNoTime ||
        fields.lapTime <= 0 || fields.lapTime >= minimumLapTime) {
        return false;
    }
    // Both conditions are needed: a deleted row may still carry the invalid flag, and a short lap
    // that is not marked invalid raises no question.
    if ((fields.flags & CRMLapViewRow::kFlagDeleted) != 0 ||
        (fields.flags & CRMLapViewRow::kFlagInvalid) == 0) {
        return false;
    }
    if (((fields.flags & kColourMask) >> CRMLapViewRow::kColourShift) == kRedFlag) {
        return false;
    }
    // A row without a competitor still qualifies; only bit 0x01 of the hidden value rules a
    // competitor out.
    const CBaseCompetitor* competitor = row.GetCompetitor();
    return competitor == nullptr || (competitor->GetHidden() & 0x01) == 0;
}

std::string ShortLapRule::Question(const CRMLapViewRow& row) {
    return CurrentFormat("lgLabel_Passing_Below_MinTime",
                         "[" + row.GetCompetitorNumber() + "] " + row.GetName());
}

// With a minimum of 60000000 and a lap of 58500000, the second time shown is the shortfall,
// 1500000.
std::string ShortLapRule::LapTimeText(const CRMLapViewRow& row, int64_t minimumLapTime,
                                      int decimals) {
    const int64_t lapTime = row.GetFields().lapTime;
    return CurrentFormat("lgLabel_Lap_Time_Is", ShortTime(lapTime, decimals),
                         ShortTime(minimumLapTime - lapTime, decimals));
}
