#pragma once

#include "core/comm/RMLapRowStore.h"
#include "core/comm/RMLapViewRow.h"
#include "core/comm/RMSectionResult.h"
#include "core/foundation/LargeBlockAllocator.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/ObserverList.h"

#include <cstdint>
#include <memory>
#include <vector>

class CMessage;
class CRMData;
class CRMLapViewObserver;
class CRun;

// A client's live copy of every passing row of one run as the result manager keeps it, with the
// run's section results and its live timeline passings. The view subscribes (RM_LapRows,
// RM_SectionResults) when it gets its first observer and closes (RM_LapViewClose) when the last
// one leaves. Rows with a passing time are kept in a sorted list in the view's sort order (by
// passing time, ascending, at first); rows that arrive in time order are appended, an earlier
// one is inserted in place, and only full loads and changed passing times sort the whole list.
//
// A long run's full list may come in pieces (RM_LapRowsPiece): their rows are read as they
// arrive into a store of their own, beside the rows shown, and only the last piece makes them
// the view's rows, as one full list would; a list that cannot be made whole (a piece refused or
// out of its place, the server lost) is dropped and the rows shown stay.
//
// A row that arrives under an id the view holds updates that row in place, so that nobody keeps
// a pointer to a freed row. A message cut short or with a count beyond its bytes is refused
// whole with a log line. A full list beyond the block pool's standard sizes gives the memory of
// the rows read back as it is read (see CVxBuffer::GiveBackReadBytes): it is not read again.
//
// Used on the thread of the owner module, like its comm; nothing is locked.
class CRMLapView : public CCompetitorsObserver {
public:
    // Sort columns.
    static constexpr int32_t kSortLap = 3;
    static constexpr int32_t kSortLeadLaps = 4;
    static constexpr int32_t kSortLapTime = 5;
    static constexpr int32_t kSortLapTime2 = 6;
    static constexpr int32_t kSortElapsedTime = 7;
    static constexpr int32_t kSortPassingTime = 8;
    static constexpr int32_t kSortHits = 9;
    static constexpr int32_t kSortStrength = 10;
    static constexpr int32_t kSortNoise = 11;
    static constexpr int32_t kSortPhotocellTime = 12;
    static constexpr int32_t kSortTransponder = 13;

    // The rows with a passing time in sort order: a long run's million pointers in huge pages.
    using SortedRows = std::vector<CRMLapViewRow*, CLargeBlockAllocator<CRMLapViewRow*>>;

    // The run and the bridge are not owned; the close value goes with RM_LapViewClose.
    CRMLapView(CRun* run, int32_t closeValue, CRMData* bridge);
    // Tells the observers (OnLapViewGone) and lets go of the run's competitors.
    ~CRMLapView() override;
    CRMLapView(const CRMLapView&) = delete;
    CRMLapView& operator=(const CRMLapView&) = delete;

    // The first observer subscribes the view; one joining a loaded view hears OnRowsRefreshed.
    void AddObserver(CRMLapViewObserver* observer);
    // With the last observer gone the view empties itself (no OnViewCleared), and with
    // tellServer it closes the subscription and leaves the run's competitors.
    void RemoveObserver(CRMLapViewObserver* observer, bool tellServer);
    size_t GetObserverCount() const { return m_observers.GetCount(); }

    // A lap-view message of the result manager for this run (RM_LapRows to RM_SectionResults);
    // false, logged, when it was refused as short or corrupt. Other ids are ignored.
    bool HandleMessage(CMessage& message);
    bool HandleRows(CMessage& message);
    bool HandleRowsPiece(CMessage& message);
    bool HandleRowAdded(CMessage& message);
    bool HandleRowsChanged(CMessage& message);
    bool HandleRowsUpdate(CMessage& message);
    bool HandleSectionResults(CMessage& message);
    bool HandleSectionResultAdded(CMessage& message);
    bool HandleTimelinePassing(CMessage& message);

    // Frees the section results and the rows, then tells the observers OnViewCleared. The
    // subscription stays.
    void ClearRows();
    // Sorts by the column's key: ascending (direction not 0) smaller first, equal keys by
    // earlier passing time, then smaller row id; descending the other way round.
    void SortRows(int32_t column, int32_t direction);

    // Pending operator changes, owned by the view until the commit: a new empty row, or a copy
    // of a row to change.
    CRMLapViewRow* NewRow();
    CRMLapViewRow* ModifyRow(const CRMLapViewRow& row);
    bool HasPendingRows() const { return !m_newRows.empty() || !m_modifiedRows.empty(); }
    // One RM_LapRowAdded per new row, then one RM_LapRowsChanged with every modified copy, each
    // with (second << 32) | first as request number; then the pending rows are freed. Without a
    // server nothing is sent or freed, and the result is false.
    bool CommitChanges(uint32_t first, uint32_t second);
    // Frees the pending rows unsent.
    void DiscardChanges();

    // The competitors of the run: a removed competitor's rows lose their link (their text
    // stays); a reloaded or added list links the rows that name its competitors.
    void OnCompetitorsChanged(int32_t kind, CCompetitorsSubject* subject,
                              int64_t requestNumber) override;

    // The run read anew under the same id (a full data set replaced the record): the rows and
    // the subscription stay, the competitor links move to the new record's competitors.
    void FollowRun(CRun* run);

    CRun* GetRun() const { return m_run; }
    uint32_t GetRunId() const;
    int32_t GetCloseValue() const { return m_closeValue; }
    bool IsLoaded() const { return m_loaded; }
    // Whether a list in pieces has begun and is not whole yet.
    bool IsReceivingPieces() const { return m_receivingPieces; }
    int64_t GetLatestTime() const { return m_latestTime; }
    int32_t GetSortColumn() const { return m_sortColumn; }
    int32_t GetSortDirection() const { return m_sortDirection; }
    // The rows with a passing time, in sort order.
    const SortedRows& GetSortedRows() const { return m_sorted; }
    size_t GetRowCount() const { return m_rows.GetCount(); }
    CRMLapViewRow* FindRow(uint32_t rowId) const { return m_rows.Find(rowId); }
    const std::vector<std::unique_ptr<CRMSectionResult>>& GetSectionResults() const {
        return m_sectionResults;
    }

private:
    struct Collected {
        std::vector<CRMLapViewRow*> added;
        std::vector<CRMLapViewRow*> changed;
        bool timeChanged = false;
    };

    // Counts the messages being handled; rows whose last observer left meanwhile are freed
    // when the outermost one is done.
    class HandlingScope {
    public:
        explicit HandlingScope(CRMLapView& view);
        ~HandlingScope();
        HandlingScope(const HandlingScope&) = delete;
        HandlingScope& operator=(const HandlingScope&) = delete;

    private:
        CRMLapView& m_view;
    };

    // The store holds a full list's rows: they become the rows shown, in its order, and the
    // observers hear OnRowsRefreshed.
    void ShowFullList();
    // A list in pieces that will not be made whole goes.
    void DropPieces();

    bool Less(const CRMLapViewRow& a, const CRMLapViewRow& b) const;
    void Sort();
    // Puts a row into the sorted list at its place, which it returns.
    size_t Insert(CRMLapViewRow* row);
    void TakeOutOfSorted(CRMLapViewRow* row);
    void RecomputeLatestTime();
    // The row's competitor from its fields and the run's competitors.
    void Resolve(CRMLapViewRow& row) const;
    // Calls `call` for every row held: those shown and those of a list still coming in pieces,
    // which link to the run's competitors as they are read and must follow their changes.
    template <typename Call>
    void ForEachHeldRow(Call call) {
        m_rows.ForEach(call);
        m_pieceRows.ForEach(call);
    }
    // Applies a row of a change or update message to the held row of its id.
    void ApplyHeld(CRMLapViewRow& held, const RMLapRow& fields, Collected& collected);
    // Sorts when rows came or times changed, then tells of the added and the changed rows.
    void Finish(const Collected& collected);
    void FreeAll();
    void Subscribe();
    void SendRunRequest(uint16_t id);
    bool Refuse(const CMessage& message);

    template <typename Call>
    void Notify(Call call);
    void NotifyRows(void (CRMLapViewObserver::*call)(CRMLapView*,
                                                     const std::vector<CRMLapViewRow*>&),
                    const std::vector<CRMLapViewRow*>& rows);

    CRun* m_run;
    int32_t m_closeValue;
    CRMData* m_bridge;
    CRMLapRowStore m_rows;
    // The rows of a list in pieces so far, the place in the list where the next piece starts
    // and the list's total.
    CRMLapRowStore m_pieceRows;
    uint32_t m_pieceNext = 0;
    uint32_t m_pieceTotal = 0;
    bool m_receivingPieces = false;
    SortedRows m_sorted;
    std::vector<std::unique_ptr<CRMSectionResult>> m_sectionResults;
    std::vector<std::unique_ptr<CRMLapViewRow>> m_newRows;
    std::vector<std::unique_ptr<CRMLapViewRow>> m_modifiedRows;
    CObserverList<CRMLapViewObserver> m_observers;
    int64_t m_latestTime;
    bool m_loaded = false;
    int32_t m_sortColumn = kSortPassingTime;
    int32_t m_sortDirection = 1;
    int32_t m_handling = 0;
    bool m_freePending = false;
};
