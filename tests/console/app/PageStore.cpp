/*
 * Plays the server for one client: the Put and Open methods serialize records and deliver them as
 * messages, so the store is filled by the client's own message handling. The constructor connects
 * first, and everything else builds on that connection. Put methods remember the ids they have
 * sent and use that to choose between an add and a modify message. The two record sets at the end
 * are built from Put calls and finish by clearing the sent messages, so a test sees only its own
 * traffic.
 */
#include "tests/console/app/PageStore.h"

#include "console/app/ResultPageModel.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/VxBuffer.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseRun.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyMerge.h"
#include "core/model/ModifyMergeRow.h"
#include "core/model/ModifyRun.h"
#include "core/model/event.h"
#include "tests/fakes/DataManagerForms.h"

#include <cstdio>

PageStore::PageStore() {
    // The greeting comes before the acknowledgement, which carries a data set with nothing filled
    // in. Messages sent while connecting are then dropped, so Sent starts empty.
    m_rm.Greet();
    ServerForms::FullDataSet set;
    m_rm.Deliver(DM_ConnectAck, [&set](CVxBuffer& b) { set.WriteTo(b); });
    m_rm.ClearSent();
}

CBaseDataCommInterface& PageStore::Store() {
    return *Comm().GetDataStore();
}

void PageStore::PutEvent(uint32_t id, const std::string& name, uint32_t parent, uint8_t flags) {
    CModifyEvent event;
    event.SetId(id);
    event.SetEventName(name);
    event.SetParentId(parent);
    event.SetTrackId(1);
    event.SetFlags(flags);
    // The insert fails for an id already in the set, so the first Put of 0x80000010 goes out as an
    // add and the second as a modify. Events, runs and merges share this set: an id must not be
    // reused across kinds, or its first message would be a modify.
    const bool known = !m_known.insert(id).second;
    m_rm.Deliver(known ? DM_ModifyEvent : DM_AddEvent,
                 [&](CVxBuffer& b) { WriteVxObject(b, event); });
}

void PageStore::PutRun(uint32_t id, const std::string& name, uint32_t group, uint32_t flags,
                       uint8_t type, bool gridCreated) {
    CModifyRun run;
    run.SetId(id);
    run.SetRunName(name);
    run.SetEventId(group);
    run.SetFlags(flags);
    run.SetType(type);
    // When false, the setting is left out rather than written as 0.
    if (gridCreated) {
        run.GetExtraSettings().SetInt("StartingGridCreated", 1);
    }
    const bool known = !m_known.insert(id).second;
    m_rm.Deliver(known ? DM_ModifyRun : DM_AddRun, [&](CVxBuffer& b) { WriteVxObject(b, run); });
}

void PageStore::PutMerge(uint32_t id, const std::string& name, uint32_t group, uint8_t flags,
                         int32_t live) {
    CModifyMerge merge;
    merge.SetId(id);
    merge.SetName(name);
    merge.SetEventId(group);
    merge.SetFlags(flags);
    // The live flag travels as the merge's value.
    merge.SetValue(live);
    const bool known = !m_known.insert(id).second;
    m_rm.Deliver(known ? DM_ModifyMerge : DM_AddMerge,
                 [&](CVxBuffer& b) { WriteVxObject(b, merge); });
}

void PageStore::OpenEvent(uint32_t eventId, uint32_t firstId, int count) {
    // Attached before the answer is delivered, so the event already has its observer when the
    // competitors arrive. For an unknown id only the attaching is skipped; the message still goes
    // out.
    if (Cevent* event = Comm().FindEvent(eventId)) {
        event->Attach(&m_eventLists);
    }
    m_rm.Deliver(DM_OpenEvent, [&](CVxBuffer& b) {
        b.PutUInt32(eventId).PutInt32(count);
        for (int index = 0; index < count; ++index) {
            // With a first id of 100 and a count of 3, the competitors are 100, 101 and 102, and
            // each one's number and last name are its id in decimal.
            const uint32_t id = firstId + static_cast<uint32_t>(index);
            CBaseCompetitor competitor;
            competitor.SetId(id);
            competitor.SetNumber(std::to_string(id));
            competitor.SetFirstName("Driver");
            competitor.SetLastName(std::to_string(id));
            competitor.Serialize(b, false);
        }
    });
}

void PageStore::OpenRun(uint32_t runId,
                        const std::vector<std::pair<uint32_t, double>>& competitors) {
    m_rm.Deliver(DM_OpenRun, [&](CVxBuffer& b) {
        // The count goes ahead of the competitors and must match the number serialized below.
        b.PutUInt32(runId).PutInt32(static_cast<int32_t>(competitors.size()));
        for (const auto& [id, points] : competitors) {
            CBaseCompetitor competitor;
            competitor.SetId(id);
            competitor.SetPoints(points);
            competitor.Serialize(b, false);
        }
        b.PutInt32(0);  // no announcements
    });
}

void PageStore::OpenMerge(uint32_t mergeId, const std::vector<Row>& rows) {
    m_rm.Deliver(DM_OpenMerge, [&](CVxBuffer& b) {
        b.PutUInt32(mergeId).PutInt32(static_cast<int32_t>(rows.size()));
        for (const Row& each : rows) {
            CModifyMergeRow row;
            row.SetRowKey(each.key);
            row.SetPoints(each.points);
            row.Serialize(b, false);
        }
        b.PutInt32(0);  // no announcements
    });
}

void ResultRecords::Put(PageStore& store, int32_t live) {
    store.PutEvent(kEvent, "Club Day");
    store.PutEvent(kGroup, "Seniors", kEvent);
    store.PutEvent(kOtherGroup, "Juniors", kEvent);
    // The flags make the three states: stopped alone is finished, started with stopped is running,
    // and none is not started.
    store.PutRun(kPractice, "Practice", kGroup, CBaseRun::kFlagStopped);
    store.PutRun(kQualifying, "Qualifying", kGroup, CBaseRun::kFlagStarted | CBaseRun::kFlagStopped,
                 CBaseRun::kTypeQualifying);
    store.PutRun(kRace, "Race", kGroup);
    store.PutRun(kFinal, "Final", kOtherGroup);
    store.PutMerge(kCalculated, "Points", kGroup, ResultPageModel::kMergeCalculated, live);
    store.PutMerge(kUncalculated, "Combined", kGroup);
    store.ClearSent();
}

void RegistrationRecords::Put(PageStore& store) {
    store.PutEvent(kEvent, "Club Day");
    store.PutEvent(kEmptyEvent, "Winter Cup");
    // This group is sent first and has the lowest id of the three, so code that takes the first
    // group without checking the flag would pick it.
    store.PutEvent(kDeletedGroup, "Old heats", kEvent, CBaseEvent::kFlagDeleted);
    store.PutEvent(kGroup, "Juniors", kEvent);
    store.PutEvent(kLaterGroup, "Seniors", kEvent);
    store.PutRun(kRun, "Heat 1", kGroup);
    store.ClearSent();
}

std::string Hex(uint32_t id) {
    // Eight digits and the terminator fit easily. Leading zeros are not written: 0x10 gives "10".
    char text[16];
    std::snprintf(text, sizeof text, "%X", id);
    return text;
}

std::vector<uint32_t> EnabledTasks(const std::map<uint32_t, bool>& tasks) {
    std::vector<uint32_t> enabled;
    // The map iterates by ascending key, which gives the result its order without a sort.
    for (const auto& [command, on] : tasks) {
        if (on) {
            enabled.push_back(command);
        }
    }
    return enabled;
}
