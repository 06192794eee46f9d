// The views of a whole event tree and of a run's entry over the result manager's data store:
// the schedule with its order and day headings, the class counts and the combined list of a
// run and its group, each with the competitor lists the data manager sends.
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Parameters.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyRun.h"
#include "tests/fakes/ScopedLocale.h"
#include "tests/fakes/ScopedTimeZone.h"
#include "tests/server/views/StoreViewFixture.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace {

using mirror::RowIds;
using mirror::Text;
using mirror::Texts;

// Feeds events, runs and competitor lists into the store as data manager messages, subscribes a
// client to a named view and checks the columns, rows and update kinds that client ends up with.
// The base fixture builds a tree three levels deep plus an unrelated event, and the derived one
// adds a run and two overlapping competitor lists. Tests depend on order: a record has to be in
// the store before a run refers to it or a holder attaches to it, and a holder attaches before
// lists are sent that a later subscription should find. Update checks compare only what arrived
// since the previous check.
constexpr int64_t kSecond = 1'000'000;
// The largest signed 64-bit value stands for "no race time"; the schedule shows it as an empty
// cell, not as a duration.
constexpr int64_t kNoTime = 0x7FFFFFFFFFFFFFFF;
// Midnight of 2026-12-15, universal time.
constexpr uint32_t kDay = 1797292800;

// The id goes out as signed decimal text, so an id with the top bit set turns negative: 0x80000055
// is sent as "-2147483563", while 0x40000003 stays "1073741827".
CParameters Id(uint32_t id) {
    CParameters parameters;
    parameters.SetString("UniqueID", std::to_string(static_cast<int32_t>(id)));
    return parameters;
}

// Day 0 is the day of kDay, so At(1, 10, 0) is kDay + 86400 + 36000, which is 10:00 on the 16th.
// The hours shown match these arguments only while the time zone is UTC.
uint32_t At(int day, int hours, int minutes) {
    return kDay + static_cast<uint32_t>(day * 86400 + hours * 3600 + minutes * 60);
}

// The id doubles as the second argument in text form, so a test can tell competitors apart by id
// alone. An empty registration and a nonzero hidden value are the special cases the class counts
// look at.
CBaseCompetitor Competitor(uint32_t id, const std::string& className,
                           const std::string& registration, const std::string& lastName = "Driver",
                           uint8_t hidden = 0) {
    CBaseCompetitor competitor = MakeCompetitor(id, std::to_string(id), className, lastName);
    competitor.SetRegistration(registration);
    competitor.SetHidden(hidden);
    return competitor;
}

// Holds a record's competitor list open, as a console that shows it does.
class ListHolder : public CCompetitorsObserver {};

class ScheduleAndCompetitorViewsTest : public ::testing::Test, public StoreViewFixture {
protected:
    // Builds kEvent > kGroup > kHeat, with parents sent before their children. kOtherEvent gets
    // 0xFFFFFFFF, no parent, and so is the root of a separate tree whose runs must not leak into
    // the club race.
    ScheduleAndCompetitorViewsTest() {
        PutEvent(kGroup, "Saloons", kEvent);
        PutEvent(kHeat, "Heat A", kGroup);
        PutEvent(kOtherEvent, "Other meeting", 0xFFFFFFFF);
    }

    void PutEvent(uint32_t id, const std::string& name, uint32_t parent) {
        CModifyEvent event;
        event.SetId(id);
        event.SetEventName(name);
        event.SetParentId(parent);
        Send(DM_AddEvent, event);
    }

    // The defaults describe a race without limits: type 2 reads as a race (0 is practice, 1
    // qualifying), 0xFFFF laps show as "-" and kNoTime as an empty race time. The minimum lap time
    // is fixed at 30 seconds for each run.
    void PutRun(uint32_t id, const std::string& name, uint32_t event, uint32_t start,
                uint32_t flags = 0, uint8_t type = 2, uint16_t laps = 0xFFFF,
                int64_t time = kNoTime) {
        CModifyRun run;
        run.SetId(id);
        run.SetRunName(name);
        run.SetEventId(event);
        run.SetDateTime(start);
        run.SetFlags(flags);
        run.SetType(type);
        run.SetRaceDistance(laps);
        run.SetRaceTime(time);
        run.SetMinimumLapTime(30 * kSecond);
        Send(DM_AddRun, run);
    }

    // The day's runs of the club race, in id order.
    void PutSchedule() {
        // The three flags together drive the start method, first passing and results columns
        // checked for this run; Race 2 has the same start but no flags, which gives the contrast.
        PutRun(kRun, "Race 1", kGroup, At(0, 9, 0), 0x20 | 0x08 | 0x04, 2, 10);
        PutRun(0x40000002, "Practice", kEvent, At(0, 8, 30), 0, 0, 1, 20 * 60 * kSecond);
        PutRun(0x40000003, "Final", kHeat, At(1, 10, 0), 0, 1, 0xFFFF, 65 * 60 * kSecond);
        PutRun(0x40000004, "Race 2", kGroup, At(0, 9, 0));
        // Flag 0x01 marks the run as deleted. Its 07:00 start would put it at the top of the list,
        // so a missing filter shows up at once; the run of the other event below has the same
        // early start for the same reason.
        PutRun(0x40000005, "Deleted", kGroup, At(0, 7, 0), 0x01);
        PutRun(0x40000006, "Elsewhere", kOtherEvent, At(0, 7, 0));
    }
};

// ---------------------------------------------------------------------------------------------
// Schedule

TEST_F(ScheduleAndCompetitorViewsTest, TheScheduleListsTheTreesRunsByStartWithAHeadingPerDay) {
    // Zone and locale are fixed before the subscription because the cell texts are made from both;
    // on a machine without the German locale the test stops at the assertion instead of failing on
    // every text.
    ScopedTimeZone zone("UTC");
    ScopedLocale locale(LC_TIME, "de_DE.UTF-8");
    ASSERT_TRUE(locale.IsSet());
    PutSchedule();
    CVxView* view = SubscribeClient("lgView_EventSchedule", Id(kEvent));
    EXPECT_EQ(mirror::ColumnKeys(*view),
              (std::vector<std::string>{
                  "lgHeader_DateTime", "lgHeader_Group", "lgHeader_Name", "lgHeader_Type",
                  "lgHeader_Start_Method", "lgHeader_Count_First_Passing", "lgHeader_RaceDistance",
                  "lgHeader_RaceTime", "lgHeader_Date", "lgHeader_Minimum_Laptime",
                  "lgHeader_Results", "lgHeader_UniqueID"}));
    // Equal starts: the higher run id first. Deleted runs, the default run and other trees
    // are left out.
    EXPECT_EQ(RowIds(*view), (std::vector<uint32_t>{0x40000002, 0x40000004, kRun, 0x40000003}));
    // A row's group value is the number of the view attribute that holds its day heading, and 0
    // means no new heading. Only the first row of each day carries one: 3 for the 08:30 practice,
    // 0 for both 09:00 races, 5 for the final on the next day.
    std::vector<uint32_t> captions;
    for (const CVxViewRow* row : view->GetVisibleRows()) {
        captions.push_back(static_cast<uint32_t>(row->GetGroup()));
    }
    EXPECT_EQ(captions, (std::vector<uint32_t>{3, 0, 0, 5}));
    EXPECT_EQ(view->GetAttribute(3), "15.12.2026");
    EXPECT_EQ(view->GetAttribute(5), "16.12.2026");
    EXPECT_EQ(Texts(*view, "lgHeader_DateTime"),
              (std::vector<std::string>{"08:30", "09:00", "09:00", "10:00"}));
    EXPECT_EQ(Texts(*view, "lgHeader_Group"),
              (std::vector<std::string>{"Club race", "Saloons", "Saloons", "Heat A"}));
    EXPECT_EQ(Texts(*view, "lgHeader_Type"),
              (std::vector<std::string>{"lgLabel_Practice", "lgLabel_Race", "lgLabel_Race",
                                        "lgLabel_Qualify"}));
    EXPECT_EQ(Text(*view, kRun, "lgHeader_Start_Method"), "lgLabel_First_Flag");
    EXPECT_EQ(Text(*view, 0x40000004, "lgHeader_Start_Method"), "lgLabel_First_Passing");
    EXPECT_EQ(Text(*view, kRun, "lgHeader_Count_First_Passing"), "lgLabel_Yes");
    EXPECT_EQ(Text(*view, kRun, "lgHeader_Results"), "lgLabel_Yes");
    EXPECT_EQ(Text(*view, 0x40000004, "lgHeader_Results"), "lgLabel_No");
    // One lap takes the singular label and ten the plural. The rows are in display order, so the
    // second entry is Race 2 and the third Race 1.
    EXPECT_EQ(Texts(*view, "lgHeader_RaceDistance"),
              (std::vector<std::string>{"1 lgHeader_Lap", "-", "10 lgHeader_Laps", "-"}));
    // Hours appear only when needed: 20 minutes gives "20:00", 65 minutes gives "1:05:00".
    EXPECT_EQ(Texts(*view, "lgHeader_RaceTime"),
              (std::vector<std::string>{"20:00", "", "", "1:05:00"}));
    EXPECT_EQ(Text(*view, kRun, "lgHeader_Minimum_Laptime"), "30");
}

TEST_F(ScheduleAndCompetitorViewsTest, TheTimeColumnFollowsTheClockOfTheLocale) {
    ScopedTimeZone zone("UTC");
    PutRun(kRun, "Race 1", kGroup, At(0, 13, 5));
    {
        // The inner block ends the American locale before the German one is set, so the two never
        // overlap.
        ScopedLocale locale(LC_TIME, "en_US.UTF-8");
        ASSERT_TRUE(locale.IsSet());
        EXPECT_EQ(
            Text(*SubscribeClient("lgView_EventSchedule", Id(kEvent)), kRun, "lgHeader_DateTime"),
            "01:05 PM");
    }
    ScopedLocale locale(LC_TIME, "de_DE.UTF-8");
    ASSERT_TRUE(locale.IsSet());
    // A view of its own: the first one keeps the rows it made.
    CParameters parameters = Id(kEvent);
    // The extra parameter makes the subscription differ from the first. It also turns the date
    // column into day-month-year with dashes and a 24-hour time with seconds, whatever the
    // locale's own date form is.
    parameters.SetString("UseStandardizedLocale", "1");
    CVxView* view = SubscribeClient("lgView_EventSchedule", parameters);
    EXPECT_EQ(Text(*view, kRun, "lgHeader_DateTime"), "13:05");
    EXPECT_EQ(Text(*view, kRun, "lgHeader_Date"), "15-12-2026 13:05:00");
}

TEST_F(ScheduleAndCompetitorViewsTest, ARunShowsItsWholeTreeAndAChildEventShowsNothing) {
    PutSchedule();
    // The run sits in Heat A, two levels below the root, yet gives the same four rows as the root
    // event: the view climbs from the run to the top of its tree.
    EXPECT_EQ(RowIds(*SubscribeClient("lgView_EventSchedule", Id(0x40000003))).size(), 4u);
    CVxView* child = SubscribeClient("lgView_EventSchedule", Id(kGroup));
    // A child event is a known record, so the view gets its twelve columns but no rows. An unknown
    // event, an unknown run or a missing id gives a view without even columns.
    EXPECT_EQ(child->GetColumnCount(), 12u);
    EXPECT_EQ(child->GetRowCount(), 0u);
    for (const CParameters& parameters : {Id(0x80000055), Id(0x40000055), CParameters()}) {
        EXPECT_EQ(SubscribeClient("lgView_EventSchedule", parameters)->GetColumnCount(), 0u);
    }
}

TEST_F(ScheduleAndCompetitorViewsTest, ATreeWhoseParentsLoopGivesNoScheduleAndNoHang) {
    PutSchedule();
    // Making the heat the parent of the root closes the circle kEvent > kGroup > kHeat > kEvent. A
    // climb towards the root then never meets an event without a parent, so it has to stop by
    // itself or the subscriptions below would not return.
    Deliver(DM_ModifyEvent, [](CVxBuffer& buffer) {
        CModifyEvent event;
        event.SetId(kEvent);
        event.SetEventName("Club race");
        event.SetParentId(kHeat);
        WriteVxObject(buffer, event);
    });
    EXPECT_EQ(SubscribeClient("lgView_EventSchedule", Id(kRun))->GetColumnCount(), 0u);
    EXPECT_EQ(SubscribeClient("lgView_EventSchedule", Id(kEvent))->GetRowCount(), 0u);
    EXPECT_EQ(SubscribeClient("lgView_EventClass", Id(kEvent))->GetRowCount(), 0u);
}

// ---------------------------------------------------------------------------------------------
// Classes

TEST_F(ScheduleAndCompetitorViewsTest, ClassesCountEachRegistrationOnceOverTheTree) {
    // The holder is attached before the lists are sent, so both are in the store when the view is
    // first subscribed.
    ListHolder holder;
    holder.Attach(Data().FindEvent(kEvent));
    holder.Attach(Data().FindEvent(kGroup));
    SendCompetitors(
        DM_OpenEvent, kEvent,
        {Competitor(1, "A", "R1"), Competitor(2, "A", "R2"), Competitor(3, "B", ""),
         Competitor(4, "C", "R9", "Driver", 1), Competitor(5, "D", "", "ClassCompetitor")});
    // R1 already counted for class A in the root event, so competitor 7 adds nothing to B. B's
    // other entry has no registration, which leaves B without a row.
    SendCompetitors(DM_OpenEvent, kGroup, {Competitor(7, "B", "R1"), Competitor(8, "E", "R8")});
    // The rows are there at once.
    CVxView* view = SubscribeClient("lgView_EventClass", Id(kEvent));
    EXPECT_EQ(mirror::ColumnKeys(*view),
              (std::vector<std::string>{"lgHeader_Class", "lgHeader_Competitor_Count"}));
    EXPECT_EQ(RowIds(*view), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(Texts(*view, "lgHeader_Class"), (std::vector<std::string>{"A", "D", "E"}));
    // A has R1 and R2, hence 2. D has only the entry named "ClassCompetitor", which makes the
    // class appear but counts as 0. E has R8, hence 1. C's single competitor is hidden, so C is
    // absent.
    EXPECT_EQ(Texts(*view, "lgHeader_Competitor_Count"), (std::vector<std::string>{"2", "0", "1"}));
    EXPECT_EQ(SubscribeClient("lgView_EventClass", Id(0x80000055))->GetColumnCount(), 0u);
}

TEST_F(ScheduleAndCompetitorViewsTest, ClassesArriveWithTheListsTheStoreFetches) {
    // Nobody holds a list here, so the view starts empty and fills as lists come in. Each arrival
    // is reported as a change of all rows, not as single added rows.
    CVxView* view = SubscribeClient("lgView_EventClass", Id(kEvent));
    EXPECT_EQ(view->GetRowCount(), 0u);
    SendCompetitors(DM_OpenEvent, kEvent, {Competitor(1, "A", "R1")});
    EXPECT_EQ(TakeUpdates(), std::vector<uint16_t>{kAllRows});
    SendCompetitors(DM_OpenEvent, kHeat, {Competitor(2, "B", "R2")});
    EXPECT_EQ(TakeUpdates(), std::vector<uint16_t>{kAllRows});
    EXPECT_EQ(Texts(*view, "lgHeader_Class"), (std::vector<std::string>{"A", "B"}));
}

// ---------------------------------------------------------------------------------------------
// Combined competitors

class CombinedCompetitorsTest : public ScheduleAndCompetitorViewsTest {
protected:
    // Reg B is in both lists, as competitor 2 of the group and 11 of the run, while Reg A is only
    // in the group; the tests work on that overlap. The run is stored first because FindRun needs
    // it, and both records are held before their lists are sent.
    CombinedCompetitorsTest() {
        PutRun(kRun, "Race 1", kGroup, At(0, 9, 0));
        m_holder.Attach(Data().FindEvent(kGroup));
        m_holder.Attach(Data().FindRun(kRun));
        SendCompetitors(DM_OpenEvent, kGroup,
                        {Competitor(1, "A", "Reg A"), Competitor(2, "A", "Reg B")});
        OpenRun({Competitor(11, "A", "Reg B")});
    }

    // As a member of the derived fixture it is destroyed before the base fixtures are.
    ListHolder m_holder;
};

TEST_F(CombinedCompetitorsTest, ARunsCompetitorTakesOverTheGroupsRowOfItsRegistration) {
    CVxView* view = SubscribeClient("lgView_CombinedCompetitors", Id(kRun));
    EXPECT_EQ(RowIds(*view), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(Texts(*view, "lgHeader_Run_or_Group"),
              (std::vector<std::string>{"Saloons", "Race 1"}));
    // Rows are matched by registration, not by competitor id: 11 fills the row of Reg B in place
    // of 2, and Reg A keeps the group's competitor 1.
    EXPECT_EQ(Texts(*view, "lgHeader_CompetitorID"), (std::vector<std::string>{"1", "11"}));
    // Each column needs its cell in the row; a cell left out would shift the ones after it.
    EXPECT_EQ(view->GetColumnCount(), view->GetVisibleRow(0)->GetCellCount());

    // Out of the run: the group's competitor again.
    DeleteCompetitors(kRun, {11});
    // The row survives with its id and only its content changes, because competitor 2 still
    // carries Reg B in the group.
    EXPECT_EQ(TakeUpdates(), std::vector<uint16_t>{kModified});
    EXPECT_EQ(Texts(*view, "lgHeader_CompetitorID"), (std::vector<std::string>{"1", "2"}));
    // Out of the group as well: the row goes.
    DeleteCompetitors(kGroup, {2});
    EXPECT_EQ(TakeUpdates(), (std::vector<uint16_t>{kRemoved, kModified}));
    EXPECT_EQ(RowIds(*view), std::vector<uint32_t>{0});
}

TEST_F(CombinedCompetitorsTest, ANewRegistrationIsANewRowAndTheOldOneGoes) {
    CVxView* view = SubscribeClient("lgView_CombinedCompetitors", Id(kRun));
    SendCompetitors(DM_ModifyCompetitor, kGroup, {Competitor(1, "A", "Reg Z")});
    // The registration is the row's key, so changing Reg A to Reg Z removes row 0 and adds a row
    // instead of editing it. The new row gets id 2, the next unused number, although 0 has become
    // free.
    EXPECT_EQ(TakeUpdates(), (std::vector<uint16_t>{kRemoved, kAdded, kModified}));
    // Row ids never come back.
    EXPECT_EQ(RowIds(*view), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(Text(*view, 2, "lgHeader_CompetitorID"), "1");
}

TEST_F(CombinedCompetitorsTest, ListsThatArriveLaterBecomeRows) {
    // Undoes the holding done by the constructor, so the lists sent there no longer feed the view
    // and it starts with no rows.
    m_holder.Detach(Data().FindEvent(kGroup));
    m_holder.Detach(Data().FindRun(kRun));
    CVxView* view = SubscribeClient("lgView_CombinedCompetitors", Id(kRun));
    EXPECT_EQ(view->GetRowCount(), 0u);
    SendCompetitors(DM_OpenEvent, kGroup, {Competitor(1, "A", "Reg A")});
    // The group's list alone is enough for a row; the view does not wait for the run's list.
    EXPECT_EQ(TakeUpdates(), std::vector<uint16_t>{kAdded});
    EXPECT_EQ(RowIds(*view), std::vector<uint32_t>{0});
}

TEST_F(CombinedCompetitorsTest, ARunWithoutGroupOrNoRunGivesNoView) {
    // The run exists but its event id matches no stored event, so there is no group to combine
    // with. The other two cases are a run id that is not in the store and no id at all; each
    // yields a view without columns.
    PutRun(0x40000009, "Lost", 0x80000055, At(0, 9, 0));
    EXPECT_EQ(SubscribeClient("lgView_CombinedCompetitors", Id(0x40000009))->GetColumnCount(), 0u);
    EXPECT_EQ(SubscribeClient("lgView_CombinedCompetitors", Id(0x40000077))->GetColumnCount(), 0u);
    EXPECT_EQ(SubscribeClient("lgView_CombinedCompetitors", CParameters())->GetColumnCount(), 0u);
}

}  // namespace
