/*
 * Passes the changes of a track on to the result manager's clients and works out what they mean
 * for the runs on it. Each notification sends its message first and looks at the runs afterwards.
 * The hooks called before a modification save the few values that matter, and the hook called
 * after it compares the track or section with them. Those saved fields hold one pending change at
 * a time, so a modification has to be finished before the next one begins. Without a host nothing
 * is sent or reset, yet the recalculation still reaches the runs.
 */
#include "server/results/RMTrack.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/VxObject.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/Section.h"
#include "core/model/Timeline.h"
#include "core/model/TrackRecord.h"
#include "server/results/RMRun.h"
#include "server/results/ResultModelHost.h"

#include <vector>

namespace {

// The runs of the store whose track is this one; collected first, as what a run does may walk
// the store again.
std::vector<CBaseRun*> RunsOn(CBaseDataCommInterface* data, const CBaseTrack* track) {
    std::vector<CBaseRun*> runs;
    if (data == nullptr)
        return runs;
    for (CBaseRun* run = data->GetFirstRun(); run != nullptr; run = data->GetNextRun()) {
        // The run's track is that of its top-level event, which may have changed since.
        if (auto* live = dynamic_cast<CRun*>(run))
            live->ResolveLinks();
        // Tracks are compared by address, so a run counts when it points at this very object, not
        // at another track with equal values.
        if (run->GetTrack() == track)
            runs.push_back(run);
    }
    return runs;
}

}  // namespace

// A module of another type leaves m_host null, which makes the sends and the client reset return
// early.
CRMTrack::CRMTrack(CBaseModule* module, CBaseDataCommInterface* data)
    : CTrack(module, data), m_host(dynamic_cast<CResultModelHost*>(module)), m_data(data) {}

CRMTrack::~CRMTrack() = default;

void CRMTrack::SendTrack(uint16_t id, int64_t tag) {
    if (m_host == nullptr)
        return;
    CMessage message(id, 0, 0, 0);
    message.SetRequestTag(tag);
    WriteVxObject(message, *this);
    // False includes the light clients; SendChild passes true and leaves them out.
    m_host->Broadcast(message, false);
}

void CRMTrack::SendChild(uint16_t id, CVxObject& child, int64_t tag) {
    if (m_host == nullptr)
        return;
    CMessage message(id, 0, 0, 0);
    message.SetRequestTag(tag);
    message.PutUInt32(GetId());
    WriteVxObject(message, child);
    m_host->Broadcast(message, true);
}

void CRMTrack::CheckRunsInUse() {
    if (m_host == nullptr)
        return;
    for (CBaseRun* run : RunsOn(m_data, this)) {
        // One observed run is enough: the reset reaches all clients at once, so the other runs
        // need no look.
        if (run->CResultsSubject::GetObserverCount() > 0) {
            m_host->ResetClients();
            return;
        }
    }
}

void CRMTrack::OnTrackAdded(int64_t tag) {
    SendTrack(DM_AddTrack, tag);
}

void CRMTrack::OnBeforeTrackModified() {
    m_savedLength = GetLength();
    m_savedPhotocellSeparation = GetPhotocellSeparation();
    m_savedPhotocellTimeout = GetPhotocellTimeout();
}

void CRMTrack::OnTrackModified(int64_t tag) {
    SendTrack(DM_ModifyTrack, tag);
    // The length is compared exactly, so 4250.0 against 4250.5 counts as a change. A modification
    // that leaves all three values as saved ends here, after the broadcast.
    if (GetLength() == m_savedLength && GetPhotocellSeparation() == m_savedPhotocellSeparation &&
        GetPhotocellTimeout() == m_savedPhotocellTimeout) {
        return;
    }
    // Speeds and photocell pairing depend on them.
    for (CBaseRun* run : RunsOn(m_data, this)) {
        if (auto* resultRun = dynamic_cast<CRMRun*>(run))
            resultRun->ScheduleRecalculation();
    }
}

void CRMTrack::OnTimelineAdded(CTimeline* timeline, int64_t tag) {
    // The message has to go before the check: a reset empties the client lists, and a message sent
    // after it would reach nobody.
    SendChild(DM_AddTimeline, *timeline, tag);
    CheckRunsInUse();
}

void CRMTrack::OnBeforeTimelineModified(CTimeline* /*timeline*/) {}

void CRMTrack::OnTimelineModified(CTimeline* timeline, int64_t tag) {
    SendChild(DM_ModifyTimeline, *timeline, tag);
}

// The whole record is written for a removal too, so the timeline must still exist during this
// call; the same holds for sections and track records.
void CRMTrack::OnTimelineRemoved(CTimeline* timeline, int64_t tag) {
    SendChild(DM_DeleteTimeline, *timeline, tag);
    CheckRunsInUse();
}

void CRMTrack::OnSectionAdded(CSection* section, int64_t tag) {
    SendChild(DM_AddSection, *section, tag);
    CheckRunsInUse();
}

void CRMTrack::OnBeforeSectionModified(CSection* section, int64_t /*tag*/) {
    m_savedEntryTimeline = section->GetEntryTimelineId();
    m_savedExitTimeline = section->GetExitTimelineId();
}

void CRMTrack::OnSectionModified(CSection* section, int64_t tag) {
    SendChild(DM_ModifySection, *section, tag);
    // Moving the exit from timeline 3 to timeline 5 leads to the check; a change of the section's
    // other fields is just forwarded.
    if (section->GetEntryTimelineId() != m_savedEntryTimeline ||
        section->GetExitTimelineId() != m_savedExitTimeline) {
        CheckRunsInUse();
    }
}

void CRMTrack::OnSectionRemoved(CSection* section, int64_t tag) {
    SendChild(DM_DeleteSection, *section, tag);
    CheckRunsInUse();
}

void CRMTrack::OnTrackRecordAdded(CTrackRecord* record, int64_t tag) {
    SendChild(DM_AddTrackRecord, *record, tag);
}

void CRMTrack::OnBeforeTrackRecordModified(CTrackRecord* /*record*/) {}

void CRMTrack::OnTrackRecordModified(CTrackRecord* record, int64_t tag) {
    SendChild(DM_ModifyTrackRecord, *record, tag);
}

void CRMTrack::OnTrackRecordRemoved(CTrackRecord* record, int64_t tag) {
    SendChild(DM_DeleteTrackRecord, *record, tag);
}
