/*
 * Decides when an accepted message has outlived its time-out and spaces out the withdrawal
 * requests that follow, counting in microseconds.
 */
#include "server/app/WMTwoWayMessage.h"

#include "core/foundation/TimeTexts.h"

#include <algorithm>
#include <cstdint>

bool CWM2WayMessage::IsExpired() const {
    return IsExpiredAt(GetCurrentTimeUs());
}

bool CWM2WayMessage::IsExpiredAt(int64_t nowUs) const {
    if (m_timeout == 0 || m_status != kAccepted || m_statusTime == kNoTime) {
        return false;
    }
    int64_t due = 0;
    if (__builtin_add_overflow(m_statusTime, m_timeout, &due)) {
        // Past the largest value the message expires never; below the smallest it has long
        // expired.
        return m_timeout < 0;
    }
    return due < nowUs;
}

bool CWM2WayMessage::IsWithdrawalDue(int64_t nowUs) const {
    // A delay of zero means nothing was requested since the last status, so the first request is
    // due at once; abandonment overrides both tests.
    return !m_withdrawalAbandoned && (m_withdrawalDelayUs == 0 || nowUs >= m_nextWithdrawalUs);
}

void CWM2WayMessage::AbandonWithdrawal() {
    m_withdrawalAbandoned = true;
}

// Successive waits are 5, 10, 20, 40, 80 and 160 seconds, then 300, because 320 exceeds the
// maximum.
void CWM2WayMessage::NoteWithdrawalRequested(int64_t nowUs) {
    m_withdrawalDelayUs = m_withdrawalDelayUs == 0
                              ? kFirstWithdrawalDelayUs
                              : std::min(m_withdrawalDelayUs * 2, kMaxWithdrawalDelayUs);
    if (__builtin_add_overflow(nowUs, m_withdrawalDelayUs, &m_nextWithdrawalUs)) {
        m_nextWithdrawalUs = INT64_MAX;
    }
}

void CWM2WayMessage::ResetWithdrawal() {
    m_withdrawalAbandoned = false;
    m_withdrawalDelayUs = 0;
    m_nextWithdrawalUs = 0;
}
