/*
 * Decides whether an event or group may be marked deleted, words the messages for the operator and
 * sets the deleted flags in the store. Prepare fills a Plan from the store, the text methods read
 * only that Plan and the current language, and Apply works from the id alone. No state is kept
 * between the calls, so the caller carries the Plan from one step to the next.
 */
#include "console/app/EventDeletion.h"

#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseEvent.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyTrack.h"
#include "core/model/Run.h"
#include "core/model/Track.h"
#include "core/model/event.h"

#include <cstddef>

namespace {

constexpr uint32_t kNoId = CBaseEvent::kNoId;
constexpr uint8_t kDeletedFlag = 0x1;

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

}  // namespace

// Climbs from the running run's group through the parents to the top. With the run in group 7,
// whose parent is event 3, the ids 7 and 3 give true and 4 gives false.
bool EventDeletion::IsUnderCurrentRun(CRMComm& comm, uint32_t id) {
    CRun* current = comm.GetCurrentRun();
    if (current == nullptr) {
        return false;
    }
    // A chain longer than the events held loops: as broken as one with a missing link.
    size_t steps = comm.GetEventCount() + 1;
    for (uint32_t walk = current->GetEventId(); walk != kNoId; --steps) {
        if (walk == id || steps == 0) {
            return true;
        }
        Cevent* link = comm.FindEvent(walk);
        // With a link missing, the rest of the chain is unknown, so the answer is yes and Prepare
        // refuses.
        if (link == nullptr) {
            return true;
        }
        walk = link->GetParentId();
    }
    return false;
}

// Leaves out the record itself and those already flagged deleted: of two groups on one track,
// deleting the first keeps the track and deleting the second takes it. It moves the client's own
// first/next position, so it must not be called from inside another such walk.
bool EventDeletion::TrackInUse(CRMComm& comm, uint32_t id, uint32_t trackId) {
    for (Cevent* other = comm.GetFirstEvent(); other != nullptr; other = comm.GetNextEvent()) {
        if (other->GetId() != id && other->GetTrackId() == trackId && !other->IsDeleted()) {
            return true;
        }
    }
    return false;
}

EventDeletion::Plan EventDeletion::Prepare(CRMComm& comm, uint32_t id) {
    Plan plan;
    Cevent* record = comm.FindEvent(id);
    if (record == nullptr) {
        return plan;
    }
    plan.isEvent = record->GetParentId() == kNoId;
    plan.name = record->GetEventName();
    // The name and isEvent are filled before this test because the refusal text is chosen by
    // isEvent.
    if (IsUnderCurrentRun(comm, id)) {
        plan.verdict = Verdict::kRefused;
        return plan;
    }
    plan.verdict = Verdict::kAsk;
    const uint32_t trackId = record->GetTrackId();
    if (CTrack* track = comm.FindTrack(trackId);
        track != nullptr && !TrackInUse(comm, id, trackId)) {
        plan.trackGoes = true;
        plan.trackName = track->GetName();
    }
    return plan;
}

std::string EventDeletion::RefusalText(const Plan& plan) {
    return Text(plan.isEvent ? "lgMsgGeneral_Unable_to_Delete_Event"
                             : "lgMsgGeneral_Unable_to_Delete_Group");
}

std::string EventDeletion::RefusalCaption() {
    return Text("lgTitle_Unable_to_Delete");
}

std::string EventDeletion::QuestionText(const Plan& plan) {
    const char* key = nullptr;
    if (plan.trackGoes) {
        key = plan.isEvent ? "lgMsgGeneral_Delete_Event_And_Track"
                           : "lgMsgGeneral_Delete_Group_And_Track";
    } else {
        key = plan.isEvent ? "lgMsgGeneral_Delete_Event" : "lgMsgGeneral_Delete_Group";
    }
    const CLanguages* languages = CLanguages::Current();
    // Without a language table the bare key stands in for the question, and the names are left
    // out.
    if (languages == nullptr) {
        return key;
    }
    return plan.trackGoes ? languages->FormatText(key, plan.name, plan.trackName)
                          : languages->FormatText(key, plan.name);
}

std::string EventDeletion::QuestionCaption(const Plan& plan) {
    return Text(plan.isEvent ? "lgTitle_Confirm_Event_Delete" : "lgTitle_Confirm_Group_Delete");
}

bool EventDeletion::Apply(CRMComm& comm, uint32_t id) {
    Cevent* record = comm.FindEvent(id);
    if (record == nullptr) {
        return false;
    }
    const uint32_t trackId = record->GetTrackId();
    const bool trackInUse = TrackInUse(comm, id, trackId);
    if (CModifyEvent* change = comm.ModifyEvent(id)) {
        // Adds the deleted bit and keeps the others, so flags of 0x4 become 0x5.
        change->SetFlags(static_cast<uint8_t>(change->GetFlags() | kDeletedFlag));
    }
    if (!trackInUse && comm.FindTrack(trackId) != nullptr) {
        if (CModifyTrack* change = comm.ModifyTrack(trackId)) {
            change->SetFlags(static_cast<uint8_t>(change->GetFlags() | kDeletedFlag));
        }
    }
    comm.CommitChanges(0, 0);
    return true;
}
