/*
 * Writes a championship's standings as an HTML page, in a form for web browsers and one for the
 * console's own browser. Both forms go through Write, which puts out the title band, the table,
 * the legends, the footer lines and the closing banner in page order, and they differ only in how
 * the writer is set up. The view mode, the valid method and the tasks flag decide which columns
 * exist. The header rows and the standings' rows work these out separately from the same small
 * predicates, so a column added to one has to be added to the other at the same place. Nothing
 * here changes the championship.
 */
#include "console/championship/StandingsHtml.h"

#include "console/championship/Championship.h"
#include "console/championship/HtmlWriter.h"
#include "console/championship/StandingOrder.h"
#include "console/championship/ViewStyles.h"
#include "core/foundation/Languages.h"
#include "core/foundation/TextFunctions.h"

#include <array>
#include <iterator>
#include <utility>
#include <vector>

namespace Championship {

namespace {

// The rules as the published pages have always carried them, their slips ("srollbar",
// "margin-bottom=0", "9 px") included: browsers skip what they cannot read, and pages published
// before and after look alike.
constexpr std::array<CHtmlWriter::StyleRule, 41> kStyleRules{{
    {"table,li,h1,h2,h3, div", "font-family: verdana; font-size: 10px;"},
    {"table",
     "border-style: solid; border-width: 0px; border-color: #000000; padding: 1px; spacing: 1px; "
     "cellspacing: 0 px;"},
    {"table.points", "border-bottom: solid 1px black;"},
    {"table.footer", "margin-left: 10px; margin-top: 10px; font-size: 8px;"},
    {"body",
     "background-color: #ffffff; margin-left: 0 px; margin-right:0 px; margin-top: 10 px; "
     "margin-bottom=0; marginheight=0; marginwidth=0; srollbar-base-color: #EEEEEE; "
     "scrollbar-face-color: #DDDDDD; scrollbar-track-color: #EEEEEE; scrollbar-arrow-color: "
     "#586B9C; scrollbar-highlight-color: #EEEEEE; scrollbar-3dlight-color: #FFFFFF; "
     "scrollbar-shadow-color: #FFFFFF; scrollbar-darkshadow-color: #CCCCCC;"},
    {"tr.odd", "background-color: #eeeeee;"},
    {"div.headerbig",
     "padding-left: 10px; font-size: 14px; font-weight: bold; border-top: 2px solid #a80e0a; "
     "border-bottom: 2px solid #a80e0a;"},
    {"div.headersmall", "padding-left: 15px; font-size: 11px; font-weight: bold;"},
    {"div.info", "padding-left: 15px; padding-top: 5px; padding-bottom: 5px; font-size: 11px;"},
    {"a", "font-size: 10px; color:#BF110B; text-decoration:underline; font-weight: bold;"},
    {"a:hover", "font-size: 10px; color:#000000; text-decoration:underline; font-weight: bold;"},
    {"a.task", "font-size: 9 px; color:#BF110B; text-decoration:none;"},
    {"div.footer",
     "width: 100%; margin-top: 20px; text-align: center; font-size: 14px; font-weight: bold; "
     "border-top: 2px solid yellow; background-color: black; color: white;"},
    {"table.header",
     "font-weight: bold; text-align: left; background-color: white; color: #a80e0a; width: 100%;"},
    {"th.competitor", "font-weight: bold; border-bottom: 1px solid black;"},
    {"th.event",
     "font-weight: bold; font-size: 9px; border-bottom: 1px solid black; color: #a80e0a;"},
    {"td.egold",
     "background-color: #D9D919; color: white; font-size:10 px; text-align: right; font-weight: "
     "bold;  border-right: 1px solid black; padding-right: 4px;"},
    {"td.esilver",
     "background-color: #C0C0C0; color: white; font-size:10 px; text-align: right; font-weight: "
     "bold;  border-right: 1px solid black; padding-right: 4px;"},
    {"td.ebronze",
     "background-color: #8C7853; color: white; font-size:10 px; text-align: right; font-weight: "
     "bold;  border-right: 1px solid black; padding-right: 4px;"},
    {"th.result",
     "font-weight: bold; font-size: 9 px; background-color: #777777; color: #ffffff; text-align: "
     "right; border-bottom: solid 1px black;"},
    {"th.eventtotal",
     "font-weight: bold; font-size:9 px; background-color: #444444; color: #ffffff; border-bottom: "
     "solid 1px black;"},
    {"th.edit", "font-weight: bold; border-bottom: 1px solid black; width: 60px;"},
    {"td.eventtotal",
     "font-weight: bold; text-align: right; border-right: 1px solid black; padding-right: 4px;"},
    {"td.pos", "font-weight: bold; width: 35px; text-align: right;"},
    {"td.tiepos",
     "font-weight: bold; width: 35px; text-align: right; background-color:red; color:white;"},
    {"td.tiepossolved",
     "font-weight: bold; width: 35px; text-align: right; background-color:green; color:white;"},
    {"td.total", "font-weight: bold; font-size: 10px; width: 45px; text-align: right;"},
    {"td.footerdate", "font-weight: bold; width: 100px; color: #a80e0a;"},
    {"td.footername", "padding-right: 10px;"},
    {"td.legend", "font-weight: bold; padding-right: 10px;"},
    {"table.eventlegend",
     "border: 1px solid black; margin-left:40px; margin-top: 20px; font-size: 9px;"},
    {"table.runlegend", "margin-left:20px; margin-top: 10px; font-size: 9px;"},
    {"td.result", "font-size:9 px; text-align: right;"},
    {"td.diff", "font-weight: bold; color: gray; font-size:9 px; width: 35px; text-align: right;"},
    {"td.gap",
     "font-weight: bold; color: gray; font-size:9 px; width: 35px; text-align: right; "
     "border-right: 1px solid black;"},
    {"td.no", "width: 50 px; text-align: right;"},
    {"td.name", "padding-left: 8px; width: 160 px; text-align: left;"},
    {"td.dropped", "color: red; font-size: 9 px; text-align: right; font-weight: bold;"},
    {"td.gold",
     "background-color: #D9D919; color: white; font-size:9 px; text-align: right; font-weight: "
     "bold;"},
    {"td.silver",
     "background-color: #C0C0C0; color: white; font-size:9 px; text-align: right; font-weight: "
     "bold;"},
    {"td.bronze",
     "background-color: #8C7853; color: white; font-size:9 px; text-align: right; font-weight: "
     "bold;"},
}};

// Both arrays are indexed by place less one, and their names have to match the "td." rules above.
// The first is for single results, the second for round totals, whose rules add a right border and
// padding.
const char* const kMedalClasses[] = {"gold", "silver", "bronze"};
const char* const kRoundMedalClasses[] = {"egold", "esilver", "ebronze"};

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

std::string Title(const std::string& name) {
    // Without a current language the key itself becomes the title, so the page can still be
    // written.
    const CLanguages* languages = CLanguages::Current();
    return languages != nullptr ? languages->FormatText("lgTitle_Championship_Standings_of", name)
                                : std::string("lgTitle_Championship_Standings_of");
}

// Guards the index into the medal class arrays: place 1 gives index 0 and place 3 index 2, while
// 0, used for a missing round, or any place from 4 on must not reach them.
bool IsMedal(int32_t place) {
    return place >= 1 && place <= 3;
}

}  // namespace

// The championship is held by reference and has to outlive this object; the closing text is
// copied.
CStandingsHtml::CStandingsHtml(const CChampionship& championship, bool links, bool tasks,
                               const std::string& closingText)
    : m_championship(championship), m_links(links), m_tasks(tasks), m_closingText(closingText) {}

const std::string& CStandingsHtml::GetStyleSheet() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later pages reuse the text.
    static const std::string sheet = CHtmlWriter::StyleSheet(kStyleRules);
    return sheet;
}

std::string CStandingsHtml::ActionLink(int32_t action) {
    return "?action=" + std::to_string(action);
}

std::string CStandingsHtml::ActionLink(int32_t action, int32_t id) {
    return ActionLink(action) + "&id=" + std::to_string(id);
}

// Single results and round totals are separate questions because kViewRunEvent answers yes to
// both: it shows the results of a round followed by their total.
bool CStandingsHtml::ShowsResults() const {
    const int32_t mode = m_championship.GetViewMode();
    return mode == kViewRun || mode == kViewRunEvent;
}

bool CStandingsHtml::ShowsRoundTotals() const {
    const int32_t mode = m_championship.GetViewMode();
    return mode == kViewEvent || mode == kViewRunEvent;
}

// Decides the heading, the cell in each row, the width of the blank heading above them and the
// legend entry together, so that these agree.
bool CStandingsHtml::HasDropColumn() const {
    return m_championship.GetValidMethod() != kValidAll;
}

// Has to equal the number of cells WriteRoundCells writes for the round, since the date heading
// spans them. A round with 4 results takes 4 columns under kViewRun, 5 under kViewRunEvent with
// the total, and 1 when only the total is shown.
int32_t CStandingsHtml::ColumnCount(const CRound& round) const {
    const auto results = static_cast<int32_t>(round.GetResults().GetCount());
    switch (m_championship.GetViewMode()) {
        case kViewRun:
            return results;
        case kViewRunEvent:
            return results + 1;
        default:
            return 1;
    }
}

std::string CStandingsHtml::GetText() const {
    CHtmlWriter html;
    return Write(html);
}

std::string CStandingsHtml::GetViewText() const {
    // Made once from the same rules as the style sheet, so a change in kStyleRules reaches both
    // forms of the page.
    static const CViewStyles styles(kStyleRules);
    CHtmlWriter html(styles);
    return Write(html);
}

std::string CStandingsHtml::Write(CHtmlWriter& html) const {
    html.BeginPage(Title(m_championship.GetName()), GetStyleSheet());
    const auto rounds = static_cast<int32_t>(m_championship.GetRoundCount());
    // The width grows with the table: 3 rounds give (3 + 5) * 100 = 800. This division stays open
    // around all that follows, up to the Leave before the closing banner.
    html.Add("div").Attribute("style", "width: " + std::to_string((rounds + 5) * 100)).Enter();
    if (m_links) {
        html.Add("div").Attribute("class", "info").Enter();
        html.Add("a", Text("lgLabel_Select_Another_Championship"))
            .Attribute("href", ActionLink(kActionSelectAnother));
        html.Leave();
    }
    html.Add("div", m_championship.GetName()).Attribute("class", "headerbig");
    html.Add("div").Attribute("class", "headerbottom");
    html.Add("div", "  " + Text("lgLabel_Season") + ": " + m_championship.GetSeason())
        .Attribute("class", "headersmall");
    if (m_links) {
        // The note about missing results is part of the page's navigation and appears only with
        // links; without them a championship with no rounds shows just the title band and the
        // banner.
        if (rounds == 0) {
            html.Add("div", Text("lgLabel_No_Result_Added")).Attribute("class", "info");
        }
        html.Add("div").Attribute("class", "info").Enter();
        html.Add("a", Text("lgLabel_New_Event_Result"))
            .Attribute("href", ActionLink(kActionAddEventResult));
        html.Leave();
    }
    if (rounds == 0) {
        // Without rounds the closing banner ends the width division itself.
        html.Add("div", m_closingText).Attribute("class", "footer");
        return html.GetText();
    }
    WriteTable(html);
    WriteLegends(html);
    WriteFooter(html);
    // Leaves the width division first, so that the banner is not held to the table's width.
    html.Leave();
    html.Add("div", m_closingText).Attribute("class", "footer");
    return html.GetText();
}

void CStandingsHtml::WriteTable(CHtmlWriter& html) const {
    html.Add("table").Attribute("class", "points").Attribute("cellspacing", "0 px").Enter();
    WriteHeaderRows(html);
    // The first row compares with a total no standing has, so it never offers "Place up".
    double previousTotal = -1.0;
    bool odd = false;
    for (const auto& standing : m_championship.GetStandings().Items()) {
        WriteRow(html, *standing, previousTotal, odd);
        // The valid total, not the full one, because ties are formed on valid totals. It is handed
        // to the next row, which compares itself with the standing above.
        previousTotal = standing->GetTotal(true);
        odd = !odd;
    }
    html.Leave();
}

void CStandingsHtml::WriteHeaderRows(CHtmlWriter& html) const {
    html.Add("tr").Attribute("class", "header").Enter();
    // Spans the columns that stand before the rounds: position, number, name, total, difference
    // and gap make 6, the dropped points and the tasks add one each, 8 at the most.
    html.Add("th").Attribute("colspan", 6 + (HasDropColumn() ? 1 : 0) + (m_tasks ? 1 : 0));
    for (const auto& round : m_championship.GetRounds().Items()) {
        // Both the width and the span follow from this count: 5 columns give a width of 125 and a
        // span of 5.
        const int32_t columns = ColumnCount(*round);
        html.Add("th", round->GetDate())
            .Attribute("class", "event")
            .Attribute("width", 25 * columns)
            .Attribute("colspan", columns);
    }
    html.Add("th").Attribute("colspan", "2");
    html.Leave();

    html.Add("tr").Enter();
    if (m_tasks) {
        html.Add("th", Text("lgLabel_Tasks")).Attribute("class", "edit");
    }
    // WriteRow writes its cells in this same order, with the tasks before them and the dropped
    // points between total and difference.
    std::vector<const char*> headings{"lgHeader_Pos", "lgHeader_No", "lgHeader_Name",
                                      "lgHeader_Total"};
    if (HasDropColumn()) {
        headings.push_back("lgHeader_Drop");
    }
    headings.push_back("lgHeader_Diff");
    headings.push_back("lgHeader_Gap");
    for (const char* key : headings) {
        html.Add("th", Text(key)).Attribute("class", "competitor");
    }
    // Within a round the results come first and the total last, as in WriteRoundCells.
    for (const auto& round : m_championship.GetRounds().Items()) {
        if (ShowsResults()) {
            for (const auto& result : round->GetResults().Items()) {
                html.Add("th", result->GetShortName()).Attribute("class", "result");
            }
        }
        if (ShowsRoundTotals()) {
            html.Add("th", Text("lgHeader_Total")).Attribute("class", "eventtotal");
        }
    }
    html.Leave();
}

void CStandingsHtml::WriteRow(CHtmlWriter& html, const CStanding& standing, double previousTotal,
                              bool odd) const {
    html.Add("tr").Attribute("class", odd ? "odd" : "even").Enter();
    const bool tied = standing.GetTied() == 1;
    if (m_tasks) {
        // The cell is written even when it stays empty; without it the rest of the row would move
        // one column to the left.
        html.Add("td");
        // Totals equal as the standings' order counts them equal, so that every standing the
        // order calls tied below the first can be placed up.
        if (tied && standing.GetResolved() == 0 &&
            CStandingOrder::EqualTotals(standing.GetTotal(true), previousTotal)) {
            // With two unresolved standings on 40 points at positions 3 and 4, only the one at 4
            // gets the link, with "id=4": the one at 3 follows a different total. The id is the
            // position, so it fits only the order this page was built from.
            html.Enter();
            html.Add("a", Text("lgLabel_Move_Up"))
                .Attribute("href", ActionLink(kActionPlaceUp, standing.GetPosition()))
                .Attribute("class", "task");
            html.Leave();
        }
    }
    const char* positionClass = "pos";
    // Ties are coloured only together with the tasks column: green when the configured rule
    // settles them, red when it leaves them open. A tie ordered by manual values alone therefore
    // stays red.
    if (m_tasks && tied) {
        positionClass = standing.GetResolved() == 1 ? "tiepossolved" : "tiepos";
    }
    html.Add("td", std::to_string(standing.GetPosition())).Attribute("class", positionClass);
    html.Add("td", standing.GetNumber()).Attribute("class", "no");
    html.Add("td", standing.GetName()).Attribute("class", "name");
    html.Add("td", FormatDoubleShort(standing.GetTotal(true))).Attribute("class", "total");
    if (HasDropColumn()) {
        // Shares the class of the total, so the two columns look alike.
        html.Add("td", FormatDoubleShort(standing.GetDropped())).Attribute("class", "total");
    }
    html.Add("td", FormatDoubleShort(standing.GetDiff())).Attribute("class", "diff");
    html.Add("td", FormatDoubleShort(standing.GetGap())).Attribute("class", "gap");
    for (const auto& round : m_championship.GetRounds().Items()) {
        WriteRoundCells(html, standing, *round);
    }
    html.Leave();
}

void CStandingsHtml::WriteRoundCells(CHtmlWriter& html, const CStanding& standing,
                                     const CRound& round) const {
    // Null when the standing has no points from this round. Its cells are then filled with "x"
    // rather than left out, which keeps the later rounds under their headings.
    const CPointsGroup* group = standing.FindGroup(round);
    if (ShowsResults()) {
        for (const auto& result : round.GetResults().Items()) {
            const CPointsItem* item = group != nullptr ? group->FindItem(*result) : nullptr;
            if (item == nullptr) {
                html.Add("td", "x").Attribute("class", "result");
                continue;
            }
            const int32_t place = item->GetPositionNumber();
            // Points are shown only for a real place; with a place of 0 or less the position text
            // stands in for them.
            html.Add("td",
                     place > 0 ? FormatDoubleShort(item->GetPoints()) : item->GetPositionText());
            // A medal goes before the dropped mark: a second place that does not count is shown in
            // silver, without the red text, because the loop moves on here.
            if (IsMedal(place)) {
                html.Attribute("class", kMedalClasses[place - 1]);
                continue;
            }
            // Cleared by DropResults when results, not whole rounds, are what can be dropped.
            if (item->GetCounted() == 0) {
                html.Attribute("style", "color:red");
            }
            html.Attribute("class", "result");
        }
    }
    if (ShowsRoundTotals()) {
        html.Add("td", group != nullptr ? FormatDoubleShort(group->GetSum()) : "x");
        // A missing group gets place 0, which is no medal, so its "x" takes the plain total class.
        const int32_t place = group != nullptr ? group->GetRoundPosition() : 0;
        html.Attribute("class", IsMedal(place) ? kRoundMedalClasses[place - 1] : "eventtotal");
        // Unlike a single result, a dropped round keeps its medal class and gets the red text as
        // well: a won round that does not count has the gold background, and the inline colour
        // overrides the white of the class.
        if (group != nullptr && group->GetValid() == 0) {
            html.Attribute("style", "color:red");
        }
    }
}

void CStandingsHtml::WriteLegends(CHtmlWriter& html) const {
    html.Add("table").Attribute("class", "runlegend").Attribute("cellspacing", "0 px").Enter();
    html.Add("tr").Enter();
    html.Add("td", Text("lgLabel_Legend")).Attribute("class", "legend");
    // The class names are those the result cells use, so each legend text is shown in the look it
    // explains. "Dropped" has to stay last, because it is left out by shortening the count from 4
    // to 3.
    const std::pair<const char*, const char*> entries[] = {
        {"lgLabel_First_Place", "gold"},
        {"lgLabel_Second_Place", "silver"},
        {"lgLabel_Third_Place", "bronze"},
        {"lgLabel_Dropped", "dropped"},
    };
    // The last entry only where results or rounds can be dropped.
    const size_t count = HasDropColumn() ? std::size(entries) : std::size(entries) - 1;
    for (size_t i = 0; i < count; ++i) {
        html.Add("td", " ").Attribute("class", "footername");
        html.Add("td", Text(entries[i].first)).Attribute("class", entries[i].second);
    }
    html.Leave().Leave();

    html.Add("table").Attribute("class", "eventlegend").Attribute("cellspacing", "0 px").Enter();
    // The table's headings carry only the dates of the rounds; this second legend gives the name
    // that belongs to each date.
    for (const auto& round : m_championship.GetRounds().Items()) {
        html.Add("tr").Enter();
        html.Add("td", round->GetDate()).Attribute("class", "footerdate");
        html.Add("td", round->GetName()).Attribute("class", "footername");
        html.Leave();
    }
    html.Leave();
}

void CStandingsHtml::WriteFooter(CHtmlWriter& html) const {
    // Pointers to the championship's own texts, not copies, used only within this call.
    const std::string* lines[] = {&m_championship.GetFooter1(), &m_championship.GetFooter2(),
                                  &m_championship.GetFooter3()};
    if (lines[0]->empty() && lines[1]->empty() && lines[2]->empty()) {
        return;
    }
    html.Add("div").Enter();
    html.Add("table").Attribute("cellspacing", "0 px").Attribute("class", "footer").Enter();
    // Once one line has text all three rows are written, so a text in the third line alone still
    // stands below two empty rows.
    for (const std::string* line : lines) {
        html.Add("tr").Enter();
        html.Add("td", *line);
        html.Leave();
    }
    html.Leave().Leave();
}

}  // namespace Championship
