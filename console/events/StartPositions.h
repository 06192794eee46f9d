#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CRMComm;

// The start positions of a run's competitors: the grid the operator built is kept when
// competitors leave it, and competitors who join the run queue behind it.
//   - After a deletion the remaining competitors keep their order on the grid and close the
//     gaps: 1, 2, 3 ... Competitors without a place (0) follow, in ascending id order.
//   - New competitors (position 0) take max(existing) + 1 upward in ascending id order, so that
//     gaps or doubles in the grid never give two competitors one place.
//   - Only the console whose action added competitors to a run completes their places. Every
//     console sees the new competitors arrive; one that did not add them claims nothing and so
//     changes nothing, and no console answers another's completion with one of its own.
// Claims are kept per comm object (one console each). User interface thread.
class StartPositions {
public:
    struct Entry {
        uint32_t id = 0;
        uint16_t position = 0;
    };
    // A competitor's new position.
    using Change = Entry;

    static constexpr uint16_t kLastPosition = 0xFFFF;

    // The rules on plain entries; the changes only, in ascending id order.
    static std::vector<Change> AfterDelete(std::vector<Entry> competitors,
                                           const std::vector<uint32_t>& deletedIds);
    static std::vector<Change> Complete(std::vector<Entry> competitors);

    // The run's competitors as its mirrored list holds them, in ascending id order.
    static std::vector<Entry> Read(CRMComm& comm, uint32_t runId);
    // Queues the changes as modifications of the run's competitors; the number queued.
    static size_t Queue(CRMComm& comm, uint32_t runId, const std::vector<Change>& changes);

    // This console's action added (or is adding) competitors to the run: their places are to be
    // completed when they arrive.
    static void Claim(const CRMComm& comm, uint32_t runId);
    static bool IsClaimed(const CRMComm& comm, uint32_t runId);
    static void Release(const CRMComm& comm, uint32_t runId);
    // Forgets every claim of the comm (it goes away).
    static void ReleaseAll(const CRMComm& comm);
    // Commits the comm's queued changes, which add `added` new competitors to the owner. A run
    // is claimed before the commit, since the additions may come back before it returns; a claim
    // made here is given back when the commit sent nothing. What the commit returned.
    static bool CommitAdditions(CRMComm& comm, uint32_t ownerId, size_t added);
    // The run's competitor list changed: when this console claimed the run and competitors
    // without a place have arrived, their places are queued and committed at once, and the claim
    // is settled. True when something was sent.
    static bool OnCompetitorsArrived(CRMComm& comm, uint32_t runId);
};
