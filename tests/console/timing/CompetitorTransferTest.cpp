// The shared rules by which competitors enter a run or group, over a scripted result manager:
// duplicates by registration (never by an empty one), transponder conflicts on any transponder,
// the copy with or without transponders, and the operator's series of answers.
#include "console/timing/CompetitorTransfer.h"
#include "console/timing/IQuestionPrompt.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/ModifyCompetitor.h"
#include "core/model/Run.h"
#include "core/model/event.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/ScriptedQuestionPrompt.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRun = RMCommFixture::kRun;
constexpr uint32_t kGroup = RMCommFixture::kEvent;
// Used as an owner id like the group's: SetUp finds both with FindEvent, and the run with FindRun.
constexpr uint32_t kDatabase = 0x80000000;

using Outcome = CompetitorTransfer::Outcome;
using Prompt = IQuestionPrompt;

// Builds the competitor to be transferred. The driver name is derived from the first name ("Anita"
// brings "Anita driver"), so a test can tell whether the drivers were copied. Without a
// transponder list there is nothing that could conflict.
CBaseCompetitor Source(const std::string& registration, const std::string& number,
                       const std::string& name, std::vector<uint32_t> transponders = {}) {
    CBaseCompetitor competitor;
    competitor.SetRegistration(registration);
    competitor.SetNumber(number);
    competitor.SetFirstName(name);
    competitor.SetLastName("Source");
    competitor.SetTransponders(transponders);
    competitor.SetDriverNames({name + " driver"});
    competitor.BuildFullName();
    return competitor;
}

// Holds a scripted server with three owners, the prompt that plays the operator, and the list of
// reports. A transfer only queues its changes; a test sees them in the model after Commit, which
// sends them and lets the server answer.
class CompetitorTransferTest : public ::testing::Test {
protected:
    // The lists are scripted first, then the observer is attached to the three owners, and Answer
    // brings the lists in. A wrong count ends the set-up with a fatal failure, and the test body
    // is then not run on a half-filled model.
    void SetUp() override {
        m_echo.Load();
        // Run: two registered competitors and a placeholder of an unknown transponder.
        m_echo.SetCompetitors(kRun, {{1, "7", "Anna", "Berg", 1001},
                                     {2, "12", "Ben", "Cole", 1002},
                                     {3, "-?\?-", "- 4711 -", "", 4711, 0, {}, {}, ""}});
        // Anna and transponder 1001 are in the group as well as in the run, while Dora (30) is
        // only here and Ben (12) is only in the run and the database. The test that takes the
        // group along relies on this difference.
        m_echo.SetCompetitors(kGroup, {{11, "7", "Anna", "Berg", 1001},
                                       {12, "30", "Dora", "Eck", 1030},
                                       {13, "-?\?-", "- 815 -", "", 815, 0, {}, {}, ""}});
        m_echo.SetCompetitors(kDatabase,
                              {{21, "12", "Ben", "Cole", 1002}, {22, "40", "Emil", "Fox", 1040}});
        for (uint32_t owner : {kGroup, kDatabase}) {
            m_observer.Attach(m_echo.Comm().FindEvent(owner));
        }
        m_observer.Attach(m_echo.Comm().FindRun(kRun));
        m_echo.Answer();
        ASSERT_EQ(m_echo.Comm().GetCompetitorCount(kRun), 3u);
        ASSERT_EQ(m_echo.Comm().GetCompetitorCount(kGroup), 3u);
        ASSERT_EQ(m_echo.Comm().GetCompetitorCount(kDatabase), 2u);
    }

    // Gives a new transfer, which knows nothing of an earlier one's "to all" answer or
    // cancellation. Its reports are collected as "caption: text", the form in which the expected
    // texts are written.
    CompetitorTransfer Transfer() {
        return CompetitorTransfer(m_echo.Comm(), m_prompt,
                                  [this](const std::string& text, const std::string& caption) {
                                      m_reported.push_back(caption + ": " + text);
                                  });
    }
    // Sends and lets the server's answer arrive.
    void Commit(CompetitorTransfer& transfer) {
        EXPECT_TRUE(transfer.Commit());
        m_echo.Answer();
    }
    // A competitor that is not there gives "(none)", so its absence can stand in a table of
    // expected names and shows up readably in a failure.
    std::string FirstName(uint32_t owner, const std::string& registration) {
        CBaseCompetitor* held = m_echo.Comm().FindCompetitorByText(owner, registration);
        return held != nullptr ? held->GetFirstName() : "(none)";
    }

    EnglishLanguage m_english;
    ResultManagerEcho m_echo;
    ScriptedQuestionPrompt m_prompt;
    // Declared after m_echo and therefore destroyed before it, while the run and the events it is
    // attached to still exist.
    CCompetitorsObserver m_observer;
    std::vector<std::string> m_reported;
};

// Runs one Add per row against the unchanged model. The registration decides whether a question is
// asked; the transponders decide about a refusal, which is reported without a question.
TEST_F(CompetitorTransferTest, DuplicatesAndConflictsFollowTheRegistrationAndEveryTransponder) {
    struct Case {
        const char* name;
        uint32_t target;
        CBaseCompetitor source;
        std::deque<int32_t> answers;
        Outcome outcome;
        size_t asked;
        std::vector<uint32_t> conflicts;  // transponders reported, in order
    };
    // Transponders 5000 and 9000 belong to nobody in the run. So R60 with 1002 and 5000 is refused
    // for 1002 alone, which Ben holds, whereas source 12 with 1002 and 9000 goes through after a
    // Yes, because Ben is the very competitor being updated.
    const std::vector<Case> cases = {
        // An empty registration is no identity: neither side's matches the other's.
        {"empty source, empty in target",
         kRun,
         Source("", "55", "Nemo"),
         {},
         Outcome::kAdded,
         0,
         {}},
        {"registered source, placeholder in target",
         kGroup,
         Source("R55", "55", "Nemo"),
         {},
         Outcome::kAdded,
         0,
         {}},
        // ...yet a competitor without registration still holds its transponder.
        {"empty source on a placeholder's transponder",
         kRun,
         Source("", "56", "Nemo", {4711}),
         {},
         Outcome::kRefused,
         0,
         {4711}},
        {"registered source on a placeholder's transponder",
         kGroup,
         Source("R56", "56", "Nemo", {815}),
         {},
         Outcome::kRefused,
         0,
         {815}},
        // A duplicate is updated on Yes, in a run, a group and the database.
        {"duplicate in the run",
         kRun,
         Source("7", "7", "Anita", {1001}),
         {Prompt::kYes},
         Outcome::kUpdated,
         1,
         {}},
        {"duplicate in the group",
         kGroup,
         Source("30", "30", "Doris"),
         {Prompt::kYes},
         Outcome::kUpdated,
         1,
         {}},
        {"duplicate in the database",
         kDatabase,
         Source("40", "40", "Emilia"),
         {Prompt::kYes},
         Outcome::kUpdated,
         1,
         {}},
        {"duplicate declined",
         kRun,
         Source("12", "12", "Benno"),
         {Prompt::kNo},
         Outcome::kSkipped,
         1,
         {}},
        // Conflicts on any transponder, not only the first.
        {"conflict on the first transponder",
         kRun,
         Source("R60", "60", "Otto", {1002, 5000}),
         {},
         Outcome::kRefused,
         0,
         {1002}},
        {"conflict on the second transponder",
         kRun,
         Source("R61", "61", "Olga", {5000, 1001}),
         {},
         Outcome::kRefused,
         0,
         {1001}},
        {"conflicts on both",
         kRun,
         Source("R62", "62", "Olaf", {1001, 1002}),
         {},
         Outcome::kRefused,
         0,
         {1001, 1002}},
        // The duplicate itself holding the transponder is no conflict: it takes it over.
        {"duplicate holds the transponder",
         kRun,
         Source("12", "12", "Benno", {1002, 9000}),
         {Prompt::kYes},
         Outcome::kUpdated,
         1,
         {}},
        // A duplicate declined never reaches the conflict check.
        {"declined duplicate with a conflict",
         kRun,
         Source("12", "12", "Benno", {1001}),
         {Prompt::kNo},
         Outcome::kSkipped,
         1,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new prompt also drops the questions recorded for the row before, which would otherwise
        // add to the count below.
        m_prompt = ScriptedQuestionPrompt();
        m_prompt.answers = c.answers;
        m_reported.clear();
        CompetitorTransfer transfer = Transfer();
        // The default options take the transponders along; the conflict rows depend on that.
        EXPECT_EQ(transfer.Add(c.source, c.target, {}), c.outcome);
        EXPECT_EQ(m_prompt.questions.size(), c.asked);
        std::vector<uint32_t> reported;
        for (const CompetitorTransfer::Conflict& conflict : transfer.GetConflicts()) {
            reported.push_back(conflict.transponder);
        }
        EXPECT_EQ(reported, c.conflicts);
        // One report per transponder, not per competitor: the row with conflicts on both expects
        // two.
        EXPECT_EQ(m_reported.size(), c.conflicts.size()) << "each conflict is told";
        // Nothing of a case is left for the next: what it queued is dropped unsent.
        transfer.Discard();
    }
}

// The two texts name different sides: the question names the source as it would be entered, the
// conflict names the competitor who holds the transponder.
TEST_F(CompetitorTransferTest, TheQuestionAndTheConflictNameTheCompetitors) {
    CompetitorTransfer transfer = Transfer();
    m_prompt.answers = {Prompt::kNo};
    transfer.Add(Source("7", "7", "Anita"), kRun, {});
    ASSERT_EQ(m_prompt.questions.size(), 1u);
    // "Anita Source" is the incoming data; the run's own entry for registration 7 is Anna Berg.
    EXPECT_EQ(m_prompt.questions[0],
              "Car [7 Anita Source] is already in this run.\r\n\r\nUpdate the information?");
    EXPECT_EQ(m_prompt.captions[0], "Cannot add competitor to this run.");
    // R9 is new to the group, so no question comes up and the one scripted answer is enough. Its
    // transponder 1030 is Dora's, which leads to the report.
    transfer.Add(Source("R9", "9", "Ida", {1030}), kGroup, {});
    ASSERT_EQ(m_reported.size(), 1u);
    EXPECT_EQ(m_reported[0],
              "Cannot add competitor to this group.: Transponder 1030 [30 Dora Eck] is already in "
              "this group.");
}

// Queues three additions with different options in one transfer, commits them together and then
// reads the run. The options belong to the single Add and not to the transfer.
TEST_F(CompetitorTransferTest, TheCopyTakesTheDataWithOrWithoutTransponders) {
    CompetitorTransfer transfer = Transfer();
    // One answer serves both duplicates, 7 and 12; the transfer keeps it for the later Add calls.
    m_prompt.answers = {Prompt::kYesToAll};
    // With transponders: the duplicate takes the source's list, drivers included.
    EXPECT_EQ(transfer.Add(Source("7", "7", "Anita", {7007}), kRun, {}), Outcome::kUpdated);
    // Without: no conflict is possible, the duplicate keeps its own transponder and a new
    // competitor gets none.
    const CompetitorTransfer::Options without{false, false};
    // 1001 is Anna's in the scripted run, so with transponders this source would meet a conflict.
    // Left out of the copy, it is not checked either.
    EXPECT_EQ(transfer.Add(Source("12", "12", "Benno", {1001}), kRun, without), Outcome::kUpdated);
    EXPECT_EQ(transfer.Add(Source("R70", "70", "Vera", {1001}), kRun, without), Outcome::kAdded);
    Commit(transfer);
    // Found by the id from the script: an update changes the entry in place and does not make a
    // new one.
    const CBaseCompetitor* anna = m_echo.Comm().FindCompetitor(kRun, 1);
    ASSERT_NE(anna, nullptr);
    EXPECT_EQ(anna->GetFirstName(), "Anita");
    // The list is replaced, not merged: 1001 is gone.
    EXPECT_EQ(anna->GetTransponders(), (std::vector<uint32_t>{7007}));
    EXPECT_EQ(anna->GetDriverNames(), (std::vector<std::string>{"Anita driver"}));
    const CBaseCompetitor* ben = m_echo.Comm().FindCompetitor(kRun, 2);
    ASSERT_NE(ben, nullptr);
    EXPECT_EQ(ben->GetFirstName(), "Benno");
    EXPECT_EQ(ben->GetTransponders(), (std::vector<uint32_t>{1002}));
    // The drivers go with the transponders: the source brought "Benno driver", and Ben still has
    // none.
    EXPECT_TRUE(ben->GetDriverNames().empty());
    // Looked up by registration, as the test does not know the id of a new competitor.
    const CBaseCompetitor* vera = m_echo.Comm().FindCompetitorByText(kRun, "R70");
    ASSERT_NE(vera, nullptr);
    EXPECT_TRUE(vera->GetTransponders().empty());
}

// Each of the two sources is known to one owner and new to the other, so between them they cover
// an addition and an update in the run as well as in the group.
TEST_F(CompetitorTransferTest, ARunTargetCanTakeTheGroupAlong) {
    CompetitorTransfer transfer = Transfer();
    // Enough for both calls: Ben in the run is the one duplicate that is asked about, and Dora in
    // the group is updated silently.
    m_prompt.answers = {Prompt::kYes};
    const CompetitorTransfer::Options withGroup{true, true};
    // New in the run, updated in the group (there without a question).
    EXPECT_EQ(transfer.Add(Source("30", "30", "Doris", {3030}), kRun, withGroup), Outcome::kAdded);
    // Updated in the run after the question, new in the group.
    EXPECT_EQ(transfer.Add(Source("12", "12", "Benno", {1002}), kRun, withGroup),
              Outcome::kUpdated);
    EXPECT_EQ(m_prompt.questions.size(), 1u);
    Commit(transfer);
    EXPECT_EQ(FirstName(kRun, "30"), "Doris");
    EXPECT_EQ(FirstName(kGroup, "30"), "Doris");
    // Three before, four now: Ben was added, while Doris replaced Dora's data without a second
    // entry.
    EXPECT_EQ(m_echo.Comm().GetCompetitorCount(kGroup), 4u);
    EXPECT_EQ(FirstName(kRun, "12"), "Benno");
    EXPECT_EQ(FirstName(kGroup, "12"), "Benno");
}

// Sends the same four sources through one transfer per case, with different answers. Only 7 and 12
// can raise a question, as R80 and 30 are new to the run.
TEST_F(CompetitorTransferTest, TheSeriesOfAnswersAddsUpdatesSkipsAndCancels) {
    // Four competitors for the run: Anna and Ben, whom the run knows already, and the newcomers
    // Nina and Dora.
    const std::vector<CBaseCompetitor> series = {
        Source("7", "7", "Anita"), Source("R80", "80", "Nina"), Source("12", "12", "Benno"),
        Source("30", "30", "Doris")};
    // The outcomes stand in the order of the series, one for each source, including those that
    // come after a cancellation.
    struct Case {
        const char* name;
        std::deque<int32_t> answers;
        std::vector<Outcome> outcomes;
        // First names in the run afterwards, by registration "7", "R80", "12", "30".
        std::vector<std::string> names;
        bool cancelled;
        const char* cancelledText;
    };
    // In "yes, no" the Yes goes to 7 and the No to 12, with R80 added in between unasked. After a
    // Cancel the remaining sources get kCancelled without a question, even the newcomer 30. The
    // number in the text counts what was queued before: Anita updated and Nina added make 2.
    const std::vector<Case> cases = {
        {"yes, no",
         {Prompt::kYes, Prompt::kNo},
         {Outcome::kUpdated, Outcome::kAdded, Outcome::kSkipped, Outcome::kAdded},
         {"Anita", "Nina", "Ben", "Doris"},
         false,
         ""},
        {"yes to all asks once",
         {Prompt::kYesToAll},
         {Outcome::kUpdated, Outcome::kAdded, Outcome::kUpdated, Outcome::kAdded},
         {"Anita", "Nina", "Benno", "Doris"},
         false,
         ""},
        {"no to all skips the duplicates and goes on",
         {Prompt::kNoToAll},
         {Outcome::kSkipped, Outcome::kAdded, Outcome::kSkipped, Outcome::kAdded},
         {"Anna", "Nina", "Ben", "Doris"},
         false,
         ""},
        {"cancel keeps what came before",
         {Prompt::kYes, Prompt::kCancel},
         {Outcome::kUpdated, Outcome::kAdded, Outcome::kCancelled, Outcome::kCancelled},
         {"Anita", "Nina", "Ben", "(none)"},
         true,
         "Cancelled. The 2 competitor(s) added or updated before it are kept."},
        {"cancel at once",
         {Prompt::kCancel},
         {Outcome::kCancelled, Outcome::kCancelled, Outcome::kCancelled, Outcome::kCancelled},
         {"Anna", "(none)", "Ben", "(none)"},
         true,
         "Cancelled. The 0 competitor(s) added or updated before it are kept."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the server's run as scripted.
        m_echo.Comm().FindRun(kRun)->Detach(&m_observer);
        // The detach is dealt with before the observer is attached again; the second Answer then
        // brings the scripted list anew.
        m_echo.Answer();
        m_observer.Attach(m_echo.Comm().FindRun(kRun));
        m_echo.Answer();
        // Guards the reload: the case before may have left "Anita" here, and the expected names
        // would then mean nothing.
        ASSERT_EQ(FirstName(kRun, "7"), "Anna");
        m_prompt = ScriptedQuestionPrompt();
        m_prompt.answers = c.answers;
        // One transfer for the whole series, as the "to all" answer and the cancellation are kept
        // in it.
        CompetitorTransfer transfer = Transfer();
        std::vector<Outcome> outcomes;
        for (const CBaseCompetitor& source : series) {
            outcomes.push_back(transfer.Add(source, kRun, {}));
        }
        EXPECT_EQ(outcomes, c.outcomes);
        // An answer left over means that fewer questions came up than the case expects.
        EXPECT_TRUE(m_prompt.answers.empty()) << "every scripted answer was asked for";
        EXPECT_EQ(transfer.IsCancelled(), c.cancelled);
        if (c.cancelled) {
            EXPECT_EQ(transfer.CancelledText(), c.cancelledText);
        }
        // The journal still holds the messages of earlier cases, so the counts are taken before
        // the commit and compared as differences.
        const size_t additions = m_echo.JournalOf(DM_AddCompetitor).size();
        const size_t modifications = m_echo.JournalOf(DM_ModifyCompetitor).size();
        // A cancelled series is committed too, which is how the changes made before the Cancel are
        // kept. With "cancel at once" nothing is queued, and Commit must still return true.
        Commit(transfer);
        // One commit for the whole series: at most one message of each kind.
        EXPECT_LE(m_echo.JournalOf(DM_AddCompetitor).size() - additions, 1u);
        // At most one, not exactly one: "no to all" updates nobody and so needs no such message.
        EXPECT_LE(m_echo.JournalOf(DM_ModifyCompetitor).size() - modifications, 1u);
        std::vector<std::string> names;
        for (const char* registration : {"7", "R80", "12", "30"}) {
            names.push_back(FirstName(kRun, registration));
        }
        EXPECT_EQ(names, c.names);
    }
}

}  // namespace
