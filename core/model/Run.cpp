/*
 * Keeps a run in step with the data manager. HandleMessage hands each message to the run itself,
 * its ranges, passings, announcements or competitors, and observers are told once it is applied.
 * Local edits travel the other way: they gather as modifiable copies until CommitChanges sends
 * them or DiscardChanges drops them. The competitor and announcement containers exist only while
 * the lists are in use, which UpdateSubscription decides; the passing list lasts as long as the
 * run and takes passings only after a request or a restart.
 */
#include "core/model/Run.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"
#include "core/model/AnnouncementContainer.h"
#include "core/model/AnnouncementsObserver.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseRange.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrack.h"
#include "core/model/ChangeKinds.h"
#include "core/model/CompetitorContainer.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/PassingList.h"
#include "core/model/RecordLists.h"
#include "core/model/RecordMessages.h"

#include <utility>
#include <vector>

// Only the passing list is made here; the competitor and announcement containers stay null until
// UpdateSubscription opens the run.
CRun::CRun(CBaseModule* module, CBaseDataCommInterface* dataStore)
    : m_module(module),
      m_dataStore(dataStore),
      m_passings(std::make_unique<CPassingList>(module, dataStore, this)) {}

CRun::~CRun() {
    m_competitors.reset();
    m_announcements.reset();
    if (m_passings) {
        // Must come before the reset: it empties the list through m_passings and hands this run to
        // the data store.
        ClearPassings();
        m_passings.reset();
    }
    m_rangeModifications.ClearAll();
}

bool CRun::HandleMessage(CMessage& message) {
    switch (message.GetId()) {
        case DM_ModifyRun:
            return ApplyModification(message);
        case DM_AddRange:
        case DM_ModifyRange:
        case DM_DeleteRange:
            return ApplyRangeMessage(message);
        case DM_AddAnnouncement:
        case DM_ModifyAnnouncement:
        case DM_DeleteAnnouncement:
            // With the lists closed there is nothing to update, so the message counts as handled.
            if (m_announcements) {
                m_announcements->HandleMessage(message);
            }
            return !message.Failed();
        case DM_OpenRun:
            return ApplyListReply(message);
        case DM_GetPassings:
        case DM_AddPassings:
        case DM_ModifyPassings:
            return ApplyPassingMessage(message);
        default:
            // Every id not named above belongs to the competitors, and counts as handled while
            // their container does not exist.
            return m_competitors == nullptr || m_competitors->HandleMessage(message);
    }
}

bool CRun::Refuse(const CMessage& message) {
    LogRefusedMessage(m_module, message, "run");
    return false;
}

// The passings subject holds its own copy of the run id and the time rule, so this must follow
// every successful read of the record.
void CRun::UpdatePassingsSubject() {
    SetRunId(GetId());
    SetUseUtcTime(HasFlag(kFlagUtcPassingTimes));
}

bool CRun::ReadRecord(CMessage& message) {
    Serialize(message, true);
    if (message.Failed()) {
        return Refuse(message);
    }
    UpdatePassingsSubject();
    ResolveLinks();
    // False here does not mean a failed read: the record is filled in, but a bulk load or a run
    // without a store raises no notice of its own.
    if (IsDataManagerBulkForm(message.GetId()) || m_dataStore == nullptr) {
        return false;
    }
    const int64_t requestNumber = message.GetRequestTag();
    // The run's hook goes before the observers, so they find whatever it has updated.
    OnRunRead(requestNumber);
    m_dataStore->CRunsSubject::Notify(kChangeAdded, this, requestNumber);
    return true;
}

bool CRun::ApplyModification(CMessage& message) {
    // Called while the run still holds its old values, as the read below overwrites them.
    OnBeforeModify();
    // Kept from before the read, because the restart, the current run and the kind of change are
    // all judged by comparing old and new flags.
    const uint32_t oldFlags = GetFlags();
    Serialize(message, true);
    if (message.Failed()) {
        return Refuse(message);
    }
    UpdatePassingsSubject();
    ResolveLinks();
    // A restarted run starts its passings afresh and follows the new ones.
    if ((oldFlags & kFlagStopped) != 0 && !HasFlag(kFlagStopped)) {
        ClearPassings();
        // ClearPassings has just turned this flag off, so it is set afterwards; new passings are
        // then accepted without a request.
        m_passingsLoaded = true;
    }
    // True for a run that is started and for one whose started flag has just gone; a run that was
    // and stays unstarted leaves the current run alone.
    if (((oldFlags ^ GetFlags()) & kFlagStarted) != 0 || HasFlag(kFlagStarted)) {
        if (m_dataStore != nullptr) {
            m_dataStore->SetCurrentRun(this);
        }
    }
    const int64_t requestNumber = message.GetRequestTag();
    OnModified(requestNumber);
    const bool wasDeleted = (oldFlags & kFlagDeleted) != 0;
    const bool deleted = HasFlag(kFlagDeleted);
    // Deletion is a flag, and the object stays. Setting the flag is reported as a removal,
    // clearing it as an addition, and anything else as a modification.
    const int32_t kind = deleted == wasDeleted ? kChangeModified
                         : deleted             ? kChangeRemoved
                                               : kChangeAdded;
    if (m_dataStore != nullptr) {
        m_dataStore->CRunsSubject::Notify(kind, this, requestNumber);
    }
    return true;
}

bool CRun::ApplyRangeMessage(CMessage& message) {
    const int64_t requestNumber = message.GetRequestTag();
    if (message.GetId() == DM_AddRange) {
        auto range = std::make_unique<CBaseRange>();
        range->Serialize(message, true);
        if (message.Failed()) {
            return Refuse(message);
        }
        // From here on the run's list owns the range, until a delete message or DeleteAllRanges
        // frees it.
        CBaseRange* added = range.release();
        GetRanges().Add(added);
        OnRangeAdded(added, requestNumber);
        CRangesSubject::Notify(kChangeAdded, added, requestNumber);
        return true;
    }
    // Messages name an existing range by its place in the list; -1 stands until an index has been
    // read.
    int32_t index = -1;
    message.GetInt32(index);
    // Read into a separate object, so that a corrupt message leaves the range in the list as it
    // was.
    CBaseRange read;
    if (message.GetId() == DM_ModifyRange) {
        read.Serialize(message, true);
    }
    if (message.Failed()) {
        return Refuse(message);
    }
    CObjectVector<CBaseRange>& ranges = GetRanges();
    // The sign is tested first because a negative index would turn into a huge size_t.
    CBaseRange* range = index >= 0 ? ranges.GetAt(static_cast<size_t>(index)) : nullptr;
    if (range == nullptr) {
        return true;  // a range the run does not have
    }
    // The values are assigned into the existing object, so pointers to the range stay good across
    // a modification.
    if (message.GetId() == DM_ModifyRange) {
        *range = read;
        OnRangeModified(range, requestNumber);
        CRangesSubject::Notify(kChangeModified, range, requestNumber);
        return true;
    }
    // The hook sees the range still in its list, where its index names it.
    OnRangeRemoved(range, requestNumber);
    ranges.Remove(range);
    // Observers are given the pointer after the range has left the list but before it is deleted;
    // they must not keep it.
    CRangesSubject::Notify(kChangeRemoved, range, requestNumber);
    delete range;
    return true;
}

// Both containers read from the same message, competitors first, so the order is fixed and a
// refused competitor part ends the reading.
bool CRun::ApplyListReply(CMessage& message) {
    if (m_competitors && !m_competitors->HandleMessage(message)) {
        return false;
    }
    if (m_announcements) {
        m_announcements->HandleMessage(message);
    }
    return !message.Failed();
}

bool CRun::ApplyPassingMessage(CMessage& message) {
    switch (message.GetId()) {
        case DM_GetPassings:
            // A list nobody is waiting for is ignored, such as a reply that arrives after
            // RefreshPassings withdrew the request.
            if (!m_passingsRequested) {
                return true;
            }
            if (m_passings->GetCount() > 0) {
                ClearPassings();
            }
            // Set after ClearPassings, which turns it off; additions and modifications that follow
            // are now applied.
            m_passingsLoaded = true;
            m_passingsRequested = false;
            m_passings->OnPassings(message);
            break;
        case DM_AddPassings:
            // Before the full list has arrived, single additions have nothing to build on and are
            // dropped.
            if (m_passingsLoaded) {
                m_passings->OnPassings(message);
            }
            break;
        default:
            if (m_passingsLoaded) {
                m_passings->OnPassingsModified(message);
            }
            break;
    }
    return !message.Failed();
}

// Reads the whole list aside and replaces the run's ranges only when all of it arrived; after a
// failure the pointers in `read` free what was built.
bool CRun::ReadRanges(CMessage& message) {
    int32_t count = 0;
    std::vector<std::unique_ptr<CBaseRange>> read;
    if (GetListCount(message, count)) {
        for (int32_t i = 0; i < count && !message.Failed(); ++i) {
            auto range = std::make_unique<CBaseRange>();
            range->Serialize(message, true);
            read.push_back(std::move(range));
        }
    }
    if (message.Failed()) {
        return Refuse(message);
    }
    DeleteAllRanges();
    for (auto& range : read) {
        GetRanges().Add(range.release());
    }
    return true;
}

void CRun::DeleteAllRanges() {
    GetRanges().DeleteAll();
}

void CRun::ResolveLinks() {
    // Cleared first, so a lookup that fails leaves null instead of a link to the former event or
    // track.
    m_event = nullptr;
    m_track = nullptr;
    if (m_dataStore == nullptr) {
        return;
    }
    m_event = m_dataStore->FindEvent(GetEventId());
    if (m_event == nullptr) {
        return;
    }
    // The track is taken from the topmost event above the run's own, not from the run's event
    // itself.
    const CBaseEvent* root = m_dataStore->GetTopEvent(m_event);
    if (root != nullptr) {
        m_track = m_dataStore->FindTrack(root->GetTrackId());
    }
}

// Finds nothing while the lists are closed, even if the competitor exists on the server.
CBaseCompetitor* CRun::FindCompetitor(uint32_t competitorId) const {
    return m_competitors != nullptr ? m_competitors->GetCompetitors().Lookup(competitorId)
                                    : nullptr;
}

// Searches the timelines of the linked track one by one; null as long as ResolveLinks has found no
// track.
CBaseTimeline* CRun::FindTimeline(uint32_t timelineId) {
    if (m_track == nullptr) {
        return nullptr;
    }
    CObjectVector<CBaseTimeline>& timelines = m_track->GetTimelines();
    for (size_t i = 0; i < timelines.GetCount(); ++i) {
        CBaseTimeline* timeline = timelines.GetAt(i);
        if (timeline != nullptr && timeline->GetId() == timelineId) {
            return timeline;
        }
    }
    return nullptr;
}

void CRun::RequestPassings() {
    // One request at a time: further calls send nothing until the reply, or RefreshPassings,
    // clears the flag.
    if (m_passingsRequested) {
        return;
    }
    m_passingsRequested = true;
    SendRecordIdMessage(m_module, m_dataStore, DM_GetPassings, GetId());
}

bool CRun::RefreshPassings() {
    // With no passings asked for or held, there is nothing to refresh and nothing is sent.
    if (!m_passingsRequested && !m_passingsLoaded) {
        return false;
    }
    // Withdraws an open request. As ClearPassings turns off the loaded flag too, incoming passings
    // are ignored until they are requested again or the run restarts.
    m_passingsRequested = false;
    ClearPassings();
    return SendRecordIdMessage(m_module, m_dataStore, DM_RefreshRun, GetId());
}

void CRun::ClearPassings() {
    m_passings->DeleteAll();
    m_passingsLoaded = false;
    if (m_dataStore != nullptr) {
        // Told after the list is emptied, so a store that looks at the run finds no passings.
        m_dataStore->OnRunPassingsCleared(this);
    }
}

void CRun::GetPassings(CObjectVector<CBasePassing>& passings, uint32_t competitorId) {
    m_passings->GetPassings(passings, competitorId);
}

CBasePassing* CRun::GetFirstPassing() {
    return m_passings->GetFirst();
}

// Neither this call nor GetFirstPassing takes a position, so the list keeps it, and two walks at
// the same time disturb each other.
CBasePassing* CRun::GetNextPassing() {
    return m_passings->GetNext();
}

CBasePassing* CRun::FindPassing(uint32_t passingId) {
    return m_passings->Lookup(passingId);
}

size_t CRun::GetPassingCount() {
    return m_passings->GetCount();
}

CModifyPassing* CRun::NewPassing() {
    return m_passings->NewPassing();
}

CModifyPassing* CRun::ModifyPassing(uint32_t passingId) {
    return m_passings->ModifyPassing(passingId);
}

// Callers take any negative result as "not a range of this run".
int32_t CRun::IndexOfRange(const CBaseRange* range) {
    return range == nullptr ? -1 : static_cast<int32_t>(GetRanges().Find(range));
}

CModifyRange* CRun::NewRange() {
    return m_rangeModifications.New();
}

CModifyRange* CRun::ModifyRange(CBaseRange* range) {
    const int32_t index = IndexOfRange(range);
    if (index < 0) {
        return nullptr;
    }
    // The caller edits this copy; the run's own range changes only when a DM_ModifyRange message
    // is applied.
    CModifyRange* copy = m_rangeModifications.Modify(*range);
    // The message names the range by its index, so it is noted while the range is at hand.
    copy->SetIndex(index);
    return copy;
}

// Sent at once instead of waiting for CommitRanges. The range stays in the list until a
// DM_DeleteRange message comes in.
void CRun::DeleteRange(CBaseRange* range) {
    const int32_t index = IndexOfRange(range);
    if (index < 0 || m_module == nullptr || m_dataStore == nullptr) {
        return;
    }
    std::unique_ptr<CMessage> message = m_dataStore->NewMessage(DM_DeleteRange);
    if (message) {
        message->PutUInt32(GetId()).PutInt32(index);
        m_module->KernelSendMessage(std::move(message));
    }
}

void CRun::CommitRanges(int64_t requestNumber) {
    auto send = [this, requestNumber](uint16_t id, CModifyRange* range, bool withIndex) {
        if (m_module == nullptr || m_dataStore == nullptr) {
            return;
        }
        std::unique_ptr<CMessage> message = m_dataStore->NewMessage(id);
        if (!message) {
            return;
        }
        // Carries the caller's number with the message, so that a notice raised by a message with
        // the same tag can be matched to this commit.
        message->SetRequestTag(requestNumber);
        message->PutUInt32(GetId());
        // A new range has no place in the list yet; only a modified one is named by its index.
        if (withIndex) {
            message->PutInt32(range->GetIndex());
        }
        range->Serialize(*message, false);
        m_module->KernelSendMessage(std::move(message));
    };
    CObjectVector<CModifyRange>& additions = m_rangeModifications.GetAdditions();
    for (CModifyRange* range = additions.GetFirst(); range != nullptr;
         range = additions.GetNext()) {
        send(DM_AddRange, range, false);
    }
    CObjectVector<CModifyRange>& modifications = m_rangeModifications.GetModifications();
    for (CModifyRange* range = modifications.GetFirst(); range != nullptr;
         range = modifications.GetNext()) {
        send(DM_ModifyRange, range, true);
    }
    // The copies are freed even when nothing could be sent, so pointers from NewRange and
    // ModifyRange end here.
    m_rangeModifications.ClearAll();
}

// Sends every pending edit under one request number: passings, ranges, announcements, then
// competitors. A closed list has no edits to send.
void CRun::CommitChanges(int64_t requestNumber) {
    m_passings->CommitChanges(requestNumber);
    CommitRanges(requestNumber);
    if (m_announcements) {
        m_announcements->CommitChanges(GetId(), requestNumber);
    }
    CommitCompetitors(requestNumber);
}

// Drops pending edits without a message; a range deletion is not among them, as DeleteRange has
// already sent it.
void CRun::DiscardChanges() {
    m_passings->DiscardChanges();
    m_rangeModifications.ClearAll();
    if (m_announcements) {
        m_announcements->DiscardChanges();
    }
    if (m_competitors) {
        m_competitors->DiscardChanges();
    }
}

void CRun::CommitCompetitors(int64_t requestNumber) {
    if (m_competitors) {
        m_competitors->CommitChanges(GetId(), requestNumber);
    }
}

CModifyCompetitor* CRun::NewCompetitor() {
    return m_competitors ? m_competitors->NewCompetitor() : nullptr;
}

CModifyCompetitor* CRun::ModifyCompetitor(uint32_t competitorId) {
    return m_competitors ? m_competitors->ModifyCompetitor(competitorId) : nullptr;
}

void CRun::DeleteCompetitor(uint32_t competitorId) {
    if (m_competitors) {
        m_competitors->DeleteCompetitor(competitorId);
    }
}

CModifyAnnouncement* CRun::NewAnnouncement() {
    return m_announcements ? m_announcements->NewAnnouncement() : nullptr;
}

CModifyAnnouncement* CRun::ModifyAnnouncement(uint32_t announcementId) {
    return m_announcements ? m_announcements->ModifyAnnouncement(announcementId) : nullptr;
}

void CRun::DeleteAnnouncement(uint32_t announcementId) {
    if (m_announcements) {
        m_announcements->DeleteAnnouncement(announcementId);
    }
}

void CRun::WriteCompetitors(CVxBuffer& buffer) {
    if (m_competitors) {
        m_competitors->WriteCompetitors(buffer);
    }
}

void CRun::WriteAnnouncements(CVxBuffer& buffer) {
    if (m_announcements) {
        m_announcements->WriteAll(buffer);
    } else {
        // An empty list is still written as its count, so the reader finds the next field where it
        // expects it.
        buffer.PutInt32(0);
    }
}

// Writes the count and then each range, the same form that ReadRanges takes in.
void CRun::WriteRanges(CVxBuffer& buffer) {
    CObjectVector<CBaseRange>& ranges = GetRanges();
    buffer.PutInt32(static_cast<int32_t>(ranges.GetCount()));
    for (size_t i = 0; i < ranges.GetCount(); ++i) {
        ranges.GetAt(i)->Serialize(buffer, false);
    }
}

void CRun::Attach(CCompetitorsObserver* observer) {
    // Noted before UpdateSubscription, which may open the run and would make the answer true for
    // the first observer as well.
    const bool wasOpen = m_competitors != nullptr;
    CCompetitorsSubject::Attach(observer);
    UpdateSubscription();
    // An observer that joins an open run would have missed the loading, so it is told to reload at
    // once. The first one gets its notice when the lists arrive.
    if (wasOpen && observer != nullptr) {
        observer->OnCompetitorsChanged(kChangeReloaded, this, kNoRequestNumber);
    }
}

void CRun::Detach(CCompetitorsObserver* observer) {
    // The observer must be gone before UpdateSubscription counts who is left, or the run would
    // never close.
    CCompetitorsSubject::Detach(observer);
    UpdateSubscription();
}

void CRun::Attach(CAnnouncementsObserver* observer) {
    // Both containers are made together, so a run opened by a competitors observer already counts
    // as open here.
    const bool wasOpen = m_announcements != nullptr;
    CAnnouncementsSubject::Attach(observer);
    UpdateSubscription();
    if (wasOpen && observer != nullptr) {
        observer->OnAnnouncementsChanged(kChangeReloaded, this, kNoRequestNumber);
    }
}

void CRun::Detach(CAnnouncementsObserver* observer) {
    CAnnouncementsSubject::Detach(observer);
    UpdateSubscription();
}

// Compares the need for the lists with their presence and acts only on a difference: the first
// user opens the run and the last one to leave closes it. Calling it again without a change does
// nothing.
void CRun::UpdateSubscription() {
    const bool observed = CCompetitorsSubject::GetObserverCount() > 0 ||
                          CAnnouncementsSubject::GetObserverCount() > 0 || HasListUsers();
    if (observed) {
        if (!m_competitors) {
            // Both containers stand before DM_OpenRun is sent, so the reply has somewhere to go.
            m_competitors = std::make_unique<CCompetitorContainer>(m_module, m_dataStore, this);
            m_announcements = std::make_unique<CAnnouncementContainer>(m_module, m_dataStore,
                                                                       &m_announcementCallback);
            SendRecordIdMessage(m_module, m_dataStore, DM_OpenRun, GetId());
        }
    } else if (m_competitors) {
        SendRecordIdMessage(m_module, m_dataStore, DM_CloseRun, GetId());
        // Frees the lists and what they hold; pointers to competitors or announcements of this run
        // are no longer valid afterwards.
        m_announcements.reset();
        m_competitors.reset();
    }
}

void CRun::CompetitorsAdded(int64_t requestNumber) {
    // As in the two methods below, the run's own hook goes first, so observers read a run that is
    // already up to date.
    OnCompetitorsAdded(requestNumber);
    // The class name picks the competitors' Notify, since the run inherits one from each of its
    // subjects.
    CCompetitorsSubject::Notify(kChangeAdded, requestNumber);
}

void CRun::CompetitorsModified(int64_t requestNumber) {
    OnCompetitorsModified(requestNumber);
    CCompetitorsSubject::Notify(kChangeModified, requestNumber);
}

void CRun::CompetitorsRemoved(int64_t requestNumber) {
    OnCompetitorsRemoved(requestNumber);
    CCompetitorsSubject::Notify(kChangeRemoved, requestNumber);
}

// The announcement container reports to this helper and not to the run itself; each of its methods
// calls the run's hook and then the announcement observers.
void CRun::AnnouncementCallback::OnAnnouncementsLoaded(int64_t requestNumber) {
    m_run.OnAnnouncementsReloaded(requestNumber);
    m_run.CAnnouncementsSubject::Notify(kChangeReloaded, requestNumber);
}

void CRun::AnnouncementCallback::OnAnnouncementAdded(int64_t requestNumber) {
    m_run.OnAnnouncementAdded(requestNumber);
    m_run.CAnnouncementsSubject::Notify(kChangeAdded, requestNumber);
}

void CRun::AnnouncementCallback::OnAnnouncementModified(int64_t requestNumber) {
    m_run.OnAnnouncementModified(requestNumber);
    m_run.CAnnouncementsSubject::Notify(kChangeModified, requestNumber);
}

void CRun::AnnouncementCallback::OnAnnouncementRemoved(int64_t requestNumber) {
    m_run.OnAnnouncementRemoved(requestNumber);
    m_run.CAnnouncementsSubject::Notify(kChangeRemoved, requestNumber);
}
