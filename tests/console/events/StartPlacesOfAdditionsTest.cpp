// The start places of competitors that reach a run other than through the registration view's
// list: the event tree's drop of a group's competitors onto the run and the competitor database
// window's add to the chosen run. Two consoles on one server: the new competitors queue behind
// the highest place of the grid, completed by the console that added them and by no other.
#include "console/events/DatabaseListCommands.h"
#include "console/events/EventTreeDrop.h"
#include "console/events/StartPositions.h"
#include "console/timing/CompetitorTransfer.h"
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

#include <cstddef>
#include <deque>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// The competitor database is addressed by an event id like a group's, so SetUp can fill it and
// attach to it with the same calls.
constexpr uint32_t kDatabase = DatabaseListCommands::kDatabase;
constexpr uint32_t kGroup = 0x80000010;
constexpr uint32_t kRun = RMCommFixture::kRun;

// A console completing places on every change of the run's list, as the registration view does.
class Console : public CCompetitorsObserver {
public:
    explicit Console(ResultManagerEcho& echo) : echo(echo) {}
    // Every notification asks whether there are places to complete, but only a call that returns
    // true is counted. The count therefore tells which console did the work, however many
    // notifications each one got.
    void OnCompetitorsChanged(int32_t, CCompetitorsSubject*, int64_t) override {
        if (StartPositions::OnCompetitorsArrived(echo.Comm(), kRun)) {
            ++completions;
        }
    }
    // The run's places by registration (the start number here).
    std::map<std::string, int> Grid() {
        std::map<std::string, int> grid;
        for (const StartPositions::Entry& entry : StartPositions::Read(echo.Comm(), kRun)) {
            // Keyed by registration because the ids of added competitors are not chosen by the
            // test. Two competitors with the same registration would overwrite each other here, so
            // the test data keeps the numbers in the run distinct.
            grid[echo.Comm().FindCompetitor(kRun, entry.id)->GetRegistration()] = entry.position;
        }
        return grid;
    }
    // A running total since the store was made, so a test compares it with a value taken earlier
    // rather than with zero.
    size_t Modifications() const { return echo.JournalOf(DM_ModifyCompetitor).size(); }

    ResultManagerEcho& echo;
    int completions = 0;
};

class StartPlacesOfAdditionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both consoles get identical data under identical ids before they are joined, so a later
        // difference between their grids can only come from the test's own action.
        for (ResultManagerEcho* echo : {&m_first, &m_second}) {
            echo->Load();
            CModifyEvent group;
            group.SetId(kGroup);
            group.SetEventName("Heats");
            group.SetParentId(RMCommFixture::kEvent);
            echo->Deliver(DM_AddEvent, [&group](CVxBuffer& b) { WriteVxObject(b, group); });
            CModifyRun run;
            // The stored run is copied before its group is changed, so the message moves the run
            // under "Heats" and leaves its other base fields as they were.
            static_cast<CBaseRun&>(run) = *echo->Comm().FindRun(kRun);
            run.SetEventId(kGroup);
            echo->Deliver(DM_ModifyRun, [&run](CVxBuffer& b) { WriteVxObject(b, run); });
            // The same person has a different id in each list: Anna is 21 in the database and 31
            // in the group. The number 1001 is what her two entries share, and the run's entries
            // end with the start place.
            echo->SetCompetitors(kDatabase, {{21, "7", "Anna", "Berg", 1001},
                                             {22, "12", "Ben", "Cole", 1002},
                                             {23, "23", "Clara", "Dahl", 1003}});
            // Anna and Ben are in the group only; Clara and David in the run (places 1 and 3).
            echo->SetCompetitors(kGroup, {{31, "7", "Anna", "B.", 1001},
                                          {32, "12", "Ben", "C.", 1002},
                                          {33, "23", "Clara", "D.", 1003},
                                          {34, "31", "David", "E.", 1004}});
            echo->SetCompetitors(
                kRun, {{41, "23", "Clara", "D.", 1003, 1}, {42, "31", "David", "E.", 1004, 3}});
        }
        m_first.Join(m_second);
        for (auto [echo, lists] :
             {std::pair{&m_first, &m_firstLists}, std::pair{&m_second, &m_secondLists}}) {
            // These are plain observers without the completing override, so changes in the
            // database and the group never add to the completion counts.
            lists->Attach(echo->Comm().FindEvent(kDatabase));
            lists->Attach(echo->Comm().FindEvent(kGroup));
        }
        m_a.Attach(m_first.Comm().FindRun(kRun));
        m_b.Attach(m_second.Comm().FindRun(kRun));
        AnswerBoth();
        // A fatal failure here keeps the test body from running on an incomplete list; the
        // expected places hold only if both consoles start with Clara and David.
        ASSERT_EQ(m_first.Comm().GetCompetitorCount(kRun), 2u);
        ASSERT_EQ(m_second.Comm().GetCompetitorCount(kRun), 2u);
    }
    void TearDown() override {
        // Claims belong to one console's comm, so each is released separately, and while the
        // stores that own the comms still exist.
        StartPositions::ReleaseAll(m_first.Comm());
        StartPositions::ReleaseAll(m_second.Comm());
    }
    void AnswerBoth() {
        // Answering one console can give the other something new to handle, such as a completed
        // place, so the rounds go on until neither had anything left. The sum makes both answer in
        // each round, where a logical or would skip the second.
        while (m_first.Answer() + m_second.Answer() > 0) {
        }
    }

    EnglishLanguage m_english;
    ResultManagerEcho m_first;
    ResultManagerEcho m_second;
    CCompetitorsObserver m_firstLists;
    CCompetitorsObserver m_secondLists;
    // The consoles hold references to the stores, so they must be declared after them: members are
    // built in this order and destroyed in reverse.
    Console m_a{m_first};
    Console m_b{m_second};
    FakeMessageBox m_box;
    ScriptedQuestionPrompt m_answers;
};

using Action = std::function<CompetitorTransfer::Summary(CRMComm&, IQuestionPrompt&, IMessageBox&)>;

// Fixes the drop to a copy and passes a callback that ignores its two strings, so a test judges
// the drop by the summary and the resulting lists.
CompetitorTransfer::Summary TreeDrop(CRMComm& comm, uint32_t sourceId,
                                     const std::vector<uint32_t>& ids, uint32_t targetId,
                                     IQuestionPrompt& prompt) {
    return EventTreeDrop(comm).DropCompetitors(sourceId, ids, targetId, EventTreeDrop::kCopyHere,
                                               prompt,
                                               [](const std::string&, const std::string&) {});
}

// One way of adding competitors. The name becomes the suffix of the test's name, and the common
// signature lets one test body run each way; an action ignores the arguments it has no use for.
struct Addition {
    const char* name;
    Action action;
};

// Both rows add Anna first and Ben second, though from different lists with different ids, so a
// single expected grid fits both.
const Addition kAdditions[] = {
    // The group's Anna and Ben dropped onto the run in the event tree.
    {"TreeDrop",
     [](CRMComm& comm, IQuestionPrompt& prompt, IMessageBox&) {
         return TreeDrop(comm, kGroup, {31, 32}, kRun, prompt);
     }},
    // The database's Anna and Ben added to the chosen run from the database window.
    {"DatabaseAdd",
     [](CRMComm& comm, IQuestionPrompt& prompt, IMessageBox& box) {
         return DatabaseListCommands::AddToTarget(comm, kRun, {21, 22}, prompt, box, nullptr);
     }},
};

// The parameter is an index into kAdditions, not the addition itself.
class StartPlacesOfAdditionTest : public StartPlacesOfAdditionsTest,
                                  public ::testing::WithParamInterface<size_t> {};

TEST_P(StartPlacesOfAdditionTest, NewCompetitorsQueueBehindTheGridFromTheAddingConsoleOnly) {
    // Taken before the action, so anything the second console sends in response to the arrivals
    // shows up as a difference.
    const size_t bModifications = m_b.Modifications();
    // No answers are scripted: neither Anna nor Ben is in the run yet, so there is no existing
    // entry to ask about.
    const CompetitorTransfer::Summary summary =
        kAdditions[GetParam()].action(m_first.Comm(), m_answers, m_box);
    EXPECT_EQ(summary.added, 2u);
    AnswerBoth();

    // Behind the highest place (3) in the order of the additions: not left at 0, and not in the
    // gap at 2.
    const std::map<std::string, int> expected = {{"7", 4}, {"12", 5}, {"23", 1}, {"31", 3}};
    EXPECT_EQ(m_a.Grid(), expected);
    EXPECT_EQ(m_b.Grid(), expected) << "the other console sees the same grid";
    // Two competitors were added but the places were completed once: the one call gave out both 4
    // and 5, and notifications after it found nothing to do.
    EXPECT_EQ(m_a.completions, 1);
    EXPECT_EQ(m_b.completions, 0);
    EXPECT_EQ(m_b.Modifications(), bModifications) << "the other console sent nothing";
    EXPECT_FALSE(StartPositions::IsClaimed(m_first.Comm(), kRun)) << "the claim is settled";
}

// The range ends at the table's size, so a new row in kAdditions is tested without a change here.
INSTANTIATE_TEST_SUITE_P(Additions, StartPlacesOfAdditionTest,
                         ::testing::Range<size_t>(0, std::size(kAdditions)),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             // The framework accepts only letters, digits and underscores in these
                             // names and needs them to be unique, which binds the names in the
                             // table.
                             return std::string(kAdditions[info.param].name);
                         });

// The cases run one after another on the same two consoles, so each starts from what the one
// before left. That works because none of them adds anybody to the run, which the final count
// confirms.
TEST_F(StartPlacesOfAdditionsTest, AdditionsOfNobodyOrToAGroupLeaveNoClaim) {
    struct Case {
        const char* what;
        std::function<void(CRMComm&, IQuestionPrompt&, IMessageBox&)> action;
        std::deque<int32_t> answers;
    };
    // The expected answers are part of each case: one for a competitor already in the target, none
    // for database id 99, which is in no list and so raises no question.
    const Case cases[] = {
        {"the tree's drop of Clara onto the run she is in, not updated",
         [](CRMComm& comm, IQuestionPrompt& prompt, IMessageBox&) {
             TreeDrop(comm, kGroup, {33}, kRun, prompt);
         },
         {IQuestionPrompt::kNo}},
        {"the database window's add of Clara to the run she is in, not updated",
         [](CRMComm& comm, IQuestionPrompt& prompt, IMessageBox& box) {
             DatabaseListCommands::AddToTarget(comm, kRun, {23}, prompt, box, nullptr);
         },
         {IQuestionPrompt::kNo}},
        {"the tree's drop of Clara onto the run she is in, updated",
         [](CRMComm& comm, IQuestionPrompt& prompt, IMessageBox&) {
             TreeDrop(comm, kGroup, {33}, kRun, prompt);
         },
         {IQuestionPrompt::kYes}},
        {"the database window's add of a competitor that is gone",
         [](CRMComm& comm, IQuestionPrompt& prompt, IMessageBox& box) {
             DatabaseListCommands::AddToTarget(comm, kRun, {99}, prompt, box, nullptr);
         },
         {}},
        {"the tree's drop of the run's Clara onto the group, updated",
         [](CRMComm& comm, IQuestionPrompt& prompt, IMessageBox&) {
             TreeDrop(comm, kRun, {41}, kGroup, prompt);
         },
         {IQuestionPrompt::kYes}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_answers.answers = c.answers;
        c.action(m_first.Comm(), m_answers, m_box);
        // The claims are looked at only after the messages have gone round, so an update's echo
        // has had its chance to settle or disturb them.
        AnswerBoth();
        // An answer left over would mean that the question was never put, and the case would then
        // pass without having tested the refusal or the update.
        EXPECT_TRUE(m_answers.answers.empty()) << "the operator was asked";
        EXPECT_FALSE(StartPositions::IsClaimed(m_first.Comm(), kRun));
        EXPECT_FALSE(StartPositions::IsClaimed(m_first.Comm(), kGroup));
    }
    EXPECT_EQ(m_first.Comm().GetCompetitorCount(kRun), 2u);
    // Neither count can be negative, so a sum of zero proves that neither console completed
    // anything.
    EXPECT_EQ(m_a.completions + m_b.completions, 0);
}

}  // namespace
