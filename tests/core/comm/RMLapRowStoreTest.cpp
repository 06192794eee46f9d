// A lap view's row store: rows put in and out of id order, put again under a held id, removed
// and looked up by id, walked in the order of their places; and a long run's rows staying at
// their addresses while others come and go.
#include "core/comm/RMLapRowStore.h"

#include "core/comm/RMLapViewRow.h"
#include "core/comm/ResultManagerPayloads.h"
#include "core/model/BaseCompetitor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <utility>
#include <vector>

namespace {

RMLapRow Fields(uint32_t rowId, uint16_t lap) {
    RMLapRow fields;
    fields.rowId = rowId;
    fields.lap = lap;
    fields.passingTime = 1000 + rowId;
    return fields;
}

// Each row as (id, lap), in the order the store walks them.
std::vector<std::pair<uint32_t, uint16_t>> Walk(const CRMLapRowStore& store) {
    std::vector<std::pair<uint32_t, uint16_t>> rows;
    store.ForEach([&](CRMLapViewRow& row) { rows.emplace_back(row.GetId(), row.GetFields().lap); });
    return rows;
}

TEST(RMLapRowStoreTest, PutsRemovesFindsAndWalksRowsInTheOrderOfTheirPlaces) {
    struct Step {
        enum Kind { kPut, kRemove } kind;
        uint32_t rowId;
        uint16_t lap;
        // Put: whether the row was new; Remove: whether there was a row.
        bool result;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        // The rows walked afterwards, as (id, lap); each is found by its id.
        std::vector<std::pair<uint32_t, uint16_t>> walked;
        // Ids found by nothing afterwards.
        std::vector<uint32_t> absent;
    };
    using S = Step;
    const std::vector<Case> cases = {
        {"nothing put", {}, {}, {0, 1, 0xFFFFFFFF}},
        {"in id order",
         {{S::kPut, 1, 1, true}, {S::kPut, 2, 1, true}, {S::kPut, 3, 2, true}},
         {{1, 1}, {2, 1}, {3, 2}},
         {0, 4}},
        {"out of id order: walked as put",
         {{S::kPut, 50, 1, true}, {S::kPut, 7, 2, true}, {S::kPut, 31, 3, true}},
         {{50, 1}, {7, 2}, {31, 3}},
         {8, 30, 51}},
        {"the ids at both ends",
         {{S::kPut, 0xFFFFFFFF, 1, true}, {S::kPut, 0, 2, true}},
         {{0xFFFFFFFF, 1}, {0, 2}},
         {1, 0xFFFFFFFE}},
        {"a held id put again is the row made anew in its place",
         {{S::kPut, 4, 1, true}, {S::kPut, 5, 1, true}, {S::kPut, 4, 9, false}},
         {{4, 9}, {5, 1}},
         {}},
        {"a removed row is found no more",
         {{S::kPut, 1, 1, true},
          {S::kPut, 2, 1, true},
          {S::kPut, 3, 1, true},
          {S::kRemove, 2, 0, true},
          {S::kRemove, 2, 0, false}},
         {{1, 1}, {3, 1}},
         {2}},
        {"removing from an empty store", {{S::kRemove, 9, 0, false}}, {}, {9}},
        {"a removed row's place goes to the next new row",
         {{S::kPut, 1, 1, true},
          {S::kPut, 2, 1, true},
          {S::kPut, 3, 1, true},
          {S::kRemove, 2, 0, true},
          {S::kPut, 9, 4, true}},
         {{1, 1}, {9, 4}, {3, 1}},
         {2}},
        {"the place removed last is taken first",
         {{S::kPut, 1, 1, true},
          {S::kPut, 2, 1, true},
          {S::kPut, 3, 1, true},
          {S::kPut, 4, 1, true},
          {S::kRemove, 2, 0, true},
          {S::kRemove, 3, 0, true},
          {S::kPut, 8, 2, true},
          {S::kPut, 9, 3, true},
          {S::kPut, 10, 4, true}},
         {{1, 1}, {9, 3}, {8, 2}, {4, 1}, {10, 4}},
         {2, 3}},
        {"a removed id put again is a new row",
         {{S::kPut, 6, 1, true}, {S::kRemove, 6, 0, true}, {S::kPut, 6, 2, true}},
         {{6, 2}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRMLapRowStore store;
        for (const Step& step : c.steps) {
            if (step.kind == Step::kPut) {
                bool added = !step.result;
                CRMLapViewRow& row = store.Put(Fields(step.rowId, step.lap), added);
                EXPECT_EQ(added, step.result) << "put " << step.rowId;
                EXPECT_EQ(store.Find(step.rowId), &row) << step.rowId;
            } else {
                EXPECT_EQ(store.Remove(step.rowId), step.result) << "remove " << step.rowId;
            }
        }
        EXPECT_EQ(Walk(store), c.walked);
        EXPECT_EQ(store.GetCount(), c.walked.size());
        for (const auto& [rowId, lap] : c.walked) {
            const CRMLapViewRow* row = store.Find(rowId);
            ASSERT_NE(row, nullptr) << rowId;
            EXPECT_EQ(row->GetId(), rowId);
            EXPECT_EQ(row->GetFields().lap, lap) << rowId;
        }
        for (const uint32_t rowId : c.absent) {
            EXPECT_EQ(store.Find(rowId), nullptr) << rowId;
        }
    }
}

// A row put again under its id is made anew from the fields: what the view set on it (its
// competitor) goes, and its address stays.
TEST(RMLapRowStoreTest, ARowPutAgainKeepsItsAddressAndLosesItsLink) {
    CRMLapRowStore store;
    CBaseCompetitor competitor;
    bool added = false;
    CRMLapViewRow& first = store.Put(Fields(3, 1), added);
    first.SetCompetitor(&competitor);
    CRMLapViewRow& again = store.Put(Fields(3, 2), added);
    EXPECT_FALSE(added);
    EXPECT_EQ(&again, &first);
    EXPECT_EQ(again.GetCompetitor(), nullptr);
    EXPECT_EQ(again.GetFields().lap, 2);
}

// A long run's rows against a plain map: rows put in a shuffled order, some removed and others
// put into their places, every held row at the address it was put at, and Clear leaving an
// empty store that fills again from its first place.
TEST(RMLapRowStoreTest, ManyRowsStayAtTheirAddressesWhileOthersComeAndGo) {
    CRMLapRowStore store;
    // Past the growing blocks into the first of the largest.
    std::vector<uint32_t> ids(70000);
    for (uint32_t i = 0; i < ids.size(); ++i) {
        ids[i] = 5 + 3 * i;
    }
    std::mt19937 random(11);
    std::shuffle(ids.begin(), ids.end(), random);
    store.Reserve(ids.size() / 2);
    std::map<uint32_t, const CRMLapViewRow*> reference;
    bool added = false;
    for (const uint32_t rowId : ids) {
        reference[rowId] = &store.Put(Fields(rowId, 1), added);
        ASSERT_TRUE(added);
    }
    for (size_t i = 0; i < ids.size(); i += 3) {
        ASSERT_TRUE(store.Remove(ids[i]));
        reference.erase(ids[i]);
    }
    for (uint32_t i = 0; i < 4000; ++i) {
        const uint32_t rowId = 1'000'000 + i;
        reference[rowId] = &store.Put(Fields(rowId, 2), added);
        ASSERT_TRUE(added);
    }
    ASSERT_EQ(store.GetCount(), reference.size());
    for (const auto& [rowId, row] : reference) {
        ASSERT_EQ(store.Find(rowId), row) << rowId;
    }
    size_t walked = 0;
    store.ForEach([&](CRMLapViewRow& row) {
        ++walked;
        EXPECT_EQ(reference.count(row.GetId()), 1u) << row.GetId();
    });
    EXPECT_EQ(walked, reference.size());

    store.Clear();
    EXPECT_EQ(store.GetCount(), 0u);
    EXPECT_EQ(store.Find(ids[1]), nullptr);
    EXPECT_TRUE(Walk(store).empty());
    store.Put(Fields(ids[1], 3), added);
    store.Put(Fields(2, 4), added);
    EXPECT_EQ(Walk(store), (std::vector<std::pair<uint32_t, uint16_t>>{{ids[1], 3}, {2, 4}}));
}

}  // namespace
