// The round dialog's rules over a copy of the round, and the competitor points editor: the table's
// columns and texts, OK storing the copy with one save, Cancel leaving the championship as it was,
// and the editor's paging, OK and Cancel, "?" places and empty fields.
#include "console/championship/Championship.h"
#include "console/championship/CompetitorPointsEditor.h"
#include "console/championship/RoundEditor.h"
#include "core/foundation/XmlDocument.h"
#include "tests/console/championship/ChampionshipConsole.h"
#include "tests/console/championship/ChampionshipRounds.h"
#include "tests/console/kit/TestEnglishTexts.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace {

using Championship::CChampionship;
using Championship::CRound;
using Championship::CRoundCompetitor;
using ChampionshipRounds::Driver;
using Texts = std::vector<std::string>;

class RoundEditorTest : public ::testing::Test {
protected:
    // AddThreeRounds changes the championship directly, so it is saved and answered once and the
    // record of sent messages is then emptied; Saves() in the tests counts from zero.
    RoundEditorTest() : m_championship(m_console.Add("Club Series")) {
        ChampionshipRounds::AddThreeRounds(m_championship);
        m_console.list.SaveChampionship(m_championship);
        m_console.echo.Answer();
        m_console.ClearSent();
    }

    CRound& Round(size_t index) { return *m_championship.GetRound(index); }

    TestEnglishTexts m_texts;
    // Has to stay ahead of m_championship, which is a reference to a championship that this
    // console creates and owns.
    ChampionshipConsole m_console;
    CChampionship& m_championship;
};

TEST_F(RoundEditorTest, TheTableHasAColumnPerResultAndDashesWhereAResultIsMissing) {
    // Index 2 is the last of the fixture's three rounds. The round added below gets index 3, and
    // this reference is still used after that.
    CRound& round = Round(2);
    round.GetFirstCompetitor()->FindResult(1)->SetPoints(12.5);
    round.SetImportDate("05/01/26");
    // The round has two results but the driver only one, which leaves the second heat without a
    // value to show.
    ChampionshipRounds::AddRound(m_championship, 2, {Driver("7", "1", {{1, 25, "1"}})});
    const RoundEditor editor(m_championship, *m_championship.GetRound(3));
    std::vector<std::string> titles;
    for (const RoundEditor::Column& column : editor.GetColumns()) {
        titles.push_back(column.title);
    }
    // Five fixed columns come first as text keys, followed by one column per result of the round,
    // so index 5 is Heat 1 and index 6 is Heat 2.
    EXPECT_EQ(titles, (Texts{"lgHeader_Pos", "lgHeader_No", "lgHeader_First_Name",
                             "lgHeader_Last_Name", "lgHeader_Class", "Heat 1", "Heat 2"}));
    EXPECT_EQ(editor.GetColumns()[5].width, 30);
    // The heat title is already the text to show, unlike the lgHeader keys, so it must not be
    // looked up.
    EXPECT_FALSE(editor.GetColumns()[5].translated);
    ASSERT_EQ(editor.GetRowCount(), 1u);
    EXPECT_EQ(editor.GetRowTexts(0), (Texts{"1", "7", "Driver", "7", "", "25", "--"}));

    const RoundEditor third(m_championship, round);
    // A fraction is kept as "12.5", while the whole value above is written as "25" with no
    // decimals.
    EXPECT_EQ(third.GetRowTexts(0)[5], "12.5");
    EXPECT_EQ(third.GetInformationLine(), "The result was added: 05/01/26");
}

TEST_F(RoundEditorTest, CancelAfterEditsLeavesTheChampionshipExactlyAsItWas) {
    // The whole document is compared, so a change to any stored field would show, not just one to
    // the fields edited below.
    const std::string before = StoredDocument(m_championship);
    {
        RoundEditor editor(m_championship, Round(0));
        editor.Name() = "Renamed";
        editor.Date() = "2026-12-24";
        editor.DeleteCompetitor(2);
        // A null competitor opens the points editor for a new one. It works on the editor's copy,
        // so even its Accept leaves the championship alone.
        CompetitorPointsEditor added(editor.GetCopy(), nullptr);
        added.Edits().number = "99";
        added.Edits().points[0] = "4";
        added.Accept();
        CompetitorPointsEditor changed(editor.GetCopy(), editor.GetCompetitor(0));
        changed.Edits().points[1] = "100";
        changed.Accept();
        // Three competitors, less the deleted one, plus the added one. Column 6 is Heat 2, which
        // matches points[1] after the five fixed columns.
        EXPECT_EQ(editor.GetRowCount(), 3u);
        EXPECT_EQ(editor.GetRowTexts(0)[6], "100");
        // The dialog is cancelled: the editor goes without Accept.
    }
    EXPECT_EQ(StoredDocument(m_championship), before);
    EXPECT_EQ(m_console.Saves(), 0u);
}

TEST_F(RoundEditorTest, OkWithOneChangedPointStoresTheCopyWithOneCommit) {
    RoundEditor editor(m_championship, Round(1));
    // The two editors are nested: this one writes into the copy, and only the round editor's
    // Accept below carries the copy into the championship.
    CompetitorPointsEditor points(editor.GetCopy(), editor.GetCompetitor(1));
    points.Edits().points[0] = "11";
    points.Accept();
    EXPECT_EQ(Round(1).GetCompetitors().GetAt(1)->FindResult(1)->GetPoints(), 10.0)
        << "the championship's round is untouched before OK";
    EXPECT_EQ(editor.Accept(m_console.list), CChampionshipList::SaveResult::kSent);
    EXPECT_EQ(m_console.Saves(), 1u);
    EXPECT_EQ(m_console.Saves(), 1u);
    // The new value is in the championship at once, before the manager has answered.
    EXPECT_EQ(Round(1).GetCompetitors().GetAt(1)->FindResult(1)->GetPoints(), 11.0);
    m_console.echo.Answer();
    // The round is fetched again by index, because reading the echoed document may replace the
    // round objects.
    EXPECT_EQ(m_championship.GetRound(1)->GetCompetitors().GetAt(1)->FindResult(1)->GetPoints(),
              11.0)
        << "the echo brings the stored document back";
    EXPECT_EQ(m_championship.GetRound(1)->GetName(), "Round 2");
}

TEST_F(RoundEditorTest, OkAfterTheRoundsWereReplacedStoresNothing) {
    RoundEditor editor(m_championship, Round(0));
    editor.Name() = "Renamed";
    editor.DeleteCompetitor(0);
    // Another console saved the championship: its document is read again, the rounds anew.
    CXmlDocument document;
    // Reading the championship's own document back changes no content but makes new round objects,
    // so the round that the editor was opened for is no longer among them.
    document.SetDocumentUtf8(StoredDocument(m_championship));
    ASSERT_TRUE(m_championship.ReadXml(document));
    // Taken after the reading, so the comparison covers only what Accept does.
    const std::string before = StoredDocument(m_championship);
    // An empty optional means that no save was even tried, which is different from a save that was
    // sent or failed.
    EXPECT_EQ(editor.Accept(m_console.list), std::nullopt);
    EXPECT_EQ(StoredDocument(m_championship), before);
    EXPECT_EQ(m_console.Saves(), 0u);
}

TEST_F(RoundEditorTest, OkStoresTheNameAndTheDate) {
    RoundEditor editor(m_championship, Round(0));
    // These characters have a meaning in XML; the name must come back unchanged after being
    // written, sent and read again.
    editor.Name() = "Opening <night> & \"day\"";
    // The date is kept as typed, with no check that it is one.
    editor.Date() = "not a date";
    editor.Accept(m_console.list);
    m_console.echo.Answer();
    EXPECT_EQ(m_championship.GetRound(0)->GetName(), "Opening <night> & \"day\"");
    EXPECT_EQ(m_championship.GetRound(0)->GetDate(), "not a date");
    // Editing the name and the date leaves the round its place in the order, counted from 1.
    EXPECT_EQ(m_championship.GetRound(0)->GetIndex(), 1);
}

// Puts a round alone into a document, so a test can compare everything stored of it as one text.
// The root element comes first, since WriteXml fills the current element.
std::string RoundDocument(const CRound& round) {
    CXmlDocument document;
    document.AddElementUtf8("round", std::string());
    round.WriteXml(document);
    return document.GetDocumentUtf8();
}

// A round of seven results and three competitors: A has every result, B only results 1 and 3,
// C none.
class CompetitorPointsEditorTest : public ::testing::Test {
protected:
    CompetitorPointsEditorTest()
        : m_championship(1, -1),
          m_round(ChampionshipRounds::AddRound(
              m_championship, 7,
              {Driver("1", "1",
                      {{1, 25, "1"},
                       {2, 18, "2"},
                       {3, 15, "3"},
                       {4, 12, "4"},
                       {5, 10, "5"},
                       {6, 8, "6"},
                       {7, 6, "7"}}),
               Driver("2", "2", {{1, 18, "2"}, {3, 12.25, "DNF"}}), Driver("3", "3", {})})) {}

    CRoundCompetitor& Entry(size_t index) { return *m_round.GetCompetitors().GetAt(index); }

    TestEnglishTexts m_texts;
    CChampionship m_championship;
    // Declared after m_championship, since it refers to a round that the initialiser adds to that
    // championship.
    CRound& m_round;
};

TEST_F(CompetitorPointsEditorTest, ShowsTheFirstSixResultsAndPagesThroughTheRound) {
    CompetitorPointsEditor editor(m_round, &Entry(0));
    // The editor has six rows although the round has seven results; paging moves between
    // competitors, not to the seventh heat.
    ASSERT_EQ(editor.GetRowCount(), 6u);
    EXPECT_EQ(editor.GetRowLabel(0), "Heat 1");
    EXPECT_EQ(editor.GetRowLabel(5), "Heat 6");
    EXPECT_EQ(editor.Edits().points[5], "8");
    EXPECT_EQ(editor.Edits().positions[5], "6");
    EXPECT_FALSE(editor.CanPrevious());
    EXPECT_TRUE(editor.CanNext());
    // At either end the call returns false and the shown competitor stays, as the Next below
    // starts from A.
    EXPECT_FALSE(editor.Previous());

    ASSERT_TRUE(editor.Next());
    EXPECT_EQ(editor.GetShown(), &Entry(1));
    EXPECT_EQ(editor.Edits().number, "2");
    EXPECT_EQ(editor.Edits().points[0], "18");
    EXPECT_EQ(editor.Edits().points[1], "") << "no result for heat 2";
    EXPECT_EQ(editor.Edits().positions[1], "");
    EXPECT_EQ(editor.Edits().points[2], "12.25");
    EXPECT_EQ(editor.Edits().positions[2], "DNF");
    ASSERT_TRUE(editor.Next());
    EXPECT_FALSE(editor.CanNext());
    EXPECT_FALSE(editor.Next());
    // C has no results at all, so all six point fields are empty texts, not "0".
    EXPECT_EQ(editor.Edits().points, (std::array<std::string, 6>{}));
    ASSERT_TRUE(editor.Previous());
    EXPECT_EQ(editor.GetShown(), &Entry(1));
}

TEST_F(CompetitorPointsEditorTest, OkWritesEveryPageLeftAndOnlyWhatWasChanged) {
    CompetitorPointsEditor editor(m_round, &Entry(0));
    editor.Edits().points[6 - 1] = "9";  // heat 6
    editor.Edits().positions[0] = "?";   // keeps "1"
    editor.Edits().points[1] = "";       // an emptied field is no points
    ASSERT_TRUE(editor.Next());
    editor.Edits().lastName = "Second";
    editor.Edits().points[1] = "7.5";   // B had no result for heat 2
    editor.Edits().positions[3] = "?";  // nothing typed for heat 4: no result
    ASSERT_TRUE(editor.Next());
    editor.Edits().positions[4] = "3";  // C gets heat 5 only
    ASSERT_TRUE(editor.Previous());
    EXPECT_EQ(editor.Edits().lastName, "Second") << "a page left shows what was typed";

    EXPECT_EQ(Entry(0).FindResult(6)->GetPoints(), 8.0) << "nothing written before OK";
    // Accept is called with B on show, yet writes the pages of A and C too: edits are held per
    // competitor until then.
    editor.Accept();

    EXPECT_EQ(Entry(0).FindResult(6)->GetPoints(), 9.0);
    EXPECT_EQ(Entry(0).FindResult(1)->GetPosition(), "1");
    // Emptying the points does not remove the result; it stays with 0 points and its place "2".
    EXPECT_EQ(Entry(0).FindResult(2)->GetPoints(), 0.0);
    EXPECT_EQ(Entry(0).FindResult(2)->GetPosition(), "2");
    EXPECT_EQ(Entry(0).FindResult(7)->GetPoints(), 6.0) << "the seventh result is not edited";
    // With several results the competitor's place in the round is left alone; with a single one it
    // is cleared, as the last test shows.
    EXPECT_EQ(Entry(0).GetPosition(), "1");

    EXPECT_EQ(Entry(1).GetLastName(), "Second");
    ASSERT_NE(Entry(1).FindResult(2), nullptr);
    EXPECT_EQ(Entry(1).FindResult(2)->GetPoints(), 7.5);
    EXPECT_EQ(Entry(1).FindResult(4), nullptr) << "a \"?\" alone types nothing";
    EXPECT_EQ(Entry(1).FindResult(5), nullptr);
    EXPECT_EQ(Entry(1).FindResult(3)->GetPoints(), 12.25) << "shown, not changed, kept exactly";
    // B started with results 1 and 3; only heat 2 was added, while the "?" for heat 4 made none.
    EXPECT_EQ(Entry(1).GetResults().GetCount(), 3u);

    // A place alone is enough to create a result, here heat 5 with 0 points; the heats left empty
    // get none.
    ASSERT_EQ(Entry(2).GetResults().GetCount(), 1u);
    EXPECT_EQ(Entry(2).FindResult(5)->GetPosition(), "3");
    EXPECT_EQ(Entry(2).FindResult(5)->GetPoints(), 0.0);
}

TEST_F(CompetitorPointsEditorTest, CancelAfterNextKeepsNothing) {
    const std::string before = RoundDocument(m_round);
    {
        // The editor is destroyed without Accept, and the pages already left by Next must go with
        // it.
        CompetitorPointsEditor editor(m_round, &Entry(0));
        editor.Edits().points[0] = "1";
        ASSERT_TRUE(editor.Next());
        editor.Edits().points[1] = "2";
        ASSERT_TRUE(editor.Next());
        editor.Edits().number = "33";
    }
    EXPECT_EQ(RoundDocument(m_round), before);
}

TEST_F(CompetitorPointsEditorTest, ANewCompetitorIsAddedOnceOnOk) {
    // With no competitor given there is nobody to page from, so all movement is refused and the
    // fields start a new entry.
    CompetitorPointsEditor editor(m_round, nullptr);
    EXPECT_EQ(editor.GetShown(), nullptr);
    EXPECT_FALSE(editor.CanNext());
    EXPECT_FALSE(editor.CanPrevious());
    EXPECT_FALSE(editor.Next());
    editor.Edits().number = "44";
    editor.Edits().className = "Junior";
    // Text that is no number still counts as typed, so a result is created; the "?" has no earlier
    // place to keep and becomes an empty one.
    editor.Edits().points[0] = "abc";
    editor.Edits().positions[0] = "?";
    editor.Accept();
    // The three existing competitors plus one; the new one is last, at index 3.
    ASSERT_EQ(m_round.GetCompetitors().GetCount(), 4u);
    CRoundCompetitor& added = Entry(3);
    EXPECT_EQ(added.GetNumber(), "44");
    EXPECT_EQ(added.GetClass(), "Junior");
    ASSERT_EQ(added.GetResults().GetCount(), 1u);
    EXPECT_EQ(added.FindResult(1)->GetPoints(), 0.0) << "not a number is no points";
    EXPECT_EQ(added.FindResult(1)->GetPosition(), "");
}

TEST_F(CompetitorPointsEditorTest, WithASingleResultTheRoundsOwnPlaceIsCleared) {
    CRound& single =
        ChampionshipRounds::AddRound(m_championship, 1, {Driver("5", "2", {{1, 18, "2"}})});
    CompetitorPointsEditor editor(single, single.GetFirstCompetitor());
    editor.Edits().points[0] = "20";
    editor.Accept();
    EXPECT_EQ(single.GetFirstCompetitor()->GetPosition(), "");
    EXPECT_EQ(single.GetFirstCompetitor()->FindResult(1)->GetPoints(), 20.0);
}

}  // namespace
