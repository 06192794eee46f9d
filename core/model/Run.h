#pragma once

#include "core/model/AnnouncementContainerCallback.h"
#include "core/model/BaseRun.h"
#include "core/model/ModifyRange.h"
#include "core/model/ModifyVector.h"

#include <cstdint>
#include <memory>

class CAnnouncementsObserver;
class CBaseDataCommInterface;
class CBaseCompetitor;
class CBaseModule;
class CBaseTimeline;
class CCompetitorsObserver;
class CMessage;
class CModifyAnnouncement;
class CModifyCompetitor;
class CModifyPassing;
class CPassingList;
class CVxBuffer;

// A run as the data store of a data-manager connection keeps it: the run record with what is
// fetched on demand. Its competitors and announcements are held while anybody observes either:
// the first observer opens them with the data manager, the last one closes them. Its passings
// are held once they were asked for, and then follow the data manager's passing messages. The
// run applies the data manager's messages for it, sends its own requests and pending changes,
// and tells its observers; the hooks are for subclasses.
//
// Used on the thread of the module that owns the data store.
class CRun : public CBaseRun {
public:
    // Neither is owned.
    CRun(CBaseModule* module, CBaseDataCommInterface* dataStore);
    // Deletes the lists and the passings without closing them with the data manager.
    ~CRun() override;
    CRun(const CRun&) = delete;
    CRun& operator=(const CRun&) = delete;

    // Applies a message for this run whose run id the data store has read. Messages for lists
    // that are closed, and passing messages that were not asked for, are ignored. A short or
    // corrupt message is logged and gives false.
    bool HandleMessage(CMessage& message);
    // Reads the record from a new-run message or the bulk load. Except for the bulk load the
    // hook and the data store's run observers are told; whether they were. A short or corrupt
    // record changes nothing and is logged.
    bool ReadRecord(CMessage& message);
    // Replaces the ranges by a count and that many ranges. A short or corrupt list changes
    // nothing, is logged and gives false.
    bool ReadRanges(CMessage& message);
    void DeleteAllRanges();
    // Finds the run's event, and the track of the event's top-level event, in the data store.
    void ResolveLinks();
    // The timeline of the id on the run's track; null without a track or a match.
    CBaseTimeline* FindTimeline(uint32_t timelineId);
    // The run's competitor of the id while its competitor list is open; null otherwise.
    CBaseCompetitor* FindCompetitor(uint32_t competitorId) const;

    // Asks the data manager for the run's passings unless a request is outstanding.
    void RequestPassings();
    // Drops the held passings and has the data manager send the run again, when the passings
    // are held or asked for; whether the request was sent.
    bool RefreshPassings();
    // Deletes the held passings; they are no longer followed until asked for again.
    void ClearPassings();
    bool ArePassingsLoaded() const { return m_passingsLoaded; }
    bool ArePassingsRequested() const { return m_passingsRequested; }
    // Empties the vector and fills it in id order with the run's passings, or those of one
    // competitor (kAllCompetitors for all).
    static constexpr uint32_t kAllCompetitors = 0xFFFFFFFF;
    void GetPassings(CObjectVector<CBasePassing>& passings, uint32_t competitorId);
    CBasePassing* GetFirstPassing() override;
    CBasePassing* GetNextPassing() override;
    CBasePassing* FindPassing(uint32_t passingId) override;
    size_t GetPassingCount() override;
    // Pending passings, owned by the passing list until the commit.
    CModifyPassing* NewPassing();
    CModifyPassing* ModifyPassing(uint32_t passingId);

    // A new range queued as an addition; the caller fills it in place.
    CModifyRange* NewRange();
    // A copy of one of the run's ranges, carrying its index, queued as a modification; null
    // when the range is not the run's.
    CModifyRange* ModifyRange(CBaseRange* range);
    // Asks the data manager at once to delete one of the run's ranges; nothing when it is not
    // the run's.
    void DeleteRange(CBaseRange* range);
    // Sends each pending range addition and modification with the request number, then drops
    // every pending range.
    void CommitRanges(int64_t requestNumber);
    // Commits the pending passings, ranges, announcements and competitors, in that order.
    void CommitChanges(int64_t requestNumber);
    void CommitCompetitors(int64_t requestNumber);
    // Drops what CommitChanges would send, unsent.
    void DiscardChanges();

    // Forwarded to the open lists; null or nothing while they are closed.
    CModifyCompetitor* NewCompetitor();
    CModifyCompetitor* ModifyCompetitor(uint32_t competitorId);
    void DeleteCompetitor(uint32_t competitorId);
    CModifyAnnouncement* NewAnnouncement();
    CModifyAnnouncement* ModifyAnnouncement(uint32_t announcementId);
    void DeleteAnnouncement(uint32_t announcementId);

    // Each a count and the records: competitors and announcements in id order, ranges in list
    // order. WriteCompetitors writes nothing at all while the lists are closed.
    void WriteCompetitors(CVxBuffer& buffer);
    void WriteAnnouncements(CVxBuffer& buffer);
    void WriteRanges(CVxBuffer& buffer);

    // The competitors and announcements subjects: an observer that joins open lists hears
    // kChangeReloaded at once; the first observer of either opens the lists and hears of them
    // with the data manager's reply.
    void Attach(CCompetitorsObserver* observer) override;
    void Detach(CCompetitorsObserver* observer) override;
    void Attach(CAnnouncementsObserver* observer) override;
    void Detach(CAnnouncementsObserver* observer) override;
    // The other subjects attach as the base run does.
    using CPassingsSubject::Attach;
    using CPassingsSubject::Detach;
    using CRangesSubject::Attach;
    using CRangesSubject::Detach;
    using CResultsSubject::Attach;
    using CResultsSubject::Detach;

    // The competitor list's changes: the hook, then the competitors subject.
    void CompetitorsAdded(int64_t requestNumber) override;
    void CompetitorsModified(int64_t requestNumber) override;
    void CompetitorsRemoved(int64_t requestNumber) override;

    virtual void OnRunRead(int64_t /*requestNumber*/) {}
    virtual void OnBeforeModify() {}
    virtual void OnModified(int64_t /*requestNumber*/) {}
    virtual void OnRangeAdded(CBaseRange* /*range*/, int64_t /*requestNumber*/) {}
    virtual void OnRangeModified(CBaseRange* /*range*/, int64_t /*requestNumber*/) {}
    // Called while the range is still in the run's list.
    virtual void OnRangeRemoved(CBaseRange* /*range*/, int64_t /*requestNumber*/) {}
    virtual void OnAnnouncementsReloaded(int64_t /*requestNumber*/) {}
    virtual void OnAnnouncementAdded(int64_t /*requestNumber*/) {}
    virtual void OnAnnouncementModified(int64_t /*requestNumber*/) {}
    virtual void OnAnnouncementRemoved(int64_t /*requestNumber*/) {}
    virtual void OnCompetitorsAdded(int64_t /*requestNumber*/) {}
    virtual void OnCompetitorsModified(int64_t /*requestNumber*/) {}
    virtual void OnCompetitorsRemoved(int64_t /*requestNumber*/) {}
    virtual void OnSpareHook1() {}
    virtual void OnSpareHook2(uint32_t /*a*/, uint32_t /*b*/, uint32_t /*c*/) {}
    virtual void OnSpareHook3(uint32_t /*a*/, uint32_t /*b*/, uint32_t /*c*/) {}
    // Opens the lists for the first observer or other user and closes them after the last.
    virtual void UpdateSubscription();

protected:
    // Users of the competitor and announcement lists besides their observers (a subclass's own
    // clients).
    virtual bool HasListUsers() const { return false; }

private:
    // The run's side of its announcement container: the hook, then the announcements subject.
    class AnnouncementCallback : public CAnnouncementContainerCallback {
    public:
        explicit AnnouncementCallback(CRun& run) : m_run(run) {}
        void OnAnnouncementsLoaded(int64_t requestNumber) override;
        void OnAnnouncementAdded(int64_t requestNumber) override;
        void OnAnnouncementModified(int64_t requestNumber) override;
        void OnAnnouncementRemoved(int64_t requestNumber) override;

    private:
        CRun& m_run;
    };

    bool ApplyModification(CMessage& message);
    bool ApplyRangeMessage(CMessage& message);
    bool ApplyPassingMessage(CMessage& message);
    bool ApplyListReply(CMessage& message);
    // Refreshes what the passings subject says of the run.
    void UpdatePassingsSubject();
    // The index of the range in the run's list, or -1.
    int32_t IndexOfRange(const CBaseRange* range);
    bool Refuse(const CMessage& message);

    CBaseModule* m_module;
    CBaseDataCommInterface* m_dataStore;
    AnnouncementCallback m_announcementCallback{*this};
    std::unique_ptr<CPassingList> m_passings;
    bool m_passingsLoaded = false;
    bool m_passingsRequested = false;
    CModifyVector<CBaseRange, CModifyRange> m_rangeModifications;
};
