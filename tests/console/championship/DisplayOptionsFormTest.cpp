// The display options form: the layout and footers of one championship or of all, checked before
// anything changes, and one save for every championship that changed.
#include "console/championship/Championship.h"
#include "console/championship/DisplayOptionsForm.h"
#include "tests/console/championship/ChampionshipConsole.h"
#include "tests/console/kit/TestEnglishTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Championship::CChampionship;

// The three championships start with different layouts, and one has a footer, so that a change
// that reaches the wrong one shows. A test edits a form, calls Apply and compares the
// championships and the number of saves.
class DisplayOptionsFormTest : public ::testing::Test {
protected:
    DisplayOptionsFormTest()
        : m_first(m_console.Add("Alpha")),
          m_second(m_console.Add("Beta")),
          m_third(m_console.Add("Gamma")) {
        m_first.SetViewMode(0);
        m_second.SetViewMode(1);
        m_third.SetViewMode(2);
        m_second.SetFooter1("Beta's own footer");
        // Drops what the setup itself sent, so that Saves counts just the commits made by the
        // test.
        m_console.ClearSent();
    }

    // Every championship's stored document, to compare before and after.
    std::vector<std::string> Documents() {
        std::vector<std::string> documents;
        // The list keeps the position between GetFirst and GetNext, so the loop body must not
        // start another walk over it.
        for (CChampionship* c = m_console.list.GetFirst(); c != nullptr;
             c = m_console.list.GetNext()) {
            documents.push_back(StoredDocument(*c));
        }
        return documents;
    }

    TestEnglishTexts m_texts;
    ChampionshipConsole m_console;
    // These references are bound to what m_console.Add returns, so m_console has to be declared
    // before them.
    CChampionship& m_first;
    CChampionship& m_second;
    CChampionship& m_third;
};

TEST_F(DisplayOptionsFormTest, OpensWithTheChampionshipsLayoutAndFooters) {
    m_second.SetFooter3("Sponsored by the club");
    const DisplayOptionsForm form(m_second);
    EXPECT_EQ(form.GetLayout(), 1);
    // The form counts footers from 0: Footer(0) is the championship's Footer1 and Footer(2) its
    // Footer3.
    EXPECT_EQ(form.Footer(0), "Beta's own footer");
    EXPECT_EQ(form.Footer(1), "");
    EXPECT_EQ(form.Footer(2), "Sponsored by the club");
    EXPECT_FALSE(form.GetApplyToAll());
}

TEST_F(DisplayOptionsFormTest, WithoutApplyToAllOnlyTheEditedChampionshipChanges) {
    DisplayOptionsForm form(m_second);
    form.SetLayout(2);
    form.Footer(1).clear();
    form.Footer(0).clear();
    const DisplayOptionsForm::Outcome outcome = form.Apply(m_console.list, m_second);
    EXPECT_TRUE(outcome.closed);
    EXPECT_EQ(outcome.saved, 1u);
    EXPECT_EQ(m_console.Saves(), 1u);
    EXPECT_EQ(m_second.GetViewMode(), 2);
    EXPECT_EQ(m_second.GetFooter1(), "") << "a cleared line is stored empty";
    // The first championship is the telling one: it still has 0, while the third had layout 2 from
    // the start.
    EXPECT_EQ(m_first.GetViewMode(), 0);
    EXPECT_EQ(m_third.GetViewMode(), 2);
}

TEST_F(DisplayOptionsFormTest, AnUnknownLayoutRefusesTheWholeChangeAndNothingIsApplied) {
    // The form has no layout 7, so it opens with none selected, and Apply must refuse until one is
    // picked.
    m_second.SetViewMode(7);
    // Taken after the odd layout is set, so the comparison covers only what Apply does.
    const std::vector<std::string> before = Documents();
    DisplayOptionsForm form(m_second);
    EXPECT_EQ(form.GetLayout(), DisplayOptionsForm::kNoLayout);
    form.SetApplyToAll(true);
    form.Footer(0) = "Results are provisional";
    const DisplayOptionsForm::Outcome refused = form.Apply(m_console.list, m_second);
    EXPECT_FALSE(refused.closed);
    EXPECT_EQ(refused.message, "Select a layout.");
    EXPECT_EQ(Documents(), before);
    EXPECT_EQ(m_second.GetViewMode(), 7);
    EXPECT_EQ(m_console.Saves(), 0u);

    // The operator picks a layout: every championship takes it, each with its own commit.
    form.SetLayout(1);
    const DisplayOptionsForm::Outcome applied = form.Apply(m_console.list, m_second);
    EXPECT_TRUE(applied.closed);
    EXPECT_EQ(applied.saved, m_console.list.GetCount());
    EXPECT_EQ(m_console.Saves(), m_console.list.GetCount());
    for (CChampionship* c = m_console.list.GetFirst(); c != nullptr; c = m_console.list.GetNext()) {
        EXPECT_EQ(c->GetViewMode(), 1) << c->GetName();
        EXPECT_EQ(c->GetFooter1(), "Results are provisional") << c->GetName();
    }
}

TEST_F(DisplayOptionsFormTest, ApplyToAllSavesEveryChangedChampionshipAndSurvivesTheEcho) {
    // Every championship takes the same options first; then three of them drift apart.
    DisplayOptionsForm same(m_first);
    same.SetApplyToAll(true);
    same.SetLayout(2);
    same.Footer(0) = "Final standings";
    same.Apply(m_console.list, m_first);
    // The first round of saves is answered before the championships are changed by hand, so its
    // echo cannot overwrite those changes.
    m_console.echo.Answer();
    m_first.SetViewMode(0);
    m_second.SetViewMode(1);
    m_third.SetFooter2("x");
    m_console.ClearSent();

    // Opened on the second championship, the form takes over "Final standings" and an empty second
    // footer. Applying it to all therefore also clears the "x" of the third.
    DisplayOptionsForm form(m_second);
    form.SetApplyToAll(true);
    form.SetLayout(2);
    const DisplayOptionsForm::Outcome outcome = form.Apply(m_console.list, m_second);
    EXPECT_TRUE(outcome.closed);
    // The first two differ in layout and the third in its second footer; a championship that
    // already matches the form is not saved again.
    EXPECT_EQ(outcome.saved, 3u);
    EXPECT_EQ(outcome.notSent, 0u);
    EXPECT_EQ(m_console.Saves(), 3u) << "one commit for each changed championship";
    // The values are compared after the echo has come back, so they must outlast it.
    m_console.echo.Answer();
    for (CChampionship* c : {&m_first, &m_second, &m_third}) {
        EXPECT_EQ(c->GetViewMode(), 2) << c->GetName();
        EXPECT_EQ(c->GetFooter1(), "Final standings") << c->GetName();
        EXPECT_EQ(c->GetFooter2(), "") << c->GetName();
    }
}

}  // namespace
