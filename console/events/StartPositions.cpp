/*
 * Works out grid places for a run's competitors and sends them through the comm object. The rules
 * are pure functions on id and position pairs; Read supplies those pairs and Queue turns the
 * resulting changes into modifications, which wait for a commit. A claim links the two halves of
 * an addition: CommitAdditions sets it before sending, and OnCompetitorsArrived acts only when it
 * finds it.
 */
#include "console/events/StartPositions.h"

#include "core/comm/RMComm.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/ModifyCompetitor.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

bool ById(const StartPositions::Entry& a, const StartPositions::Entry& b) {
    return a.id < b.id;
}

// The runs each console (comm object) claimed.
std::map<const CRMComm*, std::set<uint32_t>>& Claims() {
    // The key is the comm's address, so ReleaseAll must run before a comm is destroyed; a later
    // object at the same address would inherit its claims.
    static std::map<const CRMComm*, std::set<uint32_t>> claims;
    return claims;
}

}  // namespace

// With ids 5, 7, 9 at places 1, 2, 3, id 4 at 0, and 5 deleted, the order becomes 7, 9, 4 and the
// changes are 4 to 3, 7 to 1, 9 to 2. Competitors already at their place are left out.
std::vector<StartPositions::Change> StartPositions::AfterDelete(
    std::vector<Entry> competitors, const std::vector<uint32_t>& deletedIds) {
    const std::set<uint32_t> deleted(deletedIds.begin(), deletedIds.end());
    std::erase_if(competitors,
                  [&deleted](const Entry& entry) { return deleted.contains(entry.id); });
    // The grid's order: placed competitors by position (ties by id), the unplaced after them.
    std::sort(competitors.begin(), competitors.end(), [](const Entry& a, const Entry& b) {
        const bool aPlaced = a.position != 0;
        const bool bPlaced = b.position != 0;
        if (aPlaced != bPlaced) {
            return aPlaced;
        }
        if (a.position != b.position) {
            return a.position < b.position;
        }
        return a.id < b.id;
    });
    std::vector<Change> changes;
    uint32_t next = 1;
    for (const Entry& entry : competitors) {
        // The cap keeps the cast from wrapping: 65536 would become 0, which means no place.
        const auto position = static_cast<uint16_t>(std::min<uint32_t>(next++, kLastPosition));
        if (entry.position != position) {
            changes.push_back({entry.id, position});
        }
    }
    // The changes were gathered in grid order, while callers are promised id order.
    std::sort(changes.begin(), changes.end(), ById);
    return changes;
}

// With id 1 at place 5, id 3 at 2, and ids 6 and 8 at 0, the highest is 5, so 6 gets 6 and 8 gets
// 7. Placed competitors are never changed, and an empty result means nobody lacks a place.
std::vector<StartPositions::Change> StartPositions::Complete(std::vector<Entry> competitors) {
    std::sort(competitors.begin(), competitors.end(), ById);
    uint32_t highest = 0;
    for (const Entry& entry : competitors) {
        highest = std::max<uint32_t>(highest, entry.position);
    }
    std::vector<Change> changes;
    uint32_t next = highest + 1;
    for (const Entry& entry : competitors) {
        if (entry.position == 0) {
            changes.push_back(
                {entry.id, static_cast<uint16_t>(std::min<uint32_t>(next++, kLastPosition))});
        }
    }
    return changes;
}

std::vector<StartPositions::Entry> StartPositions::Read(CRMComm& comm, uint32_t runId) {
    std::vector<Entry> entries;
    for (CBaseCompetitor* competitor = comm.GetFirstCompetitor(runId); competitor != nullptr;
         competitor = comm.GetNextCompetitor(runId)) {
        entries.push_back({competitor->GetId(), competitor->GetStartPosition()});
    }
    std::sort(entries.begin(), entries.end(), ById);
    return entries;
}

size_t StartPositions::Queue(CRMComm& comm, uint32_t runId, const std::vector<Change>& changes) {
    size_t queued = 0;
    for (const Change& change : changes) {
        // A competitor for whom the comm gives no record is skipped and not counted.
        if (CModifyCompetitor* record = comm.ModifyCompetitor(runId, change.id)) {
            record->SetStartPosition(change.position);
            ++queued;
        }
    }
    return queued;
}

void StartPositions::Claim(const CRMComm& comm, uint32_t runId) {
    Claims()[&comm].insert(runId);
}

bool StartPositions::IsClaimed(const CRMComm& comm, uint32_t runId) {
    const auto found = Claims().find(&comm);
    return found != Claims().end() && found->second.contains(runId);
}

void StartPositions::Release(const CRMComm& comm, uint32_t runId) {
    const auto found = Claims().find(&comm);
    if (found == Claims().end()) {
        return;
    }
    found->second.erase(runId);
    if (found->second.empty()) {
        Claims().erase(found);
    }
}

void StartPositions::ReleaseAll(const CRMComm& comm) {
    Claims().erase(&comm);
}

bool StartPositions::CommitAdditions(CRMComm& comm, uint32_t ownerId, size_t added) {
    // True only for a claim made by this call, so a failed commit does not take back an earlier
    // one that still waits for its competitors.
    const bool claim = added > 0 && comm.FindRun(ownerId) != nullptr && !IsClaimed(comm, ownerId);
    if (claim) {
        Claim(comm, ownerId);
    }
    const bool sent = comm.CommitChanges(0, 0);
    if (claim && !sent) {
        Release(comm, ownerId);
    }
    return sent;
}

bool StartPositions::OnCompetitorsArrived(CRMComm& comm, uint32_t runId) {
    if (!IsClaimed(comm, runId)) {
        return false;
    }
    const std::vector<Change> changes = Complete(Read(comm, runId));
    if (changes.empty()) {
        // The additions have not arrived yet: the claim waits for them.
        return false;
    }
    // Given up before the commit, so that a notification arriving while it runs finds no claim and
    // cannot complete the same places again.
    Release(comm, runId);
    if (Queue(comm, runId, changes) == 0) {
        return false;
    }
    return comm.CommitChanges(0, 0);
}
