// The copy competitors window's rules over a scripted result manager: the check marks of the
// selection tasks and clicks, the target list of the event's groups and runs, and the copy of the
// marked competitors into a run with the operator's answers scripted: duplicates updated or
// kept, transponder conflicts reported, the transponder reset, a group chosen as the target, and
// Cancel after two copies; a merge's rows as the source, into a run whose competitors are asked
// for first.
#include "console/events/CopyCompetitorsModel.h"
#include "console/timing/IQuestionPrompt.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/VxObject.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "core/model/event.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/ScriptedQuestionPrompt.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kEvent = RMCommFixture::kEvent;
constexpr uint32_t kHeats = 0x80000010;
constexpr uint32_t kFinals = 0x80000011;
// Both runs are there after Load, so SetUp modifies them, while the two groups have to be added.
constexpr uint32_t kHeat = RMCommFixture::kRun;
constexpr uint32_t kFinal = RMCommFixture::kOtherRun;
constexpr uint32_t kDay = 1'750'032'000;  // a midnight, universal time
using Model = CopyCompetitorsModel;
using Result = CopyCompetitorsModel::Result;

// Keeps the heat's competitors held for the whole test, while a test has to get the final's by
// choosing it or by a first Copy. Members are destroyed in reverse order, so the model and the
// observer go before the manager they work on.
class CopyCompetitorsModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_echo.Load();
        for (const auto& [id, name] : {std::pair{kHeats, "Heats"}, std::pair{kFinals, "Finals"}}) {
            CModifyEvent group;
            group.SetId(id);
            group.SetEventName(name);
            group.SetParentId(kEvent);
            m_echo.Deliver(DM_AddEvent, [&group](CVxBuffer& b) { WriteVxObject(b, group); });
        }
        // The type shows in the target's image: the heat with 1 is expected as a qualifying, the
        // final with 2 as a race.
        struct RunSetup {
            uint32_t id;
            uint32_t group;
            const char* name;
            uint32_t startSeconds;
            uint8_t type;
        };
        for (const RunSetup& setup :
             {RunSetup{kHeat, kHeats, "Heat 1", 9 * 3600, 1},
              RunSetup{kFinal, kFinals, "A Final", 14 * 3600 + 30 * 60, 2}}) {
            CModifyRun run;
            // Assigns just the base part of the held run, so what is not set below, such as its
            // state, is delivered back unchanged.
            static_cast<CBaseRun&>(run) = *m_echo.Comm().FindRun(setup.id);
            run.SetEventId(setup.group);
            run.SetRunName(setup.name);
            run.SetDateTime(kDay + setup.startSeconds);
            run.SetType(setup.type);
            m_echo.Deliver(DM_ModifyRun, [&run](CVxBuffer& b) { WriteVxObject(b, run); });
        }
        // David has no transponder and the other codes differ from each other, so a conflict can
        // come just from the final's list.
        m_echo.SetCompetitors(kHeat, {{1, "7", "Anna", "Berg", 1001},
                                      {2, "12", "Ben", "Cole", 1002},
                                      {3, "23", "Clara", "Dahl", 1003},
                                      {4, "31", "David", "Eck", 0},
                                      {5, "44", "Eva", "Fink", 1005}});
        // "12" is there already; "99" holds Clara's transponder.
        m_echo.SetCompetitors(kFinal,
                              {{20, "12", "Ben", "Colemann", 2012}, {21, "99", "Zoe", "Yu", 1003}});
        // Asks for the heat's competitors, the source of the copy; the Answer delivers them before
        // the model is built.
        m_lists.Attach(m_echo.Comm().FindRun(kHeat));
        m_echo.Answer();
        m_model = std::make_unique<Model>(Comm(), kEvent, kHeat);
        // Pairs of competitor id and qualification flag. David gets 2 because the qualified task
        // marks him, while IsQualified accepts 1 and refuses 2.
        m_model->SetRows({{1, 1}, {2, 1}, {3, 0}, {4, 2}, {5, 0}});
    }
    CRMComm& Comm() { return m_echo.Comm(); }
    // Finds the final among the targets and returns a copy, so callers can pass its address to
    // Choose and Copy after the target list is gone. When it is not listed, the test fails and an
    // empty target comes back.
    Model::Target FinalTarget() {
        for (const Model::Target& target : m_model->Targets()) {
            if (!target.group && target.id == kFinal) {
                return target;
            }
        }
        ADD_FAILURE() << "no final in the targets";
        return {};
    }
    // Runs a whole copy. Choosing the final and answering makes its competitors held, without
    // which Copy returns kNotReady. The reported texts are collected in m_reports, their second
    // string ignored. The second Answer delivers the replies to the changes, so InFinal sees the
    // outcome.
    Model::Outcome CopyToFinal(bool reset) {
        const Model::Target target = FinalTarget();
        m_model->Choose(&target);
        m_echo.Answer();
        const Model::Outcome outcome = m_model->Copy(
            &target, reset, m_answers,
            [this](const std::string& text, const std::string&) { m_reports.push_back(text); });
        m_echo.Answer();
        return outcome;
    }
    const CBaseCompetitor* InFinal(const std::string& registration) {
        return Comm().FindCompetitorByText(kFinal, registration);
    }
    // Gives 0 alike for no competitor, no transponders and a first transponder of 0, so tests that
    // expect 0 for a copied competitor first assert that it exists.
    uint32_t FirstTransponder(const CBaseCompetitor* competitor) {
        return competitor == nullptr || competitor->GetTransponders().empty()
                   ? 0
                   : competitor->GetTransponderAt(0);
    }

    EnglishLanguage m_english;
    ResultManagerEcho m_echo;
    CCompetitorsObserver m_lists;
    std::unique_ptr<Model> m_model;
    ScriptedQuestionPrompt m_answers;
    std::vector<std::string> m_reports;
};

TEST_F(CopyCompetitorsModelTest, TasksAndClicksSetTheMarks) {
    struct Case {
        int task;
        std::vector<uint32_t> marked;
    };
    // Ids equal row positions here, so even gives 2 and 4, counted from one. The qualified task
    // takes the flags 1 and 2, hence David beside Anna and Ben. Odd stands last because the steps
    // below start from its marks 1, 3 and 5.
    const Case cases[] = {
        {Model::kSelectAll, {1, 2, 3, 4, 5}}, {Model::kDeselectAll, {}},
        {Model::kSelectQualified, {1, 2, 4}}, {Model::kSelectEven, {2, 4}},
        {Model::kSelectOdd, {1, 3, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.task);
        m_model->RunTask(c.task);
        EXPECT_EQ(m_model->Marked(), c.marked);
        EXPECT_EQ(m_model->CurrentTask(), c.task);
    }
    // Adds 2 to the odd marks. A mark changed by hand no longer matches a task, so the current one
    // is dropped.
    m_model->Toggle(2);
    EXPECT_EQ(m_model->Marked(), (std::vector<uint32_t>{1, 2, 3, 5}));
    EXPECT_EQ(m_model->CurrentTask(), Model::kNoTask);
    // Takes 1 and 3 out of 1, 2, 3, 5 and leaves the others as they were.
    m_model->SetMarked({1, 3}, false);
    EXPECT_EQ(m_model->Marked(), (std::vector<uint32_t>{2, 5}));
    m_model->SetMarked({4}, true);
    EXPECT_EQ(m_model->Marked(), (std::vector<uint32_t>{2, 4, 5}));

    Model preselected(Comm(), kEvent, kHeat);
    preselected.SetRows(m_model->Rows());
    EXPECT_TRUE(preselected.Marked().empty());
    // Given as 5, 3 and returned as 3, 5: the marks do not keep the order in which they were
    // handed over.
    preselected.SetPreselected({5, 3});
    EXPECT_EQ(preselected.Marked(), (std::vector<uint32_t>{3, 5}));
    EXPECT_TRUE(Model::IsQualified({1, 1}));
    EXPECT_FALSE(Model::IsQualified({4, 2})) << "only the qualification mark shows black";
}

// The event itself is not a target. Each group is followed by its own run, and Finals precedes
// Heats although it was delivered later.
TEST_F(CopyCompetitorsModelTest, TheTargetsAreTheEventsGroupsWithTheirRuns) {
    const std::vector<Model::Target> targets = m_model->Targets();
    ASSERT_EQ(targets.size(), 4u);
    struct Expected {
        bool group;
        uint32_t id;
        std::string text;
        int image;
        int indent;
    };
    const Expected expected[] = {
        {true, kFinals, "Finals", 2, 0},
        {false, kFinal, "[14:30] A Final", 6 + 6, 3},  // finished race
        {true, kHeats, "Heats", 2, 0},
        {false, kHeat, "[09:00] Heat 1", 5 + 3, 3},  // running qualifying
    };
    for (size_t i = 0; i < targets.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(targets[i].group, expected[i].group);
        EXPECT_EQ(targets[i].id, expected[i].id);
        EXPECT_EQ(targets[i].text, expected[i].text);
        EXPECT_EQ(targets[i].image, expected[i].image);
        EXPECT_EQ(targets[i].indent, expected[i].indent);
    }
}

// The five rows end as follows: Anna, David and Eva are added, Ben is a duplicate and updated on
// the Yes, and Clara is refused because Zoe holds 1003 in the final. A refusal is reported and
// does not stop the rows after it.
TEST_F(CopyCompetitorsModelTest, ACopyUpdatesDuplicatesOnYesAndRefusesConflicts) {
    m_model->RunTask(Model::kSelectAll);
    m_answers.answers = {IQuestionPrompt::kYes};
    const Model::Outcome outcome = CopyToFinal(false);
    EXPECT_EQ(outcome.result, Result::kDone);
    EXPECT_EQ(outcome.summary.added, 3u);
    EXPECT_EQ(outcome.summary.updated, 1u);
    EXPECT_EQ(outcome.summary.refused, 1u);
    ASSERT_EQ(m_answers.questions.size(), 1u);
    EXPECT_NE(m_answers.questions[0].find("12"), std::string::npos);
    ASSERT_EQ(m_reports.size(), 1u) << "Clara's transponder is Zoe's";
    EXPECT_NE(m_reports[0].find("99"), std::string::npos);
    EXPECT_EQ(InFinal("23"), nullptr);
    EXPECT_EQ(FirstTransponder(InFinal("7")), 1001u);
    EXPECT_EQ(InFinal("12")->GetLastName(), "Cole");
    // Without the reset an update replaces the transponder as well: 2012 becomes 1002.
    EXPECT_EQ(FirstTransponder(InFinal("12")), 1002u);
    // David has no transponder: nothing to conflict.
    ASSERT_NE(InFinal("31"), nullptr);
    EXPECT_EQ(FirstTransponder(InFinal("31")), 0u);
}

// The same rows and answer as in the copy above, but with no transponder carried over Clara no
// longer collides with Zoe, so four are added and none is refused. The question about Ben still
// comes, as a duplicate does not depend on the transponder.
TEST_F(CopyCompetitorsModelTest, AResetCopiesWithoutTranspondersAndMeetsNoConflict) {
    m_model->RunTask(Model::kSelectAll);
    m_answers.answers = {IQuestionPrompt::kYes};
    const Model::Outcome outcome = CopyToFinal(true);
    EXPECT_EQ(outcome.result, Result::kDone);
    EXPECT_EQ(outcome.summary.added, 4u);
    EXPECT_EQ(outcome.summary.updated, 1u);
    EXPECT_EQ(outcome.summary.refused, 0u);
    EXPECT_TRUE(m_reports.empty());
    for (const char* registration : {"7", "23", "31", "44"}) {
        SCOPED_TRACE(registration);
        ASSERT_NE(InFinal(registration), nullptr);
        EXPECT_EQ(FirstTransponder(InFinal(registration)), 0u);
    }
    EXPECT_EQ(InFinal("12")->GetLastName(), "Cole");
    EXPECT_EQ(FirstTransponder(InFinal("12")), 2012u) << "the duplicate keeps its own";
    EXPECT_EQ(FirstTransponder(InFinal("99")), 1003u);
}

TEST_F(CopyCompetitorsModelTest, AGroupOrNoTargetLeavesTheWindowOpenWithoutChanges) {
    m_model->RunTask(Model::kSelectAll);
    // Taken before Choose, so the comparison below also shows that choosing a group asks for
    // nothing.
    const size_t sent = m_echo.Sent().size();
    const std::vector<Model::Target> targets = m_model->Targets();
    ASSERT_TRUE(targets.front().group);
    m_model->Choose(&targets.front());
    EXPECT_EQ(m_model->ChosenRun(), 0u);
    EXPECT_EQ(m_model->Copy(&targets.front(), false, m_answers, {}).result, Result::kStayOpen);
    EXPECT_EQ(m_model->Copy(nullptr, false, m_answers, {}).result, Result::kStayOpen);
    EXPECT_EQ(m_echo.Sent().size(), sent);
    EXPECT_TRUE(m_answers.questions.empty());
}

TEST_F(CopyCompetitorsModelTest, CancelAfterTwoCopiesKeepsThemAndSaysSo) {
    // The copy follows this order: Anna and David are added, the question about Ben is cancelled,
    // and Clara and Eva are not reached. Two additions make the 2 in the message.
    m_model->SetRows({{1, 1}, {4, 2}, {2, 1}, {3, 0}, {5, 0}});
    m_model->RunTask(Model::kSelectAll);
    m_answers.answers = {IQuestionPrompt::kCancel};
    const Model::Outcome outcome = CopyToFinal(false);
    EXPECT_EQ(outcome.result, Result::kCancelled);
    EXPECT_EQ(outcome.summary.added, 2u);
    EXPECT_EQ(outcome.message,
              "Cancelled. The 2 competitor(s) added or updated before it are kept.");
    EXPECT_NE(InFinal("7"), nullptr);
    EXPECT_NE(InFinal("31"), nullptr);
    EXPECT_EQ(InFinal("44"), nullptr) << "nothing after the Cancel";
    EXPECT_EQ(InFinal("12")->GetLastName(), "Colemann");
}

TEST_F(CopyCompetitorsModelTest, YesToAllAndNoToAllAnswerTheRestOfTheSeries) {
    // Leaves Zoe out and gives the final two duplicates, Ben and Eva. Anna, who is new, is placed
    // last in the rows to show that the series goes on after them.
    m_echo.SetCompetitors(kFinal,
                          {{20, "12", "Ben", "Colemann", 2012}, {22, "44", "Eva", "Finkel", 2044}});
    m_model->SetRows({{2, 1}, {5, 0}, {1, 0}});
    m_model->RunTask(Model::kSelectAll);
    struct Case {
        int32_t answer;
        const char* ben;
        const char* eva;
    };
    // No to all has to run first, as it leaves Colemann and Finkel for the second pass to change.
    // That first pass adds Anna, so in the second she is a duplicate too and falls under the same
    // Yes to all.
    const Case cases[] = {{IQuestionPrompt::kNoToAll, "Colemann", "Finkel"},
                          {IQuestionPrompt::kYesToAll, "Cole", "Fink"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // The prompt lives across both passes, so its questions are cleared to count one per pass.
        m_answers.questions.clear();
        m_answers.answers = {c.answer};
        const Model::Outcome outcome = CopyToFinal(false);
        EXPECT_EQ(outcome.result, Result::kDone);
        EXPECT_EQ(m_answers.questions.size(), 1u) << "asked once for the series";
        EXPECT_EQ(InFinal("12")->GetLastName(), c.ben);
        EXPECT_EQ(InFinal("44")->GetLastName(), c.eva);
        EXPECT_NE(InFinal("7"), nullptr) << "No to all goes on with the others";
    }
}

// The source is a merge, whose rows are not competitors of a run. None of the marked numbers is in
// the final, so no answer is scripted.
TEST_F(CopyCompetitorsModelTest, AMergesRowsAreCopiedAsNewCompetitors) {
    constexpr uint32_t kMerge = 0x20000001;
    ASSERT_NE(Comm().FindMerge(kMerge), nullptr);
    m_echo.SetMergeRows(kMerge, {{31, 1, "7", "Anna", "Berg", 20.0, ""},
                                 {32, 2, "88", "Hugo", "Ilm", 18.0, ""},
                                 {33, 3, "89", "Ida", "Jung", 16.0, ""}});
    Model merged(Comm(), kEvent, kMerge);
    m_echo.Answer();
    ASSERT_NE(Comm().FindMerge(kMerge)->FindRow(32), nullptr) << "the source's rows are kept";
    // Flags Anna and Hugo but not Ida, so the qualified task leaves 89 out.
    merged.SetRows({{31, 1}, {32, 1}, {33, 0}});
    merged.RunTask(Model::kSelectQualified);
    // Taken from the fixture's model, which has the same event and therefore the same targets. The
    // target is not passed to Choose, so the final's competitors have not been asked for when Copy
    // is first called.
    const Model::Target target = FinalTarget();
    // The final's competitors are not held yet: they are asked for, nothing is copied.
    EXPECT_EQ(merged.Copy(&target, false, m_answers, {}).result, Result::kNotReady);
    m_echo.Answer();
    const std::vector<std::string> opened = m_echo.JournalOf(DM_OpenRun);
    ASSERT_FALSE(opened.empty());
    // The run asked for last is the final, found by its id in hexadecimal.
    EXPECT_NE(opened.back().find("40000002"), std::string::npos);
    // The same call again, now that the Answer has brought in the final's competitors; the first
    // one left nothing behind that changes the result.
    const Model::Outcome outcome = merged.Copy(&target, false, m_answers, {});
    m_echo.Answer();
    EXPECT_EQ(outcome.result, Result::kDone);
    EXPECT_EQ(outcome.summary.added, 2u);
    const CBaseCompetitor* hugo = nullptr;
    // Walks the final's whole list without stopping at Hugo, because it also checks that 89
    // appears nowhere. He is matched by number, as the rows above are scripted without a
    // registration.
    for (CBaseCompetitor* c = Comm().GetFirstCompetitor(kFinal); c != nullptr;
         c = Comm().GetNextCompetitor(kFinal)) {
        if (c->GetNumber() == "88") {
            hugo = c;
        }
        EXPECT_NE(c->GetNumber(), "89") << "not marked";
    }
    ASSERT_NE(hugo, nullptr);
    EXPECT_EQ(hugo->GetLastName(), "Ilm");
}

}  // namespace
