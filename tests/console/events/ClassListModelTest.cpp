// The class lists' rules over a scripted result manager: the item text, deleting a class with its
// competitors (letter case counts), a class given by a drop, and the database list's filter that
// waits until the selection has rested for 100 ms on a manual clock.
#include "console/events/ClassListModel.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/ManualClock.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/event.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks how classes are counted, deleted and given to competitors, and when a changed selection
// may refilter the list. The store tests work on eight database competitors: a call returns how
// many competitors it covers, and its message shows in the journal once Answer has run. The filter
// test leaves the store alone and feeds times from a manual clock to a model object, which
// remembers the selection it last applied.
constexpr uint32_t kDatabase = 0x80000000;
using Names = std::vector<std::string>;
using Ids = std::vector<uint32_t>;

class ClassListModelTest : public ::testing::Test {
protected:
    // Ids 1 to 5 are Junior, 6 is junior, and 7 and 8 are Senior; the expected id lists below rest
    // on this.
    void SetUp() override {
        m_echo.Load();
        std::vector<ResultManagerEcho::Competitor> database;
        for (uint32_t id = 1; id <= 5; ++id) {
            database.push_back(
                {id, std::to_string(id), "Junior", "Rider", 1000 + id, 0, {}, "Junior"});
        }
        database.push_back({6, "6", "Lower", "Case", 1006, 0, {}, "junior"});
        database.push_back({7, "7", "Sam", "Senior", 1007, 0, {}, "Senior"});
        database.push_back({8, "8", "Sue", "Senior", 1008, 0, {}, "Senior"});
        m_echo.SetCompetitors(kDatabase, database);
        m_lists.Attach(m_echo.Comm().FindEvent(kDatabase));
        m_echo.Answer();
        // A fatal failure in SetUp keeps the test body from running, so no test works on a
        // half-filled store.
        ASSERT_EQ(m_echo.Comm().GetCompetitorCount(kDatabase), 8u);
    }
    // Counts messages, not competitors: five competitors deleted in one commit count as 1.
    size_t Sent(uint16_t id) const { return m_echo.JournalOf(id).size(); }

    EnglishLanguage m_english;
    ResultManagerEcho m_echo;
    CCompetitorsObserver m_lists;
};

TEST_F(ClassListModelTest, AClassGoesWithItsCompetitorsAndTheQuestionSaysHowMany) {
    EXPECT_EQ(ClassListModel::ItemText("Junior", 5), "Junior (5)");
    CRMComm& comm = m_echo.Comm();
    EXPECT_EQ(ClassListModel::CompetitorsOf(comm, kDatabase, {"Junior"}), (Ids{1, 2, 3, 4, 5}));
    EXPECT_EQ(ClassListModel::CompetitorsOf(comm, kDatabase, {"junior"}), (Ids{6}));
    EXPECT_EQ(ClassListModel::DeleteQuestion(5),
              "Delete the selected class(es)? Their 5 competitor(s) are deleted with them.");
    // The result is the number of competitors, known at once, although nothing has reached the
    // journal yet.
    EXPECT_EQ(ClassListModel::DeleteClasses(comm, kDatabase, {"Junior"}), 5u);
    EXPECT_EQ(Sent(DM_DeleteCompetitor), 0u) << "not read by the server yet";
    m_echo.Answer();
    EXPECT_EQ(Sent(DM_DeleteCompetitor), 1u) << "one commit";
    EXPECT_EQ(comm.GetCompetitorCount(kDatabase), 3u);
    EXPECT_NE(comm.FindCompetitor(kDatabase, 6), nullptr) << "junior is another class";
    // A class nobody has deletes nothing and sends nothing.
    EXPECT_EQ(ClassListModel::DeleteClasses(comm, kDatabase, {"Veteran"}), 0u);
    m_echo.Answer();
    // Still the one message from the first delete, as the journal keeps its entries.
    EXPECT_EQ(Sent(DM_DeleteCompetitor), 1u);
}

TEST_F(ClassListModelTest, ADropGivesTheClassInOneCommit) {
    CRMComm& comm = m_echo.Comm();
    // Id 99 does not exist and is left out of the count. Id 7 is already Senior but is counted, so
    // the result is the competitors found and not those whose class changed.
    EXPECT_EQ(ClassListModel::GiveClass(comm, {6, 7, 99}, "Senior"), 2u);
    m_echo.Answer();
    EXPECT_EQ(Sent(DM_ModifyCompetitor), 1u);
    EXPECT_EQ(comm.FindCompetitor(kDatabase, 6)->GetClass(), "Senior");
    EXPECT_EQ(ClassListModel::CompetitorsOf(comm, kDatabase, {"Senior"}), (Ids{6, 7, 8}));
}

TEST_F(ClassListModelTest, TheFilterWaitsUntilTheSelectionRests) {
    // In milliseconds from the start, the clicks fall at 0, 40 and 80, and the polls at 40, 80 and
    // 120. The later polls come at 179.999 and 180, which is 99.999 and 100 after the last click,
    // so the full delay itself is enough.
    CManualClock clock(1'000'000);
    ClassListModel model;
    const auto now = [&clock] { return clock.GetCounterTimeUs(); };
    // Three quick clicks: nothing until 100 ms after the last, then one refilter.
    for (const Names& selection : {Names{"Junior"}, Names{"Junior", "Senior"}, Names{"Senior"}}) {
        // Each change starts the wait again; counted from the first click, the third poll at 120
        // ms would already refilter.
        model.SelectionChanged(now());
        clock.Advance(40'000);
        EXPECT_FALSE(model.TakeSelection(now(), selection));
    }
    clock.Advance(59'999);
    EXPECT_FALSE(model.TakeSelection(now(), {"Senior"}));
    clock.Advance(1);
    EXPECT_TRUE(model.TakeSelection(now(), {"Senior"}));
    EXPECT_EQ(model.GetApplied(), Names{"Senior"});
    EXPECT_FALSE(model.TakeSelection(now(), {"Senior"})) << "once";

    struct Case {
        Names selected;
        bool refilters;
    };
    // The order of the rows matters: each is compared with the selection applied before it,
    // starting from the Senior taken above.
    const Case cases[] = {
        {{"Senior"}, false},            // the same classes
        {{"Senior", "Junior"}, true},   // one more
        {{"Junior", "Senior"}, false},  // the same in another order
        {{"junior", "Senior"}, true},   // letter case counts
        {{}, true},                     // none
    };
    for (const Case& c : cases) {
        model.SelectionChanged(now());
        clock.Advance(ClassListModel::kSelectionDelayUs);
        EXPECT_EQ(model.TakeSelection(now(), c.selected), c.refilters) << c.selected.size();
    }
}

}  // namespace
