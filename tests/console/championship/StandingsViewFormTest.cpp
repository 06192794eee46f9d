// The standings page in its view form, the form the console's browser is given, against the page
// as it is published: read by the browser's rich text, both show the same texts in the same
// cells, with the same links, colours, weights and alignments; the view form carries none of the
// published sheet's rules and classes.
#include "console/championship/Championship.h"
#include "console/ui/HtmlRowChanges.h"
#include "console/ui/HtmlView.h"
#include "console/ui/IHtmlViewOwner.h"
#include "tests/console/championship/ChampionshipRounds.h"
#include "tests/console/championship/HtmlTree.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/fakes/FakeModule.h"

#include <QColor>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Championship;
using Texts = std::vector<std::string>;

std::string Colour(const QBrush& brush) {
    return brush.style() == Qt::NoBrush ? "none"
                                        : brush.color().name(QColor::HexArgb).toStdString();
}

// Every piece of text of the page as the rich text reads it, one line each, in the order of the
// document: where it stands (a table's cell, or a block outside the tables), the cell's
// background, the block's alignment, and the text with its link, colour and weight. The font
// size is given for the standings table and outside the tables; see the test below for the
// tables after it. Pieces of white space only are left out: the rich text keeps some of the line
// breaks between the published page's elements as blank lines, which a web browser does not show
// and the view form does not have.
Texts Describe(const std::string& html) {
    QTextDocument document;
    document.setHtml(QString::fromStdString(html));
    std::map<const QTextTable*, int> tables;
    Texts lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        std::ostringstream where;
        const QTextCursor cursor(block);
        const QTextTable* table = cursor.currentTable();
        int tableIndex = -1;
        if (table != nullptr) {
            tableIndex = tables.emplace(table, static_cast<int>(tables.size())).first->second;
            const QTextTableCell cell = table->cellAt(cursor);
            where << "table " << tableIndex << " cell " << cell.row() << "," << cell.column()
                  << " span " << cell.rowSpan() << "x" << cell.columnSpan() << " background "
                  << Colour(cell.format().background());
        } else {
            where << "block";
        }
        const std::string place = where.str();
        const int align = static_cast<int>(block.blockFormat().alignment() &
                                           Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute);
        where << " align " << align << ":";
        bool any = false;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.text().trimmed().isEmpty()) {
                continue;
            }
            const QTextCharFormat format = fragment.charFormat();
            std::ostringstream line;
            line << where.str() << " '" << fragment.text().toStdString() << "' href '"
                 << format.anchorHref().toStdString() << "' colour " << Colour(format.foreground())
                 << " weight " << format.fontWeight();
            if (tableIndex <= 0) {
                line << " size " << format.font().pixelSize();
            }
            lines.push_back(line.str());
            any = true;
        }
        // The alignment of an empty cell shows nowhere.
        if (!any && table != nullptr) {
            lines.push_back(place + " (empty)");
        }
    }
    return lines;
}

Texts Links(const std::string& html) {
    Texts links;
    const std::regex href("href=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), href);
         it != std::sregex_iterator(); ++it) {
        links.push_back((*it)[1]);
    }
    return links;
}

// The view form carries none of the published page's classes: an element with a class has a
// rule of its own in the view form's short sheet, and no style attribute beside it.
void ExpectViewFormLooks(const HtmlNode& node, const std::string& sheet) {
    if (node.HasAttribute("class")) {
        const std::string cls = node.Attribute("class");
        EXPECT_TRUE(std::regex_match(cls, std::regex("v[0-9a-f]{8}"))) << node.name << " " << cls;
        const std::string selector = node.name + "." + cls + " { ";
        const size_t rule = sheet.find(selector);
        EXPECT_NE(rule, std::string::npos) << selector;
        EXPECT_EQ(sheet.find(selector, rule + 1), std::string::npos) << selector;
        EXPECT_FALSE(node.HasAttribute("style")) << selector;
    }
    for (const HtmlNode& child : node.children) {
        ExpectViewFormLooks(child, sheet);
    }
}

struct Case {
    const char* name;
    int32_t viewMode;
    int32_t validMethod;
    bool links;
    bool tasks;
    // Changes the three rounds' championship before it is calculated.
    std::function<void(CChampionship&)> change;
};

class StandingsViewFormTest : public ::testing::TestWithParam<Case> {};

TEST_P(StandingsViewFormTest, ShowsWhatThePublishedPageShows) {
    OffscreenApplication::Get();
    EnglishLanguage english;
    FakeModule module;
    module.SetDisplayText("Tramox Dozeze Console");
    CChampionship championship(1, 7);
    championship.SetModule(&module);
    championship.SetName("Club Cup <Karts & \"Bikes\">");
    championship.SetSeason("2026");
    ChampionshipRounds::AddThreeRounds(championship);
    const Case& test = GetParam();
    championship.SetViewMode(test.viewMode);
    championship.SetValidMethod(test.validMethod);
    if (test.change) {
        test.change(championship);
    }
    championship.Calculate();

    const std::string published = championship.GetStandingsHtml(test.links, test.tasks);
    const std::string view = championship.GetStandingsViewHtml(test.links, test.tasks);
    EXPECT_EQ(Links(view), Links(published));
    const std::vector<HtmlNode> top = ReadHtmlTree(view);
    ASSERT_EQ(top.size(), 1u);
    const std::vector<const HtmlNode*> sheets = top.front().Child("head").Children("style");
    ASSERT_LE(sheets.size(), 1u);
    const std::string sheet = sheets.empty() ? std::string() : sheets.front()->text;
    EXPECT_EQ(sheet.find("scrollbar"), std::string::npos) << sheet;
    EXPECT_EQ(sheet.find("eventtotal"), std::string::npos) << sheet;
    ExpectViewFormLooks(top.front(), sheet);

    // The font size is not compared in the legends and the footer lines: the rules give them 9
    // and 8 pixels, which a web browser shows and the view form carries, where the rich text's
    // reading of the sheet loses them to the general 10 pixels of tables.
    const Texts expected = Describe(published);
    const Texts shown = Describe(view);
    ASSERT_FALSE(expected.empty());
    for (size_t i = 0; i < std::min(expected.size(), shown.size()); ++i) {
        ASSERT_EQ(shown[i], expected[i]) << "piece " << i;
    }
    EXPECT_EQ(shown.size(), expected.size());
}

const Case kCases[] = {
    {"RunsAndRoundsWithTasks", kViewRunEvent, kValidEvents, true, true, nullptr},
    {"RoundsOnly", kViewEvent, kValidEvents, true, false, nullptr},
    {"RunsOnlyAllValid", kViewRun, kValidAll, false, false, nullptr},
    {"BestRunsCount", kViewRunEvent, kValidRuns, true, true, nullptr},
    {"SettledTieAndFooter", kViewRunEvent, kValidEvents, true, true,
     [](CChampionship& championship) {
         championship.Calculate();
         championship.MoveStandingUp(2);
         championship.SetFooter1("Organised by the club");
         championship.SetFooter3("Results & <points>");
     }},
    {"NoRounds", kViewRunEvent, kValidEvents, true, true,
     [](CChampionship& championship) {
         while (championship.GetRoundCount() > 0) {
             championship.RemoveRound(championship.GetRound(0));
         }
     }},
};

class NoOwner : public IHtmlViewOwner {
public:
    void OnHtmlAction(const std::string&) override {}
    bool CanOpenExternalLink(const std::string&) override { return false; }
};

// A place-up changes two rows of the view form: the browser replaces those and shows what the
// whole page read again shows.
TEST(StandingsViewRowsTest, APlaceUpReplacesItsRowsAsTheWholePageWouldShowThem) {
    OffscreenApplication::Get();
    EnglishLanguage english;
    CChampionship championship(1, 7);
    championship.SetName("Club Cup");
    championship.SetViewMode(kViewRunEvent);
    ChampionshipRounds::AddThreeRounds(championship);
    championship.Calculate();
    NoOwner owner;
    CHtmlView view(nullptr, owner);
    view.resize(900, 500);
    view.show();
    const std::string before = championship.GetStandingsViewHtml(true, true);
    view.SetPageHtml(before, "standings.html");

    championship.MoveStandingUp(2);
    championship.Calculate();
    const std::string after = championship.GetStandingsViewHtml(true, true);
    CHtmlRowChanges changes;
    ASSERT_TRUE(changes.Find(before, after, CHtmlView::kMaxReplacedRows));
    EXPECT_EQ(changes.Rows().size(), 2u);
    // Read whole, the document changes from its start; with the rows replaced, only after them.
    int firstChange = -1;
    QObject::connect(view.document(), &QTextDocument::contentsChange,
                     [&firstChange](int position, int, int) {
                         firstChange = firstChange < 0 ? position : std::min(firstChange, position);
                     });
    view.SetPageHtml(after, "standings.html");
    EXPECT_GT(firstChange, 0);
    CHtmlView whole(nullptr, owner);
    whole.SetPageHtml(after);
    EXPECT_EQ(view.document()->toHtml().toStdString(), whole.document()->toHtml().toStdString());
}

INSTANTIATE_TEST_SUITE_P(Pages, StandingsViewFormTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
