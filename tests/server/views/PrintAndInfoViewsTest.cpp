// The printed report's header and footer lines and the clock row, over the result manager's data
// store: which lines a run, a merge and an event give, the report description, the time of
// printing per subscriber, and the clock's once-a-second refresh.
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/VxColumn.h"
#include "core/comm/VxColumnGroup.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/ManualClock.h"
#include "core/foundation/Parameters.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyMerge.h"
#include "core/model/ModifyRun.h"
#include "core/model/ModifyTrack.h"
#include "tests/fakes/ScopedLocale.h"
#include "tests/fakes/ScopedTimeZone.h"
#include "tests/fakes/TestPackage.h"
#include "tests/server/views/StoreViewFixture.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace {

using mirror::AllTexts;

// Sends a small event tree to the data store as messages, then subscribes clients to the print
// header, print footer and clock views and compares the texts they receive. The fixture's
// constructor builds the tree: a top event with a track and detail lines, a group below it, and a
// merge in the group; PutRun() adds the run. Labels are expected as their language keys. Texts of
// dates and times depend on the locale, the time zone and the current time, so tests that compare
// them set what they need before subscribing.
constexpr uint32_t kMerge = 0x20000002;
constexpr uint32_t kTrack = 2;
// 2026-12-15 13:45:30 UTC.
constexpr uint32_t kRunStart = 1797342330;
constexpr int64_t kSecond = 1'000'000;
// The largest 64-bit value, used for a run that has no race time.
constexpr int64_t kNoTime = 0x7FFFFFFFFFFFFFFF;

using Rows = std::vector<std::vector<std::string>>;

CParameters Id(uint32_t id) {
    CParameters parameters;
    // The id is written as a signed number, so 0x80000000 travels as -2147483648.
    parameters.SetString("UniqueID", std::to_string(static_cast<int32_t>(id)));
    return parameters;
}

// The product as the server's package names it.
class ServerPackage : public CTestPackage {
public:
    ServerPackage() {
        m_productName = "Tramox";
        // The package becomes the current one for as long as this object lives. The destructor has
        // to withdraw it, or the global pointer would outlive the object.
        CPackage::SetCurrent(this);
    }
    ~ServerPackage() override { CPackage::SetCurrent(nullptr); }
};

class PrintAndInfoViewsTest : public ::testing::Test, public StoreViewFixture {
protected:
    // The track goes first, then the event, the group and the merge, so that whatever an object
    // refers to has been sent before it.
    PrintAndInfoViewsTest() {
        CModifyTrack track;
        track.SetId(kTrack);
        track.SetName("Assen");
        // The header shows the length with three decimals, so 4.5425 is expected as 4.543.
        track.SetLength(4.5425);
        Send(DM_AddTrack, track);
        CModifyEvent event;
        event.SetId(kEvent);
        event.SetEventName("Club race");
        // This parent id marks a top event; the group below names kEvent as its parent instead.
        event.SetParentId(0xFFFFFFFF);
        event.SetTrackId(kTrack);
        // The fourth line is the number line, which the footer leaves out, so "Sponsor: Dee" moves
        // up to the fourth footer line.
        event.SetDetailLines({"Chief: Ann", "Director: Bo", "Timing: Cy", "7", "Sponsor: Dee"});
        Send(DM_ModifyEvent, event);
        CModifyEvent group;
        group.SetId(kGroup);
        group.SetEventName("Saloons");
        group.SetParentId(kEvent);
        Send(DM_AddEvent, group);
        CModifyMerge merge;
        merge.SetId(kMerge);
        merge.SetName("Saloons overall");
        merge.SetEventId(kGroup);
        Send(DM_AddMerge, merge);
    }

    // Puts the one run of the tests into the store. A distance of 0xFFFF laps and a time of
    // kNoTime mean that the run has no such limit.
    void PutRun(uint8_t type, uint16_t laps, int64_t time, uint8_t finish = 0) {
        CModifyRun run;
        run.SetId(kRun);
        run.SetRunName("Race 1");
        run.SetEventId(kGroup);
        run.SetType(type);
        run.SetRaceDistance(laps);
        run.SetRaceTime(time);
        run.SetFinishMethod(finish);
        run.SetDateTime(kRunStart);
        // The first call adds the run and later ones modify it, so a test can pass through many
        // settings with the same id.
        Send(m_runSent ? DM_ModifyRun : DM_AddRun, run);
        m_runSent = true;
    }

    // The second cell of the header's result line.
    std::string Description(const CParameters& parameters) {
        const Rows rows = AllTexts(*SubscribeClient("lgView_PrintHeader", parameters));
        // When the header doesn't have its four rows, the row count comes back as text, so the
        // failed comparison tells what was there and nothing is read past the end.
        return rows.size() == 4 ? rows[3][1] : "(" + std::to_string(rows.size()) + " rows)";
    }

    bool m_runSent = false;
};

// ---------------------------------------------------------------------------------------------
// Header

TEST_F(PrintAndInfoViewsTest, TheHeaderOfARunNamesTheTopEventTheGroupWithItsTrackAndTheRun) {
    PutRun(2, 10, kNoTime);
    ScopedTimeZone zone("UTC");
    ScopedLocale locale(LC_TIME, "de_DE.UTF-8");
    // Stops the test here if the machine lacks the locale, as the date would then be written in
    // another form.
    ASSERT_TRUE(locale.IsSet());
    CVxView* view = SubscribeClient("lgView_PrintHeader", Id(kRun));
    EXPECT_EQ(mirror::ColumnKeys(*view),
              (std::vector<std::string>{"lgHeader_Value1", "lgHeader_Value2", "lgHeader_Value3"}));
    const Rows expected = {
        {"Club race", "", ""},
        {"", "Saloons", "Assen 4.543 lgCombo_Km"},
        {"", "Race 1", "15.12.2026 13:45"},
        {"", "lgLabel_Race (10 lgLabel_Laps)", ""},
    };
    EXPECT_EQ(AllTexts(*view), expected);
    EXPECT_EQ(mirror::RowIds(*view), (std::vector<uint32_t>{0, 1, 2, 3}));
    // The names carry the heading attribute, the empty cells around them do not.
    const CVxViewRow* row = view->GetVisibleRow(1);
    EXPECT_EQ(row->GetCell(0)->GetStyle(), 0u);
    EXPECT_EQ(row->GetCell(1)->GetStyle(), 12u);
    // The track cell on the right carries the same attribute as the group's name.
    EXPECT_EQ(row->GetCell(2)->GetStyle(), 12u);
}

TEST_F(PrintAndInfoViewsTest, TheRunsStartShowsOnTheClockOfTheLocale) {
    PutRun(2, 10, kNoTime);
    ScopedTimeZone zone("UTC");
    {
        // The inner scope puts the previous locale back before the German one is set, so the two
        // don't overlap.
        ScopedLocale locale(LC_TIME, "en_US.UTF-8");
        ASSERT_TRUE(locale.IsSet());
        EXPECT_EQ(AllTexts(*SubscribeClient("lgView_PrintHeader", Id(kRun)))[2][2],
                  "12/15/2026 01:45 PM");
    }
    ScopedLocale locale(LC_TIME, "de_DE.UTF-8");
    ASSERT_TRUE(locale.IsSet());
    CParameters other = Id(kRun);
    // An empty report text changes nothing in the header but makes the parameters differ. With the
    // same parameters the client would share the view made under the American locale, with its old
    // text.
    other.SetString("Report", "");
    EXPECT_EQ(AllTexts(*SubscribeClient("lgView_PrintHeader", other))[2][2], "15.12.2026 13:45");
}

TEST_F(PrintAndInfoViewsTest, TheResultLineDescribesWhatTheReportShows) {
    struct Case {
        uint8_t type;
        uint16_t laps;
        int64_t time;
        uint8_t finish;
        std::vector<std::pair<const char*, const char*>> parameters;
        const char* description;
    };
    // The cases settle what wins: a lead lap above 0, then the report text, then the class filter,
    // and without these the run's type with its limits. A class joins the first two in brackets
    // but stands bare when alone. Finish method 3 links time and laps with "and", 4 with "or"; 65
    // minutes read 1:05:00 and 20 minutes 20:00.
    const Case cases[] = {
        {2,
         10,
         kNoTime,
         0,
         {{"LeadLap", "5"}, {"ClassFilter", "A"}},
         "lgLabel_Result_Of_Lap: 5 (A)"},
        {2, 10, kNoTime, 0, {{"LeadLap", "5"}}, "lgLabel_Result_Of_Lap: 5"},
        {2,
         10,
         kNoTime,
         0,
         {{"LeadLap", "0"}, {"Report", "Best laps"}, {"ClassFilter", "A"}},
         "Best laps (A)"},
        {2, 10, kNoTime, 0, {{"Report", "Best laps"}}, "Best laps"},
        {2, 10, kNoTime, 0, {{"ClassFilter", "A"}}, "A"},
        {1, 0xFFFF, kNoTime, 0, {}, "lgLabel_Qualify"},
        {0, 0xFFFF, 20 * 60 * kSecond, 0, {}, "lgLabel_Practice (20:00 lgLabel_Time)"},
        {2, 12, 65 * 60 * kSecond, 3, {}, "lgLabel_Race (1:05:00 lgLabel_And 12 lgLabel_Laps)"},
        {2, 12, 65 * 60 * kSecond, 4, {}, "lgLabel_Race (1:05:00 lgLabel_Or 12 lgLabel_Laps)"},
        {7, 0xFFFF, kNoTime, 0, {{"LeadLap", "x"}}, "lgLabel_Unknown"},
    };
    for (const Case& c : cases) {
        // The run is changed before the subscription, because the header's texts are made for the
        // view that the case then asks for.
        PutRun(c.type, c.laps, c.time, c.finish);
        // A view is made once: each case asks for one of its own.
        CParameters parameters = Id(kRun);
        // The index of the case, found as its distance from the start of the array, makes the
        // parameters unique.
        parameters.SetString("Case", std::to_string(&c - cases));
        for (const auto& [key, value] : c.parameters) {
            parameters.SetString(key, value);
        }
        EXPECT_EQ(Description(parameters), c.description) << "case " << (&c - cases);
    }
}

TEST_F(PrintAndInfoViewsTest, ALongReportTextIsWrittenWhole) {
    PutRun(2, 10, kNoTime);
    // 300 characters have to arrive uncut, with the class still following them.
    const std::string report(300, 'r');
    CParameters parameters = Id(kRun);
    parameters.SetString("Report", report);
    parameters.SetString("ClassFilter", "A");
    EXPECT_EQ(Description(parameters), report + " (A)");
}

TEST_F(PrintAndInfoViewsTest, MergesEventsAndOtherIdsGiveTheirOwnLines) {
    // A merge has a name but no start time and no limits, so the date and the whole result line
    // stay empty.
    const Rows merge = {
        {"Club race", "", ""},
        {"", "Saloons", "Assen 4.543 lgCombo_Km"},
        {"", "Saloons overall", ""},
        {"", "", ""},
    };
    EXPECT_EQ(AllTexts(*SubscribeClient("lgView_PrintHeader", Id(kMerge))), merge);
    const Rows event = {
        {"Club race", "", ""},
        {"", "Saloons", "Assen 4.543 lgCombo_Km"},
        {"", "", ""},
        {"", "", ""},
    };
    // For an event the line of the run is empty as well, and the four rows remain.
    EXPECT_EQ(AllTexts(*SubscribeClient("lgView_PrintEventHeader", Id(kGroup))), event);
    // Without a usable id there are no rows at all, in contrast to the unknown run below, which
    // keeps its four.
    EXPECT_EQ(SubscribeClient("lgView_PrintHeader", Id(0))->GetRowCount(), 0u);
    EXPECT_EQ(SubscribeClient("lgView_PrintHeader", CParameters())->GetRowCount(), 0u);
    // A run the store does not know: empty names, and still the description its parameters give.
    CParameters missing = Id(0x40000077);
    missing.SetString("ClassFilter", "B");
    const Rows unknown = {{"", "", ""}, {"", "", ""}, {"", "", ""}, {"", "B", ""}};
    EXPECT_EQ(AllTexts(*SubscribeClient("lgView_PrintHeader", missing)), unknown);
}

TEST_F(PrintAndInfoViewsTest, TheCompetitorDatabaseIsNamedInTheLanguage) {
    CModifyEvent database;
    database.SetId(0x80000000);
    database.SetEventName("Competitor Database");
    database.SetParentId(0xFFFFFFFF);
    Send(DM_AddEvent, database);
    // The language's label replaces the name that was stored with the event.
    EXPECT_EQ(AllTexts(*SubscribeClient("lgView_PrintHeader", Id(0x80000000)))[0][0],
              "lgLabel_Competitor_Database");
}

// The constructor made kEvent the parent of kGroup; making kGroup the parent of kEvent closes a
// circle without a top event. The walk upwards has to end all the same.
TEST_F(PrintAndInfoViewsTest, EventsThatAreEachOthersParentGiveEmptyLinesAndNoHang) {
    CModifyEvent event;
    event.SetId(kEvent);
    event.SetEventName("Club race");
    event.SetParentId(kGroup);
    Send(DM_ModifyEvent, event);
    const Rows rows = AllTexts(*SubscribeClient("lgView_PrintHeader", Id(kMerge)));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0][0], "");
    // The group's name comes from the group itself and survives. The track belongs to the top
    // event and is missing with it.
    EXPECT_EQ(rows[1][1], "Saloons");
    EXPECT_EQ(rows[1][2], "");
    EXPECT_EQ(AllTexts(*SubscribeClient("lgView_PrintFooter", Id(kMerge)))[0][1], "");
}

// ---------------------------------------------------------------------------------------------
// Footer

TEST_F(PrintAndInfoViewsTest, TheFooterShowsTheTopEventsTextsButItsNumberLine) {
    ServerPackage package;
    CManualClock clock(int64_t{kRunStart} * kSecond);
    // The group has no detail lines of its own, so the texts can only come from the event above
    // it.
    CVxView* view = SubscribeClient("lgView_PrintFooter", Id(kGroup));
    EXPECT_EQ(mirror::ColumnKeys(*view),
              (std::vector<std::string>{"lgFooter_Value1", "lgFooter_Value2", "lgFooter_Value3"}));
    const Rows rows = AllTexts(*view);
    ASSERT_EQ(rows.size(), 5u);
    // The product name stands on the right of the first line and comes from the package set above.
    EXPECT_EQ(rows[0], (std::vector<std::string>{"", "Chief: Ann", "Tramox"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"", "Director: Bo", ""}));
    EXPECT_EQ(rows[2], (std::vector<std::string>{"", "Timing: Cy", ""}));
    EXPECT_EQ(rows[3], (std::vector<std::string>{"", "Sponsor: Dee", ""}));
    // Only the start is compared, since this test sets neither a time zone nor a locale for the
    // rest.
    EXPECT_EQ(rows[4][0].rfind("lgLabel_Printed ", 0), 0u) << rows[4][0];

    // Three text lines: the fourth footer line is empty.
    CModifyEvent event;
    event.SetId(kEvent);
    event.SetEventName("Club race");
    event.SetParentId(0xFFFFFFFF);
    event.SetDetailLines({"a", "b", "c"});
    Send(DM_ModifyEvent, event);
    // This asks for the footer of the event itself, not of the group, so the view is a new one
    // made from the changed lines.
    EXPECT_EQ(AllTexts(*SubscribeClient("lgView_PrintFooter", Id(kEvent)))[3][1], "");
}

TEST_F(PrintAndInfoViewsTest, EachSubscriberOfTheFooterGetsTheTimeItSubscribed) {
    ScopedTimeZone zone("UTC");
    ScopedLocale locale(LC_TIME, "de_DE.UTF-8");
    ASSERT_TRUE(locale.IsSet());
    CManualClock clock(int64_t{kRunStart} * kSecond);
    CVxView* first = SubscribeClient("lgView_PrintFooter", Id(kEvent));
    // One minute passes between the two subscriptions, and the printed times have to differ by
    // just that.
    clock.Advance(60 * kSecond);
    CVxView* second = SubscribeClient("lgView_PrintFooter", Id(kEvent));
    // One view, shared by both.
    EXPECT_EQ(Loopback().Generator().GetViewCount(), 1u);
    // The first client keeps its own time although the second joined the same view later. The time
    // is therefore filled in per subscriber and is not part of what they share.
    EXPECT_EQ(AllTexts(*first)[4][0], "lgLabel_Printed Di 15 Dez 2026 13:45:30 UTC");
    EXPECT_EQ(AllTexts(*second)[4][0], "lgLabel_Printed Di 15 Dez 2026 13:46:30 UTC");
}

// ---------------------------------------------------------------------------------------------
// Clock

TEST_F(PrintAndInfoViewsTest, TheClockRowShowsTheTimeOfDayAndTheDate) {
    ScopedLocale locale(LC_TIME, "de_DE.UTF-8");
    ASSERT_TRUE(locale.IsSet());
    CManualClock clock(int64_t{kRunStart} * kSecond);
    CVxView* view = SubscribeClient("lgView_Info", CParameters());
    ASSERT_EQ(view->GetColumnGroupCount(), 1u);
    EXPECT_EQ(view->GetColumnGroup(0)->GetKey(), "lgLabel_General");
    EXPECT_EQ(mirror::ColumnKeys(*view),
              (std::vector<std::string>{"lgHeader_TimeOfDay", "lgHeader_TimeOfDay_Seconds",
                                        "lgHeader_Date"}));
    EXPECT_EQ(mirror::RowIds(*view), std::vector<uint32_t>{0});
    EXPECT_EQ(mirror::Text(*view, 0, "lgHeader_TimeOfDay"), "13:45");
    EXPECT_EQ(mirror::Text(*view, 0, "lgHeader_Date"), "15.12.2026");
    // The cell with the seconds carries the full time as a number, in microseconds, while the text
    // beside it stops at the minutes.
    EXPECT_EQ(view->GetVisibleRow(0)->GetCell(1)->GetInt64(), int64_t{kRunStart} * kSecond);
}

TEST_F(PrintAndInfoViewsTest, TheClockRowIsSentAtMostOncePerSecond) {
    CManualClock clock(int64_t{kRunStart} * kSecond);
    CVxView* view = SubscribeClient("lgView_Info", CParameters());
    // The first tick sends the row even though the clock hasn't moved since the subscription.
    Data().CTimerSubject::Notify();
    EXPECT_EQ(TakeUpdates(), std::vector<uint16_t>{kModified});
    clock.Advance(kSecond / 5);
    Data().CTimerSubject::Notify();
    clock.Advance(kSecond / 5);
    Data().CTimerSubject::Notify();
    // These two ticks come 0.2 s and 0.4 s after the first, still within the same second, so
    // nothing is sent.
    EXPECT_TRUE(TakeUpdates().empty());
    // Now 1.4 s after the first tick, so the row is due again.
    clock.Advance(kSecond);
    Data().CTimerSubject::Notify();
    EXPECT_EQ(TakeUpdates(), std::vector<uint16_t>{kModified});
    clock.Advance(2 * 60 * kSecond);
    Data().CTimerSubject::Notify();
    // 13:45:30 plus 1.4 s and two minutes is 13:47:31.
    EXPECT_EQ(mirror::Text(*view, 0, "lgHeader_TimeOfDay"), "13:47");
}

}  // namespace
