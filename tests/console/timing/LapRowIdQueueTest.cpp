// The queue of passing ids behind the operator's question dialogs, over a real lap view of a
// scripted result manager: order and de-duplication, rows that leave the view, reloads, a gone
// view, and rows that changed under the keep rule.
#include "console/timing/LapRowIdQueue.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRun = RMCommFixture::kRun;
constexpr int64_t kSecond = 1'000'000;
constexpr int64_t kTen = 36'000 * kSecond;
constexpr uint32_t kManual = CRMLapViewRow::kKindManual;

using Ids = std::vector<uint32_t>;

// Rows without a competitor get transponder 9991, which neither of the two competitors carries, so
// they stay unassigned. The others match the 1001 and 1002 of SetUp.
RMLapRow Passing(uint32_t id, int64_t seconds, int32_t competitor, uint32_t kind = 0) {
    return LapRow(id, kTen + seconds * kSecond, competitor, kind,
                  competitor > 0 ? 1000 + static_cast<uint32_t>(competitor) : 9991);
}

// Ids rise with the passing times, so the view's order is 1 to 5. Row 3 is the manual passing
// without competitor that the rules of a later test would admit.
std::vector<RMLapRow> FiveRows() {
    return {Passing(1, 1, 1), Passing(2, 2, 2), Passing(3, 3, -1, kManual), Passing(4, 4, 1),
            Passing(5, 5, 2)};
}

class LapRowIdQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_echo.Load();
        m_echo.SetCompetitors(kRun,
                              {{1, "7", "Anna", "Berg", 1001}, {2, "12", "Ben", "Cole", 1002}});
        m_echo.SetLapRows(kRun, FiveRows());
        m_view = m_echo.Comm().GetLapView(kRun, 0);
        // The listener is set before Follow, so it may hear of the first load as well. The record
        // is emptied at the end, and each test starts with its own changes only.
        m_queue.SetListener([this] { heard.push_back(m_queue.GetCount()); });
        m_queue.Follow(m_view);
        m_echo.Answer();
        heard.clear();
    }

    ResultManagerEcho m_echo;
    // Declared after m_echo and therefore destroyed before it, so the queue can let go of the view
    // while the result manager still exists.
    LapRowIdQueue m_queue;
    CRMLapView* m_view = nullptr;
    // The count after each change the listener heard of.
    std::vector<size_t> heard;
};

TEST_F(LapRowIdQueueTest, KeepsArrivalOrderOnceEachAndFindsRowsInTheView) {
    ASSERT_EQ(m_view->GetRowCount(), 5u);
    EXPECT_TRUE(m_queue.Add(4));
    EXPECT_TRUE(m_queue.Add(2));
    EXPECT_FALSE(m_queue.Add(4)) << "held already";
    EXPECT_TRUE(m_queue.Add(3));
    EXPECT_EQ(m_queue.GetIds(), (Ids{4, 2, 3}));
    EXPECT_EQ(m_queue.GetFront(), 4u);
    EXPECT_EQ(m_queue.FindFront(), m_view->FindRow(4));
    EXPECT_EQ(m_queue.Find(3), m_view->FindRow(3));
    // Find answers only for ids in the queue; being in the view is not enough.
    EXPECT_EQ(m_queue.Find(1), nullptr) << "in the view but not queued";
    EXPECT_EQ(heard, (std::vector<size_t>{1, 2, 3})) << "the duplicate changed nothing";

    EXPECT_TRUE(m_queue.Remove(4));
    EXPECT_FALSE(m_queue.Remove(4));
    EXPECT_EQ(m_queue.GetFront(), 2u);
    // Queued again after it left, it goes to the end.
    EXPECT_TRUE(m_queue.Add(4));
    EXPECT_EQ(m_queue.GetIds(), (Ids{2, 3, 4}));
}

TEST_F(LapRowIdQueueTest, EveryNoticeOfTheViewPurgesWhatItMust) {
    struct Case {
        const char* what;
        std::function<void(ResultManagerEcho&, CRMLapView*)> notice;
        Ids left;
    };
    // An update keeps the ids that are still in its rows, so only 3 is left. A full list empties
    // the queue even for ids it contains, since the rows are loaded anew. A changed row stays as
    // long as no keep rule is set. Losing the server must be the last case, because it takes away
    // the view that the others use.
    const std::vector<Case> cases = {
        {"the server's update removes 2 and 4",
         [](ResultManagerEcho& echo, CRMLapView*) {
             echo.DeliverRows(RM_LapRowsUpdate,
                              {Passing(1, 1, 1), Passing(3, 3, -1, kManual), Passing(5, 5, 2)});
         },
         {3}},
        {"a full list, even with the same ids",
         [](ResultManagerEcho& echo, CRMLapView*) {
             echo.DeliverRows(RM_LapRows,
                              {Passing(2, 2, 2), Passing(3, 3, -1, kManual), Passing(4, 4, 1)});
         },
         {}},
        {"the view cleared", [](ResultManagerEcho&, CRMLapView* view) { view->ClearRows(); }, {}},
        {"a change without keep rule",
         [](ResultManagerEcho& echo, CRMLapView*) {
             echo.DeliverRows(RM_LapRowsChanged, {Passing(2, 2, 1)});
         },
         {2, 3, 4}},
        {"the server lost",
         [](ResultManagerEcho& echo, CRMLapView*) { echo.Comm().OnConnectionLost(); },
         {}},
    };
    for (const Case& c : cases) {
        // The view as it was, then 2, 3 and 4 waiting.
        m_echo.DeliverRows(RM_LapRows, FiveRows());
        ASSERT_EQ(m_view->GetRowCount(), 5u) << c.what;
        m_queue.Add(2);
        m_queue.Add(3);
        m_queue.Add(4);
        heard.clear();
        c.notice(m_echo, m_view);
        EXPECT_EQ(m_queue.GetIds(), c.left) << c.what;
        EXPECT_EQ(m_queue.GetCount(), c.left.size()) << c.what;
        // Three ids left means that nothing was purged, and then the listener must stay silent.
        // Otherwise it is called once per notice with the final count: the update that drops 2 and
        // 4 is heard as 1, not as 2 and then 1.
        if (c.left.size() != 3) {
            EXPECT_EQ(heard, (std::vector<size_t>{c.left.size()})) << c.what << ": heard once";
        } else {
            EXPECT_TRUE(heard.empty()) << c.what;
        }
        // In the full list case rows 2 and 4 are back in the view but no longer queued, and Find
        // must still give nothing for them.
        for (uint32_t id : {2u, 4u}) {
            if (m_queue.Contains(id)) {
                continue;
            }
            EXPECT_EQ(m_queue.Find(id), nullptr) << c.what << " row " << id;
        }
        // The lost server leaves an empty list, so this branch is skipped there and m_view is not
        // used once the view is gone.
        if (!c.left.empty()) {
            ASSERT_NE(m_queue.FindFront(), nullptr) << c.what;
            EXPECT_EQ(m_queue.FindFront(), m_view->FindRow(c.left.front())) << c.what;
        }
    }
    // After the server was lost the view is gone: nothing is looked up in it.
    EXPECT_EQ(m_queue.GetView(), nullptr);
    // Without a view an id can still be queued; it just has no row.
    EXPECT_TRUE(m_queue.Add(7));
    EXPECT_EQ(m_queue.Find(7), nullptr);
}

TEST_F(LapRowIdQueueTest, AdmitsAddedRowsAndDropsChangedOnesTheKeepRuleRefuses) {
    // Manual passings without competitor wait until someone is assigned to them.
    const auto unassigned = [](const CRMLapViewRow& row) {
        return row.IsManual() && row.GetCompetitorId() <= 0;
    };
    // The admit rule decides on rows newly added to the view, the keep rule on queued rows that
    // change. Row 7 has a competitor and is not admitted.
    m_queue.SetAdmitRule(unassigned);
    m_queue.SetKeepRule(unassigned);
    m_echo.DeliverRowAdded(Passing(6, 6, -1, kManual));
    m_echo.DeliverRowAdded(Passing(7, 7, 1));
    m_echo.DeliverRowAdded(Passing(8, 8, -1, kManual));
    EXPECT_EQ(m_queue.GetIds(), (Ids{6, 8})) << "the rows there before are not queued";
    // Delivered again as added, a row is not queued twice.
    m_echo.DeliverRowAdded(Passing(6, 6, -1, kManual));
    EXPECT_EQ(m_queue.GetIds(), (Ids{6, 8}));

    heard.clear();
    // 6 was assigned elsewhere; 8 changed but still waits; 3 changed but was never queued.
    m_echo.DeliverRows(RM_LapRowsChanged, {Passing(6, 6, 2, kManual), Passing(8, 9, -1, kManual),
                                           Passing(3, 3, 1, kManual)});
    EXPECT_EQ(m_queue.GetIds(), (Ids{8}));
    EXPECT_EQ(heard, (std::vector<size_t>{1}));
    EXPECT_EQ(m_queue.FindFront(), m_view->FindRow(8));
}

TEST_F(LapRowIdQueueTest, ManySingleRemovalsKeepTheOrderOfTheRest) {
    std::vector<RMLapRow> rows;
    for (uint32_t id = 1; id <= 300; ++id) {
        rows.push_back(Passing(id, id, 1));
    }
    m_echo.DeliverRows(RM_LapRows, rows);
    // Queued from 300 down to 1, against the order of the view, so a queue that fell back on the
    // view's order would be noticed.
    for (uint32_t id = 300; id >= 1; --id) {
        m_queue.Add(id);
    }
    // Every row of an odd id leaves, one update at a time.
    std::vector<RMLapRow> kept = rows;
    Ids expected;
    for (uint32_t id = 300; id >= 1; --id) {
        if (id % 2 == 0) {
            expected.push_back(id);
        }
    }
    // Each update lacks one more odd row than the one before, which makes 150 single removals from
    // all over the queue. What is left is 300, 298 and so on down to 2, still in the order of
    // arrival.
    for (uint32_t id = 1; id <= 300; id += 2) {
        std::erase_if(kept, [id](const RMLapRow& row) { return row.rowId == id; });
        m_echo.DeliverRows(RM_LapRowsUpdate, kept);
    }
    EXPECT_EQ(m_queue.GetIds(), expected);
    EXPECT_EQ(m_queue.GetFront(), 300u);
    EXPECT_EQ(m_queue.Find(299), nullptr);
    EXPECT_EQ(m_queue.Find(2), m_view->FindRow(2));
}

}  // namespace
