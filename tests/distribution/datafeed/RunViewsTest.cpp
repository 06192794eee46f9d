// The run-information, flag and competitor builders on small mirrors.
#include "distribution/datafeed/CompetitorPBView.h"
#include "distribution/datafeed/FlagInfoPBView.h"
#include "distribution/datafeed/RunInfoPBView.h"

#include <gtest/gtest.h>

#include "core/foundation/Parameters.h"
#include "core/model/ConversionHelper.h"
#include "distribution/protobuf/TramoxBaseEnums.pb.h"
#include "distribution/protobuf/TramoxViewCompetitor.pb.h"
#include "distribution/protobuf/TramoxViewFlag.pb.h"
#include "distribution/protobuf/TramoxViewRunInfo.pb.h"
#include "tests/distribution/datafeed/BuilderKit.h"
#include "tests/support/DebugCapture.h"

#include <string>
#include <vector>

namespace {

using namespace builderkit;
using namespace TramoxBaseEnums;
namespace vm = ViewMessages;

// The expected byte strings below hold this id as the varint 83 80 80 80 04, so the two have to
// change together.
constexpr uint32_t kRun = 0x40000003;
// The start of the captured line for a read of a column the view lacks; the tests append the
// column, the view name and the line end to match it exactly.
const std::string kUnknown = "Error: GetValue from unknown column ";

class RunInfoPBViewTest : public ::testing::Test {
protected:
    // The converter is one shared instance. Dropping it after each test keeps the temperature unit
    // of one test from reaching the next. The destructor body runs before the members go, so comm
    // still exists at this point.
    ~RunInfoPBViewTest() override { CConversionHelper::DestroyInstance(); }

    // Binds the fixture's view and run anew on each call, so changes to the run or the track
    // between calls are picked up. With no row in the message it returns an empty one, because
    // reading index 0 of an empty list is not allowed and the EXPECT above does not stop the
    // function.
    TramoxViewRunInfo::RunInfoViewRow BuildOne() {
        builder.SetView(view.get(), &run);
        builder.SetIncremental(false);
        const TramoxViews::View parsed = Parse(builder.BuildMessage());
        EXPECT_EQ(parsed.msg_case(), TramoxViews::View::kRuninfoView);
        EXPECT_EQ(parsed.runinfo_view().run_info_view_row_size(), 1);
        return parsed.runinfo_view().run_info_view_row_size() > 0
                   ? parsed.runinfo_view().run_info_view_row(0)
                   : TramoxViewRunInfo::RunInfoViewRow();
    }

    DebugCapture debug;
    Comm comm;
    LaidTrack track;
    // The run carries the staggered flag from the start; the first test clears it later for its
    // opposite case.
    TrackedRun run{kRun, &track, CBaseRun::kFlagStartStaggered};
    RunInfoPBView builder{&comm.comm};
    // RunInfoRow fills these columns by position, so the two have to change together. The last six
    // are three pairs of name and time, numbered from 1. The view name at the end is part of the
    // lines on unknown columns.
    SmallView view{{{kInteger, "lgHeader_RunType"},
                    {kInteger, "lgHeader_TotalLaps"},
                    {kInteger, "lgHeader_Staggered"},
                    {kDiff, "lgLabel_Margin_of_Victory"},
                    {kInteger, "lgHeader_Flag"},
                    {kInteger, "lgHeader_FlagSpecial"},
                    {kInteger, "lgHeader_UseMiles"},
                    {kString, "lgHeader_Section1BestTLA"},
                    {kTime, "lgHeader_Section1BestTime"},
                    {kString, "lgHeader_Section2BestTLA"},
                    {kTime, "lgHeader_Section2BestTime"},
                    {kString, "lgHeader_Section3BestTLA"},
                    {kTime, "lgHeader_Section3BestTime"}},
                   "lgView_RunInfo"};
};

// Run type, total laps and the staggered cell are fixed at 2, 30 and 1, all non-zero. A field that
// stays out of the message, or comes out false, is then not explained by a zero cell. The three
// pairs differ, so a wrong pair shows.
Bytes RunInfoRow(int64_t margin, int32_t flag, int32_t special) {
    return vm::Row(
        0, 0,
        vm::Cat({vm::IntegerCell(2), vm::IntegerCell(30), vm::IntegerCell(1),
                 vm::DiffCell(margin, ""), vm::IntegerCell(flag), vm::IntegerCell(special),
                 vm::IntegerCell(1), vm::StringCell("AAA"), vm::TimeCell(11'000'000, ""),
                 vm::StringCell("BBB"), vm::TimeCell(22'000'000, ""), vm::StringCell("CCC"),
                 vm::TimeCell(33'000'000, "")}));
}

TEST_F(RunInfoPBViewTest, TheRowGoesWithTheRunsOwnFactsAndNeverTheRunTypeOrTotalLaps) {
    view.Full({RunInfoRow(kNoTime, 5, 2)});
    comm.comm.m_settings["TemperatureUnit"] = 1;
    const TramoxViewRunInfo::RunInfoViewRow row = BuildOne();
    const std::set<std::string> written = WrittenFields(row);
    EXPECT_EQ(written.count("run_type"), 0u);
    EXPECT_EQ(written.count("total_laps"), 0u);
    EXPECT_TRUE(row.has_staggered_start()) << "from the run record's flag word";
    // kNoTime is the largest signed 64-bit number. Its upper 16 bits, 0x7FFF, come out as 32767
    // laps and its lower 48 bits, all ones, as the time 281'474'976'710'655, so the marker is
    // split like an ordinary difference.
    EXPECT_EQ(row.margin_of_victory_laps(), 32767);
    EXPECT_EQ(row.margin_of_victory_time(), 281'474'976'710'655LL);
    EXPECT_EQ(static_cast<int>(row.flag()), 5) << "an unnamed value goes unchanged";
    EXPECT_EQ(row.flag_special(), FSS_FINISH);
    EXPECT_EQ(row.length_unit(), LU_MILE);
    EXPECT_EQ(row.temperature_unit(), TU_FAHRENHEIT);

    // A run without the staggered start, in Celsius.
    CConversionHelper::DestroyInstance();
    // The converter is dropped before the next build, so that the build cannot go on with the one
    // made under the Fahrenheit setting.
    comm.comm.m_settings["TemperatureUnit"] = 0;
    run.SetFlags(0);
    const TramoxViewRunInfo::RunInfoViewRow plain = BuildOne();
    // The view still holds 1 in its staggered column, so the false can only come from the cleared
    // flag of the run.
    EXPECT_FALSE(plain.has_staggered_start());
    EXPECT_EQ(plain.temperature_unit(), TU_CELSIUS);
}

// The pair number is the place in the whole track list counted from 1, not the section id and not
// the count of best-lap sections. The first section is no best-lap section and sends nothing but
// still takes place 1, so ids 3 and 5 read the pairs 2 and 3.
TEST_F(RunInfoPBViewTest, BestSectionTimesReadThePairOfTheSectionsPlaceInTheTrackList) {
    track.Add(1, 0, "Start", "S1");
    track.Add(3, CBaseSection::kBestLap, "Back straight", "S2");
    track.Add(5, CBaseSection::kBestLap, "Hairpin", "S3");
    view.Full({RunInfoRow(0, 0, 0)});
    debug.Clear();
    const TramoxViewRunInfo::RunInfoViewRow row = BuildOne();
    ASSERT_EQ(row.best_section_times_size(), 2);
    // The name sent is the long one given to the track, not the short "S2".
    EXPECT_EQ(row.best_section_times(0).section_name(), "Back straight");
    EXPECT_EQ(row.best_section_times(0).three_letter_abbreviation(), "BBB");
    EXPECT_EQ(row.best_section_times(0).time(), 22'000'000);
    EXPECT_EQ(row.best_section_times(1).section_name(), "Hairpin");
    EXPECT_EQ(row.best_section_times(1).three_letter_abbreviation(), "CCC");
    EXPECT_EQ(row.best_section_times(1).time(), 33'000'000);
    EXPECT_EQ(debug.Text().find("lgHeader_Section"), std::string::npos) << debug.Text();
}

TEST_F(RunInfoPBViewTest, NoTrackNoBestSectionsAndAMissingPairStillGiveARow) {
    view.Full({RunInfoRow(0, 0, 0)});
    EXPECT_EQ(BuildOne().best_section_times_size(), 0) << "a track without sections";
    // BuildOne would bind the fixture's run again, so the run without a track is bound and built
    // by hand.
    TrackedRun trackless{kRun, nullptr};
    builder.SetView(view.get(), &trackless);
    builder.SetIncremental(false);
    EXPECT_EQ(
        Parse(builder.BuildMessage()).runinfo_view().run_info_view_row(0).best_section_times_size(),
        0);

    // A fourth best-lap section the server's view has no pair for.
    for (int i = 0; i < 3; ++i) {
        // Three sections without the best-lap flag use up the places 1 to 3, which are the pairs
        // the view has, and push the next one to place 4.
        track.Add(static_cast<uint8_t>(i), 0, "S", "S");
    }
    track.Add(9, CBaseSection::kBestLap, "Late", "L");
    debug.Clear();
    const TramoxViewRunInfo::RunInfoViewRow row = BuildOne();
    // The entry is still sent, with its name and a zero time, although both of its columns are
    // absent.
    ASSERT_EQ(row.best_section_times_size(), 1);
    EXPECT_EQ(row.best_section_times(0).section_name(), "Late");
    EXPECT_EQ(row.best_section_times(0).time(), 0);
    // Clearing the capture just before the build makes the count exact: each of the two columns is
    // asked for once.
    EXPECT_EQ(debug.Count(kUnknown + "lgHeader_Section4BestTLA in view lgView_RunInfo\r\n"), 1u);
    EXPECT_EQ(debug.Count(kUnknown + "lgHeader_Section4BestTime in view lgView_RunInfo\r\n"), 1u);
}

TEST_F(RunInfoPBViewTest, EveryBuildIsOneRunInfoViewAlsoWithoutRows) {
    // Field 5 with length 0. Unlike the result and flag envelopes this one carries no run id, so
    // an unbound builder and a bound one without rows give the same bytes.
    EXPECT_EQ(Hex(builder.BuildMessage()), "2A 00");
    view.Full({});
    builder.SetView(view.get(), &run);
    builder.SetIncremental(false);
    EXPECT_EQ(Hex(builder.BuildMessage()), "2A 00");
}

TEST(FlagInfoPBViewTest, EachFlagPeriodGoesWithItsTimesLapsAndDecodedFlagWord) {
    DebugCapture debug;
    SmallView view{{{kString, "lgHeader_Flag"},
                    {kTime, "lgHeader_Begin"},
                    {kTime, "lgHeader_End"},
                    {kTime, "lgHeader_TotalTm"},
                    {kInteger, "lgHeader_LeadLap"},
                    {kInteger, "lgHeader_TotalLaps"},
                    {kInteger, "lgHeader_Deleted"},
                    {kInteger, "lgHeader_RMFlags"}},
                   "lgView_FlagInfo"};
    // The word holds the flag in bits 16 to 18 and the special state from bit 19 up. For (4u <<
    // 16) | (3u << 19) | 0x1 that gives 4, red, and 3, stop; the low bit plays no part, nor does
    // the top byte in row 14. A special value of 4 falls back to normal, while the flag value 7
    // goes through unchanged.
    const struct {
        int32_t id;
        int64_t begin, end, total;
        int32_t lead, laps, deleted;
        uint32_t word;
        FlagState flag;
        FlagStateSpecial special;
    } cases[] = {
        {7, 36'000'000'000, 36'090'000'000, 90'000'000, 0, 3, 0, 1u << 16, FS_GREEN, FSS_NORMAL},
        {9, 36'090'000'000, kNoTime, kNoTime, 3, -1, 0, (2u << 16) | (2u << 19), FS_YELLOW,
         FSS_FINISH},
        {12, 1, 2, 1, 4, 0, 1, (2u << 16) | (4u << 19), FS_YELLOW, FSS_NORMAL},
        {13, 1, 2, 1, 4, 0, 0, (4u << 16) | (3u << 19) | 0x1, FS_RED, FSS_STOP},
        {14, 1, 2, 1, 4, 0, 0, (1u << 19) | 0xFF000000u, FS_WARMUP, FSS_WHITE},
        {15, 1, 2, 1, 4, 0, 0, 7u << 16, static_cast<FlagState>(7), FSS_NORMAL},
    };
    std::vector<Bytes> rows;
    for (const auto& c : cases) {
        rows.push_back(vm::Row(
            c.id, 0,
            vm::Cat({vm::StringCell("flag"), vm::TimeCell(c.begin, ""), vm::TimeCell(c.end, ""),
                     vm::TimeCell(c.total, ""), vm::IntegerCell(c.lead), vm::IntegerCell(c.laps),
                     vm::IntegerCell(c.deleted), vm::IntegerCell(static_cast<int32_t>(c.word))})));
    }
    view.Full(rows);
    TrackedRun run{kRun, nullptr};
    // Neither a comm nor a track is needed for flag periods.
    FlagInfoPBView builder(nullptr);
    EXPECT_EQ(builder.GetName(), "lgView_FlagInfo");
    builder.SetView(view.get(), &run);
    builder.SetIncremental(false);
    const TramoxViews::View parsed = Parse(builder.BuildMessage());
    ASSERT_EQ(parsed.msg_case(), TramoxViews::View::kFlagView);
    EXPECT_EQ(parsed.flag_view().run_id(), kRun);
    ASSERT_EQ(parsed.flag_view().flag_timings_size(), static_cast<int>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.id);
        const TramoxViewFlag::FlagTiming& t = parsed.flag_view().flag_timings(static_cast<int>(i));
        EXPECT_EQ(t.unique_id(), static_cast<uint32_t>(c.id));
        EXPECT_EQ(t.flag_start_time(), static_cast<uint64_t>(c.begin));
        EXPECT_EQ(t.flag_end_time(), static_cast<uint64_t>(c.end));
        EXPECT_EQ(t.flag_duration_time(), static_cast<uint64_t>(c.total));
        EXPECT_EQ(t.lap_leader(), static_cast<uint32_t>(c.lead));
        EXPECT_EQ(t.flag_duration_laps(), static_cast<uint32_t>(c.laps));
        // The deleted period, id 12, is not left out: it goes as a normal entry with this mark
        // set.
        EXPECT_EQ(t.is_deleted(), c.deleted != 0);
        EXPECT_EQ(t.flag(), c.flag);
        EXPECT_EQ(t.flag_special(), c.special);
    }
    // The loop casts its expected values just as the message does, so these two lines state the
    // results in full: -1 laps becomes 2^32 - 1 in the unsigned field, and the open end time stays
    // the largest signed 64-bit number.
    EXPECT_EQ(parsed.flag_view().flag_timings(1).flag_duration_laps(), 4'294'967'295u);
    EXPECT_EQ(parsed.flag_view().flag_timings(1).flag_end_time(), 9'223'372'036'854'775'807ULL);
    // The view has the columns the builder reads, so no line on an unknown column may appear.
    EXPECT_TRUE(debug.Lines().empty()) << debug.Text();

    // No rows: the envelope with the run id. A missing flag word gives warm-up and normal.
    view.Full({});
    // The same view is still bound, so filling it anew is enough. 42 is field 8, with 6 bytes for
    // the run id.
    EXPECT_EQ(Hex(builder.BuildMessage()), "42 06 08 83 80 80 80 04");
}

// The competitor columns of the server's run list, trimmed to what the test reads.
const std::vector<std::pair<uint8_t, std::string>> kCompetitorColumns = {
    {kString, "lgHeader_No"}, {kString, "lgHeader_Name"}, {kDouble, "lgHeader_Points"}};

// The points are the same in each row; they are what the tests look for in the extra info.
Bytes Competitor(int32_t id, const std::string& number, const std::string& name) {
    return vm::Row(
        id, 0, vm::Cat({vm::StringCell(number), vm::StringCell(name), vm::DoubleCell(3.0, "3")}));
}

// The owner of a competitor list travels in the view's parameters, not in a bound run, which is
// why the tests below pass a null run to SetView.
CParameters Owner(uint32_t id) {
    CParameters parameters;
    parameters.SetUInt("UniqueID", id);
    return parameters;
}

TEST(CompetitorPBViewTest, ARunsListIsARunListWithExtrasAlsoWhenEmpty) {
    DebugCapture debug;
    SmallView view{kCompetitorColumns, "lgView_Competitors", Owner(kRun)};
    view.Full({Competitor(1, "1", "A"), Competitor(2, "2", "B"), Competitor(3, "3", "C")});
    Comm comm;
    CompetitorPBView builder(&comm.comm);
    builder.SetView(view.get(), nullptr);
    builder.SetIncremental(false);
    const TramoxViews::View parsed = Parse(builder.BuildMessage());
    ASSERT_EQ(parsed.msg_case(), TramoxViews::View::kCompetitorView);
    const TramoxViewCompetitor::CompetitorView& list = parsed.competitor_view();
    EXPECT_EQ(list.unique_id(), kRun);
    EXPECT_EQ(list.competitor_list_type(), CLT_RUN);
    ASSERT_EQ(list.competitors_size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list.competitors(i).competitor_id(), static_cast<uint32_t>(i + 1));
        EXPECT_TRUE(list.competitors(i).has_extra_info());
        EXPECT_EQ(list.competitors(i).extra_info().points(), 3.0);
    }
    EXPECT_EQ(list.competitors(1).name(), "B");

    view.Full({});
    // 32 is field 6 with 8 bytes: six for the owner id, then 10 01, the list type for a run.
    EXPECT_EQ(Hex(builder.BuildMessage()), "32 08 08 83 80 80 80 04 10 01");
}

TEST(CompetitorPBViewTest, AnEventsListHasNoExtrasAndAMissingOwnerIsNoRun) {
    DebugCapture debug;
    // Both ids give an event's list, against 0x40000003 for a run's list above.
    for (const uint32_t owner : {0x80000001u, 0xC0000001u}) {
        SmallView view{kCompetitorColumns, "lgView_Competitors", Owner(owner)};
        view.Full({Competitor(1, "1", "A")});
        CompetitorPBView builder(nullptr);
        builder.SetView(view.get(), nullptr);
        builder.SetIncremental(false);
        const TramoxViews::View parsed = Parse(builder.BuildMessage());
        EXPECT_EQ(parsed.competitor_view().unique_id(), owner);
        EXPECT_EQ(parsed.competitor_view().competitor_list_type(), CLT_EVENT);
        ASSERT_EQ(parsed.competitor_view().competitors_size(), 1);
        EXPECT_FALSE(parsed.competitor_view().competitors(0).has_extra_info());
    }
    // No parameters are given here, so there is no UniqueID to find.
    SmallView view{kCompetitorColumns, "lgView_Competitors"};
    view.Full({});
    CompetitorPBView builder(nullptr);
    builder.SetView(view.get(), nullptr);
    // The missing owner goes out as 0xFFFFFFFF, in varint form FF FF FF FF 0F. The bytes 10 01 of
    // a run's list are absent.
    EXPECT_EQ(Hex(builder.BuildMessage()), "32 06 08 FF FF FF FF 0F");
}

TEST(CompetitorPBViewTest, RemovedAndChangedRowsGoAsTheirOwnRecords) {
    DebugCapture debug;
    SmallView view{kCompetitorColumns, "lgView_Competitors", Owner(kRun)};
    view.Full({Competitor(1, "1", "A"), Competitor(2, "2", "B"), Competitor(3, "3", "C")});
    CompetitorPBView builder(nullptr);
    // Incremental building is not turned off, since this test is about the rows of single changes.
    builder.SetView(view.get(), nullptr);

    std::vector<uint8_t> removal;
    // The removal has a message of its own, built while the removed rows are being reported. Its
    // 12 bytes are six for the owner, two for the type and four for the packed ids.
    view.Removed({Competitor(1, "1", "A"), Competitor(3, "3", "C")},
                 [&] { removal = builder.BuildDeleteMessage(); });
    // Field 14 of the envelope: the owner, the run list type, ids 1 and 3 packed.
    EXPECT_EQ(Hex(removal), "72 0C 08 83 80 80 80 04 10 01 1A 02 01 03");

    std::vector<uint8_t> change;
    view.Modified({Competitor(2, "2", "Bea")}, [&] { change = builder.BuildMessage(); });
    const TramoxViews::View parsed = Parse(change);
    // Rows 1 and 3 were reported as removed before and do not turn up again; the changed row comes
    // alone, with its new name.
    ASSERT_EQ(parsed.competitor_view().competitors_size(), 1);
    EXPECT_EQ(parsed.competitor_view().competitors(0).competitor_id(), 2u);
    EXPECT_EQ(parsed.competitor_view().competitors(0).name(), "Bea");
}

}  // namespace
