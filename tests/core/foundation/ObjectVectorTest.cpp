/*
 * Exercises a vector of object pointers with one cursor that GetFirst, GetNext and GetAt share.
 * Null and repeated pointers may be stored, and a stored null ends a walk just as the end of the
 * vector does. RemoveAll and destruction leave the objects alive while DeleteAll destroys them,
 * which the tests follow through the number of live CountedRecord objects.
 */
#include "core/foundation/ObjectVector.h"

#include "tests/support/CountedRecord.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class ObjectVectorTest : public ::testing::Test {
protected:
    CountedRecord m_records[5];
};

TEST_F(ObjectVectorTest, GetFirstOnAnEmptyVectorIsNull) {
    CObjectVector<CountedRecord> vector;
    EXPECT_EQ(vector.GetFirst(), nullptr);
    EXPECT_EQ(vector.GetNext(), nullptr);
    EXPECT_EQ(vector.GetAt(0), nullptr);
}

TEST_F(ObjectVectorTest, WalkStopsAtTheFirstNullButTheCountHasEverySlot) {
    CObjectVector<CountedRecord> vector;
    vector.Add(&m_records[0]);
    vector.Add(&m_records[1]);
    vector.Add(nullptr);
    vector.Add(&m_records[3]);
    vector.Add(&m_records[4]);
    std::vector<CountedRecord*> visited;
    for (CountedRecord* r = vector.GetFirst(); r; r = vector.GetNext()) {
        visited.push_back(r);
    }
    // Slots 3 and 4 hold objects but lie behind the null in slot 2, so the walk does not reach
    // them.
    EXPECT_EQ(visited, (std::vector<CountedRecord*>{&m_records[0], &m_records[1]}));
    EXPECT_EQ(vector.GetCount(), 5u);
}

TEST_F(ObjectVectorTest, GetAtMovesTheCursor) {
    CObjectVector<CountedRecord> vector;
    for (CountedRecord& r : m_records) {
        vector.Add(&r);
    }
    EXPECT_EQ(vector.GetAt(1), &m_records[1]);
    // GetAt(1) left the cursor on slot 1, so the next step gives slot 2 without any GetFirst.
    EXPECT_EQ(vector.GetNext(), &m_records[2]);
    EXPECT_EQ(vector.GetAt(4), &m_records[4]);
    EXPECT_EQ(vector.GetNext(), nullptr);
    EXPECT_EQ(vector.GetNext(), nullptr);
}

TEST_F(ObjectVectorTest, GetAtBeyondTheCountIsNullAndKeepsTheCursor) {
    CObjectVector<CountedRecord> vector;
    vector.Add(&m_records[0]);
    vector.Add(&m_records[1]);
    vector.GetFirst();
    EXPECT_EQ(vector.GetAt(2), nullptr);
    // The failed GetAt(2) left the cursor on slot 0, where GetFirst had put it.
    EXPECT_EQ(vector.GetNext(), &m_records[1]);
}

TEST_F(ObjectVectorTest, RemoveTakesTheFirstOfADuplicateAndKeepsTheOrder) {
    CObjectVector<CountedRecord> vector;
    vector.Add(&m_records[0]);
    vector.Add(&m_records[1]);
    vector.Add(&m_records[0]);
    vector.Add(&m_records[2]);
    EXPECT_TRUE(vector.Remove(&m_records[0]));
    // The slots held records 0, 1, 0, 2; without the first of them they hold 1, 0, 2.
    EXPECT_EQ(vector.GetCount(), 3u);
    EXPECT_EQ(vector.GetAt(0), &m_records[1]);
    EXPECT_EQ(vector.GetAt(1), &m_records[0]);
    EXPECT_EQ(vector.Find(&m_records[0]), 1);
    EXPECT_TRUE(vector.Remove(&m_records[0]));
    EXPECT_EQ(vector.Find(&m_records[0]), -1);
    EXPECT_FALSE(vector.Remove(&m_records[0]));
    EXPECT_EQ(vector.GetCount(), 2u);
    EXPECT_EQ(vector.GetAt(1), &m_records[2]);
}

TEST_F(ObjectVectorTest, DeleteAllSkipsNullsAndDeletesEachObjectOnce) {
    const int before = CountedRecord::Alive();
    CObjectVector<CountedRecord> vector;
    auto* shared = new CountedRecord;
    vector.Add(new CountedRecord);
    vector.Add(nullptr);
    vector.Add(shared);
    vector.Add(shared);
    vector.Add(new CountedRecord);
    // Five slots but three objects: one slot is null and two hold the same pointer.
    EXPECT_EQ(CountedRecord::Alive(), before + 3);
    vector.DeleteAll();
    // Deleting once per slot would destroy the shared object twice, so DeleteAll has to recognise
    // a repeated pointer.
    EXPECT_EQ(CountedRecord::Alive(), before);
    EXPECT_EQ(vector.GetCount(), 0u);
    EXPECT_EQ(vector.GetFirst(), nullptr);
}

TEST_F(ObjectVectorTest, RemoveAllAndDestructionLeaveTheObjectsAlive) {
    const int before = CountedRecord::Alive();
    auto kept = std::make_unique<CountedRecord>();
    {
        CObjectVector<CountedRecord> vector;
        vector.Add(kept.get());
        vector.GetFirst();
        vector.RemoveAll();
        EXPECT_EQ(vector.GetCount(), 0u);
        EXPECT_EQ(vector.GetNext(), nullptr);
        // Added again so that the destructor meets a vector that still has an entry.
        vector.Add(kept.get());
    }
    EXPECT_EQ(CountedRecord::Alive(), before + 1);
}

}  // namespace
