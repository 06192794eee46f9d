/*
 * Checks the small tables and builders behind the result lists: the parameters that open a view,
 * the report kinds, the run state and the style numbers of highlights, flags and correction marks.
 * Most tests run rows of input and expected output through one function and attach the input to a
 * failure, so a broken row can be found from the log. Two pieces of state reach the tested code
 * without being passed to it. One is the manual clock, whose time turns up in the Random
 * parameter, and the other is the current style table, which the flag colour test sets and clears
 * again.
 */
#include "console/controls/CorrectionMarks.h"
#include "console/controls/FlagColors.h"
#include "console/controls/HighlightStyles.h"
#include "console/controls/ReportKinds.h"
#include "console/controls/ResultParameters.h"
#include "console/controls/RunState.h"
#include "console/ui/ZelStyleTable.h"
#include "core/foundation/ManualClock.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseRun.h"
#include "tests/console/kit/TestEnglishTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Value(const CParameters& parameters, const std::string& key) {
    return parameters.HasKey(key) ? parameters.GetStringValue(key) : "<none>";
}

// The sort type combines two choices: a race gives 0 and the other run types give 1, and a view by
// class adds 2. Practice by class is therefore 1 + 2 = 3. ClassFilter is expected even when the
// filter is empty, unlike in the print and report parameters below.
TEST(ResultParametersTest, ResultsViewByRunTypeClassAndFilter) {
    struct Case {
        uint8_t runType;
        bool byClass;
        std::string filter;
        std::string sortType;
    };
    const std::vector<Case> cases = {
        {CBaseRun::kTypeRace, false, "", "0"},
        {CBaseRun::kTypeQualifying, false, "", "1"},
        {CBaseRun::kTypePractice, false, "Junior", "1"},
        {CBaseRun::kTypeRace, true, "", "2"},
        {CBaseRun::kTypeRace, true, "Senior", "2"},
        {CBaseRun::kTypeQualifying, true, "", "3"},
        {CBaseRun::kTypePractice, true, "Junior", "3"},
    };
    for (const Case& c : cases) {
        // std::to_string promotes the uint8_t to int, so the trace shows the run type as a number
        // and not as a character.
        SCOPED_TRACE(std::to_string(c.runType) + (c.byClass ? " by class " : " ") + c.filter);
        const CParameters parameters =
            ResultParameters::ForResults(0x40000007, c.runType, c.byClass, c.filter);
        // The id is written in decimal: 0x40000007 is 1073741824 + 7.
        EXPECT_EQ(Value(parameters, "UniqueID"), "1073741831");
        EXPECT_EQ(Value(parameters, "SortType"), c.sortType);
        EXPECT_EQ(Value(parameters, "ClassFilter"), c.filter);
    }
}

// An empty selection still writes FilterCompetitors with an empty value, while an empty class
// filter leaves its key out altogether.
TEST(ResultParametersTest, PrintCarriesTheSelectedIdsAndAClassFilterOnlyWhenGiven) {
    const CParameters none = ResultParameters::ForPrint(0x40000002, {}, "");
    EXPECT_EQ(Value(none, "UniqueID"), "1073741826");
    EXPECT_EQ(Value(none, "FilterCompetitors"), "");
    EXPECT_TRUE(none.HasKey("FilterCompetitors"));
    EXPECT_EQ(Value(none, "ClassFilter"), "<none>");

    // The ids are joined with commas in the order given, without sorting, and a negative id keeps
    // its sign.
    const CParameters some = ResultParameters::ForPrint(0x40000002, {12, 7, -3}, "Junior");
    EXPECT_EQ(Value(some, "FilterCompetitors"), "12,7,-3");
    EXPECT_EQ(Value(some, "ClassFilter"), "Junior");
}

TEST(RunStateTest, FinishedIsStartedAndNoLongerRunning) {
    CBaseRun run;
    // Bit 0x4 stands for started and bit 0x2 for running, so finished needs the first set and the
    // second clear. 0x6 has both and is still running; 0x14 shows that the extra bit 0x10 does not
    // disturb the result.
    const std::vector<std::pair<uint32_t, bool>> cases = {
        {0x0, false}, {0x2, false}, {0x4, true}, {0x6, false}, {0x14, true}};
    for (const auto& [flags, finished] : cases) {
        run.SetFlags(flags);
        EXPECT_EQ(IsFinished(run), finished) << flags;
        EXPECT_EQ(IsRunning(run), (flags & 2) != 0) << flags;
    }
}

// Pins each report kind to its view, columns, sort column, print template, column set and title.
// Some entries are empty on purpose: kind 10 has a template that is an empty string, not a null
// pointer, and kinds 6, 7 and 10 have no title key.
TEST(ReportKindsTest, EachKindOpensItsViewColumnsAndNames) {
    struct Case {
        int32_t kind;
        std::string view;
        std::string firstColumns;  // the first three, joined
        size_t columnCount;
        std::string sort;
        std::string printTemplate;
        std::string columnSet;
        std::string title;
    };
    const std::vector<Case> cases = {
        {3, "lgView_LeaderInfo", "lgHeader_No lgHeader_Name lgHeader_Class", 10, "", "Leaders.pmt",
         "leader_columns", "lgLabel_Leaders"},
        {4, "lgView_PitInfo", "lgHeader_No lgHeader_Name lgHeader_Class", 7, "lgHeader_No",
         "PitStops.pmt", "pit_columns", "lgLabel_Pit_Stops"},
        {5, "lgView_FlagInfo", "lgHeader_Flag lgHeader_Begin lgHeader_End", 6, "lgHeader_Begin",
         "Flags.pmt", "flag_columns", "lgLabel_Flags"},
        {6, "lgView_ResultsOfLap", "lgHeader_Pos lgHeader_No lgHeader_Name", 9, "",
         "HourlyResults.pmt", "result_of_lap_columns", ""},
        {7, "lgView_Results", "lgHeader_Pos lgHeader_No lgHeader_Name", 4, "", "SectionResults.pmt",
         "section_result", ""},
        {8, "lgView_DriverResults", "lgHeader_Pos lgHeader_No lgHeader_Name", 7, "",
         "QualifyReducedEx.pmt", "driver_results_columns", "lgLabel_Driver_Report"},
        {9, "lgView_TrackResult", "lgHeader_Pos lgHeader_No lgHeader_Name", 9, "", "StintTimes.pmt",
         "stint_results_columns", "lgLabel_Stint_Times_Report"},
        {10, "lgView_RunInfo", "lgHeader_GreenTime lgHeader_YellowTime lgHeader_RedTime", 10, "",
         "", "runinfo_columns_CResultFormView", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const ReportKind& kind = ReportKind::Find(c.kind);
        EXPECT_EQ(kind.kind, c.kind);
        EXPECT_EQ(kind.view, c.view);
        // This has to stop the test on a mismatch, because the next line reads the first three
        // columns without checking the size.
        ASSERT_EQ(kind.columns.size(), c.columnCount);
        EXPECT_EQ(kind.columns[0] + " " + kind.columns[1] + " " + kind.columns[2], c.firstColumns);
        EXPECT_EQ(kind.sortColumn, c.sort);
        // The template is a plain pointer, and comparing a null one with a std::string is
        // undefined, so the test must end here if it is null.
        ASSERT_NE(kind.printTemplate, nullptr);
        EXPECT_EQ(kind.printTemplate, c.printTemplate);
        EXPECT_EQ(kind.ColumnSetName("CResultFormView"), c.columnSet);
        EXPECT_EQ(kind.titleKey, c.title);
    }
    // Kind 2 is not in the table above and gets the fallback: the plain results view with no
    // columns of its own, a null template and an empty column set name, whatever the host window.
    const ReportKind& other = ReportKind::Find(2);
    EXPECT_EQ(std::string(other.view), "lgView_Results");
    EXPECT_TRUE(other.columns.empty());
    EXPECT_EQ(other.printTemplate, nullptr);
    EXPECT_EQ(other.ColumnSetName("X"), "");
}

// The host window's name is appended to a fixed prefix, so the same report shown in two windows
// stores its columns under two names. An empty host name leaves the prefix with its trailing
// underscore.
TEST(ReportKindsTest, RunInformationKeepsOneColumnChoicePerHostWindow) {
    const ReportKind& kind = ReportKind::Find(ReportKind::kRunInfo);
    EXPECT_EQ(kind.ColumnSetName("CRunResultDialog"), "runinfo_columns_CRunResultDialog");
    EXPECT_EQ(kind.ColumnSetName("CResultFormView"), "runinfo_columns_CResultFormView");
    EXPECT_EQ(kind.ColumnSetName(""), "runinfo_columns_");
}

TEST(ReportKindsTest, ParametersOfAnOpening) {
    TestEnglishTexts texts;
    // The clock is not handed to the maker, yet its time is the value expected for Random, so it
    // must exist before Make is called.
    CManualClock clock(1'700'000'000'000'000);
    ReportParameters maker;
    CParameters parameters;
    // A leftover key from an earlier use, which Make has to remove before it writes its own.
    parameters.SetString("Stale", "1");

    ASSERT_TRUE(maker.Make(0x40000003, ReportKind::Find(ReportKind::kLeaders), "", 0, parameters));
    EXPECT_EQ(Value(parameters, "Stale"), "<none>");
    EXPECT_EQ(Value(parameters, "UniqueID"), "1073741827");
    EXPECT_EQ(Value(parameters, "Random"), "1700000000000000");
    EXPECT_EQ(Value(parameters, "ClassFilter"), "<none>");
    EXPECT_EQ(Value(parameters, "Report"), "Leaders report");
    EXPECT_EQ(Value(parameters, "LeadLap"), "<none>");

    // The same parameters are used again, so this also shows that Report from the first call is
    // gone: this kind has an empty title key and writes none. The lap number 12 now appears as
    // LeadLap.
    ASSERT_TRUE(maker.Make(0x40000003, ReportKind::Find(ReportKind::kResultsOfLap), "Junior", 12,
                           parameters));
    EXPECT_EQ(Value(parameters, "ClassFilter"), "Junior");
    EXPECT_EQ(Value(parameters, "LeadLap"), "12");
    EXPECT_EQ(Value(parameters, "Report"), "<none>");

    // Results of a lap need a lap, so lap 0 is refused. The leaders report above accepts the same
    // 0 and simply leaves LeadLap out.
    EXPECT_FALSE(
        maker.Make(0x40000003, ReportKind::Find(ReportKind::kResultsOfLap), "", 0, parameters));
}

// Random must differ between two openings even when the clock reads the same, because otherwise
// both parameter sets would compare equal.
TEST(ReportKindsTest, TwoOpeningsOfOneReportCarryDifferentRandomValues) {
    CManualClock clock(5'000'000);
    ReportParameters maker;
    CParameters first;
    CParameters second;
    const ReportKind& flags = ReportKind::Find(ReportKind::kFlags);
    ASSERT_TRUE(maker.Make(0x40000001, flags, "", 0, first));
    // The clock has not moved between the two.
    ASSERT_TRUE(maker.Make(0x40000001, flags, "", 0, second));
    EXPECT_NE(first.GetInt64Value("Random"), second.GetInt64Value("Random"));
    EXPECT_FALSE(first.IsEqual(second));
    // Once the clock has moved on, Random is the plain clock time again: 5,000,000 + 1,000,000 =
    // 6,000,000. The change made to keep the second value different does not carry over into this
    // one.
    clock.Advance(1'000'000);
    ASSERT_TRUE(maker.Make(0x40000001, flags, "", 0, second));
    EXPECT_EQ(second.GetInt64Value("Random"), 6'000'000);
}

// Each code yields two style numbers that differ by 0x10000000. Codes without a pair of their own,
// such as 0, 5, 15 and 255, share the plain pair built on 0x101.
TEST(HighlightStylesTest, CodesChooseTheirPairAndOthersThePlainColours) {
    const std::vector<std::pair<uint32_t, uint32_t>> cases = {
        {3, 0x103},  {4, 0x104}, {11, 0x10A}, {14, 0x108}, {16, 0x109}, {18, 0x10B},
        {20, 0x10C}, {0, 0x101}, {5, 0x101},  {15, 0x101}, {255, 0x101}};
    for (const auto& [code, background] : cases) {
        EXPECT_EQ(HighlightStyles::ForCode(code),
                  (HighlightStyles{0x10000000 + background, background}))
            << code;
    }
    // The same pair written out in full, which fixes the order of the two members without relying
    // on the sum in the loop.
    EXPECT_EQ(HighlightStyles::ForCode(14), (HighlightStyles{0x10000108, 0x108}));
}

// For kind 0 the colour picks the style: colours 0 to 4 give background colour + 1 and text
// 0x10000001 + colour, so colour 3 gives 4 and 0x10000004. Kinds 1, 2 and 3 have one look each,
// and the rows for kinds 1 and 2 show that a different colour does not change it.
TEST(FlagColorsTest, StylesByFlagKindAndColour) {
    struct Case {
        uint32_t color;
        uint32_t kind;
        bool changed;
        uint32_t background;
        uint32_t text;
    };
    // The numbers of kinds 1 and 2 are crossed: kind 1 pairs background 7 with text 0x10000006,
    // and kind 2 pairs background 6 with text 0x10000007. The text number therefore can't be
    // derived from the background for these kinds.
    const std::vector<Case> cases = {
        {0, 0, true, 1, 0x10000001}, {1, 0, true, 2, 0x10000002}, {2, 0, true, 3, 0x10000003},
        {3, 0, true, 4, 0x10000004}, {4, 0, true, 5, 0x10000005}, {5, 0, false, 0, 0},
        {7, 0, false, 0, 0},         {0, 1, true, 7, 0x10000006}, {6, 1, true, 7, 0x10000006},
        {0, 2, true, 6, 0x10000007}, {3, 2, true, 6, 0x10000007}, {2, 3, true, 8, 0x10000008},
        {0, 4, false, 0, 0},         {1, 7, false, 0, 0},
    };
    for (const Case& c : cases) {
        // Both start at zero, the value expected in the rows where the call returns false.
        uint32_t background = 0;
        uint32_t text = 0;
        EXPECT_EQ(GetFlagStyles(c.color, c.kind, background, text), c.changed)
            << c.color << " " << c.kind;
        EXPECT_EQ(background, c.background) << c.color << " " << c.kind;
        EXPECT_EQ(text, c.text) << c.color << " " << c.kind;
    }
}

TEST(FlagColorsTest, ColoursComeFromTheStyleTableAndStayForFlagsWithoutALook) {
    CZelStyleTable table;
    table.LoadDefaults();
    // GetFlagColors takes no table and looks the colours up in the current one, so this must come
    // before the first call.
    CZelStyleTable::SetCurrent(&table);
    // Kind 2 in bits 19-21, colour 3 in bits 16-18, with kind and low bits of a flag record.
    const uint32_t flagWord = (2u << 19) | (3u << 16) | 0x10;
    // The word is 0x130010. Shifted right by 16 it is 0x13, whose low three bits are 3; shifted by
    // 19 it is 2. The low 0x10 must not leak into either.
    EXPECT_EQ(FlagKindOf(flagWord), 2u);
    EXPECT_EQ(FlagColorOf(flagWord), 3u);
    // Arbitrary start colours, so that a value left alone can be told from one that was written.
    COLORREF background = 0x123456;
    COLORREF text = 0x654321;
    GetFlagColors(FlagColorOf(flagWord), FlagKindOf(flagWord), background, text);
    EXPECT_EQ(background, table.GetStyle(6));
    EXPECT_EQ(text, table.GetStyle(0x10000007));

    // Set again because the first call replaced both. Colour 5 of kind 0 has no look, so the
    // caller's own colours have to survive.
    background = 0x123456;
    text = 0x654321;
    GetFlagColors(5, 0, background, text);
    EXPECT_EQ(background, 0x123456u);
    EXPECT_EQ(text, 0x654321u);
    // The table is a local variable, and the current-table pointer would outlive it and dangle in
    // later tests.
    CZelStyleTable::SetCurrent(nullptr);
}

TEST(CorrectionMarksTest, OnlyTheCorrectedValueCarriesTheImage) {
    using Cell = CorrectionMarks::Cell;
    // The position in this list decides the letter's position in the marked string, so the two
    // must be changed together.
    const std::vector<Cell> cells = {Cell::kFirst,    Cell::kPoints,    Cell::kLaps,
                                     Cell::kBestTime, Cell::kTotalTime, Cell::kOther};
    struct Case {
        const char* name;
        int64_t total;
        int64_t best;
        int16_t laps;
        double points;
        int16_t position;
        std::string marked;  // one letter per cell: first, points, laps, best, total, other
    };
    // A correction counts when it is not zero, in either direction: -1 lap and -100'000 on the
    // best lap are marked too. The last row sets all five, and the other cell still stays
    // unmarked.
    const std::vector<Case> cases = {
        {"none", 0, 0, 0, 0.0, 0, "------"},
        {"total time", 5'000'000, 0, 0, 0.0, 0, "----x-"},
        {"best lap", 0, -100'000, 0, 0.0, 0, "---x--"},
        {"laps", 0, 0, -1, 0.0, 0, "--x---"},
        {"points", 0, 0, 0, 2.5, 0, "-x----"},
        {"position", 0, 0, 0, 0.0, 3, "x-----"},
        {"all", 1, 1, 1, 1.0, 1, "xxxxx-"},
    };
    CBaseCompetitor competitor;
    for (const Case& c : cases) {
        // One competitor serves all cases, so every correction is written each time; otherwise the
        // value of an earlier case would still be marked.
        competitor.SetCorrectionTotalTime(c.total);
        competitor.SetCorrectionBestLapTime(c.best);
        competitor.SetCorrectionLaps(c.laps);
        competitor.SetCorrectionPoints(c.points);
        competitor.SetCorrectionPosition(c.position);
        std::string marked;
        for (Cell cell : cells) {
            marked += CorrectionMarks::IsMarked(competitor, cell) ? 'x' : '-';
        }
        EXPECT_EQ(marked, c.marked) << c.name;
    }
}

}  // namespace
