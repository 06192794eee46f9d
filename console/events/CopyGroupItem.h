#pragma once

#include "console/app/CreatedRecordMatcher.h"
#include "core/model/CompetitorsObserver.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CRMComm;

// What the copy group wizard copies from another event into the target event: the groups, then
// with each group its competitors (transponders reset on request) and its runs, their dates
// moved by the whole days between the two events' start days, and at last the merges of the
// copied groups, rebuilt over the copies of their runs.
//
// Each record that others depend on is recognised by CreatedRecordMatcher: a group only when it
// was added after our commit with our name in the target event, a run only with our name, in
// the copy of its group and on the date we sent; never by the order of arrival alone. The next
// group is sent once the previous one is back. Finish waits until every group and run is back
// and the merges are saved; after kCancelAfterUs without an answer the operator may give up,
// and is told which groups and runs were not created (merges over a run not created are then
// reported as not copied).
//
// A merge whose results are not all runs of the copied groups (a run of another group, a merge)
// is not built at all; its name is reported.
class CCopyGroupItem : private CCompetitorsObserver {
public:
    CCopyGroupItem();
    ~CCopyGroupItem() override;
    CCopyGroupItem(const CCopyGroupItem&) = delete;
    CCopyGroupItem& operator=(const CCopyGroupItem&) = delete;

    // The store, not owned; it outlives the item.
    void SetData(CRMComm* comm);
    void SetTargetEvent(uint32_t eventId) { m_targetEvent = eventId; }
    uint32_t GetTargetEvent() const { return m_targetEvent; }
    void SetSourceEvent(uint32_t eventId) { m_sourceEvent = eventId; }
    uint32_t GetSourceEvent() const { return m_sourceEvent; }
    void SetCopyCompetitors(bool on) { m_copyCompetitors = on; }
    bool GetCopyCompetitors() const { return m_copyCompetitors; }
    void SetResetTransponders(bool on) { m_resetTransponders = on; }
    bool GetResetTransponders() const { return m_resetTransponders; }
    void SetCopyMerges(bool on) { m_copyMerges = on; }
    bool GetCopyMerges() const { return m_copyMerges; }

    // The groups of the source event that are not deleted, in store order.
    std::vector<uint32_t> SourceGroups() const;
    // A source group to copy, in the order added.
    void AddGroup(uint32_t groupId);
    // Forgets the groups added, before Start (the operator went back to choose again).
    void ClearGroups();
    // Sends the first group; the rest follow as the server confirms.
    void Start();

    // Whether Finish may close the wizard: everything was copied, or the operator gave up.
    bool IsFinishAllowed() const;
    bool IsWaiting() const;
    bool IsOverdue() const;
    // Gives up what is still unconfirmed or unsent; the names of the groups and runs not
    // created. Merges are copied as far as their runs were.
    std::vector<std::string> GiveUp();

    // The names of the merges not copied, each followed by CR LF.
    std::string GetMergeErrors() const { return m_mergeErrors; }
    // The copy of a source group or run; kNoId when there is none.
    uint32_t GetCopyOf(uint32_t sourceId) const;

    // A run's date moved by the whole local days from the source event's start day to the
    // target event's: the time of day stays, across a change to or from summer time too.
    static uint32_t ShiftByDays(uint32_t runDate, uint32_t sourceStart, uint32_t targetStart);

    static constexpr uint32_t kNoId = 0xFFFFFFFF;

private:
    enum class Phase { kIdle, kCopying, kDone, kGivenUp };
    // What each ticket of the matcher stands for.
    struct Sent {
        uint32_t sourceId;
        bool isGroup;
    };

    void SendNextGroup();
    void OnCreated(CreatedRecordMatcher::Ticket ticket, uint32_t id);
    void GroupCreated(uint32_t sourceGroup, uint32_t copyId);
    void CopyCompetitors(uint32_t sourceGroup, uint32_t copyId);
    void CopyRuns(uint32_t sourceGroup, uint32_t copyId);
    // Once nothing waits any more: the merges, then done.
    void FinishWhenSettled();
    void CopyMerges();
    void WatchCompetitors(uint32_t groupId, bool watch);

    CRMComm* m_comm = nullptr;
    std::unique_ptr<CreatedRecordMatcher> m_matcher;
    std::map<CreatedRecordMatcher::Ticket, Sent> m_sent;
    std::deque<uint32_t> m_queue;
    // The group sent and not back yet; kNoId when none.
    uint32_t m_pendingGroup = kNoId;
    // The groups whose competitor lists this item keeps open.
    std::vector<uint32_t> m_watched;
    std::map<uint32_t, uint32_t> m_idMap;
    std::vector<uint32_t> m_merges;
    std::string m_mergeErrors;
    uint32_t m_targetEvent = kNoId;
    uint32_t m_sourceEvent = kNoId;
    bool m_copyCompetitors = false;
    bool m_resetTransponders = false;
    bool m_copyMerges = true;
    Phase m_phase = Phase::kIdle;
};
