#pragma once

#include "core/model/EventsObserver.h"
#include "core/model/MergesObserver.h"
#include "core/model/RunsObserver.h"
#include "core/model/TracksObserver.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CBaseDataCommInterface;

// Waits for the records this console created to come back from the server with their ids, so
// that a window can go on with the records that belong to them (a group's runs, a track's
// configuration). The server tells every console of every record added, so a record is taken for
// one of ours only when all of these hold:
//   - it arrived after the commit that sent ours (a record added before is another console's);
//   - it has the name we sent, byte for byte;
//   - it has the parent we sent: the event of a group, the group and the date of a run, the event
//     of a merge (a track has none);
//   - no record was taken for that expectation before.
// Expectations alike (one name, one parent) are served in the order they were made, so two
// records of one name in one commit go to their two expectations in commit order.
//
// The window describes each record with Expect before it commits, which attaches the matcher to
// the store's records of that kind, and calls Committed right after the commit. While records
// wait, IsOverdue tells, once kCancelAfterUs passed without a confirmation, that the operator is
// to be offered Cancel; Cancel gives up what still waits and names it.
//
// Used on the thread of the store.
class CreatedRecordMatcher : private CTracksObserver,
                             private CEventsObserver,
                             private CRunsObserver,
                             private CMergesObserver {
public:
    enum class Kind { Track, Event, Run, Merge };
    // One record sent.
    struct Record {
        Kind kind = Kind::Track;
        std::string name;
        // The event of a group or merge, the group of a run; not read for a track.
        uint32_t parentId = 0;
        // A run's date (seconds since 1970, as sent); not read for the other kinds.
        uint32_t dateTime = 0;
    };
    using Ticket = size_t;
    static constexpr uint32_t kNoId = 0xFFFFFFFF;
    static constexpr int64_t kCancelAfterUs = 10'000'000;

    // The store is not owned and outlives the matcher.
    explicit CreatedRecordMatcher(CBaseDataCommInterface& store);
    ~CreatedRecordMatcher() override;
    CreatedRecordMatcher(const CreatedRecordMatcher&) = delete;
    CreatedRecordMatcher& operator=(const CreatedRecordMatcher&) = delete;

    // Told of each record taken, with its ticket and the id the server gave it. It may expect
    // and commit further records; it must not destroy the matcher.
    void SetCreatedHandler(std::function<void(Ticket, uint32_t)> handler) {
        m_created = std::move(handler);
    }

    // A record about to be committed; nothing arriving before the next Committed is taken for it.
    Ticket Expect(const Record& record);
    // The records expected since the last call have just been committed.
    void Committed();

    bool IsCreated(Ticket ticket) const;
    // The id of the record taken for the ticket, kNoId while none was.
    uint32_t GetId(Ticket ticket) const;
    const Record& GetRecord(Ticket ticket) const { return m_expected.at(ticket).record; }
    // Whether committed records still wait for their confirmation.
    bool IsWaiting() const;
    // Whether they have waited kCancelAfterUs since the last commit or confirmation, whichever
    // came later (the process clock's counter).
    bool IsOverdue() const;
    // Gives up every record not confirmed yet, committed or not: a record that comes later is
    // not taken. The records given up, in the order they were expected.
    std::vector<Record> Cancel();

private:
    enum class State { Prepared, Committed, Created, Cancelled };
    struct Expected {
        Record record;
        State state = State::Prepared;
        uint32_t id = kNoId;
    };

    void OnTracksChanged(int32_t kind, CBaseTrack* track, int64_t requestNumber) override;
    void OnEventsChanged(int32_t kind, CBaseEvent* event, int64_t requestNumber) override;
    void OnRunsChanged(int32_t kind, CBaseRun* run, int64_t requestNumber) override;
    void OnMergesChanged(int32_t kind, CBaseMerge* merge, int64_t requestNumber) override;
    // Takes the added record for the first committed expectation it fits.
    void Offer(Kind kind, uint32_t id, const std::string& name, uint32_t parentId,
               uint32_t dateTime);

    CBaseDataCommInterface& m_store;
    std::vector<Expected> m_expected;
    std::function<void(Ticket, uint32_t)> m_created;
    // The counter time of the last commit or confirmation.
    int64_t m_lastProgressUs = 0;
};
