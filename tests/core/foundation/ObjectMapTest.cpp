/*
 * Exercises a map from keys to object pointers that it does not own: walks in key order,
 * replacement, removal and copying. The walk position lives in the map itself, so GetFirst starts
 * a walk and GetNext continues it on the same map. Where ownership matters, the number of live
 * CountedRecord objects before and after shows that the map left them alone.
 */
#include "core/foundation/ObjectMap.h"

#include "tests/support/CountedRecord.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::vector<uint32_t> WalkIds(CObjectMap<uint32_t, CountedRecord>& map) {
    std::vector<uint32_t> ids;
    for (CountedRecord* r = map.GetFirst(); r; r = map.GetNext()) {
        ids.push_back(r->m_id);
    }
    return ids;
}

class ObjectMapTest : public ::testing::Test {
protected:
    ObjectMapTest() {
        for (uint32_t id : {20u, 3u, 10u}) {
            m_records[id].m_id = id;
        }
    }
    // Indexed by id, so 21 slots are needed for the largest id, 20. Only slots 3, 10 and 20 get
    // their id set.
    CountedRecord m_records[21];
};

TEST_F(ObjectMapTest, WalkFollowsTheKeysWhateverTheInsertionOrder) {
    CObjectMap<uint32_t, CountedRecord> map;
    map.SetAt(20, &m_records[20]);
    map.SetAt(3, &m_records[3]);
    map.SetAt(10, &m_records[10]);
    EXPECT_EQ(WalkIds(map), (std::vector<uint32_t>{3, 10, 20}));
    // Once the walk has run out, another GetNext still gives null instead of starting over.
    EXPECT_EQ(map.GetNext(), nullptr);
    EXPECT_EQ(map.GetCount(), 3u);
}

TEST_F(ObjectMapTest, WalkEndsAtTheFirstNullObject) {
    CObjectMap<uint32_t, CountedRecord> map;
    map.SetAt(3, &m_records[3]);
    map.SetAt(5, nullptr);
    map.SetAt(10, &m_records[10]);
    EXPECT_EQ(WalkIds(map), (std::vector<uint32_t>{3}));
}

TEST_F(ObjectMapTest, SetAtReplacesWithoutDeleting) {
    // The fixture's records are already alive, so the check compares with this count and not with
    // zero.
    const int before = CountedRecord::Alive();
    CObjectMap<uint32_t, CountedRecord> map;
    CountedRecord a;
    CountedRecord b;
    map.SetAt(7, &a);
    map.SetAt(7, &b);
    EXPECT_EQ(map.Lookup(7), &b);
    EXPECT_EQ(map.GetCount(), 1u);
    EXPECT_EQ(CountedRecord::Alive(), before + 2);
}

TEST_F(ObjectMapTest, RemoveKeyAndLookupOfAbsentKeys) {
    CObjectMap<uint32_t, CountedRecord> map;
    map.SetAt(3, &m_records[3]);
    EXPECT_EQ(map.Lookup(4), nullptr);
    map.RemoveKey(4);
    EXPECT_EQ(map.GetCount(), 1u);
    map.RemoveKey(3);
    EXPECT_EQ(map.Lookup(3), nullptr);
    EXPECT_EQ(map.GetCount(), 0u);
    EXPECT_EQ(map.GetFirst(), nullptr);
}

// RemoveKey takes out the very entry the walk stands on, and GetNext must still find the key after
// it.
TEST_F(ObjectMapTest, RemovingEntriesDuringAWalkIsSafe) {
    CObjectMap<uint32_t, CountedRecord> map;
    map.SetAt(3, &m_records[3]);
    map.SetAt(10, &m_records[10]);
    map.SetAt(20, &m_records[20]);
    std::vector<uint32_t> visited;
    for (CountedRecord* r = map.GetFirst(); r; r = map.GetNext()) {
        visited.push_back(r->m_id);
        map.RemoveKey(r->m_id);
    }
    EXPECT_EQ(visited, (std::vector<uint32_t>{3, 10, 20}));
    EXPECT_EQ(map.GetCount(), 0u);

    map.SetAt(3, &m_records[3]);
    map.SetAt(10, &m_records[10]);
    map.SetAt(20, &m_records[20]);
    EXPECT_EQ(map.GetFirst(), &m_records[3]);
    map.RemoveKey(10);  // the entry the walk goes to next
    EXPECT_EQ(map.GetNext(), &m_records[20]);
}

TEST_F(ObjectMapTest, RemoveAllCopiesAndDestructionLeaveTheObjectsAlive) {
    const int before = CountedRecord::Alive();
    auto* record = new CountedRecord;
    record->m_id = 1;
    {
        CObjectMap<uint32_t, CountedRecord> map;
        map.SetAt(1, record);
        CObjectMap<uint32_t, CountedRecord> copy(map);
        EXPECT_EQ(copy.GetNext(), nullptr);  // no walk begun in the copy
        EXPECT_EQ(WalkIds(copy), (std::vector<uint32_t>{1}));
        map.RemoveAll();
        EXPECT_EQ(map.GetCount(), 0u);
        // The copy has entries of its own, so emptying the original does not touch them.
        EXPECT_EQ(copy.Lookup(1), record);
    }
    EXPECT_EQ(CountedRecord::Alive(), before + 1);
    delete record;
}

// Upper case 'F' (0x46) comes before lower case 't' (0x74), so the key added second is walked
// first.
TEST(ObjectMapKeysTest, TextKeysWalkInByteOrder) {
    CountedRecord a;
    CountedRecord b;
    a.m_id = 1;
    b.m_id = 2;
    CObjectMap<std::string, CountedRecord> map;
    map.SetAt("theme", &b);
    map.SetAt("Font", &a);
    EXPECT_EQ(map.GetFirst(), &a);
    EXPECT_EQ(map.GetNext(), &b);
}

}  // namespace
