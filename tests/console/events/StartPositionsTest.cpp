// The start positions of a run's competitors: the grid kept after deletions, new competitors
// queued behind the highest place, and only the console that added them completing their places
// while another console on the same server sees them arrive.
#include "console/events/RegistrationCommands.h"
#include "console/events/StartPositions.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/ModifyCompetitor.h"
#include "core/model/Run.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRun = RMCommFixture::kRun;
using Entry = StartPositions::Entry;

// Keeps the order in which the changes come, so the comparisons below check that order as well as
// the values. No changes give an empty string.
std::string Show(const std::vector<StartPositions::Change>& changes) {
    std::string text;
    for (const StartPositions::Change& change : changes) {
        text += (text.empty() ? "" : " ") + std::to_string(change.id) + ":" +
                std::to_string(change.position);
    }
    return text;
}

TEST(StartPositionsRulesTest, DeletingKeepsTheGridsOrder) {
    struct Case {
        const char* what;
        std::vector<Entry> grid;
        std::vector<uint32_t> deleted;
        std::string changes;  // id:position, only those that change
    };
    // The remaining entries are ranked by place, then by id, with place 0 last, and numbered from
    // 1; only those whose number differs are reported. With places 1:0 2:3 3:0 4:1 the ranking is
    // 4, 2, 1, 3, so 4 keeps 1 while 2 gets 2, 1 gets 3 and 3 gets 4. For the doubled places, 5
    // goes ahead of 7 and becomes 1, and 7 already has its 2.
    const Case cases[] = {
        {"2 of 5: the others keep their order and close the gaps",
         {{1, 4}, {2, 2}, {3, 5}, {4, 1}, {5, 3}},
         {2, 5},
         "1:2 3:3"},  // 4 stays 1, 1 (was 4) becomes 2, 3 (was 5) becomes 3
        {"positions, not ids, give the order", {{10, 3}, {11, 2}, {12, 1}}, {11}, "10:2"},
        {"the last one deleted changes nothing", {{1, 1}, {2, 2}, {3, 3}}, {3}, ""},
        {"unplaced competitors follow the grid in id order",
         {{1, 0}, {2, 3}, {3, 0}, {4, 1}},
         {},
         "1:3 2:2 3:4"},
        {"doubled places are told apart by id", {{7, 2}, {5, 2}, {9, 1}}, {9}, "5:1"},
        {"an unknown id deletes nothing", {{1, 1}, {2, 2}}, {99}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Show(StartPositions::AfterDelete(c.grid, c.deleted)), c.changes) << c.what;
    }
}

TEST(StartPositionsRulesTest, NewCompetitorsQueueBehindTheHighestPlace) {
    struct Case {
        const char* what;
        std::vector<Entry> grid;
        std::string changes;
    };
    // Only entries at 0 receive a place, counted on from the highest one; unlike after a deletion,
    // gaps and doubles in the grid stay as they are. With places 1 and 3 taken, the next are 4 and
    // 5. In the last case 0xFFFE is 65534, so the first newcomer gets 65535 and the second gets
    // the same, because one more would wrap a 16-bit place to 0, which stands for unplaced.
    const Case cases[] = {
        {"two new behind 1 and 2, in id order", {{9, 0}, {1, 1}, {2, 2}, {5, 0}}, "5:3 9:4"},
        {"a gap in the grid is not filled twice", {{1, 1}, {2, 3}, {3, 0}, {4, 0}}, "3:4 4:5"},
        {"doubled places", {{1, 2}, {2, 2}, {3, 0}}, "3:3"},
        {"nobody placed yet", {{3, 0}, {1, 0}}, "1:1 3:2"},
        {"nothing new", {{1, 1}, {2, 2}}, ""},
        {"the last place stays the last", {{1, 0xFFFE}, {2, 0}, {3, 0}}, "2:65535 3:65535"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Show(StartPositions::Complete(c.grid)), c.changes) << c.what;
    }
}

// A console with the run's competitor list mirrored, completing places on every change of it
// as the registration view does.
class Console : public CCompetitorsObserver {
public:
    explicit Console(ResultManagerEcho& echo) : echo(echo) {}
    // Runs for changes of every kind, including renames and deletions, so it relies on
    // OnCompetitorsArrived to return false when there is nothing for this console to complete.
    void OnCompetitorsChanged(int32_t, CCompetitorsSubject*, int64_t) override {
        if (StartPositions::OnCompetitorsArrived(echo.Comm(), kRun)) {
            ++completions;
        }
    }
    // Keyed by id, which both consoles share for the same competitor, so the two grids can be
    // compared directly.
    std::map<uint32_t, int> Grid() {
        std::map<uint32_t, int> grid;
        for (const Entry& entry : StartPositions::Read(echo.Comm(), kRun)) {
            grid[entry.id] = entry.position;
        }
        return grid;
    }
    size_t Modifications() const { return echo.JournalOf(DM_ModifyCompetitor).size(); }

    ResultManagerEcho& echo;
    int completions = 0;
};

class StartPositionsTest : public ::testing::Test {
protected:
    // The places deliberately do not follow the ids: in grid order the competitors are 4, 2, 5, 1,
    // 3. Renumbering by id instead of by place would therefore give a different result.
    void SetUp() override {
        for (ResultManagerEcho* echo : {&m_first, &m_second}) {
            echo->Load();
            echo->SetCompetitors(kRun, {{1, "7", "Anna", "Berg", 1001, 4},
                                        {2, "12", "Ben", "Cole", 1002, 2},
                                        {3, "23", "Clara", "Dahl", 1003, 5},
                                        {4, "31", "David", "Eck", 1004, 1},
                                        {5, "44", "Eva", "Fink", 1005, 3}});
        }
        m_first.Join(m_second);
        m_a.Attach(m_first.Comm().FindRun(kRun));
        m_b.Attach(m_second.Comm().FindRun(kRun));
        m_first.Answer();
        m_second.Answer();
        ASSERT_EQ(m_first.Comm().GetCompetitorCount(kRun), 5u);
        ASSERT_EQ(m_second.Comm().GetCompetitorCount(kRun), 5u);
    }
    void TearDown() override {
        StartPositions::ReleaseAll(m_first.Comm());
        StartPositions::ReleaseAll(m_second.Comm());
    }
    void AnswerBoth() {
        // Repeats until a round in which neither console had anything to answer, since one
        // console's reply can cause traffic for the other.
        while (m_first.Answer() + m_second.Answer() > 0) {
        }
    }

    ResultManagerEcho m_first;
    ResultManagerEcho m_second;
    Console m_a{m_first};
    Console m_b{m_second};
};

TEST_F(StartPositionsTest, DeletingTwoOfFiveRenumbersTheRestInOneCommit) {
    // Marks the end of what SetUp sent; only the messages from here on belong to the deletion.
    const size_t mark = m_first.Sent().size();
    ASSERT_TRUE(RegistrationCommands::DeleteCompetitors(m_first.Comm(), kRun, {2, 5}));
    // The deletions and the renumbering went in one commit: one request number.
    std::set<int64_t> requests;
    std::vector<uint16_t> ids;
    // Read before any answers are delivered, so the messages counted are those of the command
    // itself.
    const std::vector<CMessage*> sent = m_first.Sent();
    for (size_t i = mark; i < sent.size(); ++i) {
        requests.insert(sent[i]->GetRequestTag());
        ids.push_back(sent[i]->GetId());
    }
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), DM_DeleteCompetitor), 1);
    // A single message carries both changed places, just as a single one carries both deletions.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), DM_ModifyCompetitor), 1);
    AnswerBoth();
    // Without 2 and 5 the grid order is 4, 1, 3: competitor 4 keeps place 1, 1 moves from 4 to 2,
    // and 3 moves from 5 to 3.
    const std::map<uint32_t, int> expected = {{1, 2}, {3, 3}, {4, 1}};
    EXPECT_EQ(m_a.Grid(), expected);
    EXPECT_EQ(m_b.Grid(), expected) << "the other console sees the same grid";
    EXPECT_EQ(m_a.completions + m_b.completions, 0);
}

TEST_F(StartPositionsTest, OnlyTheConsoleThatAddedCompletesThePlaces) {
    // Console A adds two competitors to the run; both consoles see them arrive without a place.
    StartPositions::Claim(m_first.Comm(), kRun);
    for (const char* number : {"51", "52"}) {
        // The new competitor is filled in through this pointer and sent by the commit below. No
        // place is set, so it arrives at 0 and is left for the claim to complete.
        CModifyCompetitor* added = m_first.Comm().NewCompetitor(kRun);
        ASSERT_NE(added, nullptr);
        added->SetNumber(number);
        added->SetRegistration(number);
    }
    ASSERT_TRUE(m_first.Comm().CommitChanges(0, 0));
    // Nothing has been answered yet, so the second console has not seen the additions and this
    // count is from before any reaction to them.
    const size_t bModifications = m_b.Modifications();
    AnswerBoth();

    EXPECT_EQ(m_a.completions, 1);
    EXPECT_EQ(m_b.completions, 0);
    EXPECT_EQ(m_b.Modifications(), bModifications) << "the other console sent nothing";
    EXPECT_FALSE(StartPositions::IsClaimed(m_first.Comm(), kRun)) << "the claim is settled";
    // The newcomers come back with the ids 1000 and 1001. The highest place was 5, so they get 6
    // and 7, and the first five keep theirs.
    const std::map<uint32_t, int> expected = {{1, 4}, {2, 2},    {3, 5},   {4, 1},
                                              {5, 3}, {1000, 6}, {1001, 7}};
    EXPECT_EQ(m_a.Grid(), expected);
    EXPECT_EQ(m_b.Grid(), expected);

    // A competitor the other console adds later is not completed by the first.
    CModifyCompetitor* later = m_second.Comm().NewCompetitor(kRun);
    later->SetNumber("60");
    later->SetRegistration("60");
    m_second.Comm().CommitChanges(0, 0);
    AnswerBoth();
    EXPECT_EQ(m_a.completions, 1);
    EXPECT_EQ(m_b.completions, 0);
    // The place stays 0 on purpose: the first console's claim was used up by its own additions,
    // and the second console never made one.
    EXPECT_EQ(m_a.Grid().at(1002), 0);
}

TEST_F(StartPositionsTest, AClaimWaitsForItsCompetitors) {
    StartPositions::Claim(m_first.Comm(), kRun);
    // A change that brings nobody new leaves the claim standing.
    CModifyCompetitor* renamed = m_first.Comm().ModifyCompetitor(kRun, 1);
    // Only the name changes, so the observer is notified but finds no competitor without a place.
    renamed->SetLastName("Bergmann");
    m_first.Comm().CommitChanges(0, 0);
    AnswerBoth();
    EXPECT_EQ(m_a.completions, 0);
    // The claim outlasts this test body and is dropped by TearDown.
    EXPECT_TRUE(StartPositions::IsClaimed(m_first.Comm(), kRun));
    // Claims are the console's own.
    EXPECT_FALSE(StartPositions::IsClaimed(m_second.Comm(), kRun));
}

}  // namespace
