// The embedded browser: which clicked links are the page's commands and which lead out, and a
// browser on screen handing clicks to its owner or, when allowed, to the desktop.
#include "console/ui/HtmlLinkRule.h"
#include "console/ui/HtmlView.h"
#include "console/ui/IHtmlViewOwner.h"
#include "platform/ui/ZLog.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A page of a table of many rows, some coloured, bold or linked as a standings page's are; the
// row at "changed" (if any) with other texts and looks in the same cells.
std::string TablePage(int changed, const std::string& title = "Standings") {
    // The index counts from 0 and the shown number from 1, so a change at 5 gives the row that
    // reads 6 and links to "id=6". With -1 no row matches and the page is the plain one. The
    // header row comes on top of the 120, which makes 121.
    std::string page = "<html><body><div style=\"font-size: 14px\">" + title +
                       "</div><table cellspacing=\"0\"><tr><th colspan=\"2\">Driver</th>"
                       "<th width=\"40\">Points</th></tr>";
    for (int row = 0; row < 120; ++row) {
        const std::string n = std::to_string(row + 1);
        // The changed row keeps three cells with the same width on the last, so the table's shape
        // is equal and only texts, colours and the link differ.
        if (row == changed) {
            page += "<tr><td align=\"right\" bgcolor=\"green\" style=\"color: white;\">" + n +
                    "</td><td><a href=\"?action=1&amp;id=" + n +
                    "\">Place up</a> and more</td><td width=\"40\"><b>7</b></td></tr>";
        } else {
            // Every second row has a background on the row itself, so rows next to each other
            // differ in more than their texts.
            page += std::string("<tr") + (row % 2 == 1 ? " bgcolor=\"#eeeeee\"" : "") +
                    "><td align=\"right\">" + n + "</td><td>Driver " + n +
                    "</td><td width=\"40\" style=\"font-weight: bold;\">" + n + "</td></tr>";
        }
    }
    return page + "</table><table><tr><td>Legend</td></tr></table></body></html>";
}

// The page read whole by a view of its own, as the view's document's own HTML.
std::string DocumentHtml(const std::string& page, IHtmlViewOwner& owner) {
    // A new view has no earlier page to build on, so its document is the yardstick for one that
    // was updated in place. Both sides go through the same toHtml(), which leaves out how the
    // page's source was written.
    CHtmlView view(nullptr, owner);
    view.SetPageHtml(page);
    return view.document()->toHtml().toStdString();
}

using Kind = HtmlLinkRule::Kind;

// For a command the text is the query without its "?" and without a "#" part; for a link that
// leads out it is the link exactly as given.
struct LinkCase {
    std::string href;
    Kind kind;
    std::string text;
};

TEST(HtmlLinkRuleTest, OnlyRelativeLinksAndTheOwnFileAreCommands) {
    const std::string page = "/tmp/Tramox 1.HTML";
    const LinkCase cases[] = {
        {"?action=5&id=2", Kind::kAction, "action=5&id=2"},
        {"?action=8", Kind::kAction, "action=8"},
        {"?action=1&id=3#top", Kind::kAction, "action=1&id=3"},
        {"index.html?action=7", Kind::kAction, "action=7"},
        {"#top", Kind::kAction, ""},
        {"file:///tmp/Tramox%201.HTML?action=3", Kind::kAction, "action=3"},
        {"file://localhost/tmp/Tramox 1.HTML?action=3", Kind::kAction, "action=3"},
        {"FILE:/tmp/Tramox%201.HTML?action=3", Kind::kAction, "action=3"},
        {"file:///tmp/other.html?action=3", Kind::kExternal, "file:///tmp/other.html?action=3"},
        {"file://server/tmp/Tramox%201.HTML?action=3", Kind::kExternal,
         "file://server/tmp/Tramox%201.HTML?action=3"},
        {"http://x/?action=1", Kind::kExternal, "http://x/?action=1"},
        {"https://results.example/cup?action=5&id=2", Kind::kExternal,
         "https://results.example/cup?action=5&id=2"},
        {"//x/?action=1", Kind::kExternal, "//x/?action=1"},
        {"javascript:alert(1)", Kind::kExternal, "javascript:alert(1)"},
        {"mailto:a@b.c", Kind::kExternal, "mailto:a@b.c"},
    };
    for (const LinkCase& c : cases) {
        // Kind and text are checked apart, as a link may be sorted rightly and still lose or keep
        // too much of its query.
        const HtmlLinkRule::Link link = HtmlLinkRule::Classify(c.href, page);
        EXPECT_EQ(link.kind, c.kind) << c.href;
        EXPECT_EQ(link.text, c.text) << c.href;
    }
    // A page given as text has no file of its own.
    EXPECT_EQ(HtmlLinkRule::Classify("file:///tmp/Tramox%201.HTML?action=3", "").kind,
              Kind::kExternal);
}

// Notes each call in order. A link is noted in "asked" before the answer is given, so a refused
// link can be told from one the view never asked about.
class RecordingOwner : public IHtmlViewOwner {
public:
    void OnHtmlAction(const std::string& query) override { actions.push_back(query); }
    bool CanOpenExternalLink(const std::string& url) override {
        asked.push_back(url);
        return allow;
    }
    bool allow = true;
    std::vector<std::string> actions;
    std::vector<std::string> asked;
};

class HtmlViewTest : public ::testing::Test {
protected:
    // The sink is set before the page is written and the view shown, so "log" holds what is logged
    // from here on. A test that expects one line thereby also shows that nothing else in the
    // fixture logged.
    HtmlViewTest() {
        m_oldSink = ZLog::SetSink([this](std::string_view line) { log.emplace_back(line); });
        // The blank in the name makes the link to the page's own file differ from its path, "%20"
        // against " ", so a plain comparison of texts would not match them.
        m_page = (m_folder.Path() / "Tramox page.HTML").string();
        WriteFile(m_page,
                  "<html><body><p><a href=\"?action=5&amp;id=2\">Spring Cup</a></p>"
                  "<p><a href=\"http://x/?action=1\">Elsewhere</a></p>"
                  "<p><a href=\"file:///nowhere/other.html\">Other file</a></p>"
                  "<p><a href=\"" +
                      OwnFileLink() + "\">Own file</a></p></body></html>");
        // Click needs a laid out, visible view: it takes the link's place from the layout and
        // sends a real mouse click there.
        m_view.resize(400, 300);
        m_view.show();
        // An ASSERT returns from its function and cannot be used in a constructor, so a view that
        // fails to appear is only noted here and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_view));
    }
    // The sink refers to this object's log, which is destroyed before the view because it is
    // declared after it. The old sink goes back here, while all members still live, so no later
    // line is written to a log that is gone.
    ~HtmlViewTest() override { ZLog::SetSink(m_oldSink); }

    // The page's own file as a link with a command ("%20" for the blank in its name).
    QString OwnFileLinkUrl() const {
        // The full encoding matters twice: the link is written into the page with it, and Click
        // finds a link only by the very same text.
        return QUrl::fromLocalFile(QString::fromStdString(m_page)).toString(QUrl::FullyEncoded) +
               "?action=3";
    }
    std::string OwnFileLink() const { return OwnFileLinkUrl().toStdString(); }

    // Clicks the middle of the link's text.
    void Click(const QString& href) {
        // Walks each paragraph's fragments, the runs of equal format, until one carries the link.
        // The link is compared as the document holds it, after parsing, so callers pass "&" where
        // the page has "&amp;".
        for (QTextBlock block = m_view.document()->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (fragment.charFormat().anchorHref() == href) {
                    QTextCursor cursor(m_view.document());
                    // For "Spring Cup" with its 10 characters this is 5 behind the start, well
                    // away from the edges where a click could miss the link.
                    cursor.setPosition(fragment.position() + fragment.length() / 2);
                    // The cursor's rectangle is in the viewport's coordinates, so the click goes
                    // to the viewport and not to the view around it.
                    const QPoint point = m_view.cursorRect(cursor).center();
                    QTest::mouseClick(m_view.viewport(), Qt::LeftButton, Qt::NoModifier, point);
                    return;
                }
            }
        }
        // Without this a link missing from the page would look like a click that did nothing, and
        // tests that expect no action would pass.
        ADD_FAILURE() << "no link " << href.toStdString();
    }

    // Before the view, which needs the application.
    QApplication& m_application = OffscreenApplication::Get();
    TempDir m_folder;
    std::string m_page;
    FakeServices m_services;
    RecordingOwner m_owner;
    // Takes the owner by reference, so it is declared after it and destroyed before it.
    CHtmlView m_view{nullptr, m_owner};
    std::vector<std::string> log;
    ZLog::Sink m_oldSink;
};

// Two forms of a command are clicked, a bare query and the page's own file with one. The owner
// gets the query alone in both, without being asked for leave as it is for a link that leads out.
TEST_F(HtmlViewTest, ACommandLinkGoesToTheOwnerAndNothingIsOpened) {
    ASSERT_TRUE(m_view.Navigate(m_page));
    EXPECT_EQ(m_view.GetPageFile(), m_page);
    Click("?action=5&id=2");
    EXPECT_EQ(m_owner.actions, std::vector<std::string>{"action=5&id=2"});
    EXPECT_TRUE(m_owner.asked.empty());
    EXPECT_TRUE(m_services.urlOpener.opened.empty());
    EXPECT_NE(m_view.toPlainText().indexOf("Spring Cup"), -1) << "the page stays";
    // The second click also shows that the view still holds the page after the first, since Click
    // has to find the link in it.
    Click(OwnFileLinkUrl());
    EXPECT_EQ(m_owner.actions, (std::vector<std::string>{"action=5&id=2", "action=3"}));
    EXPECT_TRUE(m_services.urlOpener.opened.empty());
}

// The link has the same "action=1" a command could have, but its "http" address makes it lead out.
// Refused, it is asked about and goes no further; allowed, it reaches the desktop unchanged and
// still never becomes an action.
TEST_F(HtmlViewTest, AnExternalLinkWithAnActionIsNoCommandAndOpensOnlyWhenAllowed) {
    ASSERT_TRUE(m_view.Navigate(m_page));
    m_owner.allow = false;
    Click("http://x/?action=1");
    EXPECT_TRUE(m_owner.actions.empty());
    EXPECT_EQ(m_owner.asked, std::vector<std::string>{"http://x/?action=1"});
    EXPECT_TRUE(m_services.urlOpener.opened.empty());

    m_owner.allow = true;
    Click("http://x/?action=1");
    EXPECT_TRUE(m_owner.actions.empty());
    EXPECT_EQ(m_services.urlOpener.opened, std::vector<std::string>{"http://x/?action=1"});
}

TEST_F(HtmlViewTest, ALinkToAnotherFileLeadsOut) {
    ASSERT_TRUE(m_view.Navigate(m_page));
    // The owner allows links unless a test says otherwise, so this one is handed on in full.
    Click("file:///nowhere/other.html");
    EXPECT_TRUE(m_owner.actions.empty());
    EXPECT_EQ(m_services.urlOpener.opened, std::vector<std::string>{"file:///nowhere/other.html"});
}

// The view shows a page given as text, which has no file. A failed read must leave both the text
// and the empty file name alone, and it writes one line to the log.
TEST_F(HtmlViewTest, APageThatCannotBeReadLeavesTheViewAsItWas) {
    m_view.SetPageHtml("<p>Index</p>");
    EXPECT_FALSE(m_view.Navigate((m_folder.Path() / "missing.html").string()));
    EXPECT_EQ(m_view.toPlainText().toStdString(), "Index");
    EXPECT_TRUE(m_view.GetPageFile().empty());
    ASSERT_EQ(log.size(), 1u);
}

TEST_F(HtmlViewTest, APageOfTheSameFileChangedInAFewRowsReplacesOnlyThoseRows) {
    // A low view makes the page longer than its window; without a scroll range the check that the
    // place is kept would prove nothing.
    m_view.resize(400, 200);
    const std::string file = (m_folder.Path() / "standings.html").string();
    m_view.SetPageHtml(TablePage(-1), file);
    EXPECT_EQ(m_view.GetPageFile(), file);
    QScrollBar& bar = *m_view.verticalScrollBar();
    ASSERT_GT(bar.maximum(), 0);
    bar.setValue(bar.maximum() / 2);
    const int scrolled = bar.value();

    // Rows 5 and 77 (of the table's 121) changed, as a place-up changes two: the view keeps its
    // place, and shows what the whole page read again shows.
    for (const int changed : {5, 77, -1}) {
        m_view.SetPageHtml(TablePage(changed), file);
        // Equality with a page read whole covers looks as well as texts: a replaced row that kept
        // its old colour, weight or link would show here.
        EXPECT_EQ(m_view.document()->toHtml().toStdString(),
                  DocumentHtml(TablePage(changed), m_owner))
            << changed;
        EXPECT_EQ(bar.value(), scrolled) << changed;
    }
    // The link came in with a replaced row, so the click shows that it works like one read with
    // the page. Row 5 counts from 0, hence "id=6".
    m_view.SetPageHtml(TablePage(5), file);
    Click("?action=1&id=6");
    EXPECT_EQ(m_owner.actions, std::vector<std::string>{"action=1&id=6"});

    // Anything else changed, or another file: the page is read whole (from its top).
    m_view.SetPageHtml(TablePage(5, "Other title"), file);
    EXPECT_EQ(m_view.document()->toHtml().toStdString(),
              DocumentHtml(TablePage(5, "Other title"), m_owner));
    // The scroll position tells the two ways apart: a whole read goes to the top, a replacement of
    // rows stays in place.
    EXPECT_EQ(bar.value(), 0);
    bar.setValue(scrolled);
    // Against the page before, only rows 5 and 6 differ and the title is the same, which alone
    // would be a change of a few rows. The other file name is what calls for the whole read.
    m_view.SetPageHtml(TablePage(6, "Other title"), (m_folder.Path() / "other.html").string());
    EXPECT_EQ(bar.value(), 0);
    EXPECT_EQ(m_view.document()->toHtml().toStdString(),
              DocumentHtml(TablePage(6, "Other title"), m_owner));
}

// A call to run a script answers false, and the one line it logs holds the script's text, so the
// log tells what was asked for.
TEST_F(HtmlViewTest, ScriptsAreNotRun) {
    m_view.SetPageHtml("<p>Map</p>");
    EXPECT_FALSE(RunBrowserScript(&m_view, "drawCoverage()"));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("drawCoverage()"), std::string::npos) << log[0];
}

}  // namespace
