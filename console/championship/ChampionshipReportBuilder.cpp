/*
 * Lays out championship standings as a printed report. Print asks for the printer, takes the page
 * width from the chosen paper and lets Fill append the tables of each added championship: title,
 * name and season, round numbers, standings, legend and footer. The round numbers and the
 * standings are separate tables that must line up, so both use the same left width, RoundWidth and
 * the blank offsets that RoundOffsets works out once per championship. Fonts and borders are
 * handed over as pointers, so the builder has to outlive the report it fills.
 */
#include "console/championship/ChampionshipReportBuilder.h"

#include "console/championship/Championship.h"
#include "console/championship/PointsGroup.h"
#include "console/championship/PointsItem.h"
#include "console/championship/Round.h"
#include "console/championship/RoundResult.h"
#include "console/championship/Standing.h"
#include "console/ui/ReportPaginator.h"
#include "console/ui/ZelReport.h"
#include "console/ui/ZelReportBorder.h"
#include "core/foundation/Clock.h"
#include "core/foundation/Languages.h"
#include "core/foundation/TextFunctions.h"

#include <array>
#include <ctime>

namespace Championship {

namespace {

constexpr int32_t kLeft = CZelReportColumn::kLeft;
constexpr int32_t kRight = CZelReportColumn::kRight;
constexpr int32_t kCenter = CZelReportColumn::kCenter;

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kSilver = RGB(192, 192, 192);

// The longest print-time text, in bytes.
constexpr size_t kMaxPrintTime = 127;

// The first pair is always 0, so no border made here has a line on that side. The top line is
// black whenever it has a width, which is why only its width is passed.
CZelReportBorder MakeBorder(int32_t right, COLORREF rightColor, int32_t top, int32_t bottom,
                            COLORREF bottomColor) {
    CZelReportBorder border;
    border.Set(0, 0, top, top != 0 ? kBlack : 0, right, rightColor, bottom, bottomColor);
    return border;
}

// The report keeps pointers to its borders; these live as long as the program.
const CZelReportBorder kDoubleRule = MakeBorder(0, 0, 2, 2, kBlack);
const CZelReportBorder kUnderline = MakeBorder(0, 0, 0, 1, kBlack);
const CZelReportBorder kGreyUnderline = MakeBorder(0, 0, 0, 1, kSilver);
// The grey underline with a black line at the right, used to close the left columns and each
// round's columns.
const CZelReportBorder kGreySeparator = MakeBorder(1, kBlack, 0, 1, kSilver);

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

// Turns an index counted from 0 into the printed number, so index 0 is "#1". The column headings
// and the legend both use it, which keeps their numbers the same.
std::string RoundNumber(size_t index) {
    return "#" + std::to_string(index + 1);
}

}  // namespace

// Any mode other than the three named gives kLayoutNone.
int32_t CChampionshipReportBuilder::LayoutOfViewMode(int32_t viewMode) {
    switch (viewMode) {
        case kViewEvent:
            return kLayoutEvents;
        case kViewRun:
            return kLayoutRuns;
        case kViewRunEvent:
            return kLayoutBoth;
        default:
            return kLayoutNone;
    }
}

std::string CChampionshipReportBuilder::PrintTimeText(int64_t localClockUs) {
    // The clock's local time broken down without a zone gives the local wall-clock time.
    const auto seconds = static_cast<time_t>(localClockUs / 1000000);
    struct tm time {};
    // gmtime_r applies no zone, so the offset already in the clock is not added twice. A value of
    // 1500000 is cut to 1 second and gives 00:00:01.
    gmtime_r(&seconds, &time);
    std::array<char, 128> buffer{};
    const size_t length = std::strftime(buffer.data(), buffer.size(), "%x %X", &time);
    // Built from the returned length, not from a terminator: strftime returns 0 when the text does
    // not fit, and then only the label and a space remain.
    std::string text = Text("lgLabel_Printed") + " " + std::string(buffer.data(), length);
    // The cut goes through Utf8Prefix instead of using the limit directly, because a translated
    // label can hold characters of several bytes.
    text.resize(Utf8Prefix(text, kMaxPrintTime));
    return text;
}

void CChampionshipReportBuilder::SetFonts() {
    // An empty face is the console's GUI font.
    m_regular = ZFontSpec::Pixels("", 8);
    // Copied after m_regular is set, so the two differ only in the strike-out and a struck-out
    // figure keeps its size.
    m_struckOut = m_regular;
    m_struckOut.strikeOut = true;
    m_bold = ZFontSpec::Pixels("", 8, 700);
    m_title = ZFontSpec::Pixels("", 14, 700);
}

// Only the pointer is stored, and Fill uses it without a null test, so the championship must exist
// until the report is filled. The championships print in the order they were added.
void CChampionshipReportBuilder::AddChampionship(CChampionship* championship) {
    m_championships.push_back(championship);
}

bool CChampionshipReportBuilder::Print(QWidget* owner) {
    CZelReport report(&m_regular);
    if (!report.ShowPrintDialog(false, m_landscape, owner)) {
        return false;
    }
    // Asked only after the dialog, because the paper chosen there decides the width that the
    // rounds are fitted into.
    const int32_t pageWidth = ReportPaginator::GetPageSize(report.GetPaperSize(), m_landscape).cx;
    Fill(report, pageWidth, PrintTimeText(CClock::Current().GetClockTimeUs()));
    report.Print();
    return true;
}

void CChampionshipReportBuilder::Fill(CZelReport& report, int32_t pageWidth,
                                      const std::string& printTime) const {
    for (const CChampionship* championship : m_championships) {
        // The drop column exists only when some results may not count. The same flag goes to the
        // left width, the headings and the cells; if one of them disagreed, the columns would
        // shift.
        const bool drop = championship->GetValidMethod() != kValidAll;
        // The width has to equal the sum of the left headings in AddStandings, which is 350 with
        // the drop column and 320 without it. Otherwise the round numbers would not stand above
        // their columns.
        const int32_t leftWidth = drop ? kLeftWidthWithDrop : kLeftWidth;
        const std::vector<int32_t> offsets = RoundOffsets(*championship, leftWidth, pageWidth);
        AddTitle(report, *championship, printTime);
        AddName(report, *championship);
        AddEventNumbers(report, *championship, leftWidth, offsets);
        AddStandings(report, *championship, drop, offsets);
        report.AddTable()->AddRow(20, nullptr);
        AddLegend(report, *championship);
        AddFooter(report, *championship);
        CZelReportTable* gap = report.AddTable();
        gap->AddRow(20, nullptr);
        gap->AddHeaderColumn("", 50, kLeft, &m_regular, nullptr);
    }
}

// Must match the columns AddStandings adds for a round: with runs and totals both shown, three
// results take three run widths and one total width.
int32_t CChampionshipReportBuilder::RoundWidth(size_t resultCount) const {
    int32_t width = 0;
    if (ShowsRuns()) {
        width += static_cast<int32_t>(resultCount) * kRunWidth;
    }
    if (ShowsTotals()) {
        width += kTotalWidth;
    }
    return width;
}

// Works out the blank space before each round that keeps its columns from being split by a page
// edge. With a left width of 350, a page of 700 and three rounds of 200, the first starts at 350
// and fits, the second would run from 550 to 750 and gets 150, and the third starts at 900, which
// is 200 into the second page, and fits: 0, 150, 0.
std::vector<int32_t> CChampionshipReportBuilder::RoundOffsets(const CChampionship& championship,
                                                              int32_t leftWidth,
                                                              int32_t pageWidth) const {
    std::vector<int32_t> offsets;
    int64_t x = leftWidth;
    for (const auto& round : championship.GetRounds().Items()) {
        const int32_t width = RoundWidth(round->GetResults().GetCount());
        int32_t offset = 0;
        // Without a page width there is nothing to divide by, and a round wider than the page
        // would be split wherever it started, so neither gets an offset.
        if (pageWidth > 0 && width <= pageWidth) {
            const auto used = static_cast<int32_t>(x % pageWidth);
            // A round that ends exactly at the page edge still fits.
            if (used + width > pageWidth) {
                offset = pageWidth - used;
            }
        }
        offsets.push_back(offset);
        // The blank space counts as well, since it moves all later rounds.
        x += offset + width;
    }
    return offsets;
}

void CChampionshipReportBuilder::AddTitle(CZelReport& report, const CChampionship& championship,
                                          const std::string& printTime) const {
    CZelReportTable* table = report.AddTable();
    table->AddRow(18, nullptr);
    const CLanguages* languages = CLanguages::Current();
    // FormatText needs a language object; without one the title is the bare name.
    const std::string title =
        languages != nullptr
            ? languages->FormatText("lgTitle_Championship_Standings_of", championship.GetName())
            : championship.GetName();
    table->AddHeaderColumn(title, 300, kLeft, &m_regular, nullptr);
    table->AddHeaderColumn(printTime, 150, kLeft, &m_regular, nullptr);
}

void CChampionshipReportBuilder::AddName(CZelReport& report,
                                         const CChampionship& championship) const {
    CZelReportTable* table = report.AddTable();
    table->AddRow(17, nullptr);
    table->AddHeaderColumn("", 20, kLeft, &m_title, &kDoubleRule);
    table->AddHeaderColumn(championship.GetName(), 550, kLeft, &m_title, &kDoubleRule);
    CZelReportRow* season = table->AddRow(14, &m_bold);
    // Fills the narrow first column, so that the season stands under the name.
    season->AddCell("", nullptr);
    season->AddCell("    " + championship.GetSeason(), nullptr);
}

void CChampionshipReportBuilder::AddEventNumbers(CZelReport& report,
                                                 const CChampionship& championship,
                                                 int32_t leftWidth,
                                                 const std::vector<int32_t>& offsets) const {
    CZelReportTable* table = report.AddTable();
    table->AddRow(11, &m_bold);
    // One empty column as wide as all the left columns of the standings, so the first round number
    // starts where the first round's columns do.
    table->AddHeaderColumn("", leftWidth, kRight, nullptr, &kUnderline);
    const auto& rounds = championship.GetRounds().Items();
    for (size_t i = 0; i < rounds.size(); ++i) {
        // A blank column is added only for a positive offset. AddStandings and AddStandingRow make
        // the same test, and all three must agree. It has no border, so the underline breaks at
        // the gap.
        if (offsets[i] > 0) {
            table->AddHeaderColumn("", offsets[i], kLeft, nullptr, nullptr);
        }
        // A single heading spans all run and total columns of the round.
        table->AddHeaderColumn(RoundNumber(i), RoundWidth(rounds[i]->GetResults().GetCount()),
                               kCenter, nullptr, &kUnderline);
    }
}

void CChampionshipReportBuilder::AddStandings(CZelReport& report, const CChampionship& championship,
                                              bool drop,
                                              const std::vector<int32_t>& offsets) const {
    struct Heading {
        const char* key;
        int32_t width;
        int32_t alignment;
        const ZFontSpec* font;
    };
    // The left columns in print order; AddStandingRow adds its cells in the same order. A null key
    // marks a spacer without a heading.
    const Heading left[] = {
        {"lgHeader_Pos", 30, kRight, &m_bold},     {"lgHeader_No", 30, kRight, &m_regular},
        {nullptr, 5, kRight, &m_regular},          {"lgHeader_Name", 130, kLeft, &m_regular},
        {"lgHeader_Total", 35, kRight, &m_bold},   {"lgHeader_Drop", 30, kRight, &m_bold},
        {"lgHeader_Diff", 35, kRight, &m_regular}, {"lgHeader_Gap", 35, kRight, &m_regular},
        {nullptr, 20, kRight, &m_regular},
    };
    CZelReportTable* table = report.AddTable();
    table->AddRow(11, &m_bold);
    for (const Heading& heading : left) {
        // The null test comes first because a string_view must not be made from a null pointer.
        if (!drop && heading.key != nullptr && std::string_view(heading.key) == "lgHeader_Drop") {
            continue;
        }
        table->AddHeaderColumn(heading.key != nullptr ? Text(heading.key) : "", heading.width,
                               heading.alignment, heading.font, &kUnderline);
    }
    const auto& rounds = championship.GetRounds().Items();
    // For each round the order is blank space, runs, total, and the cells of a standing have to
    // follow it.
    for (size_t i = 0; i < rounds.size(); ++i) {
        if (offsets[i] > 0) {
            table->AddHeaderColumn("", offsets[i], kLeft, nullptr, nullptr);
        }
        if (ShowsRuns()) {
            for (const auto& result : rounds[i]->GetResults().Items()) {
                table->AddHeaderColumn(result->GetShortName(), kRunWidth, kRight, &m_regular,
                                       &kUnderline);
            }
        }
        if (ShowsTotals()) {
            table->AddHeaderColumn(Text("lgHeader_Total"), kTotalWidth, kRight, &m_bold,
                                   &kUnderline);
        }
    }
    // The standings are printed in the order and with the figures they hold; nothing is calculated
    // here.
    for (const auto& standing : championship.GetStandings().Items()) {
        AddStandingRow(*table, championship, *standing, drop, offsets);
    }
}

// Cells have no column number and belong to columns by their order alone, so every column needs a
// cell, even an empty one.
void CChampionshipReportBuilder::AddStandingRow(CZelReportTable& table,
                                                const CChampionship& championship,
                                                const CStanding& standing, bool drop,
                                                const std::vector<int32_t>& offsets) const {
    CZelReportRow* row = table.AddRow(14, nullptr);
    row->AddCell(std::to_string(standing.GetPosition()), &kGreyUnderline);
    row->AddCell(standing.GetNumber(), &kGreyUnderline);
    row->AddCell("", &kGreyUnderline);
    row->AddCell(standing.GetName(), &kGreyUnderline);
    row->AddCell(FormatDoubleShort(standing.GetTotal(true)), &kGreyUnderline);
    if (drop) {
        row->AddCell(FormatDoubleShort(standing.GetDropped()), &kGreyUnderline);
    }
    row->AddCell(FormatDoubleShort(standing.GetDiff()), &kGreyUnderline);
    row->AddCell(FormatDoubleShort(standing.GetGap()), &kGreyUnderline);
    row->AddCell("", &kGreySeparator);
    const auto& rounds = championship.GetRounds().Items();
    for (size_t i = 0; i < rounds.size(); ++i) {
        // Stands for the blank column before the round; without it all later cells would move one
        // column to the left.
        if (offsets[i] > 0) {
            row->AddCell("", nullptr);
        }
        const CRound& round = *rounds[i];
        // Null when the standing has no group for this round. Its columns are still filled, with
        // "x" in each.
        const CPointsGroup* group = standing.FindGroup(round);
        if (ShowsRuns()) {
            const auto& results = round.GetResults().Items();
            for (size_t r = 0; r < results.size(); ++r) {
                const CPointsItem* item = group != nullptr ? group->FindItem(*results[r]) : nullptr;
                // The black line belongs after the round's last column. That is the last run only
                // when the layout has no totals; with totals, the total cell below carries it.
                const bool separator = m_layout == kLayoutRuns && r + 1 == results.size();
                // "x" means no item for this result. An item with a position number above 0 shows
                // its points, and one without shows its position text instead.
                CZelReportCell* cell = row->AddCell(item == nullptr ? std::string("x")
                                                    : item->GetPositionNumber() > 0
                                                        ? FormatDoubleShort(item->GetPoints())
                                                        : item->GetPositionText(),
                                                    separator ? &kGreySeparator : &kGreyUnderline);
                // A result that does not count stays readable but struck out; the round's total
                // below is treated alike when its group is not valid.
                if (item != nullptr && item->GetCounted() == 0) {
                    cell->font = &m_struckOut;
                }
            }
        }
        if (ShowsTotals()) {
            CZelReportCell* cell = row->AddCell(
                group != nullptr ? FormatDoubleShort(group->GetSum()) : std::string("x"),
                &kGreySeparator);
            if (group != nullptr && group->GetValid() == 0) {
                cell->font = &m_struckOut;
            }
        }
    }
}

void CChampionshipReportBuilder::AddLegend(CZelReport& report,
                                           const CChampionship& championship) const {
    // Two equal halves of five columns: margin, number, date, spacer and name. Each half is 320
    // wide.
    static constexpr int32_t kWidths[] = {30, 30, 70, 10, 180, 30, 30, 70, 10, 180};
    CZelReportTable* table = report.AddTable();
    table->AddRow(12, &m_bold);
    for (size_t c = 0; c < std::size(kWidths); ++c) {
        // The style follows from the width: 30 and 70 are right-aligned and bold. Changing one of
        // these widths therefore also changes the look of its column, unless this test is changed
        // with it.
        const bool number = kWidths[c] == 30 || kWidths[c] == 70;
        table->AddHeaderColumn(c == 4 ? Text("lgLabel_Event_Legend") : "", kWidths[c],
                               number ? kRight : kLeft, number ? &m_bold : &m_regular,
                               c == 0 ? nullptr : &kUnderline);
    }
    const size_t count = championship.GetRoundCount();
    // Rounded up, so the left half takes the extra round. With five rounds half is 3, and the rows
    // pair #1 with #4, #2 with #5, and #3 with nothing. Without rounds only the heading is
    // printed.
    const size_t half = (count + 1) / 2;
    for (size_t i = 0; i < half; ++i) {
        CZelReportRow* row = table->AddRow(14, nullptr);
        for (const size_t index : {i, half + i}) {
            // Null for the index past the last round when the count is odd; the cells are then
            // added empty, so the row stays complete.
            const CRound* round = championship.GetRound(index);
            row->AddCell("", nullptr);
            row->AddCell(round != nullptr ? RoundNumber(index) : "", nullptr);
            row->AddCell(round != nullptr ? round->GetDate() : "", nullptr);
            row->AddCell("", nullptr);
            row->AddCell(round != nullptr ? round->GetName() : "", nullptr);
        }
    }
}

void CChampionshipReportBuilder::AddFooter(CZelReport& report,
                                           const CChampionship& championship) const {
    // With all three lines empty no table is added, so no blank space is left for it.
    if (championship.GetFooter1().empty() && championship.GetFooter2().empty() &&
        championship.GetFooter3().empty()) {
        return;
    }
    CZelReportTable* table = report.AddTable();
    table->AddRow(12, &m_regular);
    table->AddHeaderColumn("", 10, kRight, &m_regular, nullptr);
    // The first line is the table's heading and is added even when empty, while the other two get
    // a row only when they hold text. With only the third line set, it prints under an empty
    // heading.
    table->AddHeaderColumn(championship.GetFooter1(), 400, kLeft, &m_regular, nullptr);
    for (const std::string* line : {&championship.GetFooter2(), &championship.GetFooter3()}) {
        if (!line->empty()) {
            CZelReportRow* row = table->AddRow(14, &m_regular);
            row->AddCell("", nullptr);
            row->AddCell(*line, nullptr);
        }
    }
}

}  // namespace Championship
