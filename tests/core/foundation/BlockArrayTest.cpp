// Values in one block of the pool: added one by one past the largest standard size (where the
// block is mapped and grows by moving its pages), inserted anywhere, the room taken at once and
// given back, every value kept in its order throughout.
#include "core/foundation/BlockArray.h"

#include "core/foundation/BlockPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace {

// Sixteen bytes without padding: one 8-byte and two 4-byte fields.
struct Value {
    uint64_t id;
    uint32_t a;
    uint32_t b;
};

// How many values fill the largest standard block exactly; one more needs a mapped block.
constexpr size_t kLargeCount = CBlockPool::kLargestBlockSize / sizeof(Value);

// Derives both other fields from the id, so the model needs to hold ids only and a value copied in
// part shows up. Id 3 gives a = 3 * 31 + 7 = 100 and b = 3 ^ 0x5A5A = 0x5A59.
Value Make(uint64_t id) {
    return {id, static_cast<uint32_t>(id * 31 + 7), static_cast<uint32_t>(id ^ 0x5A5A)};
}

// The array holds exactly the ids of the model, in its order, each value whole.
void ExpectSame(const CBlockArray<Value>& array, const std::vector<uint64_t>& model) {
    // The counts must agree before the loop, which indexes the array by the model's size.
    ASSERT_EQ(array.GetCount(), model.size());
    ASSERT_GE(array.GetCapacity(), model.size());
    for (size_t i = 0; i < model.size(); ++i) {
        const Value expected = Make(model[i]);
        ASSERT_EQ(array[i].id, expected.id) << i;
        ASSERT_EQ(array[i].a, expected.a) << i;
        ASSERT_EQ(array[i].b, expected.b) << i;
    }
}

TEST(BlockArrayTest, ValuesStayInOrderAsTheArrayGrowsAndShrinks) {
    struct Case {
        const char* name;
        // Makes the same changes to the array and to the model, which are compared afterwards.
        std::function<void(CBlockArray<Value>&, std::vector<uint64_t>&)> steps;
    };
    const auto add = [](CBlockArray<Value>& array, std::vector<uint64_t>& model, uint64_t from,
                        size_t count) {
        for (uint64_t id = from; id < from + count; ++id) {
            array.Add(Make(id));
            model.push_back(id);
        }
    };
    const auto insert = [](CBlockArray<Value>& array, std::vector<uint64_t>& model, size_t at,
                           uint64_t id) {
        array.Insert(at, Make(id));
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), id);
    };
    const Case cases[] = {
        {"a few", [&](auto& array, auto& model) { add(array, model, 0, 5); }},
        {"added past the largest standard size",
         [&](auto& array, auto& model) { add(array, model, 0, 3 * kLargeCount + 17); }},
        {"room taken at once, then filled and given back",
         [&](auto& array, auto& model) {
             array.Reserve(2 * kLargeCount);
             EXPECT_EQ(array.GetCapacity(), 2 * kLargeCount);
             add(array, model, 0, kLargeCount + 3);
             // Fit keeps room for the given number of values beyond those held: kLargeCount + 3
             // held and 10 more make kLargeCount + 13.
             array.Fit(10);
             EXPECT_EQ(array.GetCapacity(), kLargeCount + 13);
             // One value more than the room left, so the array has to grow again after being
             // fitted.
             add(array, model, 1'000'000, 11);
             array.Fit(0);
             EXPECT_EQ(array.GetCapacity(), array.GetCount());
         }},
        {"a full mapped array grown by an eighth",
         [&](auto& array, auto& model) {
             array.Reserve(2 * kLargeCount);
             // The last value finds the array full. An eighth of 2 * kLargeCount is kLargeCount /
             // 4, which gives the capacity expected below.
             add(array, model, 0, 2 * kLargeCount + 1);
             EXPECT_EQ(array.GetCapacity(), 2 * kLargeCount + kLargeCount / 4);
         }},
        {"shrunk below the largest standard size",
         [&](auto& array, auto& model) {
             array.Reserve(3 * kLargeCount);
             add(array, model, 0, 100);
             // Only 100 values, 1600 bytes, remain to be held, so they move from the mapped block
             // to a standard one; the adds after it grow the array from there.
             array.Fit(0);
             add(array, model, 100, 3);
         }},
        {"inserted at the front, the middle and the end",
         [&](auto& array, auto& model) {
             insert(array, model, 0, 7);
             add(array, model, 10, 40);
             insert(array, model, 0, 1);
             // The array now starts 1, 7, 10, 11, so index 20 holds id 28 and the new value goes
             // between 27 and 28.
             insert(array, model, 20, 2);
             // An index equal to the count is allowed and appends.
             insert(array, model, model.size(), 3);
         }},
        {"inserted while growing into a mapped block",
         [&](auto& array, auto& model) {
             add(array, model, 0, kLargeCount - 1);
             // This insert brings the count to kLargeCount, a full standard block. The next one
             // must both move to a mapped block and shift the values after index 1.
             insert(array, model, 5, 999'999);
             insert(array, model, 1, 999'998);
         }},
        {"a value of the array added again",
         [&](auto& array, auto& model) {
             add(array, model, 0, 16);
             // The argument comes from the array itself, so growing must not spoil it before it is
             // stored.
             array.Add(array[3]);
             model.push_back(3);
             // Inserting at the front shifts every value, including the one passed in; id 15 must
             // still arrive at index 0.
             array.Insert(0, array[15]);
             model.insert(model.begin(), 15);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBlockArray<Value> array;
        std::vector<uint64_t> model;
        c.steps(array, model);
        ExpectSame(array, model);
        // Clear gives back the room as well as the values, and the array must be usable again from
        // nothing.
        array.Clear();
        EXPECT_EQ(array.GetCount(), 0u);
        EXPECT_EQ(array.GetCapacity(), 0u);
        model.clear();
        add(array, model, 0, 3);
        ExpectSame(array, model);
    }
}

}  // namespace
