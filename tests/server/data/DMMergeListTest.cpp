// The merges in a running data manager: ids, answers and copies, Merges.data byte for byte and
// across restarts, rows and announcements told to the clients that have a merge open (two of
// them, and one that vanishes), "merge<id>" in the store, the current merge refreshed on every
// tick, deletions, and refused files.
#include "server/data/DMMergeList.h"

#include "core/kernel/Message.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseMerge.h"
#include "core/model/BaseMergeRow.h"
#include "server/data/DMFieldList.h"
#include "server/data/DMMerge.h"
#include "server/data/DataVersion.h"
#include "server/data/StoredForms.h"
#include "tests/server/data/DataManagerHarness.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

// Process numbers of three clients that all use the module kConsole, so the process is what tells
// them apart.
constexpr uint32_t kFirst = 11;
constexpr uint32_t kSecond = 12;
constexpr uint32_t kBystander = 13;
// Ids carry their kind in the top bits: 0x80000000 for this event, 0x40000000 for the runs and
// 0x20000000 for the merges.
constexpr uint32_t kEvent = 0x80000004;

class DMMergeListTest : public DataManagerHarness {
protected:
    void SetUp() override {
        // The merges belong to an event of the event file, so that they outlive a restart.
        CBaseEvent event;
        event.SetId(kEvent);
        event.SetEventName("Meeting");
        // The event file has to exist before the harness starts the manager, which loads it at
        // that point.
        WriteEventsFile({&event});
        DataManagerHarness::SetUp();
        GreetAll();
        // Greetings cause messages of their own; without this the first check of a test would
        // count them too.
        DropSent();
    }
    void GreetAll() {
        // Has to be repeated after a restart if a test goes on with clients, because the new
        // manager has not been greeted by them.
        for (uint32_t process : {kFirst, kSecond, kBystander}) {
            Greet(kConsole, process);
        }
    }
    CDMMergeList& List() {
        return static_cast<CDMMergeList&>(*m_manager->GetList(CDataManager::ListSlot::Merges));
    }
    // Type and run ids are the same as in StoredRecord, so a merge added through a message can be
    // compared with its stored bytes. A live value other than 0 is what makes a merge a candidate
    // for the current one.
    static void PutMerge(CVxBuffer& b, uint32_t id, const std::string& name, uint8_t flags = 0,
                         int32_t live = 0, uint32_t event = kEvent) {
        CBaseMerge merge;
        merge.SetId(id);
        merge.SetName(name);
        merge.SetFlags(flags);
        merge.SetEventId(event);
        merge.SetType(2);
        merge.SetRunIds({0x40000001, 0x40000002});
        merge.SetValue(live);
        merge.Serialize(b, false);
    }
    // Adds a merge from the first client; its id.
    uint32_t AddMerge(const std::string& name, uint32_t event = kEvent) {
        // The id sent, 0xFFFFFFFF, is a dummy: the server gives the id and puts it first in its
        // answer. Without an answer the test is marked as failed and 0 is returned.
        auto reply = Handle(
            DM_AddMerge, kConsole, [&](CVxBuffer& b) { PutMerge(b, 0xFFFFFFFF, name, 0, 0, event); },
            0, kFirst);
        EXPECT_TRUE(reply);
        uint32_t id = 0;
        if (reply) {
            reply->GetUInt32(id);
        }
        // Takes away the copies sent to the other clients, so that a test's own messages are the
        // first it finds.
        DropSent();
        return id;
    }
    std::unique_ptr<CMessage> Modify(uint32_t id, const std::string& name, uint8_t flags,
                                     int32_t live = 0, int64_t tag = 0) {
        // Sends the whole merge again, with kEvent as its event. A merge added under another event
        // would be sent with the wrong one, so this helper suits merges of kEvent.
        return Handle(
            DM_ModifyMerge, kConsole, [&](CVxBuffer& b) { PutMerge(b, id, name, flags, live); },
            tag, kFirst);
    }
    std::unique_ptr<CMessage> ToMerge(uint16_t id, uint32_t merge, uint32_t process,
                                      const std::function<void(CVxBuffer&)>& write = {},
                                      int64_t tag = 0) {
        return Handle(
            id, kConsole,
            [&](CVxBuffer& b) {
                // The messages sent this way begin with the merge id; what follows depends on the
                // message, and opening or closing needs nothing more.
                b.PutUInt32(merge);
                // Calling an empty std::function would throw, and the default argument is an empty
                // one.
                if (write) {
                    write(b);
                }
            },
            tag, process);
    }
    static void PutRows(CVxBuffer& b, const std::vector<std::pair<uint32_t, std::string>>& rows) {
        b.PutUInt32(static_cast<uint32_t>(rows.size()));
        // The index is only what the client claims. For additions the server replaces it, for
        // modifications it selects the row.
        for (const auto& [index, number] : rows) {
            CBaseMergeRow row;
            row.SetRowKey(index);
            row.SetNumber(number);
            row.SetPosition(1);
            row.Serialize(b, false);
        }
    }
    // The rows of a notification or open answer: index and number.
    static std::vector<std::pair<uint32_t, std::string>> ReadRows(CVxBuffer& b) {
        std::vector<std::pair<uint32_t, std::string>> rows;
        uint32_t count = 0;
        b.GetUInt32(count);
        // Stops at the first failed read, so a damaged count cannot keep the loop running for
        // billions of rounds.
        for (uint32_t i = 0; i < count && !b.Failed(); ++i) {
            uint32_t index = 0;
            CBaseMergeRow row;
            // The index is taken out first and the row then reads the rest of its entry.
            b.GetUInt32(index);
            row.Serialize(b, true);
            rows.emplace_back(index, row.GetNumber());
        }
        return rows;
    }
    // The processes each sent message went to, with its id.
    std::vector<std::pair<uint16_t, uint32_t>> Deliveries() {
        // The module is left out because the clients of these tests are all consoles.
        std::vector<std::pair<uint16_t, uint32_t>> deliveries;
        for (CMessage* message : Sent()) {
            deliveries.emplace_back(message->GetId(), message->GetDestinationProcess());
        }
        return deliveries;
    }
    std::string File() { return ReadFile(DataFile("Merges.data")); }
    static std::string StoredRecord(uint32_t id, const std::string& name,
                                    uint32_t event = kEvent) {
        // Built with WriteStored and not by hand, so a comparison with the file shows which merges
        // are stored and in what order. Flags and live value keep their defaults, which fits
        // merges that were added but not modified since.
        CBaseMerge merge;
        merge.SetId(id);
        merge.SetName(name);
        merge.SetEventId(event);
        merge.SetType(2);
        merge.SetRunIds({0x40000001, 0x40000002});
        CVxBuffer b(128);
        WriteStored(b, merge);
        return Bytes(b);
    }
};

using Rows = std::vector<std::pair<uint32_t, std::string>>;
using Sends = std::vector<std::pair<uint16_t, uint32_t>>;

TEST_F(DMMergeListTest, AFreshFolderGivesTheFirstMergeTheKindBitAlone) {
    EXPECT_TRUE(Logged("Error loading merge data. Length is zero", 100));
    // The client proposes 77 as the id; the answer has to carry the server's own instead.
    auto reply = Handle(
        DM_AddMerge, kConsole, [](CVxBuffer& b) { PutMerge(b, 77, "Overall"); }, 0x31, kFirst);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->GetRequestTag(), 0x31);
    CBaseMerge answered;
    uint32_t id = 0;
    reply->GetUInt32(id);
    answered.Serialize(*reply, true);
    EXPECT_EQ(id, 0x20000000u);
    EXPECT_EQ(answered.GetName(), "Overall");
    // The sender learns of the merge through the answer, with its request tag, so the copies go to
    // the other two clients.
    EXPECT_EQ(Deliveries(), (Sends{{DM_AddMerge, kSecond}, {DM_AddMerge, kBystander}}));
    EXPECT_EQ(List().GetNextId(), 0x20000001u);
}

TEST_F(DMMergeListTest, MergesDataLeavesDeletedMergesOutButTheListMessageKeepsThem) {
    const uint32_t kept = AddMerge("Kept");
    const uint32_t gone = AddMerge("Gone");
    // Deletion is a modification that sets a flag. The merge stays in the list, which is why the
    // full data below still counts two while the file holds one.
    ASSERT_TRUE(Modify(gone, "Gone", CBaseMerge::kDeleted));
    EXPECT_TRUE(Logged("The merge 'Gone' [0x20000001] is deleted", 100));
    ASSERT_TRUE(m_manager->SaveAllLists());
    EXPECT_EQ(File(), U32(0x05090000) + U32(1) + StoredRecord(kept, "Kept"));
    CVxBuffer full(256);
    List().WriteFullData(full);
    full.Rewind();
    uint32_t count = 0;
    full.GetUInt32(count);
    EXPECT_EQ(count, 2u);
    Restart();
    EXPECT_TRUE(Logged("1 merges loaded", 100));
    ASSERT_NE(List().Find(kept), nullptr);
    EXPECT_EQ(List().Find(gone), nullptr);
    // The next id is one above the highest id read.
    EXPECT_EQ(List().GetNextId(), kept + 1);
}

// Merges.data of the first releases, version word 0, which kept deleted merges: what it loads
// as is what the saved file loads as, and saving that again writes the same file. The deleted
// merge is left out at once, and its id is not given again.
TEST_F(DMMergeListTest, AFirstReleasesMergesFileLoadsSavesAndLoadsTheSame) {
    CVxBuffer file(512);
    file.PutUInt32(0).PutUInt32(3);
    // Bit 0x01 marks the deleted merge here: id 7 with flags 0x03 is dropped, while id 5 with 0x02
    // stays. The ids are out of order on purpose of the check below, where the highest one and not
    // the last one decides the next id.
    for (const auto& [id, flags] : {std::pair<uint32_t, uint8_t>{5, 0x02}, {7, 0x03}, {6, 0x00}}) {
        // Ids are written without their kind bits, the event's included; after the load the merges
        // are found as 0x20000005 and 0x20000006.
        file.PutUInt32(id).PutUInt32(0).PutUInt8(flags).PutUInt32(kEvent & 0x7FFFFFFF);
        // The byte 0xE9 lies outside ASCII, so the comparison of the two loads also covers how
        // such text survives saving.
        file.PutString("Final \xE9").PutUInt8(4).PutUInt32(0);
        file.PutUInt32(2).PutUInt32(0x40000001).PutUInt32(0x40000002);
        file.PutUInt32(1).PutString("title").PutString("Gesamt \xE9");
        file.PutUInt32(0);  // no rows
    }
    // The running manager is stopped first, since its save could otherwise replace the file
    // written next.
    m_manager.reset();
    WriteFile(DataFile("Merges.data"), Bytes(file));
    Restart();
    // Keeps what the old file loads as, to be compared with what the newly saved file loads as.
    CVxBuffer first(512);
    List().WriteFullData(first);
    ASSERT_NE(List().Find(0x20000005), nullptr);
    ASSERT_NE(List().Find(0x20000006), nullptr);
    EXPECT_EQ(List().Find(0x20000007), nullptr);
    EXPECT_TRUE(Logged("2 merges loaded", 100));
    // 7 is the highest id read even though its merge was dropped, so the next is 8.
    EXPECT_EQ(List().GetNextId(), 0x20000008u);
    ASSERT_TRUE(m_manager->SaveAllLists());
    const std::string saved = File();
    Restart();
    CVxBuffer second(512);
    List().WriteFullData(second);
    // Equal lists show that nothing was lost in the conversion; the second save then shows that
    // the new file has reached a stable form.
    EXPECT_EQ(Bytes(second), Bytes(first));
    ASSERT_TRUE(m_manager->SaveAllLists());
    EXPECT_EQ(File(), saved);
}

TEST_F(DMMergeListTest, RowsReachTheClientsThatOpenedTheMergeAndOneThatVanishesIsReleased) {
    const uint32_t merge = AddMerge("Final");
    auto open = ToMerge(DM_OpenMerge, merge, kFirst, {}, 0x10);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->GetRequestTag(), 0x10);
    uint32_t id = 0;
    open->GetUInt32(id);
    EXPECT_EQ(id, merge);
    EXPECT_TRUE(ReadRows(*open).empty());
    ASSERT_TRUE(ToMerge(DM_OpenMerge, merge, kSecond));
    // A second open from the same client is not answered.
    EXPECT_FALSE(ToMerge(DM_OpenMerge, merge, kFirst));

    // Both rows claim index 99, but the clients are told 0 and 1. The sender gets no separate
    // answer: it hears of the rows as one of the merge's clients, with its request tag on the
    // message.
    EXPECT_FALSE(ToMerge(
        DM_AddMergeRow, merge, kFirst, [](CVxBuffer& b) { PutRows(b, {{99, "7"}, {99, "8"}}); },
        0x44));
    // The bystander is greeted but has not opened the merge, so it is not told.
    EXPECT_EQ(Deliveries(), (Sends{{DM_AddMergeRow, kFirst}, {DM_AddMergeRow, kSecond}}));
    CMessage* told = Sent()[0];
    EXPECT_EQ(told->GetRequestTag(), 0x44);
    told->Rewind();
    told->GetUInt32(id);
    EXPECT_EQ(ReadRows(*told), (Rows{{0, "7"}, {1, "8"}}));
    DropSent();

    // The second client's module goes away: it hears nothing more of the merge.
    m_manager->OnModuleInfo(kConsole, kSecond, kComputer, 0);
    DropSent();
    // One index follows the count: row 0, the one with number 7.
    ASSERT_FALSE(ToMerge(DM_DeleteMergeRow, merge, kFirst,
                         [](CVxBuffer& b) { b.PutUInt32(1).PutUInt32(0); }));
    EXPECT_EQ(Deliveries(), (Sends{{DM_DeleteMergeRow, kFirst}}));
    DropSent();

    // The last client closes: the rows are saved under "merge<id>" and leave memory.
    EXPECT_FALSE(ToMerge(DM_CloseMerge, merge, kFirst));
    EXPECT_FALSE(List().Find(merge)->IsLoaded());
    Restart();
    GreetAll();
    open = ToMerge(DM_OpenMerge, merge, kBystander);
    ASSERT_TRUE(open);
    open->GetUInt32(id);
    // The remaining row comes back with its index 1; rows are not renumbered when they are stored.
    EXPECT_EQ(ReadRows(*open), (Rows{{1, "8"}}));
    // The stored rows' additional texts fit the competitor field definitions.
    ASSERT_NE(m_manager->GetCompetitorFields(), nullptr);
    // Closes and opens again to get a new answer, because ReadRows has used up the first one and
    // does not return the rows' texts.
    ToMerge(DM_CloseMerge, merge, kBystander);
    open = ToMerge(DM_OpenMerge, merge, kBystander);
    ASSERT_TRUE(open);
    open->GetUInt32(id);
    uint32_t count = 0;
    // Takes the count and the row index off the answer, so that the row itself can be read next.
    open->GetUInt32(count).GetUInt32(id);
    CBaseMergeRow row;
    row.Serialize(*open, true);
    // The rows were sent without additional texts, yet each competitor field definition has a
    // place for one after the load.
    EXPECT_EQ(row.GetTexts().size(), m_manager->GetCompetitorFields()->GetCount());
    // The next row index goes on above the stored ones.
    EXPECT_EQ(List().Find(merge)->GetNextRowIndex(), 2u);
}

TEST_F(DMMergeListTest, AClientThatSaysGoodbyeClosesItsMerges) {
    const uint32_t merge = AddMerge("Final");
    ASSERT_TRUE(ToMerge(DM_OpenMerge, merge, kSecond));
    // The first client may add rows without having opened the merge. The rows stay in memory
    // because the second client has it open.
    ToMerge(DM_AddMergeRow, merge, kFirst, [](CVxBuffer& b) { PutRows(b, {{0, "a"}}); });
    ASSERT_TRUE(List().Find(merge)->IsLoaded());
    // The second client was the only one with the merge open, so its goodbye has the effect of a
    // close: no clients left and the rows out of memory.
    Handle(DM_Disconnect, kConsole, {}, 0, kSecond);
    EXPECT_FALSE(List().Find(merge)->HasClients());
    EXPECT_FALSE(List().Find(merge)->IsLoaded());
    DropSent();
    // The merge takes the row, but there is no client with the merge open who could be told.
    ToMerge(DM_AddMergeRow, merge, kFirst, [](CVxBuffer& b) { PutRows(b, {{0, "b"}}); });
    EXPECT_TRUE(Sent().empty());
}

TEST_F(DMMergeListTest, ASaveThatWasRolledBackStoresTheSameMergesAgain) {
    const uint32_t open = AddMerge("Open");
    ASSERT_TRUE(ToMerge(DM_OpenMerge, open, kFirst));
    ToMerge(DM_AddMergeRow, open, kFirst, [](CVxBuffer& b) { PutRows(b, {{0, "a"}}); });
    // The added row has to leave the merge due for saving, or the checks below would prove
    // nothing.
    ASSERT_TRUE(List().Find(open)->IsChanged());
    List().SaveStoredObjects(false);
    EXPECT_FALSE(List().Find(open)->IsChanged());
    // The store's transaction was rolled back: what the save wrote is due again, and only that.
    List().ForgetStoredObjects();
    EXPECT_TRUE(List().Find(open)->IsChanged());
    List().SaveStoredObjects(false);
    EXPECT_FALSE(List().Find(open)->IsChanged());
    // A second rollback after a save that wrote nothing new marks nothing.
    List().SaveStoredObjects(false);
    List().ForgetStoredObjects();
    EXPECT_FALSE(List().Find(open)->IsChanged());
}

TEST_F(DMMergeListTest, AddedRowsTakeTheNextIndicesInOneMessage) {
    const uint32_t merge = AddMerge("Final");
    ASSERT_FALSE(ToMerge(DM_OpenMerge, merge, kFirst) == nullptr);
    // Seven rows take the indices 0 to 6. The last is then deleted, so that a count taken from the
    // highest row still present would give 6 again.
    ToMerge(DM_AddMergeRow, merge, kFirst, [](CVxBuffer& b) {
        PutRows(b, {{0, "a"}, {0, "b"}, {0, "c"}, {0, "d"}, {0, "e"}, {0, "f"}, {0, "g"}});
    });
    ToMerge(DM_DeleteMergeRow, merge, kFirst, [](CVxBuffer& b) { b.PutUInt32(1).PutUInt32(6); });
    DropSent();
    ToMerge(DM_AddMergeRow, merge, kFirst, [](CVxBuffer& b) { PutRows(b, {{0, "x"}, {0, "y"}}); });
    // Two rows are told in one message, not in one each, with the indices 7 and 8.
    ASSERT_EQ(Sent().size(), 1u);
    Sent()[0]->Rewind();
    uint32_t id = 0;
    Sent()[0]->GetUInt32(id);
    EXPECT_EQ(ReadRows(*Sent()[0]), (Rows{{7, "x"}, {8, "y"}}));
}

TEST_F(DMMergeListTest, UnknownRowIndicesAreSkippedAndTheRestIsTold) {
    const uint32_t merge = AddMerge("Final");
    ASSERT_TRUE(ToMerge(DM_OpenMerge, merge, kFirst));
    ToMerge(DM_AddMergeRow, merge, kFirst, [](CVxBuffer& b) { PutRows(b, {{0, "a"}, {0, "b"}}); });
    DropSent();
    struct Case {
        const char* name;
        uint16_t id;
        std::function<void(CVxBuffer&)> write;
        Rows told;  // for deletions the indices with empty numbers
    };
    // The cases build on one another and on the rows 0 and 1 added above: the first renames row 0,
    // the second removes row 1, the third names no row that exists.
    const Case cases[] = {
        {"modify known and unknown", DM_ModifyMergeRow,
         [](CVxBuffer& b) { PutRows(b, {{0, "A"}, {5, "Z"}}); }, {{0, "A"}}},
        {"delete known and unknown", DM_DeleteMergeRow,
         [](CVxBuffer& b) { b.PutUInt32(2).PutUInt32(1).PutUInt32(9); }, {{1, ""}}},
        {"delete unknown only", DM_DeleteMergeRow,
         [](CVxBuffer& b) { b.PutUInt32(1).PutUInt32(9); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToMerge(c.id, merge, kFirst, c.write);
        // If no index is known, no message is sent at all, not even one with a count of 0.
        if (c.told.empty()) {
            EXPECT_TRUE(Sent().empty());
            continue;
        }
        ASSERT_EQ(Sent().size(), 1u);
        CMessage* told = Sent()[0];
        told->Rewind();
        uint32_t id = 0;
        told->GetUInt32(id);
        if (c.id == DM_DeleteMergeRow) {
            uint32_t count = 0;
            told->GetUInt32(count);
            // The count sent on covers the known rows only: two indices came in, one goes out.
            ASSERT_EQ(count, c.told.size());
            uint32_t index = 0;
            told->GetUInt32(index);
            EXPECT_EQ(index, c.told[0].first);
        } else {
            EXPECT_EQ(ReadRows(*told), c.told);
        }
        DropSent();
    }
    // An unknown index costs just its own entry; the valid entry of the same message has been
    // carried out.
    EXPECT_TRUE(Logged("names row 5, which the merge does not hold; that entry is skipped."));
    // A client that opens the merge now sees the sum of the cases: row 0 with its new number, row
    // 1 gone.
    auto open = ToMerge(DM_OpenMerge, merge, kSecond);
    ASSERT_TRUE(open);
    uint32_t id = 0;
    open->GetUInt32(id);
    EXPECT_EQ(ReadRows(*open), (Rows{{0, "A"}}));
}

TEST_F(DMMergeListTest, RowsSentToAClosedMergeAreKeptInTheStore) {
    const uint32_t merge = AddMerge("Final");
    ToMerge(DM_AddMergeRow, merge, kFirst, [](CVxBuffer& b) { PutRows(b, {{0, "a"}}); });
    EXPECT_TRUE(Sent().empty());
    // The rows do not stay in memory without a client, so the open that follows has to find the
    // new row in the store.
    EXPECT_FALSE(List().Find(merge)->IsLoaded());
    auto open = ToMerge(DM_OpenMerge, merge, kFirst);
    ASSERT_TRUE(open);
    uint32_t id = 0;
    open->GetUInt32(id);
    EXPECT_EQ(ReadRows(*open), (Rows{{0, "a"}}));
}

TEST_F(DMMergeListTest, AnnouncementsOfAMergeReachItsClients) {
    const uint32_t merge = AddMerge("Final");
    ASSERT_TRUE(ToMerge(DM_OpenMerge, merge, kSecond));
    EXPECT_FALSE(ToMerge(DM_AddAnnouncement, merge, kFirst, [](CVxBuffer& b) {
        b.PutUInt32(0).PutInt64(5).PutUInt8(1).PutString("Podium at 4");
    }));
    // The sender has not opened the merge and gets neither an answer nor a copy.
    EXPECT_EQ(Deliveries(), (Sends{{DM_AddAnnouncement, kSecond}}));
    // The last client leaves, so the announcement has to come out of the store at the next open.
    ToMerge(DM_CloseMerge, merge, kSecond);
    auto open = ToMerge(DM_OpenMerge, merge, kFirst);
    ASSERT_TRUE(open);
    uint32_t id = 0;
    open->GetUInt32(id);
    // The announcements follow the rows in the answer; the rows are read here just to reach their
    // count.
    ReadRows(*open);
    uint32_t count = 0;
    open->GetUInt32(count);
    EXPECT_EQ(count, 1u);
}

TEST_F(DMMergeListTest, TheCurrentMergeIsClearedOnEveryTickUntilItEnds) {
    const uint32_t first = AddMerge("First");
    const uint32_t second = AddMerge("Second");
    // The live value 1 makes this merge the current one, as none was current before.
    ASSERT_TRUE(Modify(first, "First", 0, 1));
    ASSERT_EQ(List().GetCurrentMerge(), List().Find(first));
    ASSERT_TRUE(ToMerge(DM_OpenMerge, first, kFirst));
    ToMerge(DM_AddMergeRow, first, kFirst, [](CVxBuffer& b) { PutRows(b, {{0, "a"}}); });
    DropSent();

    m_manager->OnTimer();
    // The rows are cleared first, which concerns only the client that has the merge open. The
    // changed merge then goes to all three, because no client asked for the change and none gets
    // it as an answer.
    EXPECT_EQ(Deliveries(), (Sends{{DM_DeleteMergeRow, kFirst},
                                        {DM_ModifyMerge, kFirst},
                                        {DM_ModifyMerge, kSecond},
                                        {DM_ModifyMerge, kBystander}}));
    // The tick also sets kCalculate, which is the change that the modification messages carry.
    EXPECT_NE(List().Find(first)->GetFlags() & CBaseMerge::kCalculate, 0);
    EXPECT_EQ(List().Find(first)->GetRowCount(), 0u);
    DropSent();

    struct Step {
        const char* name;
        std::function<void()> act;
        // 0 cannot be taken for a real merge, whose ids start at 0x20000000.
        uint32_t current;  // 0: none
    };
    // The steps run in order and each starts from the state the one before it left. A live merge
    // does not push out the current one by being modified, but it does by being opened; after a
    // close no other live merge moves up by itself.
    const Step steps[] = {
        {"modifying another live merge changes nothing",
         [&] { Modify(second, "Second", 0, 1); }, first},
        {"opening another live merge makes it current",
         [&] { ToMerge(DM_OpenMerge, second, kFirst); }, second},
        {"closing the current merge ends it", [&] { ToMerge(DM_CloseMerge, second, kFirst); }, 0},
        {"a live merge becomes current when none is", [&] { Modify(first, "First", 0, 1); },
         first},
        {"its live value 0 ends it", [&] { Modify(first, "First", 0, 0); }, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(List().GetCurrentMerge(),
                  step.current == 0 ? nullptr : List().Find(step.current));
    }
    DropSent();
    // With no current merge a tick changes no rows and tells no client.
    m_manager->OnTimer();
    EXPECT_TRUE(Sent().empty());
}

TEST_F(DMMergeListTest, AReloadForgetsTheCurrentMerge) {
    const uint32_t merge = AddMerge("Live");
    ASSERT_TRUE(Modify(merge, "Live", 0, 1));
    ASSERT_NE(List().GetCurrentMerge(), nullptr);
    // The merge is saved before the reload so that the file holds it. Even so, the loaded merge
    // does not become current until a message makes it so.
    m_manager->SaveAllLists();
    m_manager->LoadAllLists();
    EXPECT_EQ(List().GetCurrentMerge(), nullptr);
    DropSent();
    // A tick after the reload must not go on clearing the merge that was current before it.
    m_manager->OnTimer();
    EXPECT_TRUE(Sent().empty());
}

TEST_F(DMMergeListTest, ClearingTheSavedSetupClearsTheRows) {
    const uint32_t merge = AddMerge("Final");
    // Sets the flag first, because the rows are cleared by the change from saved to not saved.
    ASSERT_TRUE(Modify(merge, "Final", CBaseMerge::kSetupSaved));
    ASSERT_TRUE(ToMerge(DM_OpenMerge, merge, kSecond));
    ToMerge(DM_AddMergeRow, merge, kFirst, [](CVxBuffer& b) { PutRows(b, {{0, "a"}, {0, "b"}}); });
    DropSent();
    ASSERT_TRUE(Modify(merge, "Final", 0, 0, 0x66));
    // The client with the merge open first hears that the rows are gone, then of the modification.
    // The sender is missing from the copies because it gets the modification as its answer.
    EXPECT_EQ(Deliveries(), (Sends{{DM_DeleteMergeRow, kSecond},
                                        {DM_ModifyMerge, kSecond},
                                        {DM_ModifyMerge, kBystander}}));
    EXPECT_EQ(List().Find(merge)->GetRowCount(), 0u);
}

TEST_F(DMMergeListTest, DeletingAnEventMarksItsMergesDeletedOneMessageEach) {
    const uint32_t a = AddMerge("A");
    const uint32_t b = AddMerge("B");
    // Belongs to another event and has to come through the deletion untouched.
    const uint32_t other = AddMerge("Other", 0x80000009);
    // Called directly and not through a message, so there is no sender to leave out and each
    // client is told.
    List().DeleteMergesOfEvent(kEvent);
    EXPECT_TRUE(List().Find(a)->IsDeleted());
    EXPECT_TRUE(List().Find(b)->IsDeleted());
    EXPECT_FALSE(List().Find(other)->IsDeleted());
    size_t modifications = 0;
    for (const auto& [id, process] : Deliveries()) {
        EXPECT_EQ(id, DM_ModifyMerge);
        // Counts what one client receives: two merges told to three clients are six messages, two
        // of them for this one.
        modifications += process == kFirst ? 1 : 0;
    }
    EXPECT_EQ(modifications, 2u);
    ASSERT_TRUE(m_manager->SaveAllLists());
    // The file is left with the merge of the other event; the two marked as deleted are not
    // written.
    EXPECT_EQ(File(), U32(0x05090000) + U32(1) + StoredRecord(other, "Other", 0x80000009));
}

TEST_F(DMMergeListTest, ARefusedMergesFileIsKeptUntilTheListChanges) {
    const std::string content = U32(0x05090001) + U32(0);
    // Stopped before the file is written, because the stop saves the lists and could overwrite it.
    m_manager.reset();
    WriteFile(DataFile("Merges.data"), content);
    m_sent.clear();
    Start();
    GreetAll();
    EXPECT_TRUE(Logged("Error loading merge data. File is newer than current version"));
    // The empty list that stands in for the refused file is not written over it.
    ASSERT_TRUE(m_manager->SaveAllLists());
    EXPECT_EQ(File(), content);
    // The new merge is a change, so the next save has something to write and sets the refused file
    // aside under the name with .bad.
    AddMerge("New");
    ASSERT_TRUE(m_manager->SaveAllLists());
    EXPECT_EQ(ReadFile(DataFile("Merges.data.bad")), content);
}

TEST_F(DMMergeListTest, MessagesForUnknownMergesOrEndingEarlyChangeNothing) {
    // The id has the form of a merge id but belongs to none, so the client gets no answer and no
    // other client is told.
    EXPECT_FALSE(Modify(0x20000005, "x", 0));
    EXPECT_FALSE(ToMerge(DM_OpenMerge, 0x20000005, kFirst));
    // Ends after the id and one more byte, long before a whole merge.
    EXPECT_FALSE(Handle(DM_AddMerge, kConsole, [](CVxBuffer& b) { b.PutUInt32(0).PutUInt8(1); }));
    EXPECT_TRUE(Sent().empty());
    // The failed addition has not used up an id: the first valid merge would still get 0x20000000.
    EXPECT_EQ(List().GetNextId(), 0x20000000u);
    EXPECT_TRUE(Logged("merge message 0x00000051", 10));
}

}  // namespace
