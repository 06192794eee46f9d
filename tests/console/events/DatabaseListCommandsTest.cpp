// The competitor database list's add and print commands over a scripted result manager: the
// selected database competitors go to the chosen group, or to the chosen run and its group, by the
// transfer rules and in one commit; without a target the operator is told; the print parameters
// name the competitors only when the list does not show the whole database.
#include "console/events/DatabaseListCommands.h"
#include "console/timing/IQuestionPrompt.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/Parameters.h"
#include "core/foundation/VxObject.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "core/model/event.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/ScriptedQuestionPrompt.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives the static list commands against a fake server connection that journals what is sent and
// echoes it back. The fixture first builds a database list, a group and a run inside that group,
// with overlapping competitors. A test then calls a command, checks the returned counts, and calls
// Answer() before looking at the lists again. Journal and sent sizes are read before a command and
// compared afterwards, because the fixture's own traffic goes through the same connection.
constexpr uint32_t kDatabase = DatabaseListCommands::kDatabase;
constexpr uint32_t kGroup = 0x80000010;
constexpr uint32_t kRun = RMCommFixture::kRun;

// Declares the lists with overlapping people under different ids: 21 to 23 in the database, 31 in
// the group, 41 in the run. Registration and transponder tie the entries together, not the id.
class DatabaseListCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_echo.Load();
        CModifyEvent group;
        group.SetId(kGroup);
        group.SetEventName("Heats");
        group.SetParentId(RMCommFixture::kEvent);
        m_echo.Deliver(DM_AddEvent, [&group](CVxBuffer& b) { WriteVxObject(b, group); });
        // The run is copied from the one already held so that its other fields survive, and only
        // its event id changes. This puts the run inside kGroup, which the test of adding to a run
        // relies on.
        CModifyRun run;
        static_cast<CBaseRun&>(run) = *m_echo.Comm().FindRun(kRun);
        run.SetEventId(kGroup);
        m_echo.Deliver(DM_ModifyRun, [&run](CVxBuffer& b) { WriteVxObject(b, run); });
        m_echo.SetCompetitors(kDatabase, {{21, "7", "Anna", "Berg", 1001},
                                          {22, "12", "Ben", "Cole", 1002},
                                          {23, "23", "Clara", "Dahl", 1003}});
        // The short last names "B." and "D." differ from the database's "Berg" and "Dahl", so an
        // update shows up as a changed name. Anna is in the group but not the run, Clara in the
        // run but not the group, and Ben in neither.
        m_echo.SetCompetitors(kGroup, {{31, "7", "Anna", "B.", 1001}});
        m_echo.SetCompetitors(kRun, {{41, "23", "Clara", "D.", 1003}});
        for (const uint32_t owner : {kDatabase, kGroup}) {
            m_lists.Attach(m_echo.Comm().FindEvent(owner));
        }
        m_lists.Attach(m_echo.Comm().FindRun(kRun));
        // The attached lists are filled by this answer. The assertion after it stops a test from
        // running on lists that never arrived.
        m_echo.Answer();
        ASSERT_EQ(m_echo.Comm().GetCompetitorCount(kGroup), 1u);
    }
    // Looks up by registration because a transferred competitor's id in the target is not known
    // here. An absent competitor gives "(none)", so a failed expectation prints a readable value
    // and no null pointer is followed.
    std::string LastName(uint32_t owner, const std::string& registration) {
        const CBaseCompetitor* held = m_echo.Comm().FindCompetitorByText(owner, registration);
        return held != nullptr ? held->GetLastName() : "(none)";
    }

    EnglishLanguage m_english;
    ResultManagerEcho m_echo;
    CCompetitorsObserver m_lists;
    FakeMessageBox m_box;
    ScriptedQuestionPrompt m_answers;
};

TEST_F(DatabaseListCommandsTest, AddingToARunTakesItsGroupAlongInOneCommit) {
    // Clara is in the run already: asked; Anna only in the group, where she is updated unasked.
    m_answers.answers = {IQuestionPrompt::kYes};
    // Baseline for the journal, so that only the additions of the call below are counted.
    const size_t added = m_echo.JournalOf(DM_AddCompetitor).size();
    const CompetitorTransfer::Summary summary = DatabaseListCommands::AddToTarget(
        m_echo.Comm(), kRun, {21, 22, 23, 99}, m_answers, m_box, nullptr);
    EXPECT_EQ(m_answers.questions.size(), 1u);
    // The summary counts the run's side alone: Anna and Ben are added there and Clara is updated.
    // Counting the group as well would give 4 added, since Ben and Clara are new to it. Id 99
    // matches no database competitor and appears in neither figure.
    EXPECT_EQ(summary.added, 2u);
    EXPECT_EQ(summary.updated, 1u);
    m_echo.Answer();
    EXPECT_EQ(m_echo.JournalOf(DM_AddCompetitor).size() - added, 2u)
        << "one addition message for the run and one for the group";
    for (const char* registration : {"7", "12", "23"}) {
        EXPECT_NE(LastName(kRun, registration), "(none)") << registration;
        EXPECT_NE(LastName(kGroup, registration), "(none)") << registration;
    }
    // Both existing entries took the database's last name: "B." became "Berg" in the group and
    // "D." became "Dahl" in the run.
    EXPECT_EQ(LastName(kGroup, "7"), "Berg");
    EXPECT_EQ(LastName(kRun, "23"), "Dahl");
    EXPECT_TRUE(m_box.shown.empty());
}

TEST_F(DatabaseListCommandsTest, WithoutATargetNothingIsAddedAndTheOperatorIsTold) {
    const size_t sent = m_echo.Sent().size();
    DatabaseListCommands::AddToTarget(m_echo.Comm(), DatabaseListCommands::kNoTarget, {21},
                                      m_answers, m_box, nullptr);
    ASSERT_EQ(m_box.shown.size(), 1u);
    EXPECT_EQ(m_box.shown[0].caption, "Cannot add competitor");
    // A target that went meanwhile takes nothing, silently.
    DatabaseListCommands::AddToTarget(m_echo.Comm(), 0x40000077, {21}, m_answers, m_box, nullptr);
    EXPECT_EQ(m_box.shown.size(), 1u);
    // Compared after both calls, so neither the missing target nor the vanished one caused any
    // traffic.
    EXPECT_EQ(m_echo.Sent().size(), sent);
    // Cancel at the first duplicate: nothing was before it, and the operator hears so.
    m_answers.answers = {IQuestionPrompt::kCancel};
    // Anna comes first in the selection and is already in the group, so the question is raised
    // before Ben is reached and the count in the text is 0.
    DatabaseListCommands::AddToTarget(m_echo.Comm(), kGroup, {21, 22}, m_answers, m_box, nullptr);
    ASSERT_EQ(m_box.shown.size(), 2u);
    EXPECT_EQ(m_box.shown[1].text,
              "Cancelled. The 0 competitor(s) added or updated before it are kept.");
}

TEST_F(DatabaseListCommandsTest, DeleteAndResetSendOneCommitAndSkipTheVanished) {
    const size_t modified = m_echo.JournalOf(DM_ModifyCompetitor).size();
    // The unknown id 99 stands between two valid ones, which shows that it is passed over without
    // ending the loop. The result counts the competitors found, here 2, while the journal below
    // grows by a single message.
    EXPECT_EQ(DatabaseListCommands::ResetTransponders(m_echo.Comm(), {21, 99, 23}), 2u);
    m_echo.Answer();
    EXPECT_EQ(m_echo.JournalOf(DM_ModifyCompetitor).size() - modified, 1u) << "one commit";
    EXPECT_TRUE(m_echo.Comm().FindCompetitor(kDatabase, 21)->GetTransponders().empty());
    EXPECT_TRUE(m_echo.Comm().FindCompetitor(kDatabase, 23)->GetTransponders().empty());
    EXPECT_EQ(m_echo.Comm().FindCompetitor(kDatabase, 23)->GetLastName(), "Dahl")
        << "nothing else changes";
    // Ben was not in the selection and keeps his transponder, so the reset does not spill over to
    // the rest of the list.
    EXPECT_EQ(m_echo.Comm().FindCompetitor(kDatabase, 22)->GetTransponders(),
              std::vector<uint32_t>{1002});

    // Taken again after the reset has been answered, so the reset's traffic is not mistaken for a
    // deletion.
    const size_t sent = m_echo.Sent().size();
    EXPECT_EQ(DatabaseListCommands::DeleteCompetitors(m_echo.Comm(), {99}), 0u);
    EXPECT_EQ(m_echo.Sent().size(), sent) << "nothing to delete: nothing sent";
    const size_t deleted = m_echo.JournalOf(DM_DeleteCompetitor).size();
    EXPECT_EQ(DatabaseListCommands::DeleteCompetitors(m_echo.Comm(), {21, 22}), 2u);
    m_echo.Answer();
    EXPECT_EQ(m_echo.JournalOf(DM_DeleteCompetitor).size() - deleted, 1u) << "one commit";
    // Three competitors less Anna and Ben leaves Clara.
    EXPECT_EQ(m_echo.Comm().GetCompetitorCount(kDatabase), 1u);
}

TEST_F(DatabaseListCommandsTest, PrintNamesTheCompetitorsOnlyForPartOfTheDatabase) {
    // The selected values and the rows use different numbers on purpose, so the expected filter
    // text reveals which of the two lists it was built from.
    struct Case {
        std::vector<uint32_t> selected;
        std::vector<uint32_t> rows;
        const char* filter;  // null: no "FilterCompetitors"
    };
    // With a database of 3: no selection and 3 rows gives no filter; a selection wins even when
    // the rows are complete; no selection and 2 rows gives those rows, in the order shown and not
    // sorted.
    const Case cases[] = {
        {{}, {21, 22, 23}, nullptr},
        {{7, 12}, {21, 22, 23}, "7,12"},
        {{}, {23, 21}, "23,21"},
    };
    for (const Case& c : cases) {
        // Fresh parameters for each case, so a filter key set by one case cannot make the next one
        // pass or fail.
        CParameters parameters;
        DatabaseListCommands::PrintParameters(parameters, c.selected, c.rows, 3);
        // The id is written as an unsigned decimal. 2147483648 is 0x80000000, which a signed
        // 32-bit number would print as negative.
        EXPECT_EQ(parameters.GetStringValue("UniqueID"), "2147483648");
        EXPECT_EQ(parameters.HasKey("FilterCompetitors"), c.filter != nullptr);
        if (c.filter != nullptr) {
            EXPECT_EQ(parameters.GetStringValue("FilterCompetitors"), c.filter);
        }
    }
}

}  // namespace
