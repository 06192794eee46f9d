/*
 * Holds the passage of one competitor through one section as borrowed pointers and derives its
 * figures from them on request. The entry is set first and Complete adds the exit; until both
 * passings are there, the section time is kNoTime and the speed 0. Only the race time at the exit
 * is stored, because it depends on the lap handed to Complete. ToRecord gathers the figures for
 * Pack and for callers that want the record itself.
 */
#include "server/results/SectionResult.h"

#include "core/comm/RMSectionResult.h"
#include "core/model/BasePassing.h"
#include "core/model/BaseSection.h"
#include "server/results/LapRow.h"
#include "server/results/ResultTimes.h"

using ResultTimes::Difference;
using ResultTimes::Sum;

namespace {

constexpr double kMicrosecondsPerHour = 3600000000.0;
// Below about a microsecond the speed would be noise of the timing resolution, or infinite.
constexpr double kShortestTimedHours = 3e-10;

int64_t TimeOf(const CBasePassing* passing) {
    return passing != nullptr ? passing->GetTimeOfDay() : ResultTimes::kNoTime;
}

}  // namespace

CSectionResult::CSectionResult(const CBaseSection* section, uint32_t competitorId)
    : m_section(section), m_competitorId(competitorId) {}

CSectionResult::~CSectionResult() = default;

// The lap's race time is carried on to the exit by the time of day between the two. A lap with
// 60,000,000 elapsed, passed at 100,000,000, and an exit at 130,000,000 give 90,000,000. Without
// kRuleElapsed the lap's own value is taken unchanged, and without a lap the result is kNoTime,
// even if an earlier call had stored a time.
void CSectionResult::Complete(const CBasePassing* exit, const CLapRow* lap) {
    m_exit = exit;
    m_elapsedAtExit = kNoTime;
    if (lap != nullptr) {
        m_elapsedAtExit =
            lap->HasRule(CLapRow::kRuleElapsed)
                ? Sum(lap->GetElapsedTime(), Difference(TimeOf(exit), lap->GetPassingTime()))
                : lap->GetElapsedTime();
    }
}

int64_t CSectionResult::GetSectionTime() const {
    return Difference(TimeOf(m_exit), TimeOf(m_entry));
}

// Worked out when asked rather than kept: a long run holds over a million section results.
double CSectionResult::GetSpeed() const {
    return GetSpeed(GetSectionTime());
}

// With a length of 500, a time of 36,000,000 is 0.01 hours and gives 50,000. A time of 1
// microsecond falls under the limit and gives 0, as do zero and negative times.
double CSectionResult::GetSpeed(int64_t sectionTime) const {
    if (sectionTime == kNoTime || m_section == nullptr) {
        return 0.0;
    }
    const double hours = static_cast<double>(sectionTime) / kMicrosecondsPerHour;
    return hours > kShortestTimedHours ? m_section->GetLength() / hours : 0.0;
}

bool CSectionResult::IsStopTimeoutExceeded(int64_t now) const {
    if (m_exit != nullptr || m_stopped != 0 || m_section == nullptr) {
        return false;
    }
    const int64_t timeout = m_section->GetStopTimeout();
    if (timeout == kNoTime || timeout == 0) {
        return false;
    }
    const int64_t inside = Difference(now, TimeOf(m_entry));
    // The kNoTime test must stay: as the largest int64 it would exceed any time-out, so a result
    // without an entry would count as overdue. Exactly the time-out is not yet exceeded.
    return inside != kNoTime && inside > timeout;
}

void CSectionResult::ToRecord(CRMSectionResult& record, uint32_t laps, uint32_t leaderLaps) const {
    // The entry passing's id identifies the record, so it stays the same when the open result is
    // completed.
    record.uniqueId = m_entry != nullptr ? static_cast<int32_t>(m_entry->GetId()) : -1;
    record.competitorId = static_cast<int32_t>(m_competitorId);
    record.sectionId = m_section != nullptr ? m_section->GetId() : -1;
    record.sectionTime = GetSectionTime();
    record.sectionSpeed = GetSpeed();
    record.lap = static_cast<uint16_t>(laps);
    record.leaderLap = static_cast<uint16_t>(leaderLaps);
    record.elapsedTime = m_elapsedAtExit;
    record.entryTime = TimeOf(m_entry);
    record.exitTime = TimeOf(m_exit);
}

void CSectionResult::Pack(CVxBuffer& buffer, uint32_t laps, uint32_t leaderLaps) const {
    CRMSectionResult record;
    ToRecord(record, laps, leaderLaps);
    record.WriteTo(buffer);
}

uint8_t CSectionResult::GetOrder() const {
    return m_section != nullptr ? m_section->GetOrder() : 0;
}

bool CSectionResult::HasSectionFlag(uint8_t flag) const {
    return m_section != nullptr && m_section->HasFlag(flag);
}

bool CSectionResult::IsSpeedOnly() const {
    return HasSectionFlag(CBaseSection::kShowSpeed);
}

bool CSectionResult::IsStopSection() const {
    return HasSectionFlag(CBaseSection::kBestLap);
}

bool CSectionResult::IsPitTimeSection() const {
    return HasSectionFlag(CBaseSection::kPitInOut);
}
