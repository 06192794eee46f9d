// The event tree's drops over a scripted result manager: runs and merges dragged onto groups,
// runs and merges of other groups and the top-level event, copied or moved; competitors dropped
// from a run onto a group by the transfer rules, with the operator's answers scripted, and a move
// closing the gaps it leaves on the source run's grid.
#include "console/events/EventTreeDrop.h"
#include "console/timing/IQuestionPrompt.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/VxObject.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/Merge.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyMerge.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "core/model/event.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/ScriptedQuestionPrompt.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kEvent = RMCommFixture::kEvent;
constexpr uint32_t kHeats = 0x80000010;
constexpr uint32_t kFinals = 0x80000011;
constexpr uint32_t kHeat = RMCommFixture::kRun;        // started, in the heats
constexpr uint32_t kFinal = RMCommFixture::kOtherRun;  // finished, in the finals
constexpr uint32_t kMerge = 0x20000001;                // in the heats
using Drop = EventTreeDrop;

class EventTreeDropTest : public ::testing::Test {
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
        for (const auto& [id, group] : {std::pair{kHeat, kHeats}, std::pair{kFinal, kFinals}}) {
            CModifyRun run;
            static_cast<CBaseRun&>(run) = *m_echo.Comm().FindRun(id);
            run.SetEventId(group);
            m_echo.Deliver(DM_ModifyRun, [&run](CVxBuffer& b) { WriteVxObject(b, run); });
        }
        CModifyMerge merge;
        static_cast<CBaseMerge&>(merge) = *m_echo.Comm().FindMerge(kMerge);
        merge.SetEventId(kHeats);
        m_echo.Deliver(DM_ModifyMerge, [&merge](CVxBuffer& b) { WriteVxObject(b, merge); });
        ASSERT_EQ(m_echo.Comm().FindRun(kHeat)->GetEventId(), kHeats);
        ASSERT_EQ(m_echo.Comm().FindMerge(kMerge)->GetEventId(), kHeats);

        m_echo.SetCompetitors(kHeat, {{1, "7", "Anna", "Berg", 1001},
                                      {2, "12", "Ben", "Cole", 1002},
                                      {3, "23", "Clara", "Dahl", 1003},
                                      {4, "31", "David", "Eck", 1004}});
        m_echo.SetCompetitors(kFinal, {{5, "44", "Eva", "Fink", 1005}});
        m_echo.SetCompetitors(kFinals, {{11, "7", "Anna", "Bergmann", 1001},
                                        {12, "23", "Clara", "Dahlberg", 1003},
                                        {13, "-?\?-", "- 1004 -", "", 1004, 0, {}, {}, ""}});
        m_lists.Attach(m_echo.Comm().FindRun(kHeat));
        m_lists.Attach(m_echo.Comm().FindRun(kFinal));
        m_lists.Attach(m_echo.Comm().FindEvent(kFinals));
        m_echo.Answer();
        ASSERT_EQ(m_echo.Comm().GetCompetitorCount(kFinals), 3u);
        Mark();
    }

    // What the comm sent since the last mark.
    void Mark() { m_mark = m_echo.Sent().size(); }
    std::vector<CMessage*> SentSinceMark() const {
        const std::vector<CMessage*> sent = m_echo.Sent();
        return {sent.begin() + static_cast<std::ptrdiff_t>(m_mark), sent.end()};
    }
    std::vector<uint16_t> IdsSinceMark() const {
        std::vector<uint16_t> ids;
        for (const CMessage* message : SentSinceMark()) {
            ids.push_back(message->GetId());
        }
        return ids;
    }

    std::vector<uint32_t> MenuIds(const std::vector<Drop::MenuItem>& menu) {
        std::vector<uint32_t> ids;
        for (const Drop::MenuItem& item : menu) {
            ids.push_back(item.enabled ? item.id : item.id + 1'000'000);
        }
        return ids;
    }
    // The runs of the group, by name.
    std::vector<std::string> RunsOf(uint32_t group) {
        std::vector<std::string> names;
        for (CRun* run = m_echo.Comm().GetFirstRun(); run != nullptr;
             run = m_echo.Comm().GetNextRun()) {
            if (run->GetEventId() == group) {
                names.push_back(run->GetRunName());
            }
        }
        return names;
    }

    EnglishLanguage m_english;
    ResultManagerEcho m_echo;
    CCompetitorsObserver m_lists;
    ScriptedQuestionPrompt m_answers;
    Drop m_drop{m_echo.Comm()};
    size_t m_mark = 0;
};

TEST_F(EventTreeDropTest, RunsAndMergesGoToTheGroupUnderTheItem) {
    // A run or merge item stands for its group; a top-level event is no target.
    EXPECT_EQ(m_drop.RecordTarget(kFinal), kFinals);
    EXPECT_EQ(m_drop.RecordTarget(kMerge), kHeats);
    EXPECT_EQ(m_drop.RecordTarget(kFinals), kFinals);
    EXPECT_EQ(m_drop.RecordTarget(kEvent), 0u);
    EXPECT_EQ(m_drop.RecordTarget(0x40000099), 0u);
    // No Copy Here for a merge.
    EXPECT_EQ(MenuIds(m_drop.RecordMenu(kHeat)),
              (std::vector<uint32_t>{Drop::kCopyHere, Drop::kMoveHere, 0, Drop::kCancel}));
    EXPECT_EQ(MenuIds(m_drop.RecordMenu(kMerge)),
              (std::vector<uint32_t>{Drop::kMoveHere, 0, Drop::kCancel}));

    const std::string heat = m_echo.Comm().FindRun(kHeat)->GetRunName();
    struct Case {
        const char* name;
        uint32_t dragged;
        uint32_t item;
        uint32_t choice;
        bool sent;
    };
    const Case nothing[] = {
        {"move into the own group", kHeat, kMerge, Drop::kMoveHere, false},
        {"onto the top-level event", kHeat, kEvent, Drop::kCopyHere, false},
        {"a merge cannot be copied", kMerge, kFinals, Drop::kCopyHere, false},
        {"cancel", kHeat, kFinals, Drop::kCancel, false},
    };
    for (const Case& c : nothing) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_drop.DropRecord(c.dragged, c.item, c.choice), c.sent);
        EXPECT_TRUE(IdsSinceMark().empty());
    }

    // A copy into the own group is a fresh "Copy of" run; into another group it keeps its name.
    ASSERT_TRUE(m_drop.DropRecord(kHeat, kHeats, Drop::kCopyHere));
    ASSERT_TRUE(m_drop.DropRecord(kHeat, kFinal, Drop::kCopyHere));
    m_echo.Answer();
    EXPECT_EQ(RunsOf(kHeats), (std::vector<std::string>{heat, "Copy of " + heat}));
    for (CRun* run = m_echo.Comm().GetFirstRun(); run != nullptr;
         run = m_echo.Comm().GetNextRun()) {
        if (run->GetId() != kHeat && run->GetRunName().find(heat) != std::string::npos) {
            EXPECT_EQ(run->GetFlags() & 0x07u, 0u)
                << run->GetRunName() << " neither runs nor ended";
        }
    }
    EXPECT_EQ(RunsOf(kFinals).size(), 2u);

    // Moves change the group.
    ASSERT_TRUE(m_drop.DropRecord(kHeat, kFinals, Drop::kMoveHere));
    ASSERT_TRUE(m_drop.DropRecord(kMerge, kFinal, Drop::kMoveHere));
    m_echo.Answer();
    EXPECT_EQ(m_echo.Comm().FindRun(kHeat)->GetEventId(), kFinals);
    EXPECT_EQ(m_echo.Comm().FindMerge(kMerge)->GetEventId(), kFinals);
}

TEST_F(EventTreeDropTest, CompetitorsFollowTheTransferRulesInOneCommit) {
    // From a finished run nothing can be moved.
    EXPECT_EQ(
        MenuIds(m_drop.CompetitorMenu(kFinal)),
        (std::vector<uint32_t>{Drop::kCopyHere, Drop::kMoveHere + 1'000'000, 0, Drop::kCancel}));
    EXPECT_FALSE(m_drop.IsCompetitorTarget(kEvent));
    EXPECT_TRUE(m_drop.IsCompetitorTarget(kFinals));
    EXPECT_EQ(m_drop.DropCompetitors(kFinal, {5}, kFinals, Drop::kMoveHere, m_answers, {}).added,
              0u);
    EXPECT_TRUE(IdsSinceMark().empty());

    // Anna and Clara are in the finals already: No to all skips both and the rest goes on; David
    // holds a transponder of the finals' placeholder, a conflict that is told.
    std::vector<std::string> told;
    m_answers.answers = {IQuestionPrompt::kNoToAll};
    const CompetitorTransfer::Summary summary = m_drop.DropCompetitors(
        kHeat, {1, 2, 3, 4}, kFinals, Drop::kMoveHere, m_answers,
        [&told](const std::string& text, const std::string&) { told.push_back(text); });
    EXPECT_EQ(m_answers.questions.size(), 1u);
    EXPECT_EQ(summary.added, 1u);
    EXPECT_EQ(summary.skipped, 2u);
    EXPECT_EQ(summary.refused, 1u);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "Transponder 1004 [-?\?- - 1004 -] is already in this group.");
    const std::vector<uint16_t> sent = IdsSinceMark();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), DM_AddCompetitor), 1);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), DM_DeleteCompetitor), 1);
    m_echo.Answer();
    // Ben moved; the others stay in the heat.
    EXPECT_NE(m_echo.Comm().FindCompetitorByText(kFinals, "12"), nullptr);
    EXPECT_EQ(m_echo.Comm().FindCompetitor(kHeat, 2), nullptr);
    EXPECT_NE(m_echo.Comm().FindCompetitor(kHeat, 1), nullptr);

    // Yes, then Cancel: Anna's update is kept and committed, and the text says so.
    m_answers.answers = {IQuestionPrompt::kYes, IQuestionPrompt::kCancel};
    std::string cancelled;
    const CompetitorTransfer::Summary stopped = m_drop.DropCompetitors(
        kHeat, {1, 3, 4}, kFinals, Drop::kCopyHere, m_answers, {}, &cancelled);
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_EQ(stopped.updated, 1u);
    EXPECT_EQ(cancelled, "Cancelled. The 1 competitor(s) added or updated before it are kept.");
    m_echo.Answer();
    EXPECT_EQ(m_echo.Comm().FindCompetitorByText(kFinals, "7")->GetLastName(), "Berg");
    EXPECT_EQ(m_echo.Comm().FindCompetitorByText(kFinals, "23")->GetLastName(), "Dahlberg");
}

TEST_F(EventTreeDropTest, AMoveClosesTheGapsItLeavesOnTheSourceGrid) {
    // The heat's grid: Anna 1, Ben 2, Clara 3, David 4. Ben and Clara move to the final.
    m_echo.SetCompetitors(kHeat, {{1, "7", "Anna", "Berg", 1001, 1},
                                  {2, "12", "Ben", "Cole", 1002, 2},
                                  {3, "23", "Clara", "Dahl", 1003, 3},
                                  {4, "31", "David", "Eck", 1004, 4}});
    m_lists.Detach(m_echo.Comm().FindRun(kHeat));
    m_echo.Answer();
    m_lists.Attach(m_echo.Comm().FindRun(kHeat));
    m_echo.Answer();
    ASSERT_EQ(m_echo.Comm().FindCompetitor(kHeat, 4)->GetStartPosition(), 4);
    Mark();
    const CompetitorTransfer::Summary summary =
        m_drop.DropCompetitors(kHeat, {2, 3}, kFinal, Drop::kMoveHere, m_answers, {});
    EXPECT_EQ(summary.added, 2u);
    EXPECT_TRUE(m_answers.questions.empty());
    m_echo.Answer();
    EXPECT_EQ(m_echo.Comm().FindCompetitor(kHeat, 2), nullptr);
    EXPECT_EQ(m_echo.Comm().FindCompetitor(kHeat, 3), nullptr);
    // Anna keeps her place, David closes up behind her.
    EXPECT_EQ(m_echo.Comm().FindCompetitor(kHeat, 1)->GetStartPosition(), 1);
    EXPECT_EQ(m_echo.Comm().FindCompetitor(kHeat, 4)->GetStartPosition(), 2);

    // A copy leaves the source's grid as it was.
    Mark();
    EXPECT_EQ(m_drop.DropCompetitors(kHeat, {4}, kFinal, Drop::kCopyHere, m_answers, {}).added, 1u);
    const std::vector<uint16_t> sent = IdsSinceMark();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), DM_ModifyCompetitor), 0);
}

TEST_F(EventTreeDropTest, FiveHundredCompetitorsAreOneCommit) {
    std::vector<ResultManagerEcho::Competitor> many;
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < 500; ++i) {
        many.push_back({100 + i, std::to_string(100 + i), "Rider", std::to_string(i), 5000 + i});
        ids.push_back(100 + i);
    }
    m_echo.SetCompetitors(kHeat, many);
    m_lists.Detach(m_echo.Comm().FindRun(kHeat));
    m_echo.Answer();
    m_lists.Attach(m_echo.Comm().FindRun(kHeat));
    m_echo.Answer();
    ASSERT_EQ(m_echo.Comm().GetCompetitorCount(kHeat), 500u);
    Mark();
    const CompetitorTransfer::Summary summary =
        m_drop.DropCompetitors(kHeat, ids, kFinals, Drop::kCopyHere, m_answers, {});
    EXPECT_EQ(summary.added, 500u);
    const std::vector<CMessage*> sent = SentSinceMark();
    ASSERT_EQ(sent.size(), 1u) << "one message for the whole drop";
    EXPECT_EQ(sent[0]->GetId(), DM_AddCompetitor);
    RecordProperty("drop_bytes", static_cast<int>(sent[0]->GetLength()));
    m_echo.Answer();
    EXPECT_EQ(m_echo.Comm().GetCompetitorCount(kFinals), 503u);
}

}  // namespace
