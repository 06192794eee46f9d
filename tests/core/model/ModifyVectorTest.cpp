/*
 * Checks how CModifyVector queues additions, modifications and deletions and frees what it queued,
 * using a record type that counts its living instances. Modify and Delete queue copies, so the
 * caller's record is left alone and stays the caller's to free.
 */
#include "core/model/ModifyVector.h"

#include "tests/support/CountedRecord.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Adds a field that the plain record lacks, to show that a copy made from a record gets the
// default for it.
class ModifyRecord : public CountedRecord {
public:
    std::string m_note = "default";
};

using PendingRecords = CModifyVector<CountedRecord, ModifyRecord>;

TEST(ModifyVectorTest, DestructionDeletesEveryPendingObject) {
    const int before = CountedRecord::Alive();
    {
        PendingRecords pending;
        pending.New();
        pending.New();
        CountedRecord existing;
        pending.Modify(existing);
        // Two new records, the local one and its copy make four.
        EXPECT_EQ(CountedRecord::Alive(), before + 4);
    }
    EXPECT_EQ(CountedRecord::Alive(), before);
}

TEST(ModifyVectorTest, ModifyAndDeleteQueueCopiesOfTheRecord) {
    CountedRecord existing;
    existing.m_id = 42;
    PendingRecords pending;
    ModifyRecord* changed = pending.Modify(existing);
    changed->m_note = "changed";
    pending.Delete(existing);
    pending.Modify(existing);  // no check for duplicates: queued again

    ASSERT_NE(changed, &existing);
    EXPECT_EQ(changed->m_id, 42u);
    EXPECT_EQ(pending.GetModifications().GetCount(), 2u);
    // GetFirst and GetNext share one cursor in the list, so this order of calls matters.
    EXPECT_EQ(pending.GetModifications().GetFirst(), changed);
    EXPECT_EQ(pending.GetModifications().GetNext()->m_note, "default");
    ASSERT_EQ(pending.GetDeletions().GetCount(), 1u);
    EXPECT_EQ(pending.GetDeletions().GetAt(0)->m_id, 42u);
    EXPECT_EQ(pending.GetAdditions().GetCount(), 0u);
}

TEST(ModifyVectorTest, NewQueuesAdditionsInOrderWithDefaults) {
    PendingRecords pending;
    ModifyRecord* first = pending.New();
    ModifyRecord* second = pending.New();
    EXPECT_EQ(first->m_note, "default");
    EXPECT_EQ(first->m_id, 0u);
    EXPECT_EQ(pending.GetAdditions().GetFirst(), first);
    EXPECT_EQ(pending.GetAdditions().GetNext(), second);
}

TEST(ModifyVectorTest, ClearAllDeletesAndEmptiesAllThreeLists) {
    const int before = CountedRecord::Alive();
    PendingRecords pending;
    CountedRecord existing;
    pending.New();
    pending.Modify(existing);
    pending.Delete(existing);
    // A null entry must not upset the clearing.
    pending.GetAdditions().Add(nullptr);
    pending.ClearAll();
    // Only the local record is left.
    EXPECT_EQ(CountedRecord::Alive(), before + 1);
    EXPECT_EQ(pending.GetAdditions().GetCount(), 0u);
    EXPECT_EQ(pending.GetModifications().GetCount(), 0u);
    EXPECT_EQ(pending.GetDeletions().GetCount(), 0u);

    pending.New();  // usable again after a commit
    EXPECT_EQ(pending.GetAdditions().GetCount(), 1u);
}

}  // namespace
