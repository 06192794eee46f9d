/*
 * Pairs photocell and camera passings with other passings that lie close in time, using a window
 * of fixed length as a delay line. Fill loads it with placeholders, and each Add or TakeOut then
 * moves it by one slot, so the timeout is counted in shifts. Rows are compared with the window on
 * entering and leaving. A photocell row that leaves unmatched takes its own time as passing time
 * and waits in m_pending for a late partner.
 */
#include "server/results/PassingQueue.h"

#include "server/results/LapRow.h"
#include "server/results/ResultTimes.h"

#include <algorithm>

CPassingQueue::CPassingQueue(uint32_t timeoutMs, uint32_t separationMs)
    : m_timeoutMs(timeoutMs),
      m_separationMs(separationMs),
      m_placeholder(std::make_unique<CLapRow>()) {}

CPassingQueue::~CPassingQueue() = default;

void CPassingQueue::Fill() {
    if (m_timeoutMs == 0) {
        return;
    }
    // The product is formed in 64 bits so that a long timeout cannot overflow. A timeout too short
    // for one slot leaves the window empty, and Add then ignores its rows.
    const size_t slots = static_cast<size_t>(uint64_t{m_timeoutMs} * kSlotsPerSecond / 1000);
    m_window.assign(slots, m_placeholder.get());
    m_pending.clear();
    m_photocellCount = 0;
}

void CPassingQueue::Add(CLapRow* row, bool isPhotocell) {
    if (m_window.empty() || row == nullptr) {
        return;
    }
    if (isPhotocell) {
        ++m_photocellCount;
        row->SetQueueState(CLapRow::kQueueNone);
    }
    // Comparing before the shift gives the oldest row in the window its chance to pair before it
    // can time out.
    Examine(row, false);
    ShiftOut(row);
    if (!IsPhotocellRow(*row)) {
        MatchPending(*row);
    }
}

void CPassingQueue::Flush() {
    if (m_timeoutMs == 0) {
        return;
    }
    // Each step removes one row and adds a placeholder, so the size stays constant and this many
    // steps push out every real row.
    for (size_t i = m_window.size(); i > 0; --i) {
        TakeOut();
    }
}

void CPassingQueue::TakeOut() {
    if (m_window.empty()) {
        return;
    }
    ShiftOut(m_placeholder.get());
}

bool CPassingQueue::IsPhotocellRow(const CLapRow& row) {
    const uint32_t kind = row.GetPassingKind();
    return kind == CLapRow::kKindPhotocell1 || kind == CLapRow::kKindPhotocell2 ||
           kind == CLapRow::kKindCamera;
}

void CPassingQueue::ShiftOut(CLapRow* entering) {
    CLapRow* leaving = m_window.front();
    m_window.pop_front();
    m_window.push_back(entering);
    Examine(leaving, true);
}

void CPassingQueue::Examine(CLapRow* row, bool leaving) {
    if (row == nullptr || row == m_placeholder.get() || m_timeoutMs == 0) {
        return;
    }
    if (!IsPhotocellRow(*row)) {
        for (CLapRow* other : m_window) {
            if (other != row && other != m_placeholder.get() && IsPhotocellRow(*other)) {
                Pair(*other, *row);
            }
        }
        return;
    }
    for (CLapRow* other : m_window) {
        if (other != row && other != m_placeholder.get() &&
            other->GetPassingTime() != CLapRow::kNoTime) {
            Pair(*row, *other);
        }
    }
    if (!leaving) {
        return;
    }
    --m_photocellCount;
    if (row->GetQueueState() == CLapRow::kQueueNone) {
        row->SetQueueState(CLapRow::kQueueTimedOut);
        row->SetPassingTime(row->GetPhotocellTime());
        MarkChanged(*row);
    }
    // Timed-out rows stay eligible for MatchPending; the search keeps a row from being listed
    // twice.
    if (row->GetQueueState() == CLapRow::kQueueTimedOut &&
        std::find(m_pending.begin(), m_pending.end(), row) == m_pending.end()) {
        m_pending.push_back(row);
    }
}

bool CPassingQueue::Pair(CLapRow& photocell, CLapRow& transponder) {
    const int64_t distance =
        ResultTimes::Difference(photocell.GetPhotocellTime(), transponder.GetPassingTime());
    const int64_t limit = int64_t{m_separationMs} * 1000;
    // The limit itself still pairs: a separation of 200 ms allows a distance of 200000 either way,
    // but not 200001.
    if (distance == CLapRow::kNoTime || distance > limit || distance < -limit) {
        return false;
    }
    transponder.SetPhotocellTime(photocell.GetPhotocellTime());
    photocell.SetQueueState(CLapRow::kQueueMatched);
    MarkChanged(transponder);
    return true;
}

void CPassingQueue::MarkChanged(CLapRow& row) {
    if (m_changed.Find(&row) < 0) {
        m_changed.Add(&row);
    }
}

void CPassingQueue::MatchPending(CLapRow& transponder) {
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        CLapRow& photocell = **it;
        if (Pair(photocell, transponder)) {
            // Withdraws the passing time set at the timeout, since the transponder row now stands
            // for this passing.
            photocell.SetPassingTime(CLapRow::kNoTime);
            MarkChanged(photocell);
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
}
