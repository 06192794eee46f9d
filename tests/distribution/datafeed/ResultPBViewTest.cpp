// The result builder on small mirrors: the marker and highlight mappings, the difference
// splits, skipped rows, the sections of the track and the driver slots.
#include "distribution/datafeed/ResultPBView.h"

#include <gtest/gtest.h>

#include "core/foundation/Languages.h"
#include "distribution/protobuf/TramoxBaseEnums.pb.h"
#include "distribution/protobuf/TramoxViewResults.pb.h"
#include "tests/distribution/datafeed/BuilderKit.h"
#include "tests/support/DebugCapture.h"

#include <string>
#include <vector>

namespace {

using namespace builderkit;
using namespace TramoxBaseEnums;
namespace vm = ViewMessages;
using Row = TramoxViewResults::ResultViewRow;

// The test on empty builds spells this id out as the varint bytes 81 80 80 80 04, so a new value
// here needs new bytes there.
constexpr uint32_t kRun = 0x40000001;

// A result mirror of the columns, a builder bound to it with all rows, and a run on a track.
class ResultPBViewTest : public ::testing::Test {
protected:
    // SetIncremental(false) makes the next build send the whole mirror instead of its latest
    // change; the update test calls SetView itself for that reason. The builder reads the view
    // through a pointer, so the view has to live through the builds.
    void Bind(SmallView& view) {
        builder.SetView(view.get(), &run);
        builder.SetIncremental(false);
    }
    // Parses the bytes back and copies the rows out, since the parsed message ends with the call.
    // The envelope checks are EXPECTs because ASSERT cannot be used in a function that returns a
    // value, so tests that index the rows assert their number first.
    std::vector<Row> Build() {
        const TramoxViews::View parsed = Parse(builder.BuildMessage());
        EXPECT_EQ(parsed.msg_case(), TramoxViews::View::kResultView);
        EXPECT_EQ(parsed.result_view().run_id(), kRun);
        return {parsed.result_view().result_view_row().begin(),
                parsed.result_view().result_view_row().end()};
    }

    // The reads of the columns each small view leaves out.
    DebugCapture debug;
    // The run takes the address of the track and the builder that of comm.comm, so both have to
    // stay declared ahead of them; destruction then runs the other way round.
    Comm comm;
    LaidTrack track;
    TrackedRun run{kRun, &track};
    ResultPBView builder{&comm.comm};
};

// One integer column feeds three fields. A code sets at most one of them and leaves the others at
// NONE: 7, 11 and 12 go to the pit indicator, 4 and 5 to the position, the other mapped codes to
// the state. The codes 0 and 6 inside the range and 14 and -3 outside it set nothing.
TEST_F(ResultPBViewTest, TheMarkerCodeSetsTheStatePitAndPositionIndicators) {
    SmallView view{{{kInteger, "lgHeader_Marker"}}};
    const struct {
        int32_t marker;
        StateIndicator state;
        PitIndicator pit;
        PositionIndicator position;
    } cases[] = {
        {0, STI_NONE, PTI_NONE, PNI_NONE},
        {1, STI_IN_CURRENT_LAP, PTI_NONE, PNI_NONE},
        {2, STI_MISSED_ONE_LAP, PTI_NONE, PNI_NONE},
        {3, STI_MISSED_SEVERAL_LAPS, PTI_NONE, PNI_NONE},
        {4, STI_NONE, PTI_NONE, PNI_BETTER_RANKING},
        {5, STI_NONE, PTI_NONE, PNI_WORSE_RANKING},
        {6, STI_NONE, PTI_NONE, PNI_NONE},
        {7, STI_NONE, PTI_IN_PIT, PNI_NONE},
        {8, STI_DNS, PTI_NONE, PNI_NONE},
        {9, STI_DNF, PTI_NONE, PNI_NONE},
        {10, STI_DQ, PTI_NONE, PNI_NONE},
        {11, STI_NONE, PTI_ENTERED_PIT, PNI_NONE},
        {12, STI_NONE, PTI_EXITED_PIT, PNI_NONE},
        {13, STI_GARAGE, PTI_NONE, PNI_NONE},
        {14, STI_NONE, PTI_NONE, PNI_NONE},
        {-3, STI_NONE, PTI_NONE, PNI_NONE},
    };
    std::vector<Bytes> rows;
    for (size_t i = 0; i < std::size(cases); ++i) {
        rows.push_back(vm::Row(static_cast<int32_t>(i + 1), 0, vm::IntegerCell(cases[i].marker)));
    }
    view.Full(rows);
    Bind(view);
    const std::vector<Row> built = Build();
    // Without this stop a missing row would make the loop read past the end of built.
    ASSERT_EQ(built.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].marker);
        EXPECT_EQ(built[i].state_indicator(), cases[i].state);
        EXPECT_EQ(built[i].pit_indicator(), cases[i].pit);
        EXPECT_EQ(built[i].position_indicator(), cases[i].position);
    }
}

// The same highlight code is read through two mappings, one for times and one for differences.
// Code 5 counts in both, 3 and 4 only for times, 6 only for differences, and 0, 1 and 7 in
// neither.
TEST_F(ResultPBViewTest, TheHighlightCodeSetsTheTimeAndDifferenceIndicators) {
    // Section entries come from the track, so section(0) needs this one. The column of a section
    // ends in its id, here Sec_1, and that of its best in its place in the list counted from 0,
    // here SecBest_0.
    track.Add(1, 0, "Sector", "S1");
    SmallView view{{{kTime, "lgHeader_LastTm"},
                    {kDiff, "lgHeader_Diff"},
                    {kDiff, "lgHeader_Gap"},
                    {kDiff, "lgHeader_GapBehind"},
                    {kTime, "lgHeader_PersBestDiff"},
                    {kTime, "lgHeader_Sec_1"},
                    {kTime, "lgHeader_SecBest_0"}}};
    const struct {
        uint8_t highlight;
        TimeIndicator time;
        DiffIndicator diff;
    } cases[] = {
        {0, TEI_NONE, DFI_NONE},          {1, TEI_NONE, DFI_NONE},
        {3, TEI_PERSONAL_BEST, DFI_NONE}, {4, TEI_OVERALL_BEST, DFI_NONE},
        {5, TEI_BETTER, DFI_BETTER},      {6, TEI_NONE, DFI_WORSE},
        {7, TEI_NONE, DFI_NONE},
    };
    std::vector<Bytes> rows;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const uint8_t h = cases[i].highlight;
        // The cells have to follow the order of the columns above. Each holds the value 1, so that
        // the highlight is what differs from row to row.
        rows.push_back(
            vm::Row(static_cast<int32_t>(i + 1), 0,
                    vm::Cat({vm::TimeCell(1, "", h), vm::DiffCell(1, "", h), vm::DiffCell(1, "", h),
                             vm::DiffCell(1, "", h), vm::TimeCell(1, "", h), vm::TimeCell(1, "", h),
                             vm::TimeCell(1, "", h)})));
    }
    view.Full(rows);
    Bind(view);
    const std::vector<Row> built = Build();
    ASSERT_EQ(built.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(static_cast<int>(cases[i].highlight));
        const Row& row = built[i];
        EXPECT_EQ(row.last_lap_time_indicator(), cases[i].time);
        EXPECT_EQ(row.section(0).section_indicator(), cases[i].time);
        EXPECT_EQ(row.best_section(0).section_indicator(), cases[i].time);
        EXPECT_EQ(row.diff_indicator(), cases[i].diff);
        EXPECT_EQ(row.gap_indicator(), cases[i].diff);
        EXPECT_EQ(row.gap_behind_indicator(), cases[i].diff);
        // lgHeader_PersBestDiff is a time column, yet it goes through the difference mapping: code
        // 6 gives DFI_WORSE here and TEI_NONE for the last lap.
        EXPECT_EQ(row.diff_personal_best_indicator(), cases[i].diff);
    }
}

// The three columns of a row hold the same value, so one expected pair of laps and time serves for
// diff, gap and gap behind. The last entry of kDiffCases has to be the zero one, because the
// checks at the end take the last row for it.
TEST_F(ResultPBViewTest, DifferencesSplitIntoLapsAndTimeAndAZeroCellWritesNeither) {
    SmallView view{
        {{kDiff, "lgHeader_Diff"}, {kDiff, "lgHeader_Gap"}, {kDiff, "lgHeader_GapBehind"}}};
    const std::vector<DiffCase>& cases = kDiffCases;
    std::vector<Bytes> rows;
    for (size_t i = 0; i < cases.size(); ++i) {
        const int64_t v = cases[i].value;
        rows.push_back(
            vm::Row(static_cast<int32_t>(i + 1), 0,
                    vm::Cat({vm::DiffCell(v, ""), vm::DiffCell(v, ""), vm::DiffCell(v, "")})));
    }
    view.Full(rows);
    Bind(view);
    const std::vector<Row> built = Build();
    ASSERT_EQ(built.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].value);
        const Row& row = built[i];
        EXPECT_EQ(row.diff_laps(), cases[i].laps);
        EXPECT_EQ(row.diff_time(), cases[i].time);
        EXPECT_EQ(row.gap_laps(), cases[i].laps);
        EXPECT_EQ(row.gap_time(), cases[i].time);
        EXPECT_EQ(row.gap_behind_laps(), cases[i].laps);
        EXPECT_EQ(row.gap_behind_time(), cases[i].time);
    }
    // A getter returns 0 for a field that was left out as well as for one written as zero, so the
    // names of the written fields are checked instead.
    const std::set<std::string> zero = WrittenFields(built.back());
    for (const char* field :
         {"diff_laps", "diff_time", "gap_laps", "gap_time", "gap_behind_laps", "gap_behind_time"}) {
        EXPECT_EQ(zero.count(field), 0u) << field;
    }
    // The embedded messages go also when all their fields are zero.
    for (const char* field : {"competitor", "best_times", "pit_info"}) {
        EXPECT_EQ(zero.count(field), 1u) << field;
    }
}

TEST_F(ResultPBViewTest, ARowWithIdMinusOneIsSkippedAndTheRowsAfterItAreSent) {
    SmallView view{{{kInteger, "lgHeader_Pos"}}};
    // The row with -1 stands between two others: a build that stopped there would give 5 alone.
    view.Full({vm::Row(5, 0, vm::IntegerCell(1)), vm::Row(-1, 0, vm::IntegerCell(2)),
               vm::Row(6, 0, vm::IntegerCell(3))});
    Bind(view);
    std::vector<uint32_t> ids;
    for (const Row& row : Build()) {
        ids.push_back(row.row_id());
    }
    EXPECT_EQ(ids, (std::vector<uint32_t>{5, 6}));
}

// The ids 3, 5 and 7 differ from the places 0, 1 and 2, so a mix-up of the two shows. Current
// values are found by id, as in Sec_5, and best values by place, as in SecBest_1.
TEST_F(ResultPBViewTest, EachSectionOfTheTrackReadsItsColumnsASpeedSectionItsSpeed) {
    // A name of 200 characters has to come back whole.
    const std::string longName(200, 'x');
    track.Add(3, CBaseSection::kShowSpeed, "Speed trap", "SPD");
    track.Add(5, CBaseSection::kBestLap, "Back straight", longName);
    // This section sends its speeds alone: the view holds the times 9'000'000 and 8'500'000 for
    // it, but both time fields are expected to be 0.
    track.Add(7, CBaseSection::kShowTimeAndSpeed, "Hairpin", "S3");
    SmallView view{{{kDouble, "lgHeader_Sec_3"},
                    {kTime, "lgHeader_Sec_5"},
                    {kDouble, "lgHeader_Sec_7"},
                    {kTime, "lgHeader_Sec_Tm_7"},
                    {kDouble, "lgHeader_SecBest_0"},
                    {kTime, "lgHeader_SecBest_1"},
                    {kDouble, "lgHeader_SecBest_2"},
                    {kTime, "lgHeader_SecBest_Tm_7"}}};
    view.Full({vm::Row(1, 0,
                       vm::Cat({vm::DoubleCell(201.5, ""), vm::TimeCell(12'345'000, ""),
                                vm::DoubleCell(88.25, ""), vm::TimeCell(9'000'000, ""),
                                vm::DoubleCell(203.0, ""), vm::TimeCell(12'000'000, ""),
                                vm::DoubleCell(90.5, ""), vm::TimeCell(8'500'000, "")}))});
    Bind(view);
    debug.Clear();
    const std::vector<Row> built = Build();
    ASSERT_EQ(built.size(), 1u);
    const Row& row = built.front();
    ASSERT_EQ(row.section_size(), 3);
    ASSERT_EQ(row.best_section_size(), 3);
    const struct {
        std::string name;
        double speed, bestSpeed;
        int64_t time, bestTime;
    } expected[] = {{"SPD", 201.5, 203.0, 0, 0},
                    {longName, 0.0, 0.0, 12'345'000, 12'000'000},
                    {"S3", 88.25, 90.5, 0, 0}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(row.section(i).name(), expected[i].name);
        EXPECT_EQ(row.section(i).speed(), expected[i].speed);
        EXPECT_EQ(row.section(i).time(), expected[i].time);
        EXPECT_EQ(row.best_section(i).name(), expected[i].name);
        EXPECT_EQ(row.best_section(i).speed(), expected[i].bestSpeed);
        EXPECT_EQ(row.best_section(i).time(), expected[i].bestTime);
    }
    // The prefix covers the SecBest and Tm names too, so no section column was asked for that the
    // view lacks. Other absent columns are reported, so the text as a whole need not be empty.
    EXPECT_EQ(debug.Text().find("lgHeader_Sec"), std::string::npos) << debug.Text();
}

TEST_F(ResultPBViewTest, NoTrackOrNoSectionsGiveNoSectionEntries) {
    SmallView view{{{kInteger, "lgHeader_Pos"}}};
    view.Full({vm::Row(1, 0, vm::IntegerCell(1))});
    // Build checks for kRun, so this run carries the same id. The fixture's own run stands for the
    // second case, a track to which no section was added.
    TrackedRun trackless{kRun, nullptr};
    for (CBaseRun* bound : {static_cast<CBaseRun*>(&trackless), static_cast<CBaseRun*>(&run)}) {
        builder.SetView(view.get(), bound);
        builder.SetIncremental(false);
        const std::vector<Row> built = Build();
        ASSERT_EQ(built.size(), 1u);
        EXPECT_EQ(built[0].section_size(), 0);
        EXPECT_EQ(built[0].best_section_size(), 0);
    }
}

TEST_F(ResultPBViewTest, SixDriverSlotsGoOnlyWhenEachDriverHasATransponder) {
    std::vector<std::pair<uint8_t, std::string>> columns;
    std::vector<Bytes> cells;
    for (int slot = 0; slot < 6; ++slot) {
        const std::string n = std::to_string(slot);
        // Each slot adds four columns, and the cells below are added in the same order, so the two
        // lists stay in step.
        columns.insert(columns.end(), {{kString, "lgHeader_Driver_Name_" + n},
                                       {kTime, "lgHeader_Driver_BestTm_" + n},
                                       {kInteger, "lgHeader_Driver_Best_In_Lap_" + n},
                                       {kInteger, "lgHeader_Driver_Laps_" + n}});
        // The numbers carry the slot, so a swapped slot shows: slot 3 has the time 60'000'003,
        // best lap 13 and 23 laps.
        cells.insert(cells.end(), {vm::StringCell("name"), vm::TimeCell(60'000'000 + slot, ""),
                                   vm::IntegerCell(10 + slot), vm::IntegerCell(20 + slot)});
    }
    SmallView view{columns};
    view.Full({vm::Row(1, 0, vm::Cat(cells))});
    Bind(view);
    const std::string driver = CLanguages::CurrentText("lgHeader_Driver");
    for (const int64_t mode : {int64_t{0}, int64_t{1}, int64_t{2}, FakeRMComm::kNoSetting}) {
        SCOPED_TRACE(mode);
        // The setting changes while the view stays bound, so each build has to look it up afresh.
        // Only mode 2 gives driver entries.
        comm.SetTransponderUsage(mode);
        const std::vector<Row> built = Build();
        ASSERT_EQ(built.size(), 1u);
        if (mode != 2) {
            EXPECT_EQ(built[0].driver_info_size(), 0);
            continue;
        }
        ASSERT_EQ(built[0].driver_info_size(), 6);
        for (int slot = 0; slot < 6; ++slot) {
            const TramoxBaseMessages::DriverInfo& info = built[0].driver_info(slot);
            // The name is the language text with the slot counted from 1, so slot 0 ends in 1; the
            // "name" cell of the column is not what is sent.
            EXPECT_EQ(info.name(), driver + " " + std::to_string(slot + 1));
            EXPECT_EQ(info.best_lap_time(), 60'000'000 + slot);
            EXPECT_EQ(info.best_in_lap(), 10 + slot);
            EXPECT_EQ(info.laps(), 20 + slot);
        }
    }
}

TEST_F(ResultPBViewTest, EveryBuildIsOneResultViewAlsoWithoutRows) {
    // Field 1 with length 0: with nothing bound there is no run id to write.
    EXPECT_EQ(Hex(builder.BuildMessage()), "0A 00") << "unbound";
    SmallView view{{{kInteger, "lgHeader_Pos"}}};
    view.Full({});
    Bind(view);
    // 0A is field 1 and 06 its length: the tag 08 of the run id, then 0x40000001 in groups of
    // seven bits, lowest group first.
    EXPECT_EQ(Hex(builder.BuildMessage()), "0A 06 08 81 80 80 80 04");
    EXPECT_TRUE(builder.BuildDeleteMessage().empty()) << "a removed row sends nothing";
}

TEST_F(ResultPBViewTest, AnUpdateSendsItsChangedRowsWhole) {
    SmallView view{{{kInteger, "lgHeader_Pos"}, {kTime, "lgHeader_LastTm"}}};
    view.Full({vm::Row(1, 0, vm::Cat({vm::IntegerCell(1), vm::TimeCell(61'000'000, "")})),
               vm::Row(2, 0, vm::Cat({vm::IntegerCell(2), vm::TimeCell(62'000'000, "")}))});
    // Bind is not used here, because it would turn incremental building off and both rows would
    // go.
    builder.SetView(view.get(), &run);
    std::vector<Row> built;
    // The build runs inside the callback, while the change is being reported. If the callback did
    // not run, built would stay empty and the size check would fail.
    view.Modified({vm::Row(2, 0, vm::Cat({vm::IntegerCell(2), vm::TimeCell(63'000'000, "")}))},
                  [&] { built = Build(); });
    ASSERT_EQ(built.size(), 1u);
    EXPECT_EQ(built[0].row_id(), 2u);
    // The position did not change and is sent all the same: a changed row carries its other fields
    // too, so a receiver need not merge it with the old one.
    EXPECT_EQ(built[0].position(), 2u);
    EXPECT_EQ(built[0].last_lap_time(), 63'000'000);
}

}  // namespace
