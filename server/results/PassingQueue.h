#pragma once

#include "core/foundation/ObjectVector.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class CLapRow;

// Pairs photocell and camera passings, which only say that something crossed the line at a
// precise time, with the transponder lap rows that arrive around the same moment. A transponder
// row within the photocell separation of a photocell row takes its time as its photocell time; a
// photocell row that leaves the window without a partner becomes a passing at its own time, and
// gives that time up again to a transponder row that pairs with it later.
//
// The window holds the last lap rows in arrival order, five slots per second of the photocell
// time-out. A row leaves it when a new row arrives and on every tick of the result manager
// (200 ms), so a photocell waits at most for as many later rows or ticks as there are slots,
// whichever come first. A time-out of 0 switches the queue off.
//
// Rows are borrowed from the result table, which reads the changed rows and clears the list.
// Used on the result manager's thread.
class CPassingQueue {
public:
    CPassingQueue(uint32_t timeoutMs, uint32_t separationMs);
    virtual ~CPassingQueue();
    CPassingQueue(const CPassingQueue&) = delete;
    CPassingQueue& operator=(const CPassingQueue&) = delete;

    // A fresh window of empty slots; the rows waiting for a late partner are forgotten.
    void Fill();
    // A new lap row enters the window and the oldest slot leaves it.
    void Add(CLapRow* row, bool isPhotocell);
    // Every slot leaves the window in turn (the end of a replay).
    void Flush();
    // The oldest slot leaves the window (one tick).
    void TakeOut();

    // Rows whose photocell time, passing time or queue state the queue changed, each once.
    CObjectVector<CLapRow>& GetChanged() { return m_changed; }
    // Photocell rows that left the window unmatched and now wait for a late partner.
    const std::vector<CLapRow*>& GetPending() const { return m_pending; }
    size_t GetSlotCount() const { return m_window.size(); }
    // Photocell rows added and not yet out of the window.
    int32_t GetPhotocellCount() const { return m_photocellCount; }
    uint32_t GetTimeoutMs() const { return m_timeoutMs; }
    uint32_t GetSeparationMs() const { return m_separationMs; }

private:
    // Slots per second of time-out.
    static constexpr uint32_t kSlotsPerSecond = 5;

    // Passing kinds 1, 2 and 6.
    static bool IsPhotocellRow(const CLapRow& row);
    // The front slot leaves, a placeholder takes a place at the back.
    void ShiftOut(CLapRow* entering);
    void Examine(CLapRow* row, bool leaving);
    // True when the photocell's time lies within the separation of the transponder row's time;
    // the transponder row then takes the photocell's time.
    bool Pair(CLapRow& photocell, CLapRow& transponder);
    void MarkChanged(CLapRow& row);
    // A transponder row that pairs with a photocell row waiting outside the window takes its
    // time, and the photocell row is no passing of its own any more.
    void MatchPending(CLapRow& transponder);

    uint32_t m_timeoutMs;
    uint32_t m_separationMs;
    // The last rows in arrival order, front first; free slots hold the placeholder.
    std::deque<CLapRow*> m_window;
    std::vector<CLapRow*> m_pending;
    CObjectVector<CLapRow> m_changed;
    int32_t m_photocellCount = 0;
    std::unique_ptr<CLapRow> m_placeholder;
};
