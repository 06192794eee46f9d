// The orders of the selectors and the tree are strict weak orders over every mix of records:
// runs without time (0 and -1), real times up to the last 32-bit second and merges.
#include "console/controls/RecordOrder.h"

#include "core/model/BaseEvent.h"
#include "core/model/BaseMerge.h"
#include "core/model/BaseRun.h"
#include "tests/console/controls/RecordStoreFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kClub = 0x80000001;
constexpr uint32_t kCup = 0x80000002;
// The bit pattern of -1: read as a signed number it lies before 0, read as unsigned it would be
// the latest time of all.
constexpr uint32_t kNoTime = 0xFFFFFFFF;
constexpr uint32_t kLastSecond = 0x7FFFFFFF;

// Every property of a strict weak order, over all pairs and triples of the set.
template <typename T>
void ExpectStrictWeakOrder(const std::vector<T>& items,
                           const std::function<bool(const T&, const T&)>& less) {
    const size_t n = items.size();
    for (size_t a = 0; a < n; ++a) {
        EXPECT_FALSE(less(items[a], items[a])) << "irreflexive " << a;
        for (size_t b = 0; b < n; ++b) {
            if (less(items[a], items[b])) {
                EXPECT_FALSE(less(items[b], items[a])) << "asymmetric " << a << " " << b;
            }
            for (size_t c = 0; c < n; ++c) {
                if (less(items[a], items[b]) && less(items[b], items[c])) {
                    EXPECT_TRUE(less(items[a], items[c])) << "transitive " << a << b << c;
                }
                // Two items are equivalent when neither comes before the other, and this must
                // carry over a third. An order that took times one second apart as equal would
                // fail: 0 and 1 are equivalent, 1 and 2 as well, yet 0 comes before 2.
                const auto equivalent = [&](size_t x, size_t y) {
                    return !less(items[x], items[y]) && !less(items[y], items[x]);
                };
                if (equivalent(a, b) && equivalent(b, c)) {
                    EXPECT_TRUE(equivalent(a, c)) << "equivalence " << a << b << c;
                }
            }
        }
    }
}

class RecordOrderTest : public ::testing::Test {
protected:
    // The records are full of ties on purpose: two tracks named Assen, two events named Club race,
    // two merges named Points, and start times 0 and 1 twice each. Orders that look only at name
    // or time go wrong most easily there.
    void SetUp() override {
        store.PutTrack(2, "Assen");
        store.PutTrack(3, "Assen");
        store.PutEvent(kClub, "Club race");
        store.PutEvent(kCup, "Cup");
        store.PutEvent(0x80000003, "Club race", kClub);
        const std::vector<uint32_t> times = {0, kNoTime, 1, kLastSecond, 0, 1};
        for (size_t i = 0; i < times.size(); ++i) {
            const uint32_t id = 0x40000010 + static_cast<uint32_t>(i);
            // Names alternate and the first three runs belong to kClub, the rest to kCup:
            // 0x40000011 is Final in kClub without time (-1), 0x40000013 is Final in kCup at the
            // last second.
            store.PutRun(id, i % 2 == 0 ? "Heat" : "Final", i < 3 ? kClub : kCup, times[i]);
        }
        store.PutMerge(0x20000010, "Points", kClub);
        store.PutMerge(0x20000011, "Points", kCup);
        store.PutMerge(0x20000012, "Aggregate", kClub);
    }

    // An entry holds either a run or a merge, the other pointer being null, together with its
    // event. The pointers belong to the store, so the entries are usable only while its records
    // stay in place.
    std::vector<RecordOrder::Entry> Entries() {
        std::vector<RecordOrder::Entry> entries;
        CBaseDataCommInterface& data = store.Store();
        // GetNextRun takes no argument, so the store itself keeps the position; the loop body must
        // not start a second walk over the runs.
        for (CBaseRun* run = data.GetFirstRun(); run != nullptr; run = data.GetNextRun()) {
            entries.push_back({run, nullptr, data.FindEvent(run->GetEventId())});
        }
        for (CBaseMerge* merge = data.GetFirstMerge(); merge != nullptr;
             merge = data.GetNextMerge()) {
            entries.push_back({nullptr, merge, data.FindEvent(merge->GetEventId())});
        }
        return entries;
    }

    RecordStoreFixture store;
};

TEST_F(RecordOrderTest, StartTimesAreSixtyFourBitWithoutTimeFirstAndMergesLast) {
    CBaseDataCommInterface& data = store.Store();
    // 0xFFFFFFFF has to come out as -1 and not as 4294967295. Both 0 and -1 count as no start time
    // below, while 1 is a real one.
    EXPECT_EQ(RecordOrder::StartTime(*data.FindRun(0x40000011)), -1);
    EXPECT_EQ(RecordOrder::StartTime(*data.FindRun(0x40000013)), 2147483647);
    EXPECT_FALSE(RecordOrder::HasStartTime(*data.FindRun(0x40000010)));
    EXPECT_FALSE(RecordOrder::HasStartTime(*data.FindRun(0x40000011)));
    EXPECT_TRUE(RecordOrder::HasStartTime(*data.FindRun(0x40000012)));

    // The last second of 32-bit time and a merge: with a 32-bit difference the merge, 3e9,
    // would wrap round and come first.
    const RecordOrder::Entry last{data.FindRun(0x40000013), nullptr, data.FindEvent(kCup)};
    const RecordOrder::Entry merge{nullptr, data.FindMerge(0x20000011), data.FindEvent(kCup)};
    // This run belongs to kClub but is paired with kCup, so that all three entries share one event
    // and only their times can decide.
    const RecordOrder::Entry none{data.FindRun(0x40000011), nullptr, data.FindEvent(kCup)};
    EXPECT_TRUE(RecordOrder::EntryBefore(last, merge, true));
    EXPECT_FALSE(RecordOrder::EntryBefore(merge, last, true));
    EXPECT_TRUE(RecordOrder::EntryBefore(none, last, true));
    // Here the difference is -1 - 3e9 = -3000000001, which in 32 bits would wrap to 1294967295 and
    // turn the order round.
    EXPECT_TRUE(RecordOrder::EntryBefore(none, merge, true));
}

TEST_F(RecordOrderTest, SelectorOrdersAreStrictWeakOrdersInBothModes) {
    const std::vector<RecordOrder::Entry> entries = Entries();
    ASSERT_GE(entries.size(), 10u);
    // The flag selects between two different orders, and each must hold by itself; the trace names
    // the mode in a failure message.
    for (const bool schedule : {true, false}) {
        SCOPED_TRACE(schedule ? "schedule" : "groups");
        ExpectStrictWeakOrder<RecordOrder::Entry>(
            entries, [schedule](const RecordOrder::Entry& a, const RecordOrder::Entry& b) {
                return RecordOrder::EntryBefore(a, b, schedule);
            });
    }
}

TEST_F(RecordOrderTest, TreeOrderIsAStrictWeakOrderOverEveryKindAndMissingRecords) {
    const std::vector<uint32_t> items = {
        2,          3,          RecordStoreFixture::kDefaultTrack,
        kClub,      kCup,       0x80000003,
        0x40000010, 0x40000011, 0x40000012,
        0x40000013, 0x40000014, 0x40000015,
        0x20000010, 0x20000011, 0x20000012,
        0x40000099, 0x80000099, 0x20000099};  // the last three are not in the store
    CBaseDataCommInterface& data = store.Store();
    // CompareTreeItems gives a three-way result for two ids, and below zero means that the first
    // comes earlier. Ids without a record must get a consistent place too, since the comparison
    // has only the id to go by.
    ExpectStrictWeakOrder<uint32_t>(items, [&data](const uint32_t& a, const uint32_t& b) {
        return RecordOrder::CompareTreeItems(data, a, b) < 0;
    });
}

// Kinds come first, as tracks, events, runs, merges; name or time counts only within a kind. The
// id settles what is still equal: Aggregate, 0x20000012, precedes Points, 0x20000010, by name
// despite its higher id, while the two events named Club race fall back to 0x80000001 before
// 0x80000003.
TEST_F(RecordOrderTest, TreeOrderPutsKindsInTurnAndMergesLast) {
    CBaseDataCommInterface& data = store.Store();
    const auto before = [&data](uint32_t a, uint32_t b) {
        return RecordOrder::CompareTreeItems(data, a, b) < 0;
    };
    EXPECT_TRUE(before(kClub, kCup));                 // by name
    EXPECT_TRUE(before(kClub, 0x80000003));           // equal names by id
    EXPECT_TRUE(before(0x40000011, 0x40000010));      // -1 before 0
    EXPECT_TRUE(before(0x40000012, 0x40000013));      // 1 before the last second
    EXPECT_TRUE(before(0x20000012, 0x20000010));      // merges by name
    EXPECT_TRUE(before(0x40000013, 0x20000012));      // merges after runs
    EXPECT_TRUE(before(kCup, 0x40000011));            // events before runs
    EXPECT_TRUE(before(2, kClub));                    // tracks first
}

}  // namespace
