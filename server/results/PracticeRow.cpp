#include "server/results/PracticeRow.h"

#include "core/foundation/TransponderCodes.h"
#include "server/results/PracticeTransponderInfo.h"

CPracticeRow::CPracticeRow(uint32_t transponder, CPracticeTransponderInfo* info, int64_t timeoutUs,
                           int64_t minimumLapTimeUs)
    : m_transponder(transponder),
      m_info(info),
      m_timeout(timeoutUs),
      m_minimumLapTime(minimumLapTimeUs) {}

CPracticeRow::~CPracticeRow() = default;

void CPracticeRow::AddPassing(int64_t timeUs) {
    int64_t lap = 0;
    // Times come from decoders: a difference that does not fit counts no lap.
    if (m_lastPassingTime != kNoTime && !__builtin_sub_overflow(timeUs, m_lastPassingTime, &lap) &&
        lap >= m_minimumLapTime && lap != kNoTime) {
        m_thirdLastLap = m_secondLastLap;
        m_secondLastLap = m_lastLap;
        m_lastLap = lap;
        if (lap < m_bestLap) {
            m_previousBestLap = m_bestLap;
            m_bestLap = lap;
        }
        m_totalTime += lap;
        ++m_laps;
    }
    m_lastPassingTime = timeUs;
}

bool CPracticeRow::IsExpired(int64_t nowUs) const {
    if (m_lastPassingTime == kNoTime || nowUs <= m_lastPassingTime)
        return false;
    // Unsigned, so that a passing time far in the past cannot overflow the difference.
    const uint64_t silentUs =
        static_cast<uint64_t>(nowUs) - static_cast<uint64_t>(m_lastPassingTime);
    return m_timeout < 0 || silentUs > static_cast<uint64_t>(m_timeout);
}

std::string CPracticeRow::GetDisplayName() const {
    if (m_info != nullptr && !m_info->GetNickname().empty())
        return m_info->GetNickname();
    char code[32];
    return FormatTransponderCode(code, sizeof code, m_transponder);
}
