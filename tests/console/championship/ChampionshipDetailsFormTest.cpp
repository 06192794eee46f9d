// The championship details form: what it shows for a new and an existing championship, how each
// list's choice is stored, which counts a limited method refuses, and that OK saves once while a
// refusal or an empty name stores nothing.
#include "console/championship/Championship.h"
#include "console/championship/ChampionshipDetailsForm.h"
#include "core/foundation/TimeTexts.h"
#include "tests/console/championship/ChampionshipConsole.h"
#include "tests/console/kit/TestEnglishTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Championship::CChampionship;
using Ending = ChampionshipDetailsForm::Ending;
using SaveResult = CChampionshipList::SaveResult;

class ChampionshipDetailsFormTest : public ::testing::Test {
protected:
    // Declared before the console, so the texts are in place while the console loads and outlast
    // it.
    TestEnglishTexts m_texts;
    ChampionshipConsole m_console;
};

TEST_F(ChampionshipDetailsFormTest, ANewChampionshipStartsWithTheDefaultsAndIsSavedAsNoclass) {
    // A null championship means a new one; the object itself isn't made until Apply.
    ChampionshipDetailsForm form(nullptr);
    EXPECT_TRUE(form.IsNew());
    const ChampionshipDetailsForm::Values& values = form.GetValues();
    EXPECT_EQ(values.name, "New championship");
    char year[16];
    // The expected season is formatted at run time, so the test doesn't depend on the year it runs
    // in.
    EXPECT_EQ(values.season, FormatCurrentTime(year, sizeof year, "%Y", true));
    EXPECT_EQ(values.sort, 0);
    EXPECT_EQ(values.tie, 0);
    EXPECT_EQ(values.validMethod, 0);
    EXPECT_EQ(values.validCount, "");
    EXPECT_FALSE(form.IsCountShown());
    // Choices are held as list positions. Position 1 is stored as "noclass" and view mode 2 as
    // "viewrunevent", as the document checks below confirm.
    EXPECT_EQ(values.duplicate, 1);
    EXPECT_EQ(values.viewMode, 2);

    CChampionship* championship = nullptr;
    const size_t listed = m_console.list.GetCount();
    // The pointer goes in null and comes back set to the championship that Apply created.
    const ChampionshipDetailsForm::Outcome outcome = form.Apply(m_console.list, championship);
    EXPECT_EQ(outcome.ending, Ending::kSaved);
    EXPECT_EQ(outcome.save, SaveResult::kSent);
    ASSERT_NE(championship, nullptr);
    // Until the server answers, the new championship is only pending. After Answer it is counted
    // in the list, which is why the count is compared with the one taken before Apply.
    EXPECT_EQ(championship, m_console.list.GetPending(0));
    EXPECT_EQ(m_console.Saves(), 1u);
    const std::string document = StoredDocument(*championship);
    EXPECT_NE(document.find("duplicate=\"noclass\""), std::string::npos) << document;
    EXPECT_NE(document.find("viewmode=\"viewrunevent\""), std::string::npos) << document;
    EXPECT_EQ(document.find("validcount"), std::string::npos) << "all points count";
    m_console.echo.Answer();
    EXPECT_EQ(m_console.list.GetCount(), listed + 1);
}

TEST_F(ChampionshipDetailsFormTest, EachChoiceIsStoredAsItsWord) {
    struct Case {
        int32_t sort, tie, validMethod, duplicate, viewMode;
        std::vector<std::string> words;
    };
    // Each row gives the positions to choose and the words they must be stored as. The rows go
    // through all tie values from 0 to 6 and repeat 0 elsewhere once a shorter list is used up.
    // The closing quote belongs to each word, so "viewrun" can't be satisfied by "viewrunevent".
    const std::vector<Case> cases = {
        {0,
         0,
         0,
         0,
         0,
         {"sort=\"mostpoints\"", "tie=\"mostrunswon\"", "validmethod=\"all\"", "duplicate=\"no\"",
          "viewmode=\"viewevent\""}},
        {1,
         1,
         1,
         1,
         1,
         {"sort=\"lesspoints\"", "tie=\"mostroundswon\"", "validmethod=\"validruns\"",
          "duplicate=\"noclass\"", "viewmode=\"viewrun\""}},
        {0,
         2,
         2,
         2,
         2,
         {"tie=\"lastrun\"", "validmethod=\"validevents\"", "duplicate=\"driverregistration\"",
          "viewmode=\"viewrunevent\""}},
        {0, 3, 0, 3, 0, {"tie=\"lastround\"", "duplicate=\"name\""}},
        {0, 4, 0, 0, 0, {"tie=\"pointsallrounds\""}},
        {0, 5, 0, 0, 0, {"tie=\"pointslastround\""}},
        {0, 6, 0, 0, 0, {"tie=\"pointslastrun\""}},
    };
    // One championship serves all rows, so each Apply also has to overwrite what the row before it
    // stored.
    CChampionship& championship = m_console.Add("Summer Series");
    for (const Case& c : cases) {
        ChampionshipDetailsForm form(&championship);
        ChampionshipDetailsForm::Values& values = form.GetValues();
        values.sort = c.sort;
        values.tie = c.tie;
        values.validMethod = c.validMethod;
        // Methods 1 and 2 refuse an empty count, so a valid one is always filled in, even for the
        // rows whose method ignores it.
        values.validCount = "3";
        values.duplicate = c.duplicate;
        values.viewMode = c.viewMode;
        // Apply takes the pointer by reference and could replace it. For an existing championship
        // it must still point to the same object.
        CChampionship* edited = &championship;
        ASSERT_EQ(form.Apply(m_console.list, edited).ending, Ending::kSaved);
        EXPECT_EQ(edited, &championship);
        const std::string document = StoredDocument(championship);
        for (const std::string& word : c.words) {
            EXPECT_NE(document.find(word), std::string::npos) << word << " in " << document;
        }
        // The list's choices carry their positions as the values.
        EXPECT_EQ(ChampionshipDetailsForm::TieChoices()[c.tie].value, c.tie);
    }
}

TEST_F(ChampionshipDetailsFormTest, ALimitedMethodTakesOnlyACountFrom1To999) {
    struct Case {
        int32_t method;
        std::string text;
        bool refused;
        int32_t stored;
    };
    // The same text can end differently by method: "12abc" is refused under method 2 but stored as
    // 12 under method 0. Blanks around a number are accepted, so " 7 " gives 7, and 1000 is just
    // past the upper limit.
    const std::vector<Case> cases = {
        {1, "", true, 0},
        {1, "0", true, 0},
        {1, "2", false, 2},
        {1, "x", true, 0},
        {1, "1000", true, 0},
        {2, "999", false, 999},
        {2, " 7 ", false, 7},
        {2, "12abc", true, 0},
        {2, "-3", true, 0},
        // All points count: the hidden count is stored as its leading digits, as typed.
        {0, "12abc", false, 12},
        {0, "", false, 0},
        {0, "x", false, 0},
    };
    CChampionship& championship = m_console.Add("Winter Cup");
    for (const Case& c : cases) {
        // 5 isn't the stored result of any row, so finding it after a refusal proves that the
        // count wasn't touched, and finding another value after a save proves that it was written.
        championship.SetValidCount(5);
        // Saves counts since the last clearing, so each row starts from zero and can expect
        // exactly 0 or 1.
        m_console.ClearSent();
        ChampionshipDetailsForm form(&championship);
        form.GetValues().validMethod = c.method;
        form.GetValues().validCount = c.text;
        // The name is changed as well, to show that a refused count holds back the other fields
        // too and not just itself.
        form.GetValues().name = "Renamed";
        EXPECT_EQ(form.IsCountShown(), c.method != 0);
        CChampionship* edited = &championship;
        const ChampionshipDetailsForm::Outcome outcome = form.Apply(m_console.list, edited);
        if (c.refused) {
            EXPECT_EQ(outcome.ending, Ending::kRefused) << "'" << c.text << "'";
            EXPECT_EQ(outcome.message,
                      "Specify how many results count: a whole number from 1 to 999.");
            EXPECT_EQ(championship.GetValidCount(), 5) << "nothing stored";
            EXPECT_EQ(championship.GetName(), "Winter Cup");
            EXPECT_EQ(m_console.Saves(), 0u);
        } else {
            EXPECT_EQ(outcome.ending, Ending::kSaved) << "'" << c.text << "'";
            EXPECT_EQ(championship.GetValidCount(), c.stored) << "'" << c.text << "'";
            EXPECT_EQ(m_console.Saves(), 1u);
            // Puts the name back, since a refused row further down expects to find "Winter Cup"
            // unchanged.
            championship.SetName("Winter Cup");
        }
    }
}

TEST_F(ChampionshipDetailsFormTest, AnEmptyNameStoresNothingAndCreatesNothing) {
    ChampionshipDetailsForm form(nullptr);
    form.GetValues().name.clear();
    CChampionship* championship = nullptr;
    const size_t pending = m_console.list.GetPendingCount();
    // An empty name ends in kStay, unlike a bad count, which ends in kRefused with a message. The
    // pointer stays null and the pending count is the same, so no championship was created on the
    // way.
    EXPECT_EQ(form.Apply(m_console.list, championship).ending, Ending::kStay);
    EXPECT_EQ(championship, nullptr);
    EXPECT_EQ(m_console.list.GetPendingCount(), pending);
    EXPECT_EQ(m_console.Saves(), 0u);
}

TEST_F(ChampionshipDetailsFormTest, AnExistingChampionshipShowsItsOwnFields) {
    CChampionship& championship = m_console.Add("Autumn Trophy", "2025");
    // The values set here differ from what a new form starts with (sort 0, tie 0, method 0, no
    // count, duplicate 1, view mode 2), so a form that ignored the championship would fail on each
    // of them.
    championship.SetSort(1);
    championship.SetTie(5);
    championship.SetValidMethod(2);
    championship.SetValidCount(4);
    championship.SetDuplicate(3);
    championship.SetViewMode(1);
    const ChampionshipDetailsForm form(&championship);
    EXPECT_FALSE(form.IsNew());
    const ChampionshipDetailsForm::Values& values = form.GetValues();
    EXPECT_EQ(values.name, "Autumn Trophy");
    EXPECT_EQ(values.season, "2025");
    EXPECT_EQ(values.sort, 1);
    EXPECT_EQ(values.tie, 5);
    EXPECT_EQ(values.validMethod, 2);
    // The form holds the count as text, as typed into an edit, so the stored number 4 appears as
    // "4".
    EXPECT_EQ(values.validCount, "4");
    EXPECT_TRUE(form.IsCountShown());
    EXPECT_EQ(values.duplicate, 3);
    EXPECT_EQ(values.viewMode, 1);
}

}  // namespace
