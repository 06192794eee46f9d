// Competitors dropped from the database onto the registration view's group or run, over a
// scripted result manager: a run's group takes them too without a question, No to all skips the
// duplicates and goes on, a drop without a group or run is refused with a message, and the new
// competitors of a run get their places behind the grid from this console.
#include "console/events/RegistrationDrop.h"
#include "console/events/StartPositions.h"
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
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/ScriptedQuestionPrompt.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t kDatabase = RegistrationDrop::kDatabase;
constexpr uint32_t kGroup = 0x80000010;
constexpr uint32_t kRun = RMCommFixture::kRun;

// Completes places on every change of the run's list, as the registration view does.
class RunList : public CCompetitorsObserver {
public:
    explicit RunList(CRMComm& comm) : comm(comm) {}
    void OnCompetitorsChanged(int32_t, CCompetitorsSubject*, int64_t) override {
        StartPositions::OnCompetitorsArrived(comm, kRun);
    }
    CRMComm& comm;
};

class RegistrationDropTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_echo.Load();
        CModifyEvent group;
        group.SetId(kGroup);
        group.SetEventName("Heats");
        group.SetParentId(RMCommFixture::kEvent);
        m_echo.Deliver(DM_AddEvent, [&group](CVxBuffer& b) { WriteVxObject(b, group); });
        CModifyRun run;
        static_cast<CBaseRun&>(run) = *m_echo.Comm().FindRun(kRun);
        run.SetEventId(kGroup);
        m_echo.Deliver(DM_ModifyRun, [&run](CVxBuffer& b) { WriteVxObject(b, run); });
        m_echo.SetCompetitors(kDatabase, {{21, "7", "Anna", "Berg", 1001},
                                          {22, "12", "Ben", "Cole", 1002},
                                          {23, "23", "Clara", "Dahl", 1003},
                                          {24, "31", "David", "Eck", 1004},
                                          {25, "44", "Eva", "Fink", 1005}});
        // Anna is in the group only; Clara and David in the run (places 1 and 3) and the group.
        m_echo.SetCompetitors(kGroup, {{31, "7", "Anna", "B.", 1001},
                                       {33, "23", "Clara", "D.", 1003},
                                       {34, "31", "David", "E.", 1004}});
        m_echo.SetCompetitors(
            kRun, {{41, "23", "Clara", "D.", 1003, 1}, {42, "31", "David", "E.", 1004, 3}});
        m_lists.Attach(m_echo.Comm().FindEvent(kDatabase));
        m_lists.Attach(m_echo.Comm().FindEvent(kGroup));
        m_run.Attach(m_echo.Comm().FindRun(kRun));
        m_echo.Answer();
        ASSERT_EQ(m_echo.Comm().GetCompetitorCount(kRun), 2u);
    }
    void TearDown() override { StartPositions::ReleaseAll(m_echo.Comm()); }

    const CBaseCompetitor* Find(uint32_t owner, const std::string& registration) {
        return m_echo.Comm().FindCompetitorByText(owner, registration);
    }

    EnglishLanguage m_english;
    ResultManagerEcho m_echo;
    CCompetitorsObserver m_lists;
    RunList m_run{m_echo.Comm()};
    FakeMessageBox m_box;
    ScriptedQuestionPrompt m_answers;
};

TEST_F(RegistrationDropTest, ACompetitorOfTheGroupJoinsTheRunAndUpdatesTheGroupUnasked) {
    const size_t additions = m_echo.JournalOf(DM_AddCompetitor).size();
    const CompetitorTransfer::Summary summary =
        RegistrationDrop::Drop(m_echo.Comm(), kRun, {21}, m_answers, m_box, nullptr);
    EXPECT_TRUE(m_answers.questions.empty());
    EXPECT_EQ(summary.added, 1u);
    m_echo.Answer();
    EXPECT_EQ(m_echo.JournalOf(DM_AddCompetitor).size() - additions, 1u)
        << "added to the run only; the group's Anna is updated";
    ASSERT_NE(Find(kRun, "7"), nullptr);
    EXPECT_EQ(Find(kGroup, "7")->GetLastName(), "Berg");
    EXPECT_EQ(m_echo.Comm().GetCompetitorCount(kGroup), 3u);
    // Behind the highest place (3), not at n + 1 - z = 3 where David stands.
    EXPECT_EQ(Find(kRun, "7")->GetStartPosition(), 4);
    EXPECT_FALSE(StartPositions::IsClaimed(m_echo.Comm(), kRun));
}

TEST_F(RegistrationDropTest, NoToAllSkipsTheDuplicatesAndGoesOn) {
    // Anna (new to the run), Clara (duplicate: No to all), Ben, David (duplicate: skipped
    // unasked), Eva.
    m_answers.answers = {IQuestionPrompt::kNoToAll};
    const CompetitorTransfer::Summary summary = RegistrationDrop::Drop(
        m_echo.Comm(), kRun, {21, 23, 22, 24, 25}, m_answers, m_box, nullptr);
    EXPECT_EQ(m_answers.questions.size(), 1u);
    EXPECT_EQ(summary.added, 3u);
    EXPECT_EQ(summary.skipped, 2u);
    m_echo.Answer();
    EXPECT_EQ(m_echo.Comm().GetCompetitorCount(kRun), 5u);
    EXPECT_EQ(Find(kRun, "23")->GetLastName(), "D.") << "the duplicate is left as it was";
    // New places in the order the server numbered the additions: the drop's order.
    EXPECT_EQ(Find(kRun, "7")->GetStartPosition(), 4);
    EXPECT_EQ(Find(kRun, "12")->GetStartPosition(), 5);
    EXPECT_EQ(Find(kRun, "44")->GetStartPosition(), 6);
}

TEST_F(RegistrationDropTest, WithoutAGroupOrRunTheDropIsRefused) {
    const size_t sent = m_echo.Sent().size();
    RegistrationDrop::Drop(m_echo.Comm(), RegistrationDrop::kNoOwner, {21}, m_answers, m_box,
                           nullptr);
    ASSERT_EQ(m_box.shown.size(), 1u);
    EXPECT_EQ(m_box.shown[0].caption, "Cannot add competitor");
    // Rows that are no database competitors add nothing, and leave no claim behind.
    RegistrationDrop::Drop(m_echo.Comm(), kRun, {99}, m_answers, m_box, nullptr);
    EXPECT_EQ(m_echo.Sent().size(), sent);
    EXPECT_FALSE(StartPositions::IsClaimed(m_echo.Comm(), kRun));
    // A group takes competitors without places.
    RegistrationDrop::Drop(m_echo.Comm(), kGroup, {22}, m_answers, m_box, nullptr);
    m_echo.Answer();
    ASSERT_NE(Find(kGroup, "12"), nullptr);
    EXPECT_EQ(Find(kGroup, "12")->GetStartPosition(), 0);
}

}  // namespace
