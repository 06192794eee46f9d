// The copy group wizard's data against a scripted result manager: groups, then their
// competitors and runs, then the merges, each copied only into records this console created;
// run dates moved by whole local days across a change to summer time; merges over runs of a
// group not copied reported and not built; a confirmation that never comes given up.
#include "console/events/CopyGroupItem.h"

#include "console/championship/MergeDefinition.h"
#include "console/championship/MergeResultEntry.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/ManualClock.h"
#include "core/foundation/VxObject.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/Merge.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyMerge.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "core/model/event.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/fakes/ResultManagerEcho.h"
#include "tests/fakes/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Events and groups are numbered from 0x80000000, runs from 0x40000000 and merges from 0x20000000.
// Records that a test adds by hand must keep clear of these ids, as 0x80000070 and 0x40000200 do
// below.
constexpr uint32_t kTarget = RMCommFixture::kEvent;
constexpr uint32_t kSource = 0x80000002;
constexpr uint32_t kHeats = 0x80000010;
constexpr uint32_t kFinals = 0x80000011;
constexpr uint32_t kOther = 0x80000012;
constexpr uint32_t kHeat1 = 0x40000010;
constexpr uint32_t kHeat2 = 0x40000011;
constexpr uint32_t kHeat3 = 0x40000012;
constexpr uint32_t kFinal = 0x40000020;
constexpr uint32_t kOtherRun = 0x40000030;
constexpr uint32_t kHeatsOverall = 0x20000001;
constexpr uint32_t kMixed = 0x20000002;
// Differs from track 1 of the source event and its groups, so a copied group that kept its old
// track would be noticed.
constexpr uint32_t kTargetTrack = 7;

// The result depends on the time zone of the process, so call it only while the fixture's zone is
// in force. At namespace scope it would use the zone of the machine.
uint32_t Local(int year, int month, int day, int hour, int minute) {
    std::tm at{};
    // std::tm counts years from 1900 and months from 0, so March 2026 is stored as 126 and 2.
    at.tm_year = year - 1900;
    at.tm_mon = month - 1;
    at.tm_mday = day;
    at.tm_hour = hour;
    at.tm_min = minute;
    // A negative value lets mktime work out whether summer time applies on that date. With 0,
    // 10:30 on 30 March would be read as winter time and come out an hour late.
    at.tm_isdst = -1;
    return static_cast<uint32_t>(mktime(&at));
}

// Lists the runs in the order given, which the tests later expect back from the loaded merge. Each
// id is written as eight hexadecimal digits, so kHeat1 becomes "40000010".
std::string MergeXml(const std::vector<uint32_t>& runs) {
    std::string xml = "<MERGE>";
    for (const uint32_t run : runs) {
        char id[16];
        std::snprintf(id, sizeof id, "%08X", run);
        xml += std::string("<RESULTS id=\"") + id + "\"/>";
    }
    return xml + "<COLLECTOR/></MERGE>";
}

// Last year's event (Saturday 28 March, the night before summer time begins in Amsterdam) with
// its groups "Heats" (three runs, two competitors, two merges), "Finals" (one run) and "Other"
// (one run), and this year's event starting on Monday 30 March on another track.
class CopyStore : public ResultManagerEcho {
public:
    CopyStore() {
        Load();
        // The two events have 0xFFFFFFFF as parent, while the three groups name kSource; that
        // parent is what makes them groups of last year's event.
        PutEvent(kTarget, "Club race", 0xFFFFFFFF, Local(2026, 3, 30, 8, 0), kTargetTrack);
        PutEvent(kSource, "Last year", 0xFFFFFFFF, Local(2026, 3, 28, 9, 0), 1);
        PutEvent(kHeats, "Heats", kSource, 0, 1);
        PutEvent(kFinals, "Finals", kSource, 0, 1);
        PutEvent(kOther, "Other", kSource, 0, 1);
        PutRun(kHeat1, kHeats, "Heat 1", Local(2026, 3, 28, 10, 30), "Club points");
        // A late run, chosen because adding 48 hours would take it from 23:15 past midnight to
        // 00:15 on 31 March, a day too far.
        PutRun(kHeat2, kHeats, "Heat 2", Local(2026, 3, 28, 23, 15), "");
        PutRun(kHeat3, kHeats, "Heat 3", Local(2026, 3, 29, 1, 0), "");
        PutRun(kFinal, kFinals, "Final", Local(2026, 3, 28, 16, 0), "");
        PutRun(kOtherRun, kOther, "Other run", Local(2026, 3, 28, 12, 0), "");
        PutMerge(kHeatsOverall, kHeats, "Heats overall", {kHeat1, kHeat2});
        // Takes one run from "Heats" and one from "Other", so it can be rebuilt only if both
        // groups are copied.
        PutMerge(kMixed, kHeats, "Mixed", {kHeat1, kOtherRun});
        SetCompetitors(kHeats, {{1, "7", "Ann", "Berg", 0x1234}, {2, "12", "Cor", "Dam", 0x5678}});
        // Comes last, so that nothing sent while the store was being filled is counted among the
        // messages of the copy.
        ClearSent();
    }

    void PutEvent(uint32_t id, const std::string& name, uint32_t parent, uint32_t start,
                  uint32_t track) {
        CModifyEvent event;
        event.SetId(id);
        event.SetEventName(name);
        event.SetParentId(parent);
        event.SetStartDate(start);
        event.SetTrackId(track);
        // An event the data manager already knows is delivered as a modification and a new one as
        // an addition, so the helper serves both cases.
        const bool known = Comm().FindEvent(id) != nullptr;
        Deliver(known ? DM_ModifyEvent : DM_AddEvent,
                [&event](CVxBuffer& b) { WriteVxObject(b, event); });
    }
    void PutRun(uint32_t id, uint32_t group, const std::string& name, uint32_t date,
                const std::string& scheme) {
        CModifyRun run;
        run.SetId(id);
        run.SetEventId(group);
        run.SetRunName(name);
        run.SetDateTime(date);
        // The bit 0x4 lies within the mask 0x6 that the first test expects to be zero on a copy.
        // Without it here, that check would pass even if the flags were copied unchanged.
        run.SetFlags(0x4 | 0x10);  // has run
        // An empty scheme leaves the setting out altogether instead of storing an empty text.
        if (!scheme.empty()) {
            run.GetExtraSettings().SetString("PointsScheme", scheme);
        }
        Deliver(DM_AddRun, [&run](CVxBuffer& b) { WriteVxObject(b, run); });
    }
    void PutMerge(uint32_t id, uint32_t group, const std::string& name,
                  const std::vector<uint32_t>& runs) {
        CModifyMerge merge;
        merge.SetId(id);
        merge.SetName(name);
        merge.SetEventId(group);
        merge.SetType(Championship::CMergeDefinition::kKindRace);
        merge.GetParameters().SetString("XML", MergeXml(runs));
        Deliver(DM_AddMerge, [&merge](CVxBuffer& b) { WriteVxObject(b, merge); });
    }

    // Returns the data manager's own records in the order it walks them, not copies. The position
    // of the walk is kept in the data manager, since GetNextRun takes no argument, so do not start
    // another walk over runs inside this loop.
    std::vector<const CRun*> RunsOf(uint32_t group) {
        std::vector<const CRun*> runs;
        for (CRun* run = Comm().GetFirstRun(); run != nullptr; run = Comm().GetNextRun()) {
            if (run->GetEventId() == group) {
                runs.push_back(run);
            }
        }
        return runs;
    }
    // Walks the merges in the same way as RunsOf walks the runs, with the same limits on nesting
    // and on the pointers returned.
    std::vector<const CMerge*> MergesOf(uint32_t group) {
        std::vector<const CMerge*> merges;
        for (CMerge* merge = Comm().GetFirstMerge(); merge != nullptr;
             merge = Comm().GetNextMerge()) {
            if (merge->GetEventId() == group) {
                merges.push_back(merge);
            }
        }
        return merges;
    }
    // The competitors the console committed to a group, as the server received them.
    std::vector<CBaseCompetitor> CompetitorsSentTo(uint32_t group) {
        std::vector<CBaseCompetitor> sent;
        for (CMessage* message : MessagesTo(kResultManager, DM_AddCompetitor)) {
            // Despite its name this is a reference to the recorded message itself, so reading it
            // moves that message's read position.
            CMessage& copy = *message;
            // Without this a second call would go on reading where the previous one stopped.
            copy.Rewind();
            uint32_t owner = 0;
            int32_t count = 0;
            // The message begins with the group and the number of competitors. Each competitor
            // then follows as one number, skipped here, and the serialized record.
            copy.GetUInt32(owner).GetInt32(count);
            // The second condition ends the loop when a message is shorter than its count
            // promises.
            for (int32_t i = 0; i < count && !copy.Failed(); ++i) {
                uint32_t unused = 0;
                copy.GetUInt32(unused);
                CBaseCompetitor record;
                record.Serialize(copy, true);
                // Records for other groups are still read in full, because the next record can
                // only be found by reading past this one; they are just not kept.
                if (owner == group) {
                    sent.push_back(record);
                }
            }
        }
        return sent;
    }
};

// The zone is a member so that it is set before a test body runs. CopyStore's constructor and the
// tables of cases call Local and need it by then.
class CopyGroupItemTest : public testing::Test {
protected:
    EnglishLanguage m_english;
    ScopedTimeZone m_zone{"Europe/Amsterdam"};
};

TEST_F(CopyGroupItemTest, GroupsThenRunsThenMergesAreCopiedThroughTheIdMap) {
    CopyStore store;
    CCopyGroupItem item;
    item.SetData(&store.Comm());
    item.SetTargetEvent(kTarget);
    item.SetSourceEvent(kSource);
    // The choice offered is every group of the source event, whether or not it is added for
    // copying afterwards.
    EXPECT_EQ(item.SourceGroups(), (std::vector<uint32_t>{kHeats, kFinals, kOther}));
    item.AddGroup(kHeats);
    item.AddGroup(kFinals);
    item.Start();
    // Start only sends the first request; the copy cannot be complete before the server has
    // answered.
    EXPECT_FALSE(item.IsFinishAllowed());
    // This one call carries the whole chain through, since each confirmation makes the item send
    // its next request and the echo answers that too.
    store.Answer();
    ASSERT_TRUE(item.IsFinishAllowed());

    // One kind after the other: a group, its runs, the next group, its run, then the merge.
    std::vector<uint16_t> order;
    for (const ResultManagerEcho::Commit& commit : store.Commits()) {
        order.push_back(commit.messageId);
    }
    // A run needs the id of its new group, and a merge the ids of its new runs, which explains the
    // order. There is one DM_AddMerge although "Heats" has two merges, because "Mixed" is never
    // sent.
    EXPECT_EQ(order, (std::vector<uint16_t>{DM_AddEvent, DM_AddRun, DM_AddRun, DM_AddRun,
                                            DM_AddEvent, DM_AddRun, DM_AddMerge}));

    const uint32_t heats = item.GetCopyOf(kHeats);
    const uint32_t finals = item.GetCopyOf(kFinals);
    // Fatal checks, because the lookups below would be pointless with an id that stands for no
    // copy.
    ASSERT_NE(heats, CCopyGroupItem::kNoId);
    ASSERT_NE(finals, CCopyGroupItem::kNoId);
    EXPECT_EQ(item.GetCopyOf(kOther), CCopyGroupItem::kNoId);
    const Cevent* copy = store.Comm().FindEvent(heats);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetEventName(), "Heats");
    EXPECT_EQ(copy->GetParentId(), kTarget);
    // The track comes from the event copied into, 7, and not from the source group, which has 1.
    EXPECT_EQ(copy->GetTrackId(), kTargetTrack);

    const std::vector<const CRun*> runs = store.RunsOf(heats);
    ASSERT_EQ(runs.size(), 3u);
    // In the order the runs were put into the store. The loop relies on the copies being walked in
    // that same order.
    const uint32_t sources[] = {kHeat1, kHeat2, kHeat3};
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(item.GetCopyOf(sources[i]), runs[i]->GetId());
        EXPECT_EQ(runs[i]->GetRunName(), store.Comm().FindRun(sources[i])->GetRunName());
        EXPECT_EQ(runs[i]->GetFlags() & 0x6u, 0u) << "a copy has not been run";
    }
    std::string scheme;
    // The cast only gives access to the settings for reading; the run is not changed.
    EXPECT_TRUE(const_cast<CRun*>(runs[0])->GetExtraSettings().GetString("PointsScheme", scheme));
    EXPECT_EQ(scheme, "Club points");
    ASSERT_EQ(store.RunsOf(finals).size(), 1u);

    // The merge of two copied runs is rebuilt over their copies; the one that also took a run
    // of the group left behind is reported and not built.
    const std::vector<const CMerge*> merges = store.MergesOf(heats);
    ASSERT_EQ(merges.size(), 1u);
    EXPECT_EQ(merges[0]->GetName(), "Heats overall");
    // Loading the new merge through the definition class shows that its stored text can be read
    // back and names the copies, not last year's runs.
    Championship::CMergeDefinition built;
    built.SetData(&store.Comm());
    ASSERT_TRUE(built.Load(static_cast<int32_t>(merges[0]->GetId()), -1));
    ASSERT_EQ(built.GetResultCount(), 2u);
    EXPECT_EQ(built.GetResult(0)->GetId(), item.GetCopyOf(kHeat1));
    EXPECT_EQ(built.GetResult(1)->GetId(), item.GetCopyOf(kHeat2));
    // Each merge that could not be built adds its name and a line break, so one failure gives
    // exactly this text.
    EXPECT_EQ(item.GetMergeErrors(), "Mixed\r\n");
}

// The event starts are 46 hours apart, from 09:00 winter time to 08:00 summer time. Adding that
// difference would put "Heat 1" at 09:30 instead of 10:30, so the shift has to be counted in
// calendar days.
TEST_F(CopyGroupItemTest, RunsMoveByWholeLocalDaysAcrossTheChangeToSummerTime) {
    CopyStore store;
    CCopyGroupItem item;
    item.SetData(&store.Comm());
    item.SetTargetEvent(kTarget);
    item.SetSourceEvent(kSource);
    item.AddGroup(kHeats);
    item.Start();
    store.Answer();
    const std::vector<const CRun*> runs = store.RunsOf(item.GetCopyOf(kHeats));
    ASSERT_EQ(runs.size(), 3u);
    // Saturday and the small hours of Sunday (still winter time) to Monday and Tuesday (summer
    // time): the same wall-clock times two days on, though only 47 hours passed.
    EXPECT_EQ(runs[0]->GetDateTime(), Local(2026, 3, 30, 10, 30));
    EXPECT_EQ(runs[1]->GetDateTime(), Local(2026, 3, 30, 23, 15));
    EXPECT_EQ(runs[2]->GetDateTime(), Local(2026, 3, 31, 1, 0));
    // Two days are 172800 seconds; less the hour lost on 29 March that leaves 169200, which is 47
    // hours.
    EXPECT_EQ(runs[0]->GetDateTime() - Local(2026, 3, 28, 10, 30), 2 * 86400u - 3600u);
}

// Only the dates of source and target count, not their times of day. From 6 June 23:30 to 8 June
// 00:30 is 25 hours but two calendar days, so a run at 14:00 on the 6th moves to 14:00 on the 8th.
TEST_F(CopyGroupItemTest, ShiftByDaysTable) {
    struct Case {
        const char* what;
        uint32_t run, source, target, expected;
    };
    // The clock goes back on 25 October 2026, so the move from 24 to 26 October spans 49 hours and
    // the one from 31 back to 24 October 169 hours. The wall-clock time stays 09:00 in both.
    const Case cases[] = {
        {"same day", Local(2026, 6, 6, 14, 0), Local(2026, 6, 6, 9, 0), Local(2026, 6, 6, 20, 0),
         Local(2026, 6, 6, 14, 0)},
        {"a start late in the day does not move the run a day more", Local(2026, 6, 6, 14, 0),
         Local(2026, 6, 6, 23, 30), Local(2026, 6, 8, 0, 30), Local(2026, 6, 8, 14, 0)},
        {"back in time, out of summer time", Local(2026, 10, 31, 9, 0), Local(2026, 10, 31, 8, 0),
         Local(2026, 10, 24, 8, 0), Local(2026, 10, 24, 9, 0)},
        {"forward, out of summer time", Local(2026, 10, 24, 9, 0), Local(2026, 10, 24, 8, 0),
         Local(2026, 10, 26, 8, 0), Local(2026, 10, 26, 9, 0)},
        {"a year on", Local(2025, 5, 17, 11, 45), Local(2025, 5, 17, 8, 0),
         Local(2026, 5, 16, 8, 0), Local(2026, 5, 16, 11, 45)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CCopyGroupItem::ShiftByDays(c.run, c.source, c.target), c.expected);
    }
}

TEST_F(CopyGroupItemTest, CompetitorsAreCopiedWithOrWithoutTheirTransponders) {
    struct Case {
        bool copy;
        bool reset;
        std::vector<uint32_t> transponders;  // of the first competitor sent
    };
    // The three rows are: no competitors at all, competitors with their transponders, and
    // competitors whose transponders are reset.
    const Case cases[] = {{false, false, {}}, {true, false, {0x1234}}, {true, true, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "copy " << c.copy << " reset " << c.reset);
        // A fresh store and item for each row keep the competitors sent in one case out of the
        // next.
        CopyStore store;
        CCopyGroupItem item;
        item.SetData(&store.Comm());
        // No source event is set here or in the tests below; the id of the added group is enough
        // to find what has to be copied.
        item.SetTargetEvent(kTarget);
        item.SetCopyCompetitors(c.copy);
        item.SetResetTransponders(c.reset);
        item.AddGroup(kHeats);
        item.Start();
        store.Answer();
        ASSERT_TRUE(item.IsFinishAllowed());
        const std::vector<CBaseCompetitor> sent = store.CompetitorsSentTo(item.GetCopyOf(kHeats));
        if (!c.copy) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].GetNumber(), "7");
        EXPECT_EQ(sent[0].GetLastName(), "Berg");
        EXPECT_EQ(sent[1].GetNumber(), "12");
        std::vector<uint32_t> numbers;
        for (const uint32_t code : sent[0].GetTransponders()) {
            // Codes without a number part are left out, so a reset competitor passes whether its
            // list is empty or holds entries with no number.
            if ((code & CBaseCompetitor::kNumberMask) != 0) {
                numbers.push_back(code & CBaseCompetitor::kNumberMask);
            }
        }
        EXPECT_EQ(numbers, c.transponders);
    }
}

// "Mixed" could not be rebuilt here either, yet it must not be reported, because merges were not
// asked for.
TEST_F(CopyGroupItemTest, WithoutTheMergesOptionNoMergeIsBuiltAndNothingReported) {
    CopyStore store;
    CCopyGroupItem item;
    item.SetData(&store.Comm());
    item.SetTargetEvent(kTarget);
    item.SetCopyMerges(false);
    item.AddGroup(kHeats);
    item.Start();
    store.Answer();
    ASSERT_TRUE(item.IsFinishAllowed());
    EXPECT_TRUE(store.MergesOf(item.GetCopyOf(kHeats)).empty());
    EXPECT_TRUE(store.JournalOf(DM_AddMerge).empty());
    EXPECT_EQ(item.GetMergeErrors(), "");
}

TEST_F(CopyGroupItemTest, OnlyTheGroupsAndRunsThisConsoleCreatedAreTaken) {
    CopyStore store;
    CCopyGroupItem item;
    item.SetData(&store.Comm());
    item.SetTargetEvent(kTarget);
    item.AddGroup(kHeats);
    // Must come before Start, so that the other console's records arrive while the request for our
    // group is still unanswered.
    store.Hold(true);
    item.Start();
    // Another console adds a group of the same name to another event, and one to ours with a
    // run "Heat 1" on the date our copy will have.
    store.PutEvent(0x80000070, "Heats", kSource, 0, 1);
    // Each foreign group matches only in part: the first has the right name under the wrong
    // parent, this one the right parent but a trailing space in its name.
    store.PutEvent(0x80000071, "Heats ", kTarget, 0, 1);
    store.PutRun(0x40000070, 0x80000070, "Heat 1", Local(2026, 3, 30, 10, 30), "");
    EXPECT_FALSE(item.IsFinishAllowed());
    store.Hold(false);
    store.Answer();
    ASSERT_TRUE(item.IsFinishAllowed());
    // The id the echo gives to the group requested by the item, as opposed to the two put in by
    // hand above.
    EXPECT_EQ(item.GetCopyOf(kHeats), 0x80000100u);
    EXPECT_NE(item.GetCopyOf(kHeat1), 0x40000070u);
    EXPECT_EQ(store.Comm().FindRun(item.GetCopyOf(kHeat1))->GetEventId(), 0x80000100u);
}

TEST_F(CopyGroupItemTest, RunsAreMatchedByNameAndDateNotByArrivalOrder) {
    CopyStore store;
    CCopyGroupItem item;
    item.SetData(&store.Comm());
    item.SetTargetEvent(kTarget);
    item.AddGroup(kHeats);
    // The server adds the three runs in reverse order.
    store.HoldBack(DM_AddRun);
    item.Start();
    store.Answer();
    EXPECT_FALSE(item.IsFinishAllowed());
    // All three runs are requested together, without waiting for one before sending the next.
    ASSERT_EQ(store.JournalOf(DM_AddRun).size(), 3u);
    const uint32_t group = item.GetCopyOf(kHeats);
    const std::pair<const char*, uint32_t> added[] = {
        {"Heat 3", Local(2026, 3, 31, 1, 0)},
        {"Heat 2", Local(2026, 3, 30, 23, 15)},
        {"Heat 1", Local(2026, 3, 30, 10, 30)},
    };
    // Ids rise in order of arrival, so "Heat 3" gets 0x40000200 and "Heat 1" 0x40000202. Matching
    // by order would swap these two.
    uint32_t id = 0x40000200;
    for (const auto& [name, date] : added) {
        store.PutRun(id++, group, name, date, "");
    }
    // Finishing is allowed once the third run is matched, before the merge has been answered
    // below.
    ASSERT_TRUE(item.IsFinishAllowed());
    EXPECT_EQ(item.GetCopyOf(kHeat3), 0x40000200u);
    EXPECT_EQ(item.GetCopyOf(kHeat2), 0x40000201u);
    EXPECT_EQ(item.GetCopyOf(kHeat1), 0x40000202u);
    // The merge is built over the right copies.
    store.Answer();
    Championship::CMergeDefinition built;
    built.SetData(&store.Comm());
    const std::vector<const CMerge*> made = store.MergesOf(item.GetCopyOf(kHeats));
    ASSERT_EQ(made.size(), 1u);
    ASSERT_TRUE(built.Load(static_cast<int32_t>(made[0]->GetId()), -1));
    ASSERT_EQ(built.GetResultCount(), 2u);
    // The merge keeps the order of its source, "Heat 1" before "Heat 2", although the copy of
    // "Heat 1" arrived last and has the higher id.
    EXPECT_EQ(built.GetResult(0)->GetId(), 0x40000202u);
    EXPECT_EQ(built.GetResult(1)->GetId(), 0x40000201u);
}

TEST_F(CopyGroupItemTest, AConfirmationThatNeverComesIsGivenUpWithTheNamesNotCreated) {
    // Created before the item, so that the item's waiting time is measured on this clock and
    // passes only through Advance.
    CManualClock clock(1'000'000);
    CopyStore store;
    CCopyGroupItem item;
    item.SetData(&store.Comm());
    item.SetTargetEvent(kTarget);
    item.AddGroup(kHeats);
    item.AddGroup(kFinals);
    store.HoldBack(DM_AddEvent);
    item.Start();
    store.Answer();
    // The server has handled everything it was sent, but the confirmation of the group is held
    // back, so the item is still waiting.
    EXPECT_TRUE(item.IsWaiting());
    EXPECT_FALSE(item.IsFinishAllowed());
    clock.Advance(10'000'000);
    EXPECT_TRUE(item.IsOverdue());
    // "Heats" was requested and never confirmed; "Finals" was not even requested, as it waits its
    // turn. Both count as not created.
    EXPECT_EQ(item.GiveUp(), (std::vector<std::string>{"Heats", "Finals"}));
    EXPECT_TRUE(item.IsFinishAllowed());
    // The group that comes after all gets no runs, and the next group is not sent.
    store.Release(DM_AddEvent);
    store.Answer();
    // The single request is the one for "Heats", sent before the item gave up.
    EXPECT_EQ(store.JournalOf(DM_AddEvent).size(), 1u);
    EXPECT_TRUE(store.JournalOf(DM_AddRun).empty());
    EXPECT_TRUE(store.JournalOf(DM_AddMerge).empty());
}

}  // namespace
