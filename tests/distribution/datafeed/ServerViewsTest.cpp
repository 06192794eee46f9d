// The builders on the server's own views of a race, mirrored through the loopback: three cars
// on a track with a speed section and a best-lap section, a green period ended by a yellow flag.
// Every field is compared with the cell of the column it comes from, which proves the builders
// read the keys the server writes.
#include "distribution/datafeed/CompetitorPBView.h"
#include "distribution/datafeed/FlagInfoPBView.h"
#include "distribution/datafeed/ResultPBView.h"
#include "distribution/datafeed/RunInfoPBView.h"

#include <gtest/gtest.h>

#include "core/comm/TransponderUsage.h"
#include "core/comm/VxColumn.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Parameters.h"
#include "core/model/BaseField.h"
#include "core/model/BaseSection.h"
#include "core/model/BaseTrack.h"
#include "core/model/ConversionHelper.h"
#include "distribution/protobuf/TramoxViewCompetitor.pb.h"
#include "distribution/protobuf/TramoxViewFlag.pb.h"
#include "distribution/protobuf/TramoxViewResults.pb.h"
#include "distribution/protobuf/TramoxViewRunInfo.pb.h"
#include "tests/distribution/datafeed/BuilderKit.h"
#include "tests/fakes/FakeRMComm.h"
#include "tests/server/views/RaceRun.h"
#include "tests/support/DebugCapture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace racerun;
using builderkit::Parse;

// The same id joins three things in MakeCase: the added timeline, the exit of the first section
// with the entry of the second, and the extra passings. If they differed, no crossing would close
// one section and open the next.
constexpr uint32_t kSplit = 0x0A01;

// Three cars of three laps; every lap crosses the split halfway; yellow at 10:02:00.
RaceCase MakeCase() {
    // Lap times go in as milliseconds and come back from the server's cells as microseconds, so
    // 60'000 here is 60'000'000 in the results test. The laps add up to 183.0, 184.5 and 187.8
    // seconds, so the cars finish in the order they are listed.
    RaceCase race =
        RaceOfLaps(ReadCase("yellow-flags"),
                   {{60'000, 61'000, 62'000}, {60'500, 62'500, 61'500}, {63'000, 60'800, 64'000}});
    // The two section lengths below, 0.5 and 0.7, add up to this length, and the split timeline
    // sits at 0.5 where they meet.
    race.track.length = 1.2;
    // Copied by value before the push_back, which may move the timelines in memory.
    const uint32_t finish = race.track.timelines.front().id;
    race.track.timelines.push_back({kSplit, "Split", "SP", 0x01, 1, 0.5});
    RaceCaseSection speed;
    speed.id = 1;
    speed.name = "Speed trap";
    speed.entry = finish;
    speed.exit = kSplit;
    // The two sections differ in kind through their flags: this one is expected as a speed in the
    // results, the other as a time. Both carry kSendToFeed, because the results test looks for
    // both in each row.
    speed.flags = CBaseSection::kSendToFeed | CBaseSection::kShowSpeed;
    speed.length = 0.5;
    speed.order = 0;
    // Starts as a copy of the speed section, so each field that must differ is overwritten below.
    // A field added to the first section is inherited here unless it is set again.
    RaceCaseSection best = speed;
    best.id = 2;
    best.name = "Back straight";
    best.entry = kSplit;
    best.exit = finish;
    best.flags = CBaseSection::kSendToFeed | CBaseSection::kBestLap;
    best.length = 0.7;
    best.order = 1;
    race.track.sections = {speed, best};

    std::vector<RaceCasePassing> passings(race.passings.begin(), race.passings.end());
    // Added passings are numbered upwards from here, the splits first and the yellow flag last.
    // The start has to stay above the ids of the generated passings if ids are to remain unique.
    uint32_t id = 10'000;
    // New passings are collected apart from the list being walked. Appending to that list inside
    // the loop could invalidate its iterators, and the splits would then be taken for finish
    // crossings themselves.
    std::vector<RaceCasePassing> added;
    for (const RaceCasePassing& line : passings) {
        // Each car's next finish crossing gives the split halfway to it.
        if (!line.transponder) {
            continue;
        }
        // Takes the first later passing of the same transponder in list order, which is the next
        // crossing only as long as the list runs in time order.
        const auto next = std::find_if(passings.begin(), passings.end(), [&](const auto& p) {
            return p.transponder == line.transponder && p.time > line.time;
        });
        // A car's last crossing has no lap after it, so it gets no split.
        if (next == passings.end()) {
            continue;
        }
        RaceCasePassing split = line;
        split.id = id++;
        split.timeline = kSplit;
        // The split falls at four tenths of the lap time: a 60 second lap is divided into 24
        // seconds to the split and 36 seconds back to the finish. Multiplying before dividing
        // keeps the integer arithmetic from losing precision. Arrival is set with time because the
        // sort below goes by arrival.
        split.time = split.arrival = line.time + (next->time - line.time) * 4 / 10;
        added.push_back(split);
    }
    // The first passing serves as a template: id, both times and flag are replaced, and everything
    // else is kept from it.
    RaceCasePassing yellow = passings.front();
    yellow.id = id++;
    yellow.time = yellow.arrival = At(10, 2, 0);
    yellow.flag = 2;
    added.push_back(yellow);
    passings.insert(passings.end(), added.begin(), added.end());
    // The splits and the flag were appended at the end, so the list has to be put back into
    // arrival order before it is played. The stable sort leaves passings with equal arrival in
    // their present order, generated ones ahead of added ones.
    std::stable_sort(passings.begin(), passings.end(),
                     [](const auto& a, const auto& b) { return a.arrival < b.arrival; });
    race.passings = passings;
    return race;
}

// The mirror's cell by key; a key the server's view lacks fails the test.
class Cells {
public:
    // Holds references only, so the view and the row must outlive this object.
    Cells(const CVxView& view, const CVxViewRow& row) : m_view(view), m_row(row) {}

    const CVxViewCell* Get(const std::string& key) const {
        const CVxViewCell* cell = m_row.GetCell(m_view.FindColumnIndex(key));
        // A non-fatal check: the test is marked as failed but goes on, and the null is returned.
        // The readers below therefore test the pointer and fall back to zero or an empty text, so
        // a comparison that happens to match that fallback cannot hide the missing column.
        EXPECT_NE(cell, nullptr) << "the server's view has no column " << key;
        return cell;
    }
    int64_t Time(const std::string& key) const { return Get(key) ? Get(key)->GetInt64() : 0; }
    int32_t Int(const std::string& key) const { return Get(key) ? Get(key)->GetInteger() : 0; }
    // Reads the cell as unsigned, so a stored -1 comes out as 4'294'967'295. Callers that compare
    // with a signed message field cast the result back to int32_t.
    uint32_t Value(const std::string& key) const { return Get(key) ? Get(key)->GetDWord() : 0; }
    double Real(const std::string& key) const { return Get(key) ? Get(key)->GetDouble() : 0.0; }
    std::string Text(const std::string& key) const { return Get(key) ? Get(key)->GetText() : ""; }
    // Reads the style of the cell, not its value. The indicator fields of the message are checked
    // against this number.
    uint32_t Highlight(const std::string& key) const { return Get(key) ? Get(key)->GetStyle() : 0; }

private:
    const CVxView& m_view;
    const CVxViewRow& m_row;
};

class ServerViewsTest : public ::testing::Test {
protected:
    // The race is played to the end of its clock before a test subscribes, so the views show the
    // finished state. The transponder setting is put in place before the first passing is played.
    ServerViewsTest() {
        comm.m_settings[TransponderUsage::TransponderUsageModeKey] = 2;
        race.PlayUntil(race.Case().clockEnd);
    }
    // Drops the shared conversion helper after each test, so that no state in it carries over to
    // the next one.
    ~ServerViewsTest() override { CConversionHelper::DestroyInstance(); }

    // Subscribed with the feed's parameters.
    CVxView* Subscribe(const std::string& name) {
        CParameters parameters;
        parameters.SetUInt("UniqueID", race.Case().run.id);
        parameters.SetInt("UseStandardizedLocale", 1);
        parameters.SetInt("UseFullTransponderNumber", 1);
        CVxView* view = race.Subscribe(name, parameters);
        // A fatal assertion needs a function that returns void, so this one only records the
        // failure. Each test repeats the null check with ASSERT_NE before it uses the view.
        EXPECT_NE(view, nullptr) << name;
        return view;
    }

    TramoxViews::View BuildAll(BasePBView& builder, CVxView* view) {
        builder.SetView(view, &race.Table());
        // With incremental mode off, a single message has to hold all the rows and fields the
        // tests look for. It is set before the build, because BuildMessage produces the bytes that
        // Parse turns back into a view.
        builder.SetIncremental(false);
        return Parse(builder.BuildMessage());
    }

    // Shared by the results and the competitors test, since both views use the same column keys
    // for a competitor. An ASSERT in here leaves only this helper, and the calling test continues
    // with its next check.
    void ExpectCompetitor(const Cells& c, const TramoxBaseMessages::CompetitorInformation& info,
                          bool extras) {
        EXPECT_EQ(info.number(), c.Text("lgHeader_No"));
        EXPECT_EQ(info.first_name(), c.Text("lgHeader_First_Name"));
        EXPECT_EQ(info.last_name(), c.Text("lgHeader_Last_Name"));
        EXPECT_EQ(info.name(), c.Text("lgHeader_Name"));
        EXPECT_EQ(info.class_(), c.Text("lgHeader_Class"));
        EXPECT_EQ(info.car_registration_number(), c.Text("lgHeader_Car_RegNumber"));
        EXPECT_EQ(info.driver_registration_number(), c.Text("lgHeader_Driver_RegNumber"));
        EXPECT_EQ(info.transponders(), c.Text("lgHeader_Car_Transponders"));
        EXPECT_EQ(info.label(), c.Text("lgHeader_Label"));
        EXPECT_EQ(info.main_transponder(), c.Value("lgHeader_Main_Transponder"));
        // Two empty texts would also compare equal, so this makes sure that a real name came
        // through.
        EXPECT_FALSE(info.last_name().empty());
        const size_t fields = race.Store().GetFieldCount(3);
        // The count is checked first because the loop indexes the message by the position of the
        // field definition. The message must list the additional fields in the order the store has
        // them.
        ASSERT_EQ(static_cast<size_t>(info.additional_field_size()), fields);
        for (size_t i = 0; i < fields; ++i) {
            const CBaseField* definition = race.Store().GetField(3, i);
            const auto& field = info.additional_field(static_cast<int>(i));
            EXPECT_EQ(field.internal_name(), definition->GetCaption());
            EXPECT_EQ(field.name(), definition->GetFieldName());
            // The caption of a definition doubles as the key of its column, while the field name
            // is what the message shows as the name.
            EXPECT_EQ(field.value(), c.Text(definition->GetCaption()));
        }
        ASSERT_EQ(info.has_extra_info(), extras);
        if (extras) {
            const auto& extra = info.extra_info();
            EXPECT_EQ(extra.points(), c.Real("lgHeader_Points"));
            EXPECT_EQ(extra.comment(), c.Text("lgHeader_Comment"));
            EXPECT_EQ(extra.start_position(), static_cast<uint32_t>(c.Int("lgHeader_Start_Pos")));
            EXPECT_EQ(extra.starting_grid_comment(), c.Text("lgHeader_Starting_Grid_Comment"));
            EXPECT_EQ(extra.is_hidden(), c.Int("lgHeader_IsHidden") != 0);
            EXPECT_EQ(extra.status(), c.Text("lgHeader_Status"));
        }
    }

    // Must be declared before comm, which takes a pointer to this run's store when it is
    // constructed. Members are destroyed in reverse order, so the store also outlives comm.
    RaceRun race{MakeCase()};
    FakeRMComm comm{&race.Store()};
};

// The expected mapping is spelled out here, apart from the builder, so that a change in the
// builder's own mapping shows up as a failure. Highlights other than 3, 4 and 5 mean no indicator.
uint32_t TimeIndicatorOf(uint32_t highlight) {
    switch (highlight) {
        case 3:
            return TramoxBaseEnums::TEI_PERSONAL_BEST;
        case 4:
            return TramoxBaseEnums::TEI_OVERALL_BEST;
        case 5:
            return TramoxBaseEnums::TEI_BETTER;
        default:
            return TramoxBaseEnums::TEI_NONE;
    }
}

// Differences read the same highlight numbers by another rule: 6 is worse here but nothing for a
// lap time, and 3 and 4 count for lap times but give no indicator here.
uint32_t DiffIndicatorOf(uint32_t highlight) {
    return highlight == 5   ? TramoxBaseEnums::DFI_BETTER
           : highlight == 6 ? TramoxBaseEnums::DFI_WORSE
                            : TramoxBaseEnums::DFI_NONE;
}

TEST_F(ServerViewsTest, EveryResultFieldIsTheCellOfItsColumn) {
    CVxView* view = Subscribe("lgView_Results");
    ASSERT_NE(view, nullptr);
    // The rows are sorted by position before the build, because the last check of this test
    // expects the message to list positions 1, 2 and 3 in that order.
    view->SetSortColumn("lgHeader_Pos", true);
    view->Sort();
    // Capturing begins after the subscription and the sort, so the lines compared below come from
    // the builder's work alone.
    DebugCapture debug;
    ResultPBView builder(&comm);
    const TramoxViews::View built = BuildAll(builder, view);
    EXPECT_EQ(debug.Lines(), std::vector<std::string>{}) << "every key is the server's";

    const auto& results = built.result_view();
    EXPECT_EQ(results.run_id(), race.Case().run.id);
    ASSERT_EQ(results.result_view_row_size(), 3);
    // A speed is read from the server's floating column, a time from its time column.
    ASSERT_NE(view->FindColumnByKey("lgHeader_Sec_0"), nullptr);
    // The column types are pinned because the section checks further down read column 0 as a
    // double and column 1 as a 64-bit time. The suffix counts the sections from zero in their
    // order.
    EXPECT_EQ(view->FindColumnByKey("lgHeader_Sec_0")->GetType(), builderkit::kDouble);
    EXPECT_EQ(view->FindColumnByKey("lgHeader_SecBest_0")->GetType(), builderkit::kDouble);
    EXPECT_EQ(view->FindColumnByKey("lgHeader_Sec_1")->GetType(), builderkit::kTime);
    EXPECT_EQ(view->FindColumnByKey("lgHeader_SecBest_1")->GetType(), builderkit::kTime);
    std::vector<uint32_t> positions;
    for (const auto& out : results.result_view_row()) {
        SCOPED_TRACE(out.row_id());
        // The row is looked up by id and not by index, so the cell comparison holds whatever the
        // order of the message. Order is checked separately through the collected positions.
        const CVxViewRow* row = view->FindRow(static_cast<int32_t>(out.row_id()));
        ASSERT_NE(row, nullptr);
        const Cells c(*view, *row);
        positions.push_back(out.position());
        EXPECT_EQ(out.position(), static_cast<uint32_t>(c.Int("lgHeader_Pos")));
        EXPECT_EQ(out.position_in_class(), static_cast<uint32_t>(c.Int("lgHeader_PosInClass")));
        ExpectCompetitor(c, out.competitor(), true);
        EXPECT_EQ(out.competitor().competitor_id(), out.row_id());

        const auto& best = out.best_times();
        EXPECT_EQ(best.best_lap_time(), c.Time("lgHeader_BestTm"));
        EXPECT_EQ(best.best_speed(), c.Real("lgHeader_BestSpd"));
        EXPECT_EQ(best.best_in_lap(), static_cast<int32_t>(c.Value("lgHeader_In_Lap")));
        EXPECT_EQ(best.best_time_of_day(), c.Time("lgHeader_BestTOD"));
        EXPECT_EQ(best.second_best_time(), c.Time("lgHeader_2nd_Best"));
        EXPECT_EQ(best.second_best_speed(), c.Real("lgHeader_2nd_Spd"));
        EXPECT_EQ(best.second_best_in_lap(), static_cast<int32_t>(c.Value("lgHeader_2nd_Lap")));
        // Guards against a zero or wrongly scaled time that matches its cell. The best laps are
        // 60.0, 60.5 and 60.8 seconds, in microseconds between 59'000'000 and 64'000'000.
        EXPECT_GT(best.best_lap_time(), 59'000'000);
        EXPECT_LT(best.best_lap_time(), 64'000'000);

        EXPECT_EQ(out.last_lap_time(), c.Time("lgHeader_LastTm"));
        EXPECT_EQ(out.last_speed(), c.Real("lgHeader_LastSpd"));
        EXPECT_EQ(out.lap(), c.Int("lgHeader_Laps"));
        EXPECT_EQ(out.lap(), 3);
        EXPECT_EQ(out.second_last_lap_time(), c.Time("lgHeader_2ndLastTm"));
        EXPECT_EQ(out.third_last_lap_time(), c.Time("lgHeader_3thLastTm"));
        EXPECT_EQ(out.average_lap_time(), c.Time("lgHeader_AvgTm"));
        EXPECT_EQ(out.pace(), c.Time("lgHeader_Pace"));
        EXPECT_EQ(out.elapsed_time(), c.Time("lgHeader_TotalTm"));
        EXPECT_EQ(out.total_distance(), c.Real("lgHeader_TotalDistance"));
        EXPECT_EQ(out.average_speed(), c.Real("lgHeader_AvgSpeed"));
        // These three columns pack two numbers into one 64-bit cell, and the message splits them
        // into separate fields. The table lets one loop check all three against their cells.
        const struct {
            const char* key;
            int32_t laps;
            int64_t time;
            uint32_t indicator;
        } diffs[] = {{"lgHeader_Diff", out.diff_laps(), out.diff_time(),
                      static_cast<uint32_t>(out.diff_indicator())},
                     {"lgHeader_Gap", out.gap_laps(), out.gap_time(),
                      static_cast<uint32_t>(out.gap_indicator())},
                     {"lgHeader_GapBehind", out.gap_behind_laps(), out.gap_behind_time(),
                      static_cast<uint32_t>(out.gap_behind_indicator())}};
        for (const auto& d : diffs) {
            const int64_t cell = c.Time(d.key);
            // The top 16 bits are the laps and the lower 48 the time: 0x0001000000000000 plus
            // 1'500'000 gives 1 lap and 1.5 seconds. The shift is done unsigned, and the cast to
            // int16_t then restores the sign, so 0xFFFF reads as -1 lap.
            EXPECT_EQ(d.laps, static_cast<int16_t>(static_cast<uint64_t>(cell) >> 48)) << d.key;
            EXPECT_EQ(d.time, static_cast<int64_t>(static_cast<uint64_t>(cell) & 0xFFFFFFFFFFFFULL))
                << d.key;
            EXPECT_EQ(d.indicator, DiffIndicatorOf(c.Highlight(d.key))) << d.key;
        }
        EXPECT_EQ(out.diff_last_lap_time(), c.Time("lgHeader_LastTmDiff"));
        EXPECT_EQ(out.time_of_day(), c.Time("lgHeader_TimeOfDay"));
        EXPECT_EQ(out.last_passing_timeline(),
                  static_cast<uint32_t>(c.Int("lgHeader_LastPassingTimeline")));
        EXPECT_EQ(out.last_passing_time(), c.Time("lgHeader_LastPassingTime"));
        EXPECT_EQ(out.number_behind(), c.Text("lgHeader_NumberBehind"));
        EXPECT_EQ(out.diff_personal_best(), c.Time("lgHeader_PersBestDiff"));
        EXPECT_EQ(out.diff_personal_best_indicator(),
                  DiffIndicatorOf(c.Highlight("lgHeader_PersBestDiff")));
        EXPECT_EQ(out.laps_led(), static_cast<uint32_t>(c.Int("lgHeader_LapsLed")));
        EXPECT_EQ(out.has_passings(), c.Int("lgHeader_HasPassings") != 0);
        EXPECT_TRUE(out.has_passings());
        EXPECT_EQ(out.has_manuals(), c.Int("lgHeader_HasManuals") != 0);
        EXPECT_EQ(out.has_penalties(), c.Int("lgHeader_HasPenalties") != 0);
        EXPECT_EQ(out.is_finished(), c.Int("lgHeader_IsFinished") != 0);
        EXPECT_EQ(out.finish_time_correction(), c.Time("lgHeader_Finish_Correction"));
        EXPECT_EQ(out.last_lap_time_indicator(), TimeIndicatorOf(c.Highlight("lgHeader_LastTm")));

        const auto& pit = out.pit_info();
        EXPECT_EQ(pit.no_pits_stops(), static_cast<uint32_t>(c.Int("lgHeader_NoPitsStops")));
        EXPECT_EQ(pit.last_pit_lap(), static_cast<int32_t>(c.Value("lgHeader_LastPitLap")));
        EXPECT_EQ(pit.laps_since_pit(), static_cast<int32_t>(c.Value("lgHeader_SincePit")));
        EXPECT_EQ(pit.stint_time(), c.Time("lgHeader_StintTime"));
        EXPECT_EQ(pit.total_stint_time(), c.Time("lgHeader_TotalStintTime"));

        // Only checks whether some indicator is set, not which of the three. Marker 0, marker 6
        // and markers above 13 must leave all of them at zero.
        const int32_t marker = c.Int("lgHeader_Marker");
        EXPECT_EQ(
            out.state_indicator() != 0 || out.pit_indicator() != 0 || out.position_indicator() != 0,
            marker != 0 && marker != 6 && marker <= 13);

        // The speed trap (order 0) gives a speed, the back straight (order 1) a time; the best
        // columns are numbered by place.
        ASSERT_EQ(out.section_size(), 2);
        ASSERT_EQ(out.best_section_size(), 2);
        CObjectVector<CBaseSection>& sections = race.Table().GetTrack()->GetSections();
        EXPECT_EQ(out.section(0).name(), sections.GetAt(0)->GetShortName());
        EXPECT_EQ(out.best_section(1).name(), sections.GetAt(1)->GetShortName());
        EXPECT_EQ(out.section(0).speed(), c.Real("lgHeader_Sec_0"));
        // A section carries either a speed or a time, and the other field stays at zero. The
        // mirrored check is made for section 1 below.
        EXPECT_EQ(out.section(0).time(), 0);
        EXPECT_EQ(out.section(0).section_indicator(),
                  TimeIndicatorOf(c.Highlight("lgHeader_Sec_0")));
        EXPECT_EQ(out.section(1).time(), c.Time("lgHeader_Sec_1"));
        EXPECT_GT(out.section(1).time(), 0);
        EXPECT_EQ(out.section(1).speed(), 0.0);
        EXPECT_EQ(out.best_section(0).speed(), c.Real("lgHeader_SecBest_0"));
        EXPECT_EQ(out.best_section(1).time(), c.Time("lgHeader_SecBest_1"));
        EXPECT_GT(out.best_section(1).time(), 0);
        EXPECT_EQ(out.best_section(1).section_indicator(),
                  TimeIndicatorOf(c.Highlight("lgHeader_SecBest_1")));

        ASSERT_EQ(out.driver_info_size(), 6);
        // Column keys count the drivers from 0 while the displayed names count from 1, so slot 0
        // reads the keys ending in _0 and is named with a 1.
        for (int slot = 0; slot < 6; ++slot) {
            const std::string n = std::to_string(slot);
            const auto& driver = out.driver_info(slot);
            EXPECT_EQ(driver.name(),
                      CLanguages::CurrentText("lgHeader_Driver") + " " + std::to_string(slot + 1));
            EXPECT_EQ(driver.best_lap_time(), c.Time("lgHeader_Driver_BestTm_" + n));
            EXPECT_EQ(driver.best_in_lap(),
                      static_cast<int32_t>(c.Value("lgHeader_Driver_Best_In_Lap_" + n)));
            EXPECT_EQ(driver.laps(), static_cast<int32_t>(c.Value("lgHeader_Driver_Laps_" + n)));
        }
        // All three laps are credited to the first driver slot.
        EXPECT_EQ(out.driver_info(0).laps(), 3);
    }
    // Total times of 183.0, 184.5 and 187.8 seconds put the cars in first, second and third place.
    EXPECT_EQ(positions, (std::vector<uint32_t>{1, 2, 3})) << "in position order";
}

TEST_F(ServerViewsTest, EveryRunInfoFieldIsTheCellOfItsColumn) {
    CVxView* view = Subscribe("lgView_RunInfo");
    ASSERT_NE(view, nullptr);
    DebugCapture debug;
    RunInfoPBView builder(&comm);
    const TramoxViews::View built = BuildAll(builder, view);
    EXPECT_EQ(debug.Lines(), std::vector<std::string>{}) << "every key is the server's";
    ASSERT_EQ(built.runinfo_view().run_info_view_row_size(), 1);
    const auto& out = built.runinfo_view().run_info_view_row(0);
    // The view has a single row for the run, so it is taken by index and no id is needed.
    const CVxViewRow* row = view->GetVisibleRow(0);
    ASSERT_NE(row, nullptr);
    const Cells c(*view, *row);
    // Counts and ids are signed integers in the cells but unsigned in the message, so the
    // conversion is made in one place.
    const auto u = [&c](const char* key) { return static_cast<uint32_t>(c.Int(key)); };
    EXPECT_EQ(out.run_id(), u("lgHeader_RunID"));
    EXPECT_EQ(out.run_id(), race.Case().run.id);
    EXPECT_EQ(out.run_name(), c.Text("lgHeader_Run"));
    EXPECT_EQ(out.track_name(), c.Text("lgHeader_Track"));
    EXPECT_EQ(out.event_name(), c.Text("lgHeader_Event"));
    EXPECT_EQ(out.parent_event_name(), c.Text("lgHeader_ParentEvent"));
    EXPECT_EQ(out.track_length(), c.Real("lgHeader_Length"));
    EXPECT_EQ(static_cast<int32_t>(out.length_unit()), c.Int("lgHeader_UseMiles"));
    EXPECT_EQ(out.date_time(), c.Value("lgHeader_DateTime"));
    EXPECT_EQ(out.is_running(), c.Int("lgHeader_IsRunning") != 0);
    EXPECT_EQ(out.time_of_day(), c.Time("lgHeader_TimeOfDay"));
    EXPECT_EQ(out.elapsed_time(), c.Time("lgHeader_ElapsedTime"));
    EXPECT_EQ(out.lead_change_count(), u("lgHeader_LeadChangeCount"));
    EXPECT_EQ(out.leader_id(), u("lgHeader_LeaderID"));
    EXPECT_EQ(out.leader_no(), c.Text("lgHeader_LeaderNo"));
    EXPECT_EQ(out.leader_name(), c.Text("lgHeader_Leader"));
    EXPECT_EQ(out.leader_start_lap(), u("lgHeader_LeaderStartLap"));
    EXPECT_EQ(out.leader_start_time(), c.Time("lgHeader_LeaderStartTime"));
    EXPECT_EQ(out.leader_laps(), u("lgHeader_Laps"));
    EXPECT_EQ(out.leader_average_speed(), c.Real("lgHeader_AvgSpeed"));
    EXPECT_EQ(out.leader_race_distance(), c.Real("lgHeader_RaceDistance"));
    // Packed like the differences in the results view, with laps in the top 16 bits and the time
    // in the lower 48.
    const int64_t margin = c.Time("lgLabel_Margin_of_Victory");
    EXPECT_EQ(out.margin_of_victory_laps(),
              static_cast<int16_t>(static_cast<uint64_t>(margin) >> 48));
    EXPECT_EQ(out.margin_of_victory_time(),
              static_cast<int64_t>(static_cast<uint64_t>(margin) & 0xFFFFFFFFFFFFULL));
    EXPECT_EQ(out.laps_to_go(), u("lgHeader_LapsToGo"));
    EXPECT_EQ(out.time_to_go(), c.Time("lgHeader_TimeToGo"));
    EXPECT_EQ(out.best_laptime(), c.Time("lgHeader_Best_Laptime"));
    EXPECT_EQ(out.best_speed(), c.Real("lgHeader_BestSpd"));
    EXPECT_EQ(out.best_laptime_competitor_name(), c.Text("lgHeader_BestLapBy"));
    EXPECT_EQ(out.best_lap(), u("lgHeader_In_Lap"));
    EXPECT_EQ(static_cast<int32_t>(out.flag()), c.Int("lgHeader_Flag"));
    // The yellow at 10:02:00 is the last flag of the case, so it is still the current one when the
    // clock ends.
    EXPECT_EQ(out.flag(), TramoxBaseEnums::FS_YELLOW);
    EXPECT_EQ(static_cast<int32_t>(out.flag_special()), c.Int("lgHeader_FlagSpecial"));
    EXPECT_EQ(out.flag_lap(), u("lgHeader_FlagLap"));
    EXPECT_EQ(out.flag_time(), c.Time("lgHeader_FlagTime"));
    EXPECT_EQ(out.start_time(), c.Time("lgHeader_StartTime"));
    EXPECT_EQ(out.green_time(), c.Time("lgHeader_GreenTime"));
    EXPECT_EQ(out.yellow_time(), c.Time("lgHeader_YellowTime"));
    EXPECT_EQ(out.red_time(), c.Time("lgHeader_RedTime"));
    EXPECT_EQ(out.green_laps(), u("lgHeader_GreenLaps"));
    EXPECT_EQ(out.yellow_laps(), u("lgHeader_YellowLaps"));
    EXPECT_EQ(out.yellow_count(), u("lgHeader_YellowCount"));
    EXPECT_EQ(out.flag_count(), u("lgHeader_FlagCount"));
    EXPECT_EQ(out.competitor_count(), u("lgLabel_No_Competitors"));
    // Compared with a flag bit of the run itself, not with a column.
    EXPECT_EQ(out.has_staggered_start(),
              (race.Table().GetFlags() & CBaseRun::kFlagStartStaggered) != 0);
    EXPECT_EQ(out.qualification_description(), c.Text("lgHeader_NotQualifiedDescription"));
    EXPECT_EQ(out.qualification_time(), c.Time("lgHeader_NotQualifiedTime"));
    EXPECT_EQ(out.competitors_on_track(), u("lgHeader_OnTrack"));
    EXPECT_EQ(out.competitors_in_pit(), u("lgHeader_InPits"));
    EXPECT_EQ(out.competitors_stopped(), u("lgHeader_Stopped"));
    EXPECT_EQ(out.track_temperature(), c.Real("lgHeader_TrackTemperature"));
    EXPECT_EQ(out.best_possible_laptime(), c.Time("lgHeader_BestPossibleLaptime"));
    // Reading an unset field just returns its default, so the accessors cannot show whether it was
    // sent. The set of written field names can, and these two must not be in it.
    const std::set<std::string> written = builderkit::WrittenFields(out);
    EXPECT_EQ(written.count("run_type"), 0u);
    EXPECT_EQ(written.count("total_laps"), 0u);

    // The best-lap section is second in the track's list: the server's pair 2.
    ASSERT_EQ(out.best_section_times_size(), 1);
    EXPECT_EQ(out.best_section_times(0).section_name(), "Back straight");
    EXPECT_EQ(out.best_section_times(0).three_letter_abbreviation(),
              c.Text("lgHeader_Section2BestTLA"));
    EXPECT_EQ(out.best_section_times(0).time(), c.Time("lgHeader_Section2BestTime"));
    EXPECT_GT(out.best_section_times(0).time(), 0);
}

TEST_F(ServerViewsTest, EveryFlagPeriodIsTheRowOfItsFlag) {
    CVxView* view = Subscribe("lgView_FlagInfo");
    ASSERT_NE(view, nullptr);
    DebugCapture debug;
    FlagInfoPBView builder(&comm);
    const TramoxViews::View built = BuildAll(builder, view);
    EXPECT_EQ(debug.Lines(), std::vector<std::string>{}) << "every key is the server's";
    const auto& flags = built.flag_view();
    EXPECT_EQ(flags.run_id(), race.Case().run.id);
    ASSERT_EQ(flags.flag_timings_size(), 2) << "green, then yellow";
    for (int i = 0; i < flags.flag_timings_size(); ++i) {
        const auto& out = flags.flag_timings(i);
        // Periods are matched by index, so this also checks that the message keeps the order of
        // the visible rows.
        const CVxViewRow* row = view->GetVisibleRow(static_cast<size_t>(i));
        ASSERT_NE(row, nullptr);
        const Cells c(*view, *row);
        EXPECT_EQ(out.unique_id(), static_cast<uint32_t>(row->GetId()));
        EXPECT_EQ(out.flag_start_time(), static_cast<uint64_t>(c.Time("lgHeader_Begin")));
        EXPECT_EQ(out.flag_end_time(), static_cast<uint64_t>(c.Time("lgHeader_End")));
        EXPECT_EQ(out.flag_duration_time(), static_cast<uint64_t>(c.Time("lgHeader_TotalTm")));
        EXPECT_EQ(out.lap_leader(), c.Value("lgHeader_LeadLap"));
        EXPECT_EQ(out.flag_duration_laps(), c.Value("lgHeader_TotalLaps"));
        EXPECT_EQ(out.is_deleted(), c.Value("lgHeader_Deleted") != 0);
        // The flag state sits in bits 16 to 18 of the flags cell: 0x00020000 shifted down by 16
        // and masked with 7 gives 2.
        EXPECT_EQ(static_cast<uint32_t>(out.flag()),
                  (static_cast<uint32_t>(c.Int("lgHeader_RMFlags")) >> 16) & 7);
    }
    const auto& green = flags.flag_timings(0);
    EXPECT_EQ(green.flag(), TramoxBaseEnums::FS_GREEN);
    EXPECT_EQ(green.flag_end_time(), static_cast<uint64_t>(At(10, 2, 0)));
    // Green runs from 10:00:00 until the yellow begins, which makes two minutes.
    EXPECT_EQ(green.flag_duration_time(), static_cast<uint64_t>(At(10, 2, 0) - At(10, 0, 0)));
    const auto& yellow = flags.flag_timings(1);
    EXPECT_EQ(yellow.flag(), TramoxBaseEnums::FS_YELLOW);
    // An open period has no end yet, and its end time is the largest signed 64-bit value. Its lap
    // count below is the largest unsigned 32-bit value, which is -1 read as unsigned.
    EXPECT_EQ(yellow.flag_end_time(), 9'223'372'036'854'775'807ULL) << "still open";
    EXPECT_EQ(yellow.flag_duration_laps(), 4'294'967'295u);
}

// Runs the same competitor checks as the results test, but on the list view and its own builder.
// Rows are found by competitor id, so nothing is assumed about their order.
TEST_F(ServerViewsTest, EveryCompetitorIsTheRowOfItsRecord) {
    CVxView* view = Subscribe("lgView_Competitors");
    ASSERT_NE(view, nullptr);
    DebugCapture debug;
    CompetitorPBView builder(&comm);
    const TramoxViews::View built = BuildAll(builder, view);
    EXPECT_EQ(debug.Lines(), std::vector<std::string>{}) << "every key is the server's";
    const auto& list = built.competitor_view();
    EXPECT_EQ(list.unique_id(), race.Case().run.id);
    EXPECT_EQ(list.competitor_list_type(), TramoxBaseEnums::CLT_RUN);
    ASSERT_EQ(list.competitors_size(), 3);
    for (const auto& info : list.competitors()) {
        const CVxViewRow* row = view->FindRow(static_cast<int32_t>(info.competitor_id()));
        ASSERT_NE(row, nullptr);
        ExpectCompetitor(Cells(*view, *row), info, true);
    }
}

}  // namespace
