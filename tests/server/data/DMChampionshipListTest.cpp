// The championships in a running data manager: ids given by the list, answers and copies,
// unknown ids, Championships.data byte for byte and across restarts, files of releases before
// UTF-8 rewritten at once, newer and truncated files kept, a missing file.
#include "server/data/DMChampionshipList.h"

#include "core/kernel/Message.h"
#include "tests/server/data/DataManagerHarness.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// The first console makes the requests and gets the replies; the second shows what other clients
// are sent.
constexpr uint32_t kSender = 11;
constexpr uint32_t kOther = 12;

class DMChampionshipListTest : public DataManagerHarness {
protected:
    void SetUp() override {
        DataManagerHarness::SetUp();
        GreetBoth();
        DropSent();
    }
    // A newly started manager doesn't know the clients, so this is repeated after each start
    // before copies or replies are checked.
    void GreetBoth() {
        Greet(kConsole, kSender);
        Greet(kConsole, kOther);
    }
    // Starts a manager on a given file. The old manager goes first, so nothing it might still
    // write can replace the content, and the file has to be in place before Start reads it.
    void StartOn(const std::string& content) {
        m_manager.reset();
        WriteFile(DataFile("Championships.data"), content);
        m_sent.clear();
        Start();
        GreetBoth();
        DropSent();
    }
    // The cast relies on this slot holding the championship list. Fetch it again after a restart,
    // because the list belongs to the manager that was replaced.
    CDMChampionshipList& List() {
        return static_cast<CDMChampionshipList&>(
            *m_manager->GetList(CDataManager::ListSlot::Championships));
    }
    // Returns the reply to kSender, or null when there is none; copies to others are found in
    // Sent. A deletion carries only the id, the other requests three texts as well.
    std::unique_ptr<CMessage> Send(uint16_t id, uint32_t championship,
                                   const std::string& name = {}, int64_t tag = 0) {
        return Handle(
            id, kConsole,
            [&](CVxBuffer& b) {
                b.PutUInt32(championship);
                if (id != DM_DeleteChampionship) {
                    b.PutString("<def/>").PutString(name).PutString("third");
                }
            },
            tag, kSender);
    }
    // The stored form has a zero byte between id and texts that the message form lacks. It is made
    // with a count, since the literal "\0" would give an empty string.
    static std::string Record(uint32_t id, const std::string& name,
                              const std::string& definition = "<def/>") {
        return U32(id) + std::string(1, '\0') + Text(definition) + Text(name) + Text("third");
    }
    std::string File() { return ReadFile(DataFile("Championships.data")); }
};

// The id in the request, 0xFFFFFFFF, is ignored and the list gives 0 and then 1. The sender gets
// the reply with its request number; the one message in Sent is the copy for the other console,
// with the same bytes.
TEST_F(DMChampionshipListTest, AdditionsTakeTheNextIdsAndAreAnsweredAndCopied) {
    for (uint32_t expected : {0u, 1u}) {
        auto reply = Send(DM_AddChampionship, 0xFFFFFFFF, "Cup", 0x99);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->GetDestinationProcess(), kSender);
        EXPECT_EQ(reply->GetRequestTag(), 0x99);
        const std::string bytes = U32(expected) + Text("<def/>") + Text("Cup") + Text("third");
        EXPECT_EQ(Bytes(*reply), bytes);
        ASSERT_EQ(Sent().size(), 1u);
        EXPECT_EQ(Sent()[0]->GetDestinationProcess(), kOther);
        EXPECT_EQ(Bytes(*Sent()[0]), bytes);
        DropSent();
    }
    EXPECT_EQ(List().GetNextId(), 2u);
}

// A change to an unknown id gets no reply, yet it marks the list as modified, so the next save
// writes a file: the version and a count of 0.
TEST_F(DMChampionshipListTest, ChangesOfUnknownIdsSendNothingButTheListIsWritten) {
    ASSERT_TRUE(m_manager->SaveAllLists());
    ASSERT_FALSE(List().IsModified());
    for (uint16_t id : {DM_ModifyChampionship, DM_DeleteChampionship}) {
        SCOPED_TRACE(id);
        // Cleared on each pass, so the flag seen below was set by this message and not by the one
        // before.
        List().SetModified(false);
        EXPECT_FALSE(Send(id, 5, "x"));
        EXPECT_TRUE(Sent().empty());
        EXPECT_TRUE(List().IsModified());
    }
    ASSERT_TRUE(m_manager->SaveAllLists());
    EXPECT_EQ(File(), U32(0x05090000) + U32(0));
}

// The log line carries the name at the time of deletion, 'Trophy', not the one the championship
// was added with. The reply to a deletion is the id alone.
TEST_F(DMChampionshipListTest, AModificationKeepsTheIdAndADeletionIsLogged) {
    ASSERT_TRUE(Send(DM_AddChampionship, 0, "Cup"));
    auto modified = Send(DM_ModifyChampionship, 0, "Trophy");
    ASSERT_TRUE(modified);
    EXPECT_EQ(Bytes(*modified), U32(0) + Text("<def/>") + Text("Trophy") + Text("third"));
    auto deleted = Send(DM_DeleteChampionship, 0);
    ASSERT_TRUE(deleted);
    EXPECT_EQ(Bytes(*deleted), U32(0));
    EXPECT_EQ(List().Find(0), nullptr);
    EXPECT_TRUE(Logged("The championship 'Trophy' [0x00000000] is deleted", 100));
}

// A gets 0 and B gets 1; with B deleted, C still gets 2. The file doesn't hold the next id, so
// after the restart it follows from the records left: only A with 0 remains, and D gets 1.
TEST_F(DMChampionshipListTest, ADeletedIdIsNotGivenAgainUntilARestart) {
    ASSERT_TRUE(Send(DM_AddChampionship, 0, "A"));
    ASSERT_TRUE(Send(DM_AddChampionship, 0, "B"));
    ASSERT_TRUE(Send(DM_DeleteChampionship, 1));
    auto reply = Send(DM_AddChampionship, 0, "C");
    ASSERT_TRUE(reply);
    uint32_t id = 0;
    reply->GetUInt32(id);
    EXPECT_EQ(id, 2u);
    ASSERT_TRUE(Send(DM_DeleteChampionship, 2));
    Restart();
    EXPECT_EQ(File(), U32(0x05090000) + U32(1) + Record(0, "A"));
    EXPECT_TRUE(Logged("1 championships loaded", 100));
    GreetBoth();
    reply = Send(DM_AddChampionship, 0, "D");
    ASSERT_TRUE(reply);
    reply->GetUInt32(id);
    EXPECT_EQ(id, 1u);
}

// In the old encoding the single byte E9 is an accented e, which takes the two bytes C3 A9 in
// UTF-8. The file already has the new version and text after the start, with no save requested.
TEST_F(DMChampionshipListTest, AFileBeforeUtf8IsConvertedAndRewrittenAtOnce) {
    StartOn(U32(0x04020000) + U32(1) + Record(3, "Coup\xE9"));
    ASSERT_NE(List().Find(3), nullptr);
    EXPECT_EQ(List().Find(3)->GetText2(), "Coup\xC3\xA9");
    EXPECT_EQ(File(), U32(0x05090000) + U32(1) + Record(3, "Coup\xC3\xA9"));
    bool loaded = false;
    bool converted = false;
    for (const CLogItem& item : Logs()) {
        loaded = loaded || item.GetText() == "1 championships loaded";
        if (item.GetText() == "Championships data (V4.2.0) will be converted to UTF-8") {
            // Takes the value of loaded at this point, so the test passes only if the conversion
            // is logged after the loading.
            converted = loaded;
        }
    }
    EXPECT_TRUE(converted);
    // One above the highest id in the file, which is 3, and not the number of records.
    EXPECT_EQ(List().GetNextId(), 4u);
    EXPECT_FALSE(List().IsModified());
}

TEST_F(DMChampionshipListTest, ACurrentFileIsReadAndNotRewrittenUntilAMessage) {
    // An older version than the one written today, but already UTF-8, so nothing is converted. The
    // bytes after the last record are ignored when loading and show whether the file was
    // rewritten, since a new file wouldn't have them.
    const std::string content = U32(0x05000000) + U32(1) + Record(8, "Cup") + "old tail";
    StartOn(content);
    EXPECT_FALSE(List().IsModified());
    ASSERT_TRUE(m_manager->SaveAllLists());
    EXPECT_EQ(File(), content);
    EXPECT_FALSE(Logged("will be converted"));
    EXPECT_EQ(List().GetNextId(), 9u);
    // The acknowledgement is answered with the full data, in which the championships appear as a
    // count and then the records in message form.
    auto full = Handle(DM_ConnectAck, kConsole, {}, 0, kSender);
    ASSERT_TRUE(full);
    const std::string part = U32(1) + U32(8) + Text("<def/>") + Text("Cup") + Text("third");
    EXPECT_NE(Bytes(*full).find(part), std::string::npos);
}

TEST_F(DMChampionshipListTest, ARefusedFileLoadsNothingAndIsKeptUntilTheListIsWritten) {
    struct Case {
        const char* name;
        std::string content;
        const char* reason;
    };
    // The first version is higher than the current one by just 1. The second file is cut to 20
    // bytes: 8 for version and count, 5 for the record's id and zero byte, and 7 of its texts.
    const Case cases[] = {
        {"newer", U32(0x05090001) + U32(1) + Record(1, "Future"),
         "File is newer than current version"},
        {"truncated", (U32(0x05090000) + U32(1) + Record(1, "Cut")).substr(0, 20),
         "A championship"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the copy left by the previous case, so the check below can only find the one
        // made in this pass.
        std::filesystem::remove(DataFile("Championships.data.bad"));
        StartOn(c.content);
        EXPECT_TRUE(Logged(std::string("Championship data not or partially loaded. ") + c.reason,
                           100));
        EXPECT_EQ(List().Find(1), nullptr);
        EXPECT_EQ(List().GetNextId(), 0u);
        // The refused list counts as unmodified, so this save leaves the file alone. Only after
        // the addition does a save move the old content to the .bad file and write a new one.
        ASSERT_TRUE(m_manager->SaveAllLists());
        EXPECT_EQ(File(), c.content);
        ASSERT_TRUE(Send(DM_AddChampionship, 0, "Now"));
        ASSERT_TRUE(m_manager->SaveAllLists());
        EXPECT_EQ(ReadFile(DataFile("Championships.data.bad")), c.content);
        EXPECT_EQ(File(), U32(0x05090000) + U32(1) + Record(0, "Now"));
    }
}

TEST_F(DMChampionshipListTest, AMissingFileIsCreatedEmptyAndIsNotWrittenUntilAMessage) {
    EXPECT_TRUE(Logged("Championship data not or partially loaded. Length is zero", 100));
    EXPECT_EQ(List().GetNextId(), 0u);
    ASSERT_TRUE(m_manager->SaveAllLists());
    // Empty, so that a backup of the folder holds it and a restore from that backup empties
    // the list.
    ASSERT_TRUE(std::filesystem::exists(DataFile("Championships.data")));
    EXPECT_EQ(File(), "");
    // A client is still sent a count of 0, although the file itself has no bytes at all.
    CVxBuffer empty(8);
    List().WriteFullData(empty);
    EXPECT_EQ(Bytes(empty), U32(0));
}

// The addition has one of its three texts, the deletion one of the four bytes of its id. Neither
// is answered or copied to others, and the refused addition uses up no id.
TEST_F(DMChampionshipListTest, AShortMessageChangesNothingAndIsLogged) {
    EXPECT_FALSE(Handle(DM_AddChampionship, kConsole, [](CVxBuffer& b) {
        b.PutUInt32(0).PutString("only one text");
    }));
    EXPECT_FALSE(Handle(DM_DeleteChampionship, kConsole, [](CVxBuffer& b) { b.PutUInt8(0); }));
    EXPECT_EQ(List().GetNextId(), 0u);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(Logged("championship message 0x00000101", 10));
}

}  // namespace
