/*
 * Plays the server towards a result-manager client, so that its store fills through the same
 * messages as in use. A map per record kind keeps the test's copy of each record. The Put, Rename
 * and Remove methods change that copy first, and the matching Send method then delivers it whole.
 * A record's first Put goes out as an addition, later changes as modifications, and a removal as a
 * modification with the deleted flag set.
 */
#include "tests/console/controls/RecordStoreFixture.h"

#include "core/comm/Data.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/VxBuffer.h"
#include "core/foundation/VxObject.h"
#include "tests/fakes/DataManagerForms.h"

// The greeting has to come before the acknowledgement that carries the full data set. What the
// client sent meanwhile is cleared, so a test's list of sent messages starts empty.
RecordStoreFixture::RecordStoreFixture() {
    m_rm.Greet();
    ServerForms::FullDataSet set;
    m_rm.Deliver(DM_ConnectAck, [&set](CVxBuffer& b) { set.WriteTo(b); });
    m_rm.ClearSent();
}

CBaseDataCommInterface& RecordStoreFixture::Store() {
    return *Comm().GetDataStore();
}

void RecordStoreFixture::PutTrack(uint32_t id, const std::string& name) {
    // Must be read before operator[] below, which inserts the id and would make each record look
    // known.
    const bool known = m_tracks.count(id) != 0;
    CModifyTrack& track = m_tracks[id];
    track.SetId(id);
    track.SetName(name);
    SendTrack(known ? DM_ModifyTrack : DM_AddTrack, id);
}

void RecordStoreFixture::PutEvent(uint32_t id, const std::string& name, uint32_t parent,
                                  uint32_t startDate, uint32_t track) {
    const bool known = m_events.count(id) != 0;
    CModifyEvent& event = m_events[id];
    event.SetId(id);
    event.SetEventName(name);
    event.SetParentId(parent);
    event.SetStartDate(startDate);
    event.SetTrackId(track);
    SendEvent(known ? DM_ModifyEvent : DM_AddEvent, id);
}

void RecordStoreFixture::PutRun(uint32_t id, const std::string& name, uint32_t eventId,
                                uint32_t startTime, uint32_t flags, uint8_t type,
                                bool dataBlock) {
    const bool known = m_runs.count(id) != 0;
    CModifyRun& run = m_runs[id];
    run.SetId(id);
    run.SetRunName(name);
    run.SetEventId(eventId);
    run.SetDateTime(startTime);
    run.SetFlags(flags);
    run.SetType(type);
    // Only adds a block: a later PutRun for the same id without one keeps the block of the earlier
    // call.
    if (dataBlock) {
        run.SetDataBlock("grid", {1, 2, 3});
    }
    SendRun(known ? DM_ModifyRun : DM_AddRun, id);
}

void RecordStoreFixture::PutMerge(uint32_t id, const std::string& name, uint32_t eventId,
                                  uint8_t flags, int32_t value) {
    const bool known = m_merges.count(id) != 0;
    CModifyMerge& merge = m_merges[id];
    merge.SetId(id);
    merge.SetName(name);
    merge.SetEventId(eventId);
    merge.SetFlags(flags);
    merge.SetValue(value);
    SendMerge(known ? DM_ModifyMerge : DM_AddMerge, id);
}

// The id must come from an earlier PutEvent. For an unknown one, operator[] would create a record
// whose id was never set and send it as a modification.
void RecordStoreFixture::RenameEvent(uint32_t id, const std::string& name) {
    m_events[id].SetEventName(name);
    SendEvent(DM_ModifyEvent, id);
}

void RecordStoreFixture::RenameRun(uint32_t id, const std::string& name) {
    m_runs[id].SetRunName(name);
    SendRun(DM_ModifyRun, id);
}

void RecordStoreFixture::RemoveTrack(uint32_t id) {
    m_tracks[id].SetFlags(m_tracks[id].GetFlags() | CBaseTrack::kDeleted);
    SendTrack(DM_ModifyTrack, id);
}

// The flag is added to the others and stays in the kept copy. PutEvent doesn't touch flags, so a
// removed event stays removed when put again, whereas PutRun overwrites them.
void RecordStoreFixture::RemoveEvent(uint32_t id) {
    m_events[id].SetFlags(m_events[id].GetFlags() | CBaseEvent::kFlagDeleted);
    SendEvent(DM_ModifyEvent, id);
}

void RecordStoreFixture::RemoveRun(uint32_t id) {
    m_runs[id].SetFlags(m_runs[id].GetFlags() | CBaseRun::kFlagDeleted);
    SendRun(DM_ModifyRun, id);
}

void RecordStoreFixture::RemoveMerge(uint32_t id) {
    m_merges[id].SetFlags(m_merges[id].GetFlags() | CBaseMerge::kDeleted);
    SendMerge(DM_ModifyMerge, id);
}

void RecordStoreFixture::SendTrack(uint16_t id, uint32_t trackId) {
    m_rm.Deliver(id, [&](CVxBuffer& b) { WriteVxObject(b, m_tracks[trackId]); });
}

void RecordStoreFixture::SendEvent(uint16_t id, uint32_t eventId) {
    m_rm.Deliver(id, [&](CVxBuffer& b) { WriteVxObject(b, m_events[eventId]); });
}

void RecordStoreFixture::SendRun(uint16_t id, uint32_t runId) {
    m_rm.Deliver(id, [&](CVxBuffer& b) { WriteVxObject(b, m_runs[runId]); });
}

void RecordStoreFixture::SendMerge(uint16_t id, uint32_t mergeId) {
    m_rm.Deliver(id, [&](CVxBuffer& b) { WriteVxObject(b, m_merges[mergeId]); });
}
