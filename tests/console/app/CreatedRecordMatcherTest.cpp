// The matcher of created records against a real result-manager client: records added by the
// server are taken for ours only after our commit, by name and parent (and a run's date), one
// record for one expectation; a confirmation that never comes makes the wait overdue after 10 s,
// and Cancel gives up what still waits.
#include "console/app/CreatedRecordMatcher.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/ManualClock.h"
#include "core/foundation/VxBuffer.h"
#include "core/model/ModifyMerge.h"
#include "core/model/ModifyRun.h"
#include "tests/core/comm/RMCommFixture.h"
#include "tests/fakes/DataManagerForms.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Kind = CreatedRecordMatcher::Kind;
using Record = CreatedRecordMatcher::Record;
constexpr uint32_t kNoId = CreatedRecordMatcher::kNoId;
constexpr uint32_t kEvent = RMCommFixture::kEvent;
// A parent that must not match. The rows use it both as another event and, for runs, as another
// group.
constexpr uint32_t kOtherEvent = 0x80000009;
constexpr uint32_t kGroup = 0x80000020;
constexpr uint32_t kDay = 1700000000;

// What the server sends when a record was added (by this console or another).
void DeliverAdded(RMCommFixture& rm, Kind kind, uint32_t id, const std::string& name,
                  uint32_t parent, uint32_t date) {
    // Builds the message the server would send for each kind and passes it through the client, so
    // the matcher learns of the record by way of the data store as in real use. Fields a kind does
    // not have are ignored: a track has no parent or date, an event and a merge have no date.
    switch (kind) {
        case Kind::Track:
            rm.Deliver(DM_AddTrack, [&](CVxBuffer& b) { ServerForms::PutTrack(b, id, name); });
            break;
        case Kind::Event:
            rm.Deliver(DM_AddEvent,
                       [&](CVxBuffer& b) { ServerForms::PutEvent(b, id, name, parent); });
            break;
        case Kind::Run: {
            // The one kind for which the date is sent. The parent goes in as the event id, since a
            // run's group is an event record.
            CModifyRun run;
            run.SetId(id);
            run.SetRunName(name);
            run.SetEventId(parent);
            run.SetDateTime(date);
            rm.Deliver(DM_AddRun, [&](CVxBuffer& b) { WriteVxObject(b, run); });
            break;
        }
        case Kind::Merge: {
            CModifyMerge merge;
            merge.SetId(id);
            merge.SetName(name);
            merge.SetEventId(parent);
            rm.Deliver(DM_AddMerge, [&](CVxBuffer& b) { WriteVxObject(b, merge); });
            break;
        }
    }
}

// One line of a case's script. The helpers below fill it by position, so the order of the members
// must not change without them; members left out keep their defaults.
struct Step {
    enum What { Expect, Commit, Added } what;
    Kind kind = Kind::Event;
    std::string name = {};
    uint32_t parent = 0;
    uint32_t date = 0;
    uint32_t id = 0;  // of an added record
};

Step ExpectRecord(Kind kind, const std::string& name, uint32_t parent = 0, uint32_t date = 0) {
    return {Step::Expect, kind, name, parent, date};
}
Step Commit() {
    return {Step::Commit};
}
Step Added(uint32_t id, Kind kind, const std::string& name, uint32_t parent = 0,
           uint32_t date = 0) {
    // The id is the first argument, for easy reading in the tables, but the last member of the
    // step.
    return {Step::Added, kind, name, parent, date, id};
}

struct MatchCase {
    const char* title;
    std::vector<Step> steps;
    // The id taken for each expectation, in the order expected.
    std::vector<uint32_t> ids;
};

// Plays each script against a fresh client and then asks for the id behind every expectation. A
// record is taken when kind, name and parent agree, and for a run the date as well; kNoId means
// the expectation is still open.
TEST(CreatedRecordMatcherTest, TakesOnlyTheRecordsOfOurCommit) {
    const MatchCase cases[] = {
        {"another console's group of the name before our commit",
         {ExpectRecord(Kind::Event, "Heats", kEvent),
          Added(0x80000010, Kind::Event, "Heats", kEvent), Commit(),
          Added(0x80000011, Kind::Event, "Heats", kEvent)},
         {0x80000011}},
        {"another console's group of the name after ours",
         {ExpectRecord(Kind::Event, "Heats", kEvent), Commit(),
          Added(0x80000011, Kind::Event, "Heats", kEvent),
          Added(0x80000012, Kind::Event, "Heats", kEvent)},
         {0x80000011}},
        {"a group of the name in another event",
         {ExpectRecord(Kind::Event, "Heats", kEvent), Commit(),
          Added(0x80000011, Kind::Event, "Heats", kOtherEvent),
          Added(0x80000012, Kind::Event, "Heats", kEvent)},
         {0x80000012}},
        {"a name that differs in case only",
         {ExpectRecord(Kind::Event, "Heats", kEvent), Commit(),
          Added(0x80000011, Kind::Event, "heats", kEvent)},
         {kNoId}},
        {"a run of the name in another group, then one of another date",
         {ExpectRecord(Kind::Run, "Race 1", kGroup, kDay), Commit(),
          Added(0x40000010, Kind::Run, "Race 1", kOtherEvent, kDay),
          Added(0x40000011, Kind::Run, "Race 1", kGroup, kDay + 86400),
          Added(0x40000012, Kind::Run, "Race 1", kGroup, kDay)},
         {0x40000012}},
        {"two runs of one name in one commit go in commit order",
         {ExpectRecord(Kind::Run, "Practice", kGroup, kDay),
          ExpectRecord(Kind::Run, "Practice", kGroup, kDay), Commit(),
          Added(0x40000010, Kind::Run, "Practice", kGroup, kDay),
          Added(0x40000011, Kind::Run, "Practice", kGroup, kDay)},
         {0x40000010, 0x40000011}},
        {"runs of one group told apart by name and date, not by order",
         {ExpectRecord(Kind::Run, "Race", kGroup, kDay),
          ExpectRecord(Kind::Run, "Qualifying", kGroup, kDay), Commit(),
          Added(0x40000010, Kind::Run, "Qualifying", kGroup, kDay),
          Added(0x40000011, Kind::Run, "Race", kGroup, kDay)},
         {0x40000011, 0x40000010}},
        {"a record of another kind with the name",
         {ExpectRecord(Kind::Track, "Zandvoort"), Commit(),
          Added(0x80000011, Kind::Event, "Zandvoort", kEvent), Added(7, Kind::Track, "Zandvoort")},
         {7}},
        {"a merge of the name in another event",
         {ExpectRecord(Kind::Merge, "Total", kEvent), Commit(),
          Added(0x20000010, Kind::Merge, "Total", kOtherEvent),
          Added(0x20000011, Kind::Merge, "Total", kEvent)},
         {0x20000011}},
        {"a second commit arms only its own records",
         {ExpectRecord(Kind::Track, "A"), Commit(), ExpectRecord(Kind::Track, "B"),
          Added(3, Kind::Track, "B"), Added(4, Kind::Track, "A"), Commit(),
          Added(5, Kind::Track, "B")},
         {4, 5}},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.title);
        // A new client per case keeps the records of one script out of the next. The matcher works
        // on this client's data store, so the client is declared first and outlives it.
        RMCommFixture rm;
        rm.Load();
        CreatedRecordMatcher matcher(*rm.Comm().GetDataStore());
        std::vector<std::pair<CreatedRecordMatcher::Ticket, uint32_t>> told;
        matcher.SetCreatedHandler(
            [&](CreatedRecordMatcher::Ticket t, uint32_t id) { told.emplace_back(t, id); });
        for (const Step& step : c.steps) {
            switch (step.what) {
                case Step::Expect:
                    // The returned ticket is not kept: tickets count up from 0 in the order of the
                    // calls, which is why the place in the expected ids serves as the ticket
                    // below.
                    matcher.Expect({step.kind, step.name, step.parent, step.date});
                    break;
                case Step::Commit:
                    // Arms what has been expected so far. In the last case "B" is expected after
                    // the first commit, so record 3 is passed over and record 5, arriving after
                    // the second commit, is taken.
                    matcher.Committed();
                    break;
                case Step::Added:
                    DeliverAdded(rm, step.kind, step.id, step.name, step.parent, step.date);
                    break;
            }
        }
        std::vector<uint32_t> ids;
        size_t created = 0;
        for (size_t ticket = 0; ticket < c.ids.size(); ++ticket) {
            ids.push_back(matcher.GetId(ticket));
            EXPECT_EQ(matcher.IsCreated(ticket), c.ids[ticket] != kNoId);
            // Counts the expectations that should be met; the number of handler calls and the
            // waiting state are checked against it.
            created += c.ids[ticket] != kNoId ? 1 : 0;
        }
        EXPECT_EQ(ids, c.ids);
        // Each record taken is told once, with the id it was taken with.
        ASSERT_EQ(told.size(), created);
        // The ids are looked up by ticket, so the order of the handler calls is left open: in the
        // case with "Race" and "Qualifying", ticket 1 is met before ticket 0.
        for (const auto& [ticket, id] : told) {
            EXPECT_EQ(id, c.ids[ticket]);
        }
        // The matcher waits as long as one committed expectation is open, as in the case where
        // "heats" does not match "Heats".
        EXPECT_EQ(matcher.IsWaiting(), created < c.ids.size());
    }
}

// Follows three expectations, tickets 0 to 2, of which one is confirmed, and checks both sides of
// the ten-second limit and what Cancel leaves behind.
TEST(CreatedRecordMatcherTest, AConfirmationThatNeverComesOffersCancel) {
    // Made before the client and the matcher, which are not handed the clock but take their time
    // from it.
    CManualClock clock(1'000'000);
    RMCommFixture rm;
    rm.Load();
    CreatedRecordMatcher matcher(*rm.Comm().GetDataStore());
    matcher.Expect({Kind::Event, "Heats", kEvent});
    matcher.Expect({Kind::Event, "Finals", kEvent});
    matcher.Expect({Kind::Event, "Juniors", kEvent});
    EXPECT_FALSE(matcher.IsWaiting()) << "nothing waits before the commit";
    matcher.Committed();
    EXPECT_TRUE(matcher.IsWaiting());

    // Eight seconds pass before the confirmation. Counted from the commit, the next check would be
    // at almost 18 seconds and overdue.
    clock.Advance(8'000'000);
    DeliverAdded(rm, Kind::Event, 0x80000011, "Heats", kEvent, 0);
    // The confirmation counts as progress: the wait starts again from it.
    clock.Advance(9'999'999);
    EXPECT_FALSE(matcher.IsOverdue());
    // The limit itself counts: at 9,999,999 microseconds after the confirmation the wait is still
    // in time, and at exactly 10,000,000 it is overdue.
    clock.Advance(1);
    EXPECT_TRUE(matcher.IsOverdue());

    // Returns the open expectations in the order they were made, without the confirmed "Heats", so
    // the caller can tell which records it gave up.
    const std::vector<Record> dropped = matcher.Cancel();
    ASSERT_EQ(dropped.size(), 2u);
    EXPECT_EQ(dropped[0].name, "Finals");
    EXPECT_EQ(dropped[1].name, "Juniors");
    EXPECT_FALSE(matcher.IsWaiting());
    EXPECT_FALSE(matcher.IsOverdue());

    // What comes after Cancel is not taken; what was confirmed stays.
    DeliverAdded(rm, Kind::Event, 0x80000012, "Finals", kEvent, 0);
    // Ticket 1 was "Finals". The record that just came would have matched it, but a cancelled
    // expectation is not revived.
    EXPECT_FALSE(matcher.IsCreated(1));
    EXPECT_EQ(matcher.GetId(0), 0x80000011u);
    // Nothing is open any more, so a second Cancel is harmless and returns an empty list.
    EXPECT_TRUE(matcher.Cancel().empty());
}

// The handler calls Expect and Committed on the matcher that is just reporting a record, so the
// matcher has to allow its expectations to change during that call.
TEST(CreatedRecordMatcherTest, AGroupsRunsAreExpectedOnceTheGroupIsKnown) {
    RMCommFixture rm;
    rm.Load();
    CreatedRecordMatcher matcher(*rm.Comm().GetDataStore());
    const auto group = matcher.Expect({Kind::Event, "Heats", kEvent});
    std::vector<CreatedRecordMatcher::Ticket> runs;
    matcher.SetCreatedHandler([&](CreatedRecordMatcher::Ticket ticket, uint32_t id) {
        // The handler is called for the runs too. Without this check each confirmed run would
        // expect two more runs, with the run's own id as their parent.
        if (ticket != group) {
            return;
        }
        // The runs go out with the group's id, as a wizard commits them.
        runs.push_back(matcher.Expect({Kind::Run, "Heat 1", id, kDay}));
        runs.push_back(matcher.Expect({Kind::Run, "Heat 2", id, kDay}));
        // Arms the two runs at once; the group is already met, so this commit concerns them alone.
        matcher.Committed();
    });
    matcher.Committed();
    DeliverAdded(rm, Kind::Event, 0x80000011, "Heats", kEvent, 0);
    // The handler has run before the delivery returned, so both tickets are there. The size is
    // asserted because they are used as indexes below.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_TRUE(matcher.IsWaiting());
    // The runs arrive in the opposite order to the one expected, so each ticket has to find its id
    // by name.
    DeliverAdded(rm, Kind::Run, 0x40000021, "Heat 2", 0x80000011, kDay);
    DeliverAdded(rm, Kind::Run, 0x40000020, "Heat 1", 0x80000011, kDay);
    EXPECT_EQ(matcher.GetId(runs[0]), 0x40000020u);
    EXPECT_EQ(matcher.GetId(runs[1]), 0x40000021u);
    // The group and both runs are met, so nothing is left to wait for.
    EXPECT_FALSE(matcher.IsWaiting());
}

}  // namespace
