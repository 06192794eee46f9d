#include "core/model/PassingStore.h"

#include "core/model/BasePassing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<uint32_t> IdsInOrder(const CPassingStore<CBasePassing>& store) {
    std::vector<uint32_t> ids;
    for (size_t i = 0; i < store.GetCount(); ++i) {
        ids.push_back(store[i].GetId());
    }
    return ids;
}

// Passings arriving in id order, then out of it (before the first, between two, after the
// last): the store walks them by id and finds each at the address it was first given.
TEST(PassingStoreTest, PassingsStayInIdOrderAtTheirFirstAddress) {
    struct Case {
        std::vector<uint32_t> arrivals;
        std::vector<uint32_t> order;
    };
    const Case cases[] = {
        {{}, {}},
        {{1, 2, 3}, {1, 2, 3}},
        {{5, 2, 9, 7, 1, 10}, {1, 2, 5, 7, 9, 10}},
        {{4, 6, 8, 5, 9}, {4, 5, 6, 8, 9}},
    };
    for (const Case& c : cases) {
        CPassingStore<CBasePassing> store;
        std::vector<const CBasePassing*> given;
        for (uint32_t id : c.arrivals) {
            CBasePassing passing(id);
            passing.SetHits(static_cast<uint16_t>(id * 3));
            given.push_back(&store.Add(passing));
        }
        EXPECT_EQ(IdsInOrder(store), c.order);
        for (size_t i = 0; i < c.arrivals.size(); ++i) {
            const uint32_t id = c.arrivals[i];
            ASSERT_EQ(store.Find(id), given[i]) << id;
            EXPECT_EQ(store.Find(id)->GetHits(), id * 3);
        }
        EXPECT_EQ(store.Find(3000), nullptr);
        EXPECT_EQ(store.Find(0), nullptr);
    }
}

// Many passings, a few of them late, across the store's blocks; then emptied and used again.
TEST(PassingStoreTest, ALongRunWithLatePassingsAndAFreshStart) {
    CPassingStore<CBasePassing> store;
    for (uint32_t id = 2; id <= 6000; id += 2) {
        store.Add(CBasePassing(id));
        if (id % 1000 == 0) {
            store.Add(CBasePassing(id - 501));
        }
    }
    const std::vector<uint32_t> ids = IdsInOrder(store);
    ASSERT_EQ(ids.size(), 3006u);
    for (size_t i = 1; i < ids.size(); ++i) {
        ASSERT_LT(ids[i - 1], ids[i]);
    }
    EXPECT_NE(store.Find(2499), nullptr);
    EXPECT_EQ(store.Find(2501), nullptr);

    store.Clear();
    EXPECT_EQ(store.GetCount(), 0u);
    store.Add(CBasePassing(7));
    store.Add(CBasePassing(3));
    EXPECT_EQ(IdsInOrder(store), (std::vector<uint32_t>{3, 7}));
}

}  // namespace
