// The group wizard's data against a scripted result manager: the runs it prepares, the group it
// commits and the runs that follow only into the group this console created, a confirmation that
// never comes, and the wizard cancelled before anything was sent.
#include "console/events/GroupItem.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/ManualClock.h"
#include "core/foundation/VxObject.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "tests/console/events/RunStore.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/fakes/DataManagerForms.h"
#include "tests/fakes/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Runs CGroupItem without any pages, from the prepared default run up to the server's
// confirmation. Each test sets the event id, then calls SetData, after which one prepared run is
// present, edits the prepared runs and calls CreateGroup or Cancel. The runs need the id the
// server gives the group, so they can go out only after the group has come back. RunStore plays
// the server: Hold and HoldBack delay its replies, Answer lets them through, and Commits shows
// what was sent and in which order.
constexpr uint32_t kEvent = RunStore::kEvent;
constexpr uint32_t kFirstNewGroup = 0x80000100;

// Seconds since 1970 of a local date and time.
uint32_t Local(int year, int month, int day, int hour, int minute) {
    // std::tm counts years from 1900 and months from 0, so 2026-03-01 is stored as 126, 2, 1. A
    // tm_isdst of -1 lets mktime work out whether summer time applies on that date.
    std::tm at{};
    at.tm_year = year - 1900;
    at.tm_mon = month - 1;
    at.tm_mday = day;
    at.tm_hour = hour;
    at.tm_min = minute;
    at.tm_isdst = -1;
    return static_cast<uint32_t>(mktime(&at));
}

// The base part of the stored event is copied first, so the delivered modification changes the
// start date and track and leaves the other base fields as they were.
void SetEventStart(RunStore& store, uint32_t start) {
    CModifyEvent event;
    static_cast<CBaseEvent&>(event) = *store.Comm().FindEvent(kEvent);
    event.SetStartDate(start);
    event.SetTrackId(RunStore::kTrack);
    store.Deliver(DM_ModifyEvent, [&event](CVxBuffer& b) { WriteVxObject(b, event); });
}

// GetFirstRun and GetNextRun share one position inside the comm object, so the loop must not be
// mixed with another walk over the runs. The result keeps the order of that walk, which the tests
// rely on when they index it.
std::vector<const CRun*> RunsOf(RunStore& store, uint32_t groupId) {
    std::vector<const CRun*> runs;
    for (CRun* run = store.Comm().GetFirstRun(); run != nullptr; run = store.Comm().GetNextRun()) {
        if (run->GetEventId() == groupId) {
            runs.push_back(run);
        }
    }
    return runs;
}

class GroupItemTest : public testing::Test {
protected:
    EnglishLanguage m_english;
};

TEST_F(GroupItemTest, PreparedRunsAreCopiesOfTheDefaultRunDatedInTheEvent) {
    // The zone has to be in force before the table below is built, because Local converts through
    // mktime.
    const ScopedTimeZone zone("Europe/Amsterdam");
    struct Case {
        const char* what;
        uint32_t eventStart;
        uint32_t now;
        uint32_t expected;
    };
    // A start in the past gives the present moment; a start in the future gives its day with the
    // present time of day. In the last row 28 March 22:05 becomes 29 March 22:05, which is only 23
    // hours later because the clocks go forward that night. Adding a flat 24 hours would give
    // 23:05.
    const Case cases[] = {
        {"event already started: today", Local(2026, 3, 1, 9, 0), Local(2026, 6, 10, 14, 37),
         Local(2026, 6, 10, 14, 37)},
        {"event in the future: its day at the time now", Local(2026, 7, 4, 8, 0),
         Local(2026, 6, 10, 14, 37), Local(2026, 7, 4, 14, 37)},
        {"across the change to summer time", Local(2026, 3, 29, 8, 0), Local(2026, 3, 28, 22, 5),
         Local(2026, 3, 29, 22, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunStore store;
        SetEventStart(store, c.eventStart);
        CGroupItem item;
        item.SetEventId(kEvent);
        // The 42 extra seconds show that the time is cut to the whole minute: 14:37:42 must come
        // out as 14:37:00. The clock is set before SetData because the run is already dated when
        // SetData returns.
        item.SetClock([&c] { return static_cast<time_t>(c.now + 42); });
        item.SetData(&store.Comm());
        ASSERT_EQ(item.GetRunCount(), 1u);
        const CModifyRun* run = item.GetRun(0);
        EXPECT_EQ(run->GetRunName(), "New run");
        EXPECT_EQ(run->GetDateTime(), c.expected);
        // A prepared run has no id of its own yet, although it is copied from a stored run.
        EXPECT_EQ(run->GetId(), CGroupItem::kNoId);
        EXPECT_EQ(run->GetType(), 1);
        EXPECT_EQ(run->GetMinimumLapTime(), 30'000'000);
        EXPECT_EQ(item.GetTrackId(), RunStore::kTrack);
        // An index past the end gives null instead of failing.
        EXPECT_EQ(item.GetRun(1), nullptr);
    }
}

TEST_F(GroupItemTest, TheGroupIsCommittedFirstAndItsRunsFollowIntoIt) {
    RunStore store;
    CGroupItem item;
    item.SetEventId(kEvent);
    item.SetData(&store.Comm());
    item.SetName("Juniors");
    item.SetDescription("Under 16");
    // This pointer is used again after runs are added and removed and after the group is created,
    // so the item must keep a prepared run at the same address throughout.
    CModifyRun* heat = item.GetRun(0);
    heat->SetRunName("Heat 1");
    heat->SetType(2);
    heat->SetIgnoredTimelines({RunStore::kSplit});
    // The new run takes its settings from the run passed in, here type 2 and the ignored timeline,
    // but not its name, which starts as "New run" again.
    CModifyRun* final = item.AddRun(heat);
    final->SetDateTime(heat->GetDateTime() + 3600);
    EXPECT_EQ(final->GetRunName(), "New run");
    EXPECT_EQ(final->GetType(), 2);
    final->SetRunName("Final");
    // Null means there is no run to copy from. Removing the run again leaves two, so a dropped run
    // must not show up among the commits.
    CModifyRun* dropped = item.AddRun(nullptr);
    item.RemoveRun(dropped);
    ASSERT_EQ(item.GetRunCount(), 2u);

    store.Answer();
    EXPECT_TRUE(store.Commits().empty()) << "nothing is sent before the last page";
    // Holding the replies before CreateGroup keeps the item between sending and confirmation,
    // where Finish must stay closed.
    store.Hold(true);
    item.CreateGroup();
    EXPECT_FALSE(item.IsFinishAllowed());
    EXPECT_TRUE(item.IsWaiting());
    store.Hold(false);
    store.Answer();
    ASSERT_FALSE(store.Commits().empty());
    EXPECT_EQ(store.Commits()[0].messageId, DM_AddEvent);

    EXPECT_EQ(item.GetGroupId(), kFirstNewGroup);
    const Cevent* group = store.Comm().FindEvent(kFirstNewGroup);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetEventName(), "Juniors");
    EXPECT_EQ(group->GetDescription(), "Under 16");
    EXPECT_EQ(group->GetParentId(), kEvent);
    // One commit for the group and two for its runs; the group's stands first because the runs
    // carry its id.
    ASSERT_EQ(store.Commits().size(), 3u);
    EXPECT_EQ(store.Commits()[1].messageId, DM_AddRun);
    EXPECT_EQ(store.Commits()[2].messageId, DM_AddRun);
    EXPECT_TRUE(item.IsFinishAllowed());
    const std::vector<const CRun*> runs = RunsOf(store, kFirstNewGroup);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0]->GetRunName(), "Heat 1");
    EXPECT_EQ(runs[1]->GetRunName(), "Final");
    EXPECT_EQ(runs[1]->GetDateTime(), heat->GetDateTime() + 3600);
    for (const CRun* run : runs) {
        EXPECT_EQ(run->GetType(), 2);
        EXPECT_EQ(run->GetMinimumLapTime(), 30'000'000);
        EXPECT_TRUE(run->IsTimelineIgnored(RunStore::kSplit));
    }
}

TEST_F(GroupItemTest, RunsGoOnlyIntoTheGroupThisConsoleCreated) {
    // Both rows offer a foreign group with the right name. The first has the right parent but
    // arrives too early, the second arrives while the item is waiting but has another parent.
    // Neither the name nor the moment alone may therefore decide which group is ours.
    struct Case {
        const char* what;
        uint32_t otherParent;
        bool beforeOurCommit;
    };
    const Case cases[] = {
        {"same name in the same event before our commit", kEvent, true},
        {"same name in another event after our commit", 0x80000009, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunStore store;
        CGroupItem item;
        item.SetEventId(kEvent);
        item.SetData(&store.Comm());
        item.SetName("Juniors");
        if (c.beforeOurCommit) {
            store.Deliver(DM_AddEvent, [&](CVxBuffer& b) {
                ServerForms::PutEvent(b, 0x80000050, "Juniors", c.otherParent);
            });
        }
        // The hold keeps our own group from being confirmed, so the foreign one is the only
        // candidate when the waiting state is checked.
        store.Hold(true);
        item.CreateGroup();
        if (!c.beforeOurCommit) {
            store.Deliver(DM_AddEvent, [&](CVxBuffer& b) {
                ServerForms::PutEvent(b, 0x80000050, "Juniors", c.otherParent);
            });
        }
        EXPECT_TRUE(item.IsWaiting());
        EXPECT_TRUE(RunsOf(store, 0x80000050).empty());
        store.Hold(false);
        store.Answer();
        EXPECT_EQ(item.GetGroupId(), kFirstNewGroup);
        // The single run is the prepared default run, which this test leaves in place.
        EXPECT_EQ(RunsOf(store, kFirstNewGroup).size(), 1u);
        EXPECT_TRUE(RunsOf(store, 0x80000050).empty());
    }
}

TEST_F(GroupItemTest, AGroupWithoutRunsIsCreatedAlone) {
    RunStore store;
    CGroupItem item;
    item.SetEventId(kEvent);
    item.SetData(&store.Comm());
    item.SetName("Empty");
    // Removing the prepared run leaves an empty list, so the confirmation of the group alone has
    // to open Finish.
    item.RemoveRun(item.GetRun(0));
    item.CreateGroup();
    store.Answer();
    ASSERT_EQ(store.Commits().size(), 1u);
    EXPECT_EQ(store.Commits()[0].messageId, DM_AddEvent);
    EXPECT_TRUE(item.IsFinishAllowed());
}

TEST_F(GroupItemTest, AConfirmationThatNeverComesOffersCancelAndNamesWhatWasNotCreated) {
    // This clock drives the overdue check. It is separate from SetClock, which supplies the time
    // used to date the runs.
    CManualClock clock(1'000'000);
    RunStore store;
    CGroupItem item;
    item.SetEventId(kEvent);
    item.SetData(&store.Comm());
    item.SetName("Juniors");
    item.GetRun(0)->SetRunName("Heat 1");
    item.AddRun(item.GetRun(0))->SetRunName("Final");
    // Just the group's confirmation is kept back, so Answer can run and the item still goes on
    // waiting.
    store.HoldBack(DM_AddEvent);
    item.CreateGroup();
    store.Answer();
    EXPECT_TRUE(item.IsWaiting());
    EXPECT_FALSE(item.IsOverdue());
    // The limit is 10'000'000 clock units and is inclusive: at 9'999'999 the item still waits, and
    // one unit more makes it overdue.
    clock.Advance(9'999'999);
    EXPECT_FALSE(item.IsOverdue());
    clock.Advance(1);
    EXPECT_TRUE(item.IsOverdue());
    EXPECT_FALSE(item.IsFinishAllowed());

    // The group comes first and its runs follow in list order. Giving up also ends the waiting, so
    // Finish opens although nothing was confirmed.
    EXPECT_EQ(item.GiveUp(), (std::vector<std::string>{"Juniors", "Heat 1", "Final"}));
    EXPECT_TRUE(item.IsFinishAllowed());
    EXPECT_FALSE(item.IsWaiting());
    // The group the server adds after all gets no runs from this wizard.
    store.Release(DM_AddEvent);
    store.Answer();
    ASSERT_NE(store.Comm().FindEvent(kFirstNewGroup), nullptr);
    EXPECT_TRUE(RunsOf(store, kFirstNewGroup).empty());
    // The one commit is the group itself. A late confirmation must not set the runs going after
    // the user was told they were not created.
    EXPECT_EQ(store.Commits().size(), 1u);
}

TEST_F(GroupItemTest, CancelDropsTheDefaultRunTypeTheRunDialogQueued) {
    RunStore store;
    CGroupItem item;
    item.SetEventId(kEvent);
    item.SetData(&store.Comm());
    // What the run dialog leaves queued when it edits a prepared run: the default run's type.
    store.Comm().ModifyRun(RunStore::kDefaultRun)->SetType(2);
    item.Cancel();
    // CommitChanges would send anything still queued, so the empty list below proves that Cancel
    // removed the change and did not merely leave it unsent.
    store.Comm().CommitChanges(0, 0);
    store.Answer();
    EXPECT_TRUE(store.Commits().empty());
    EXPECT_EQ(store.Comm().GetDefaultRun()->GetType(), 1);
}

}  // namespace
