/*
 * Tells clients of changes to a run and its ranges, serves the consoles that opened the run, and
 * schedules a recalculation when a modification touches a setting that counts for the results.
 * OnBeforeModify must run before the new values are set and OnModified after, since the second
 * compares the run with what the first saved. Opening is left to m_opening: the lists count as
 * loaded once the announcements are reloaded while competitors are present, and until then changes
 * to them are not forwarded. Record and range messages go through the host and do not depend on
 * that state.
 */
#include "server/results/RMRun.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/VxObject.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"
#include "core/model/AnnouncementContainer.h"
#include "core/model/BaseAnnouncement.h"
#include "core/model/BaseRange.h"
#include "server/results/RecordClients.h"
#include "server/results/ResultModelHost.h"

#include <string>
#include <vector>

// A module that is no CResultModelHost leaves m_host null, which silences the record and range
// messages but not the recalculation. The callbacks hold this, so the run must not move while
// m_opening exists.
CRMRun::CRMRun(CBaseModule* module, CBaseDataCommInterface* data)
    : CRun(module, data),
      m_module(module),
      m_host(dynamic_cast<CResultModelHost*>(module)),
      m_opening(
          module, DM_OpenRun, [this] { UpdateSubscription(); },
          [this](CVxBuffer& buffer) { WriteOpenAnswer(buffer); }) {}

CRMRun::~CRMRun() = default;

void CRMRun::OnRunRead(int64_t requestNumber) {
    if (m_host == nullptr)
        return;
    CMessage message(DM_AddRun, 0, 0, 0);
    message.SetRequestTag(requestNumber);
    WriteVxObject(message, *this);
    m_host->Broadcast(message, false);
}

// Keeps copies of the settings that ResultSettingsChanged compares. A setting added to that test
// needs its copy here too, or it would be compared with an outdated value.
void CRMRun::OnBeforeModify() {
    m_savedFlags = GetFlags();
    m_savedMinimumLapTime = GetMinimumLapTime();
    m_savedRaceTime = GetRaceTime();
    m_savedRaceDistance = GetRaceDistance();
    m_savedType = GetType();
    m_savedParameters = GetExtraSettings();
    m_savedIgnoredTimelines = GetIgnoredTimelines();
}

// Flags are masked first, so a change in a bit outside kRecalculationFlags does not count. One
// difference is enough: a minimum lap time that goes from 10 to 12 gives true, and so do ignored
// timelines saved as 3, 5 and now 5, 3.
bool CRMRun::ResultSettingsChanged() {
    // The order of the ignored timelines counts too: it is the order the table applies them.
    return (m_savedFlags & kRecalculationFlags) != (GetFlags() & kRecalculationFlags) ||
           m_savedMinimumLapTime != GetMinimumLapTime() || m_savedRaceTime != GetRaceTime() ||
           m_savedRaceDistance != GetRaceDistance() || m_savedType != GetType() ||
           !m_savedParameters.IsEqual(GetExtraSettings()) ||
           m_savedIgnoredTimelines != GetIgnoredTimelines();
}

void CRMRun::OnModified(int64_t requestNumber) {
    if (m_host != nullptr) {
        CMessage message(DM_ModifyRun, 0, 0, 0);
        message.SetRequestTag(requestNumber);
        WriteVxObject(message, *this);
        m_host->Broadcast(message, false);
    }
    // Stands outside the host test, so that results are recalculated even when there is nobody to
    // broadcast to.
    if (ResultSettingsChanged())
        ScheduleRecalculation();
}

// Finds the range by its address, not its contents, so an equal copy is not found and gives -1.
// The index is how the modify and delete messages name a range.
int32_t CRMRun::RangeIndex(const CBaseRange* range) {
    CObjectVector<CBaseRange>& ranges = GetRanges();
    for (size_t i = 0; i < ranges.GetCount(); ++i) {
        if (ranges.GetAt(i) == range)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// Sends the run id and the whole range but no index, unlike a modification.
void CRMRun::OnRangeAdded(CBaseRange* range, int64_t requestNumber) {
    if (m_host == nullptr)
        return;
    CMessage message(DM_AddRange, 0, 0, 0);
    message.SetRequestTag(requestNumber);
    message.PutUInt32(GetId());
    range->Serialize(message, false);
    m_host->Broadcast(message, true);
}

void CRMRun::OnRangeModified(CBaseRange* range, int64_t requestNumber) {
    const int32_t index = RangeIndex(range);
    if (m_host == nullptr || index < 0)
        return;
    CMessage message(DM_ModifyRange, 0, 0, 0);
    message.SetRequestTag(requestNumber);
    message.PutUInt32(GetId()).PutInt32(index);
    range->Serialize(message, false);
    m_host->Broadcast(message, true);
}

// The range must still be in GetRanges() at this point: once taken out, it gives -1 and no message
// is sent. Removing the second of three ranges sends index 1.
void CRMRun::OnRangeRemoved(CBaseRange* range, int64_t requestNumber) {
    const int32_t index = RangeIndex(range);
    if (m_host == nullptr || index < 0)
        return;
    CMessage message(DM_DeleteRange, 0, 0, 0);
    message.SetRequestTag(requestNumber);
    message.PutUInt32(GetId()).PutInt32(index);
    m_host->Broadcast(message, true);
}

// ---------------------------------------------------------------------------------------------
// Consoles that opened the run

bool CRMRun::HasListUsers() const {
    return m_opening.HasListUsers();
}

void CRMRun::UpdateSubscription() {
    CRun::UpdateSubscription();
    // Checked after the base call, to see what it left of the list. Without competitors the
    // opening goes back to unloaded, so changes are held back until the lists have come again.
    if (GetCompetitors() == nullptr)
        m_opening.SetUnloaded();
}

size_t CRMRun::CountClients() const {
    return m_opening.CountClients();
}

void CRMRun::WriteOpenAnswer(CVxBuffer& buffer) {
    buffer.PutUInt32(GetId());
    if (m_opening.IsLoaded()) {
        WriteCompetitors(buffer);
        WriteAnnouncements(buffer);
    } else {
        // Two zero counts, one for the competitors and one for the announcements, keep the layout
        // readable for a console whose lists did not come.
        buffer.PutInt32(0).PutInt32(0);
    }
}

std::unique_ptr<CMessage> CRMRun::Open(const CMessage& request, uint32_t nowMs) {
    return m_opening.Open(request, nowMs);
}

void CRMRun::Close(uint16_t module, uint32_t process, ComputerId computer) {
    m_opening.Close(module, process, computer);
}

void CRMRun::CheckLoadTimeout(uint32_t nowMs) {
    if (!m_opening.IsOverdue(nowMs))
        return;
    if (m_module != nullptr) {
        m_module->WriteLog("resultmanager",
                           "The data manager did not send the competitors of run " +
                               std::to_string(GetId()) +
                               " in time; the consoles get empty lists and the next opening "
                               "asks again.",
                           10, 0);
    }
    // Comes after the log entry and ends the wait, with WriteOpenAnswer supplying the empty lists.
    m_opening.GiveUp();
}

// Completes the loading of a run, which needs both lists. Competitors alone do not complete it, as
// OnCompetitorsAdded sets nothing, and a reload that finds no competitors leaves the consoles
// waiting.
void CRMRun::OnAnnouncementsReloaded(int64_t /*requestNumber*/) {
    if (m_opening.IsLoaded() || GetCompetitors() == nullptr)
        return;
    // The data manager's answer to the opening: competitors and announcements are there.
    m_opening.SetLoaded();
}

// Sends one message for each announcement in the container's changed or removed list, with the run
// id in front. Without consoles or a container it does nothing.
void CRMRun::SendAnnouncements(uint16_t id, bool removed, int64_t requestNumber) {
    CAnnouncementContainer* announcements = GetAnnouncements();
    CRecordClients* clients = m_opening.GetClients();
    if (clients == nullptr || announcements == nullptr)
        return;
    CObjectVector<CBaseAnnouncement>& list =
        removed ? announcements->GetRemoved() : announcements->GetChanged();
    // GetNext takes no position, so the list itself keeps the place of the walk. Gathering the
    // pointers first keeps that walk apart from the serializing and sending; the vector does not
    // own the records.
    std::vector<CBaseAnnouncement*> records;
    for (CBaseAnnouncement* a = list.GetFirst(); a != nullptr; a = list.GetNext()) {
        records.push_back(a);
    }
    for (CBaseAnnouncement* announcement : records) {
        CMessage message(id, 0, 0, 0);
        message.SetRequestTag(requestNumber);
        message.PutUInt32(GetId());
        if (removed) {
            message.PutUInt32(announcement->GetId());
        } else {
            announcement->Serialize(message, false);
        }
        clients->SendToClients(message);
    }
}

void CRMRun::OnAnnouncementAdded(int64_t requestNumber) {
    // Before loading is complete the consoles are still waiting for an answer that holds the full
    // list, so a separate message would give them the same announcement twice. The other
    // announcement and competitor hooks keep to the same rule.
    if (m_opening.IsLoaded())
        SendAnnouncements(DM_AddAnnouncement, false, requestNumber);
}

void CRMRun::OnAnnouncementModified(int64_t requestNumber) {
    if (m_opening.IsLoaded())
        SendAnnouncements(DM_ModifyAnnouncement, false, requestNumber);
}

void CRMRun::OnAnnouncementRemoved(int64_t requestNumber) {
    if (m_opening.IsLoaded())
        SendAnnouncements(DM_DeleteAnnouncement, true, requestNumber);
}

void CRMRun::OnCompetitorsAdded(int64_t requestNumber) {
    // Before the lists are loaded this is the answer to the opening, which nobody has yet.
    CRecordClients* clients = m_opening.GetClients();
    if (m_opening.IsLoaded() && clients != nullptr) {
        clients->SendCompetitors(DM_AddCompetitor, GetId(), GetCompetitors(), false,
                                   requestNumber);
    }
}

void CRMRun::OnCompetitorsModified(int64_t requestNumber) {
    CRecordClients* clients = m_opening.GetClients();
    if (m_opening.IsLoaded() && clients != nullptr) {
        clients->SendCompetitors(DM_ModifyCompetitor, GetId(), GetCompetitors(), false,
                                   requestNumber);
    }
}

// Uses the same test as the other two competitor hooks: the lists must be loaded and a client list
// must exist, since GetClients can return null.
void CRMRun::OnCompetitorsRemoved(int64_t requestNumber) {
    CRecordClients* clients = m_opening.GetClients();
    if (m_opening.IsLoaded() && clients != nullptr) {
        clients->SendCompetitors(DM_DeleteCompetitor, GetId(), GetCompetitors(), true,
                                   requestNumber);
    }
}
