/*
 * Checks that a row store keeps its rows in place while it grows and that each row's slots and
 * links stay its own. The tests add rows, mark them through the returned references, and read the
 * marks back later by index or by a kept pointer. Passings, section results and tables belong to
 * the test and are compared by address, so they must not move while a row points at them. The last
 * tests add truncation, clearing and an arena shared by several stores.
 */
#include "server/results/LapRowStore.h"

#include "core/foundation/BlockArena.h"
#include "core/model/BasePassing.h"
#include "core/model/BaseTimeline.h"
#include "server/results/LapRow.h"
#include "server/results/SectionResult.h"
#include "server/views/TheMatrix.h"
#include "tests/server/results/FakeResultTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace {

// More rows than the growing blocks and two full blocks after them hold.
constexpr size_t kRows = 250;

// The tiny track, with timelines added while the run goes on.
class GrowingTable : public FakeResultTable {
public:
    // Grows the timelines alone; the lap section count stays 2, so a test can see whether section
    // slots are still found behind a larger number of timeline slots.
    size_t GetTimelineCount() const override { return FakeResultTable::GetTimelineCount() + added; }
    size_t added = 0;
};

TEST(LapRowStoreTest, RowsStayWhereTheyAreWhileRowsAreAdded) {
    FakeResultTable table;
    CLapRowStore store;
    EXPECT_TRUE(store.empty());
    // The addresses are taken while the store is still growing; comparing them with later lookups
    // shows whether growth moved a row.
    std::vector<const CLapRow*> made;
    for (size_t i = 0; i < kRows; ++i) {
        CLapRow& row = store.Add(nullptr, 7, &table, nullptr);
        // The index is the row's mark, so a row at the right address but with overwritten content
        // is noticed too.
        row.SetLeaderLaps(static_cast<uint32_t>(i));
        made.push_back(&row);
    }
    ASSERT_EQ(store.size(), kRows);
    EXPECT_FALSE(store.empty());
    EXPECT_EQ(&store.front(), made.front());
    EXPECT_EQ(&store.back(), made.back());
    for (size_t i = 0; i < kRows; ++i) {
        EXPECT_EQ(&store[i], made[i]) << i;
        EXPECT_EQ(store[i].GetLeaderLaps(), i) << i;
    }
}

TEST(LapRowStoreTest, RowsTakeTheirLinksAndTheTrack) {
    FakeResultTable table;
    CLapRowStore store;
    const CLapRow& row = store.Add(nullptr, 7, &table, nullptr);
    EXPECT_EQ(row.GetCompetitorId(), 7);
    EXPECT_EQ(row.GetResultRow(), nullptr);
    EXPECT_EQ(row.GetTimelineCount(), 4u);
    EXPECT_EQ(row.GetSectionCount(), 2u);
    EXPECT_EQ(row.GetTrackLength(), FakeResultTable::kLength);
    // A passing id of -1 and an elapsed time of kNoTime mark a row that no passing has filled yet.
    EXPECT_EQ(row.GetPassingId(), -1);
    EXPECT_EQ(row.GetElapsedTime(), CLapRow::kNoTime);

    // Without a table a row has no slots.
    const CLapRow& bare = store.Add(nullptr, -1, nullptr, nullptr);
    EXPECT_EQ(bare.GetTimelineCount(), 0u);
    EXPECT_EQ(bare.GetTimelinePassing(0), nullptr);
}

TEST(LapRowStoreTest, EveryRowHasSlotsOfItsOwn) {
    FakeResultTable table;
    CLapRowStore store;
    std::vector<CBasePassing> passings;
    std::deque<CSectionResult> results;
    // Rows keep the addresses of these passings and a vector moves its elements when it outgrows
    // its room, so the room is taken up front. The deque needs no such step: adding at its end
    // leaves the existing elements where they are.
    passings.reserve(kRows);
    for (size_t i = 0; i < kRows; ++i) {
        CLapRow& row = store.Add(nullptr, 7, &table, nullptr);
        passings.emplace_back(static_cast<uint32_t>(i + 1));
        results.emplace_back(&table.sections[1], 7);
        // Each row fills its first and last slots, which border on its neighbours' slots.
        row.SetTimelinePassing(table.timelines[0], &passings.back());
        row.SetSectionResult(1, &results.back());
    }
    for (size_t i = 0; i < kRows; ++i) {
        const CLapRow& row = store[i];
        EXPECT_EQ(row.GetTimelinePassing(0), &passings[i]) << i;
        // The slots nobody filled must still be null; a slot position worked out wrongly would
        // show up here as a pointer of another row.
        EXPECT_EQ(row.GetTimelinePassing(3), nullptr) << i;
        EXPECT_EQ(row.GetSectionResult(0), nullptr) << i;
        EXPECT_EQ(row.GetSectionResult(1), &results[i]) << i;
    }
}

TEST(LapRowStoreTest, ARowMadeAfterTheTrackGrewHasEveryTimeline) {
    GrowingTable table;
    CLapRowStore store;
    CLapRow& before = store.Add(nullptr, 7, &table, nullptr);
    // Has to happen between the two Add calls: a row takes its slot count when it is made, so the
    // earlier row stays at 4 and the later ones get 4 + 2 = 6.
    table.added = 2;
    CLapRow& after = store.Add(nullptr, 7, &table, nullptr);
    // Made before the slots of the row ahead of it are written, so that a write running past that
    // row's end would land in this one and be seen below.
    CLapRow& next = store.Add(nullptr, 7, &table, nullptr);
    EXPECT_EQ(before.GetTimelineCount(), 4u);
    EXPECT_EQ(after.GetTimelineCount(), 6u);

    CBaseTimeline added;
    // Order 5 is the last of the six slots, 0 to 5, and exists only in the rows made after the
    // growth.
    added.SetOrder(5);
    const CBasePassing passing(11);
    CSectionResult result(&table.sections[0], 7);
    after.SetTimelinePassing(added, &passing);
    after.SetSectionResult(1, &result);
    EXPECT_EQ(after.GetTimelinePassing(5), &passing);
    EXPECT_EQ(after.GetSectionResult(1), &result);
    EXPECT_EQ(before.GetSectionResult(1), nullptr);
    EXPECT_EQ(next.GetTimelinePassing(5), nullptr);
    EXPECT_EQ(next.GetTimelinePassing(0), nullptr);
}

TEST(LapRowStoreTest, ClearTakesEveryRow) {
    FakeResultTable table;
    CLapRowStore store;
    for (size_t i = 0; i < kRows; ++i) {
        store.Add(nullptr, 7, &table, nullptr);
    }
    store.Clear();
    EXPECT_TRUE(store.empty());
    EXPECT_EQ(store.size(), 0u);
    // Another competitor than before the clearing, so a link left over from the old rows would
    // read 7 instead of 8.
    CLapRow& row = store.Add(nullptr, 8, &table, nullptr);
    EXPECT_EQ(store.size(), 1u);
    EXPECT_EQ(&store.front(), &row);
    EXPECT_EQ(row.GetCompetitorId(), 8);
}

}  // namespace

namespace {

// Rows share their links while those stay; a row keeps what it was made with (the track length
// too, so that its speed stays what it was).
TEST(LapRowStoreTest, EachRowKeepsTheLinksItWasMadeWith) {
    FakeResultTable table;
    FakeResultTable other;
    CTheMatrix rules;
    CLapRowStore store;
    struct Case {
        const char* what;
        const CResultTableInterface* table;
        const CTheMatrix* rules;
        double length;  // the table's length when the row is made
        int32_t competitor;
    };
    const Case cases[] = {
        {"the first row", &table, nullptr, 1.2, 7},
        {"the same again", &table, nullptr, 1.2, 7},
        {"a longer track", &table, nullptr, 3.4, 7},
        {"with rules", &table, &rules, 3.4, 7},
        {"another table", &other, &rules, 3.4, 7},
        {"another competitor", &other, &rules, 3.4, 8},
        {"back to the first length", &table, nullptr, 1.2, 7},
        {"no table at all", nullptr, nullptr, 0.0, -1},
    };
    std::vector<CLapRow*> rows;
    for (const Case& c : cases) {
        // A row takes the track length when it is made, so the length has to be set before Add.
        // The last case leaves both tables at 0.0; a row that asked its table again later would
        // then no longer give its 1.2 or 3.4.
        table.trackLength = c.length;
        other.trackLength = c.length;
        rows.push_back(&store.Add(nullptr, c.competitor, c.table, c.rules));
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->GetTrackLength(), cases[i].length) << cases[i].what;
        EXPECT_EQ(rows[i]->GetCompetitorId(), cases[i].competitor) << cases[i].what;
        EXPECT_EQ(rows[i]->GetResultRow(), nullptr) << cases[i].what;
        EXPECT_EQ(rows[i]->GetTimelineCount(), cases[i].table != nullptr ? 4u : 0u)
            << cases[i].what;
    }
    // Keeps the two rows of length 1.2; the pointers in rows from index 2 on must not be used
    // after this. The row added next has to get the new 5.0 while the kept row beside it stays at
    // 1.2.
    store.Truncate(2);
    table.trackLength = 5.0;
    EXPECT_EQ(store.Add(nullptr, 7, &table, nullptr).GetTrackLength(), 5.0);
    EXPECT_EQ(store[1].GetTrackLength(), 1.2);
}

// The stores of a run's competitors take their blocks from one arena, lap after lap in turn:
// no store's rows or slots overlap another's, through truncation and clearing, and the arena
// lasts as long as a store holds blocks of it. The rows are more than the arena takes from the
// general allocator: the later ones come from its chunks.
TEST(LapRowStoreTest, StoresOfOneArenaKeepTheirRowsApart) {
    constexpr size_t kArenaRows = 20000;
    FakeResultTable table;
    auto arena = std::make_shared<CBlockArena>();
    std::vector<std::unique_ptr<CLapRowStore>> stores;
    for (int32_t competitor = 0; competitor < 3; ++competitor) {
        stores.push_back(std::make_unique<CLapRowStore>(arena));
    }
    // From here on the stores alone keep the arena alive, before the first row has been added.
    arena.reset();
    // Rows hold addresses of these passings, and a deque leaves its elements in place while more
    // are added at the end.
    std::deque<CBasePassing> passings;
    // Adds one row to each store in turn rather than filling store by store, so that the blocks of
    // the three stores lie mixed in the arena.
    const auto fill = [&](size_t rows) {
        for (size_t i = 0; i < rows; ++i) {
            for (size_t s = 0; s < stores.size(); ++s) {
                CLapRow& row = stores[s]->Add(nullptr, static_cast<int32_t>(s), &table, nullptr);
                passings.emplace_back(static_cast<uint32_t>(passings.size() + 1));
                row.SetTimelinePassing(table.timelines[0], &passings.back());
                row.SetTimelinePassing(table.timelines[3], &passings.back());
            }
        }
    };
    // Each row had one passing of its own put in slots 0 and 3, so the two must still agree and
    // slot 1 must be null. An ASSERT in a lambda leaves the lambda only: the first bad row ends
    // this scan, and the test goes on.
    const auto expectKept = [&](const char* when) {
        for (size_t s = 0; s < stores.size(); ++s) {
            for (size_t i = 0; i < stores[s]->size(); ++i) {
                const CLapRow& row = (*stores[s])[i];
                ASSERT_EQ(row.GetCompetitorId(), static_cast<int32_t>(s)) << when << " " << i;
                ASSERT_NE(row.GetTimelinePassing(0), nullptr) << when << " " << i;
                ASSERT_EQ(row.GetTimelinePassing(0), row.GetTimelinePassing(3)) << when << " " << i;
                ASSERT_EQ(row.GetTimelinePassing(1), nullptr) << when << " " << i;
            }
        }
    };
    fill(kArenaRows);
    expectKept("filled");
    // One store is cut to 70 rows, one is emptied and the middle one is left alone, so the second
    // fill runs beside rows that must survive. The sizes then come to 70 + 20000, 2 * 20000 and
    // 20000.
    stores[0]->Truncate(70);
    stores[2]->Clear();
    fill(kArenaRows);
    expectKept("filled again");
    EXPECT_EQ(stores[0]->size(), 70 + kArenaRows);
    EXPECT_EQ(stores[1]->size(), 2 * kArenaRows);
    EXPECT_EQ(stores[2]->size(), kArenaRows);
}

}  // namespace
