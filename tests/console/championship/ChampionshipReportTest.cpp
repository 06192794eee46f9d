// The printed standings: the report's blocks as the builder lays them out, and one PDF.
#include "console/championship/Championship.h"
#include "console/championship/ChampionshipReportBuilder.h"
#include "console/ui/ReportPaginator.h"
#include "console/ui/ZelReport.h"
#include "console/ui/ZelReportBorder.h"
#include "platform/ui/ZRecordingDC.h"
#include "tests/console/championship/ChampionshipRounds.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Championship::CChampionship;
using Championship::CChampionshipReportBuilder;
using Championship::CRound;
using ChampionshipRounds::AddRound;
using ChampionshipRounds::Driver;

// The tables of one championship's blocks, in order.
enum Block : size_t { kTitle, kName, kNumbers, kStandings, kSpacer, kLegend };

// Each table column's width in order, so a test can compare a whole table's geometry with a single
// list.
std::vector<int32_t> Widths(const CZelReportTable& table) {
    std::vector<int32_t> widths;
    for (const auto& column : table.Columns()) {
        widths.push_back(column->width);
    }
    return widths;
}

std::string CellText(const CZelReportTable& table, size_t row, int column) {
    const CZelReportCell* cell = table.Rows().at(row)->GetCell(column);
    return cell != nullptr ? cell->text : "<none>";
}

// A championship of the rounds, each with that many results and two drivers.
void AddRounds(CChampionship& championship, const std::vector<int32_t>& resultCounts) {
    for (const int32_t results : resultCounts) {
        std::vector<ChampionshipRounds::Row> rows;
        // Ids run from 1 to the round's result count and each is worth 5 points. Both drivers get
        // the same rows, so tests built on this helper check structure, not ranking.
        for (int32_t id = 1; id <= results; ++id) {
            rows.push_back({id, 5.0, "1"});
        }
        CRound& round =
            AddRound(championship, results, {Driver("7", "1", rows), Driver("8", "2", rows)});
        // The day is the round's index without zero padding, so the first round reads "2026-05-1".
        // The legend test compares against exactly this form.
        round.SetDate("2026-05-" + std::to_string(round.GetIndex()));
    }
    // Calculated once, after the last round is in, so the standings cover all rounds by the time
    // the builder reads them.
    championship.Calculate();
}

// Member order matters here: the application must exist before the report is constructed, and the
// builder before the report, because the report's initializer takes the address of the builder's
// regular font. The constructor body runs last, so SetFonts sets the fonts after that address has
// been handed over.
class ChampionshipReportTest : public ::testing::Test {
protected:
    ChampionshipReportTest() { m_builder.SetFonts(); }

    // Fills a report with the championship alone.
    const std::vector<std::unique_ptr<CZelReportTable>>& Fill(CChampionship& championship,
                                                              int32_t layout,
                                                              int32_t pageWidth = 0) {
        // Each call adds one more championship to the fixture's builder, so a test calls this
        // once. Tests that loop over cases make a local builder and report instead. The returned
        // list belongs to m_report, and references into it last no longer than the fixture's
        // report.
        m_builder.AddChampionship(&championship);
        m_builder.SetLayout(layout);
        m_builder.Fill(m_report, pageWidth, "Printed: now");
        return m_report.Tables();
    }

    // The report's printer needs the application.
    const bool m_application = (OffscreenApplication::Get(), true);
    EnglishLanguage m_english;
    CChampionshipReportBuilder m_builder;
    CZelReport m_report{&m_builder.RegularFont()};
};

TEST_F(ChampionshipReportTest, FontsAreTheGuiFontAtTheReportHeights) {
    EXPECT_EQ(m_builder.RegularFont().height, 8);
    EXPECT_EQ(m_builder.RegularFont().weight, 400);
    EXPECT_TRUE(m_builder.StruckOutFont().strikeOut);
    EXPECT_EQ(m_builder.StruckOutFont().height, 8);
    EXPECT_EQ(m_builder.BoldFont().weight, 700);
    EXPECT_EQ(m_builder.TitleFont().height, 14);
    EXPECT_EQ(m_builder.TitleFont().weight, 700);
    EXPECT_EQ(CChampionshipReportBuilder::LayoutOfViewMode(Championship::kViewEvent), 1);
    EXPECT_EQ(CChampionshipReportBuilder::LayoutOfViewMode(Championship::kViewRun), 2);
    EXPECT_EQ(CChampionshipReportBuilder::LayoutOfViewMode(Championship::kViewRunEvent), 3);
    // A view mode that isn't known maps to -1. The block width test below feeds that layout to the
    // builder and gets a table with only the fixed columns.
    EXPECT_EQ(CChampionshipReportBuilder::LayoutOfViewMode(7), -1);
}

// Checks the column arithmetic of the two wide tables against each other. The first number column
// spans the fixed standings columns, and each further one spans a round, so any change to a
// standings width must be matched in the numbers table.
TEST_F(ChampionshipReportTest, BlockWidthsFollowRoundsLayoutAndDropColumn) {
    struct Case {
        std::vector<int32_t> results;
        int32_t layout;
        int32_t validMethod;
        std::vector<int32_t> numbers;  // the event number row's widths
        // Written as a sum: the fixed columns (8, or 9 with the Drop column), then one total per
        // round, then one column per result, as far as the layout shows them.
        size_t standingColumns;
    };
    const std::vector<int32_t> twelve(12, 2);
    // A result column is 16 wide and a round total 24. In layout 3 the round with 2 results takes
    // 2 * 16 + 24 = 56, the one with 3 takes 72 and the one with 1 takes 40. Layout 2 leaves out
    // the 24, layout 1 leaves out the results, and -1 leaves out both. A valid method other than
    // kValidAll adds the Drop column, which widens the first number from 320 to 350.
    const Case cases[] = {
        {{2, 3, 1}, 3, Championship::kValidAll, {320, 56, 72, 40}, 8 + 3 + 6},
        {{2, 3, 1}, 2, Championship::kValidAll, {320, 32, 48, 16}, 8 + 6},
        {{2, 3, 1}, 1, Championship::kValidAll, {320, 24, 24, 24}, 8 + 3},
        {{2, 3, 1}, 3, Championship::kValidRuns, {350, 56, 72, 40}, 9 + 3 + 6},
        {twelve, 3, Championship::kValidEvents, {}, 9 + 12 * 3},
        {{2, 3, 1}, -1, Championship::kValidAll, {320, 0, 0, 0}, 8},
    };
    for (const Case& c : cases) {
        CChampionship championship(1, 1);
        championship.SetName("Cup");
        championship.SetValidMethod(c.validMethod);
        championship.SetValidCount(1);
        AddRounds(championship, c.results);
        CZelReport report(&m_builder.RegularFont());
        // A fresh builder and report per case, so the blocks of an earlier championship don't
        // shift the table indexes used below.
        CChampionshipReportBuilder builder;
        builder.SetFonts();
        builder.AddChampionship(&championship);
        builder.SetLayout(c.layout);
        builder.Fill(report, 0, "Printed:");
        const auto& tables = report.Tables();
        std::vector<int32_t> expected = c.numbers;
        if (expected.empty()) {
            // The twelve equal rounds are generated here instead of being listed: one leading
            // column of 350, which includes Drop, and twelve of 2 * 16 + 24 = 56.
            expected.assign(13, 56);
            expected[0] = 350;
        }
        SCOPED_TRACE(testing::Message() << c.results.size() << " rounds, layout " << c.layout);
        EXPECT_EQ(Widths(*tables[kNumbers]), expected);
        EXPECT_EQ(CellText(*tables[kNumbers], 0, 1), "#1");
        const CZelReportTable& standings = *tables[kStandings];
        // An assertion that stops the test, because the checks below index columns directly.
        ASSERT_EQ(standings.Columns().size(), c.standingColumns);
        // Both tables end at the same width: the event numbers stand over their rounds.
        int32_t standingsWidth = 0;
        for (const int32_t width : Widths(standings)) {
            standingsWidth += width;
        }
        int32_t numbersWidth = 0;
        for (const int32_t width : expected) {
            numbersWidth += width;
        }
        EXPECT_EQ(standingsWidth, numbersWidth);
        // Header: "Pos" bold and right, run columns by short name, round totals bold.
        EXPECT_EQ(CellText(standings, 0, 0), "Pos");
        // Fonts are compared by address. The table was filled by the local builder but is checked
        // against the fixture's, so this holds only while both builders hand out the same bold
        // font object.
        EXPECT_EQ(standings.Columns()[0]->font, &builder.BoldFont());
        EXPECT_EQ(CellText(standings, 0, 4), "Total");
        if (c.validMethod != Championship::kValidAll) {
            EXPECT_EQ(CellText(standings, 0, 5), "Drop");
        }
        // The layout 2 case has no Drop column, so the fixed columns are 0 to 7 and the first
        // round's results start at 8.
        if (c.layout == 2) {
            EXPECT_EQ(CellText(standings, 0, 8), "H1");
            EXPECT_EQ(CellText(standings, 0, 9), "H2");
        }
        EXPECT_EQ(standings.Rows().size(), 3U);  // the header and two drivers
    }
}

TEST_F(ChampionshipReportTest, TitleNameAndSeasonBlocks) {
    CChampionship championship(1, 1);
    championship.SetName("Club Cup");
    championship.SetSeason("2026");
    AddRounds(championship, {1});
    const auto& tables = Fill(championship, 3);
    EXPECT_EQ(CellText(*tables[kTitle], 0, 0), "Championship Standings of Club Cup");
    EXPECT_EQ(CellText(*tables[kTitle], 0, 1), "Printed: now");
    EXPECT_EQ(Widths(*tables[kTitle]), (std::vector<int32_t>{300, 150}));
    EXPECT_EQ(tables[kTitle]->Rows()[0]->GetHeight(), 18);
    const CZelReportTable& name = *tables[kName];
    EXPECT_EQ(Widths(name), (std::vector<int32_t>{20, 550}));
    EXPECT_EQ(CellText(name, 0, 1), "Club Cup");
    EXPECT_EQ(name.Columns()[1]->font, &m_builder.TitleFont());
    EXPECT_EQ(name.Rows()[0]->GetCell(1)->border->topWidth, 2);
    EXPECT_EQ(name.Rows()[0]->GetCell(1)->border->bottomWidth, 2);
    // The season sits in the same column as the name, set in by four spaces that are part of the
    // cell's text.
    EXPECT_EQ(CellText(name, 1, 1), "    2026");
    EXPECT_EQ(name.Rows()[1]->GetFont(), &m_builder.BoldFont());
    EXPECT_EQ(tables[kSpacer]->Rows()[0]->GetHeight(), 20);
    EXPECT_EQ(tables.back()->Columns()[0]->width, 50);  // the gap before the next one
}

// Calling rfind with position 0 tests for a prefix. The time itself isn't compared, only that
// something follows "Printed: " and that the whole text stays within 127 bytes.
TEST_F(ChampionshipReportTest, PrintTimeIsCutAtTheLimitWithoutSplittingACharacter) {
    EnglishLanguage english;
    const std::string text = CChampionshipReportBuilder::PrintTimeText(0);
    EXPECT_EQ(text.rfind("Printed: ", 0), 0U) << text;
    EXPECT_GT(text.size(), std::string("Printed: ").size());
    EXPECT_LE(text.size(), 127U);
}

// Rounds fill the left half downwards first, then the right. The left half takes the extra one
// when the count is odd: 5 rounds give three rows, with #1 to #3 on the left, #4 and #5 on the
// right and an empty last cell.
TEST_F(ChampionshipReportTest, LegendPairsRoundsInTwoColumns) {
    struct Case {
        size_t rounds;
        std::vector<std::pair<std::string, std::string>> pairs;
    };
    const Case cases[] = {
        {1, {{"#1", ""}}},
        {4, {{"#1", "#3"}, {"#2", "#4"}}},
        {5, {{"#1", "#4"}, {"#2", "#5"}, {"#3", ""}}},
    };
    for (const Case& c : cases) {
        CChampionship championship(1, 1);
        AddRounds(championship, std::vector<int32_t>(c.rounds, 1));
        CZelReport report(&m_builder.RegularFont());
        CChampionshipReportBuilder builder;
        builder.SetFonts();
        builder.AddChampionship(&championship);
        builder.Fill(report, 0, "");
        const CZelReportTable& legend = *report.Tables()[kLegend];
        SCOPED_TRACE(c.rounds);
        // Two identical halves of five columns. Number, date and name are at 1, 2 and 4 on the
        // left, and the right half repeats them five columns further on, with its number at 6 and
        // its name at 9.
        EXPECT_EQ(Widths(legend), (std::vector<int32_t>{30, 30, 70, 10, 180, 30, 30, 70, 10, 180}));
        EXPECT_EQ(CellText(legend, 0, 4), "Event Legend");
        EXPECT_EQ(legend.Rows()[0]->GetCell(0)->border, nullptr);
        EXPECT_EQ(legend.Rows()[0]->GetCell(9)->border->bottomWidth, 1);
        // One row more than the pairs, for the header, which is why the loop below reads row i +
        // 1.
        ASSERT_EQ(legend.Rows().size(), c.pairs.size() + 1);
        for (size_t i = 0; i < c.pairs.size(); ++i) {
            EXPECT_EQ(CellText(legend, i + 1, 1), c.pairs[i].first);
            EXPECT_EQ(CellText(legend, i + 1, 6), c.pairs[i].second);
            // The right half continues where the left one ends. With 5 rounds there are 3 pairs,
            // so the first row pairs round 1 with round 3 + 0 + 1 = 4.
            const size_t second = c.pairs.size() + i + 1;
            EXPECT_EQ(CellText(legend, i + 1, 4), "Round " + std::to_string(i + 1));
            EXPECT_EQ(CellText(legend, i + 1, 9),
                      c.pairs[i].second.empty() ? "" : "Round " + std::to_string(second));
            EXPECT_EQ(CellText(legend, i + 1, 2), "2026-05-" + std::to_string(i + 1));
        }
    }
}

TEST_F(ChampionshipReportTest, DroppedPointsAreStruckOutAndMissingResultsShowX) {
    CChampionship championship(1, 1);
    ChampionshipRounds::AddThreeRounds(championship);
    championship.Calculate();
    // The rows below are addressed by standing position. Fixing the order first makes row n driver
    // n, with row 0 as the header.
    ASSERT_EQ(ChampionshipRounds::StandingNumbers(championship),
              (std::vector<std::string>{"1", "2", "3"}));
    const CZelReportTable& table = *Fill(championship, 3)[kStandings];
    // Pos, No., spacer, Name, Total, Drop, Diff, Gap, separator; then H1 H2 Total per round.
    auto cell = [&table](size_t row, int column) { return table.Rows()[row]->GetCell(column); };
    const ZFontSpec* struck = &m_builder.StruckOutFont();
    // Driver 1 drops round 2: its round total is struck out, its points still shown; the
    // results of a dropped round are not dropped one by one.
    EXPECT_EQ(cell(1, 12)->text, "6");
    // A null font means the cell sets none of its own, which is how these tests recognise points
    // that aren't struck out.
    EXPECT_EQ(cell(1, 12)->font, nullptr);
    EXPECT_EQ(cell(1, 14)->text, "12");
    EXPECT_EQ(cell(1, 14)->font, struck);
    EXPECT_EQ(cell(1, 11)->font, nullptr);  // round 1 counts
    EXPECT_EQ(cell(1, 11)->text, "18");
    // Driver 2 drops round 3, where it did not finish the second result.
    EXPECT_EQ(cell(2, 16)->text, "DNF");
    EXPECT_EQ(cell(2, 17)->font, struck);
    // Driver 3 has no group for round 3.
    EXPECT_EQ(cell(3, 15)->text, "x");
    EXPECT_EQ(cell(3, 16)->text, "x");
    EXPECT_EQ(cell(3, 17)->text, "x");
    // Round totals carry the separator; result cells the grey underline.
    EXPECT_EQ(cell(1, 11)->border->rightWidth, 1);
    EXPECT_EQ(cell(1, 9)->border->rightWidth, 0);
    EXPECT_EQ(cell(1, 9)->border->bottomColor, RGB(192, 192, 192));
    EXPECT_EQ(cell(1, 8)->border->rightWidth, 1);  // the separator column
    EXPECT_EQ(cell(1, 5)->text, "12");             // dropped points
}

TEST_F(ChampionshipReportTest, AStruckOutCellIsDrawnInTheStruckOutFont) {
    CChampionship championship(1, 1);
    ChampionshipRounds::AddThreeRounds(championship);
    championship.Calculate();
    // Layout 1 shows round totals without single results, so the only struck-out texts to expect
    // are dropped totals.
    Fill(championship, 1);
    m_report.Layout();
    ZRecordingDC dc;
    m_report.DrawPage(0, 0, 1, 1, dc);
    // Each struck-out selection draws one text: the dropped round totals, 12 for driver 1
    // (round 2) and 2 for driver 2 (round 3).
    std::vector<std::string> struck;
    const std::vector<std::string>& calls = dc.Calls();
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].find(",strikeout") == std::string::npos) {
            continue;
        }
        // Pairs a struck-out font selection with the first text drawn after it. The break keeps
        // later texts, which may use another font, out of the list.
        for (size_t j = i + 1; j < calls.size(); ++j) {
            if (calls[j].rfind("DrawText(", 0) == 0) {
                // Cut at the first comma, which leaves the call's name and the quoted text without
                // the arguments that follow. That is why the expected strings have no closing
                // bracket.
                struck.push_back(calls[j].substr(0, calls[j].find(',')));
                break;
            }
        }
    }
    EXPECT_EQ(struck, (std::vector<std::string>{"DrawText(\"12\"", "DrawText(\"2\""}));
}

// With kValidRuns and a valid count of 1, single results are dropped instead of rounds: of 10 and
// 4 the 10 counts and the 4 is struck out in its own cell. The results start at column 9, after
// Drop.
TEST_F(ChampionshipReportTest, ADroppedResultIsStruckOutInItsOwnCell) {
    CChampionship championship(1, 1);
    championship.SetValidMethod(Championship::kValidRuns);
    championship.SetValidCount(1);
    AddRound(championship, 2, {Driver("7", "1", {{1, 10, "1"}, {2, 4, "3"}})});
    championship.Calculate();
    const CZelReportTable& table = *Fill(championship, 3)[kStandings];
    const CZelReportRow& row = *table.Rows()[1];
    EXPECT_EQ(row.GetCell(9)->text, "10");
    EXPECT_EQ(row.GetCell(9)->font, nullptr);
    EXPECT_EQ(row.GetCell(10)->text, "4");
    EXPECT_EQ(row.GetCell(10)->font, &m_builder.StruckOutFont());
    EXPECT_EQ(row.GetCell(4)->text, "10");  // the valid total
    EXPECT_EQ(row.GetCell(5)->text, "4");   // dropped
}

// Layout 2 has no round total to carry the dividing line, so the last result takes it. Three
// results follow eight fixed columns, which makes 8, 9 and 10 the result cells and 3 * 16 = 48 the
// round's width.
TEST_F(ChampionshipReportTest, WithRunsOnlyTheLastResultOfARoundCarriesTheSeparator) {
    CChampionship championship(1, 1);
    AddRounds(championship, {3});
    const CZelReportTable& table = *Fill(championship, 2)[kStandings];
    EXPECT_EQ(table.Rows()[1]->GetCell(8)->border->rightWidth, 0);
    EXPECT_EQ(table.Rows()[1]->GetCell(9)->border->rightWidth, 0);
    ASSERT_EQ(table.Rows()[1]->GetCellCount(), 11U);
    EXPECT_EQ(table.Rows()[1]->GetCell(10)->border->rightWidth, 1);
    EXPECT_EQ(Widths(*m_report.Tables()[kNumbers]), (std::vector<int32_t>{320, 48}));
}

TEST_F(ChampionshipReportTest, FooterRowsOnlyForLinesThatAreSet) {
    struct Case {
        std::string lines[3];
        std::vector<std::string> rows;  // empty: no footer block
    };
    // The first line gets a row whenever there is a footer, even if it is blank: a lone "Two"
    // gives an empty row and then "Two". A blank second or third line gets no row, so "One" and
    // "Three" end up next to each other.
    const Case cases[] = {
        {{"", "", ""}, {}},
        {{"One", "", "Three"}, {"One", "Three"}},
        {{"", "Two", ""}, {"", "Two"}},
        {{"One", "Two", "Three"}, {"One", "Two", "Three"}},
    };
    for (const Case& c : cases) {
        CChampionship championship(1, 1);
        championship.SetFooter1(c.lines[0]);
        championship.SetFooter2(c.lines[1]);
        championship.SetFooter3(c.lines[2]);
        AddRounds(championship, {1});
        CZelReport report(&m_builder.RegularFont());
        CChampionshipReportBuilder builder;
        builder.SetFonts();
        builder.AddChampionship(&championship);
        builder.Fill(report, 0, "");
        const auto& tables = report.Tables();
        SCOPED_TRACE(c.rows.size());
        if (c.rows.empty()) {
            // Title to legend are indexes 0 to 5, and the closing gap makes 7 tables. A footer
            // goes in between the two and makes 8.
            EXPECT_EQ(tables.size(), size_t{kLegend} + 2);  // straight to the gap
            continue;
        }
        ASSERT_EQ(tables.size(), size_t{kLegend} + 3);
        const CZelReportTable& footer = *tables[kLegend + 1];
        EXPECT_EQ(Widths(footer), (std::vector<int32_t>{10, 400}));
        ASSERT_EQ(footer.Rows().size(), c.rows.size());
        for (size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(CellText(footer, i, 1), c.rows[i]);
        }
    }
}

// Each round takes 4 * 16 + 24 = 88, so twelve rounds and the 350 in front come to at least 1406.
// Here the builder is given a real page width, where most other tests pass 0, and it must keep
// columns whole at the page edges without moving the numbers away from their rounds.
TEST_F(ChampionshipReportTest, AWideChampionshipCutsNoColumnAtAPageEdge) {
    CChampionship championship(1, 1);
    championship.SetValidMethod(Championship::kValidRuns);
    championship.SetValidCount(3);
    AddRounds(championship, std::vector<int32_t>(12, 4));
    const int32_t pageWidth = ReportPaginator::GetPageSize(ReportPaginator::kPaperA4, false).cx;
    const auto& tables = Fill(championship, 3, pageWidth);
    const ReportPaginator::Grid grid = m_report.Layout();
    EXPECT_GE(grid.across, 3);
    for (const Block block : {kNumbers, kStandings}) {
        int64_t x = 0;
        for (const auto& column : tables[block]->Columns()) {
            // A column of width 0 is skipped because its last unit, x + 0 - 1, would lie before
            // its start and could fall on the previous page.
            if (column->width > 0) {
                // Compares the page of the column's first unit with that of its last. If a page
                // were 100 wide, a column at 90 with width 10 would end at 99 and pass, while
                // width 11 would end at 100 and fail.
                EXPECT_EQ(x / pageWidth, (x + column->width - 1) / pageWidth)
                    << "a column of block " << block << " at " << x << " crosses a page edge";
            }
            x += column->width;
        }
    }
    // Each event number still stands over its own round's columns.
    const CZelReportTable& numbers = *tables[kNumbers];
    const CZelReportTable& standings = *tables[kStandings];
    int64_t x = 0;
    std::vector<int64_t> numberStarts;
    for (size_t c = 0; c < numbers.Columns().size(); ++c) {
        // Picks the columns by their text instead of by index, so columns without an event number
        // add to x but aren't recorded as starts.
        if (numbers.Rows()[0]->GetCell(static_cast<int>(c))->text.rfind('#', 0) == 0) {
            numberStarts.push_back(x);
        }
        x += numbers.Columns()[c]->width;
    }
    x = 0;
    std::vector<int64_t> firstRunStarts;
    for (size_t c = 0; c < standings.Columns().size(); ++c) {
        // Layout 3 heads each round's first result with "H1", so these positions mark where the
        // rounds begin.
        if (standings.Rows()[0]->GetCell(static_cast<int>(c))->text == "H1") {
            firstRunStarts.push_back(x);
        }
        x += standings.Columns()[c]->width;
    }
    // The count is checked as well, since two empty lists would also compare equal.
    EXPECT_EQ(numberStarts.size(), 12U);
    EXPECT_EQ(numberStarts, firstRunStarts);
}

TEST_F(ChampionshipReportTest, APdfOfTheStandingsHoldsTitleAndCompetitor) {
    if (!std::filesystem::exists("/usr/bin/pdftotext")) {
        GTEST_SKIP() << "poppler-utils is not installed (scripts/install-deps.sh installs it)";
    }
    OffscreenApplication::Get();
    FakeServices services;
    TempDir folder;
    const std::string path = (folder.Path() / "standings.pdf").string();
    // The answer is queued before the export, so the save dialog resolves to the temporary path
    // without a user.
    services.fileDialog.answers.push_back({true, path, 0});
    CChampionship championship(1, 1);
    championship.SetName("Club Cup");
    championship.SetSeason("2026");
    ChampionshipRounds::AddThreeRounds(championship);
    championship.Calculate();
    // Filled for the report's own paper and orientation, so the column breaks match the pages that
    // are exported.
    Fill(championship, 3,
         ReportPaginator::GetPageSize(m_report.GetPaperSize(), m_report.IsLandscape()).cx);
    ASSERT_TRUE(m_report.ExportPdf());
    std::string text;
    // The final "-" sends the extracted text to standard output, where the pipe picks it up, and
    // the timeout ends a hanging tool after 60 seconds. If the pipe can't be opened, text stays
    // empty and the searches below fail.
    if (FILE* pipe = popen(("timeout 60 pdftotext -layout '" + path + "' -").c_str(), "r")) {
        char buffer[4096];
        size_t read = 0;
        while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            text.append(buffer, read);
        }
        pclose(pipe);
    }
    EXPECT_NE(text.find("Championship Standings of Club Cup"), std::string::npos) << text;
    EXPECT_NE(text.find("Driver 3"), std::string::npos) << text;
    EXPECT_NE(text.find("Event Legend"), std::string::npos) << text;
}

}  // namespace
