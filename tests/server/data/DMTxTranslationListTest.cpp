// The transponder translations in a running data manager: ids kept as the client chose them,
// answers and copies, TxTranslations.data byte for byte and across restarts, older texts
// converted, refused files kept, module 3's reports applied without an answer.
#include "server/data/DMTxTranslationList.h"

#include "core/kernel/Message.h"
#include "tests/server/data/DataManagerHarness.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Requests in these tests are sent as process 11, so answers are expected there, while process 12
// stands for every other console and should get the copy.
constexpr uint32_t kSender = 11;
constexpr uint32_t kOther = 12;

// Runs each test against a started manager with two consoles connected. Requests go in through
// Send, the in-memory result is read through List, the bytes on disk through File, and copies to
// other clients through Sent.
class DMTxTranslationListTest : public DataManagerHarness {
protected:
    // DropSent comes last so that a test counts only the traffic its own requests cause. The
    // load's log entry is still found afterwards, as the first test shows.
    void SetUp() override {
        DataManagerHarness::SetUp();
        GreetBoth();
        DropSent();
    }
    // Kept apart from SetUp because a manager started anew has no clients; a test that restarts it
    // must call this again before it expects copies.
    void GreetBoth() {
        Greet(kConsole, kSender);
        Greet(kConsole, kOther);
    }
    // The cast is unchecked and relies on the slot holding this type. The reference belongs to the
    // present manager, so fetch it again after a reset or restart instead of keeping it.
    CDMTxTranslationList& List() {
        return static_cast<CDMTxTranslationList&>(
            *m_manager->GetList(CDataManager::ListSlot::TxTranslations));
    }
    // Builds the payload as a 4-byte translation id followed by the text, which a delete leaves
    // out. The result is null when the manager gives no answer.
    std::unique_ptr<CMessage> Send(uint16_t id, uint32_t translation, const std::string& text,
                                   int64_t tag = 0) {
        return Handle(
            id, kConsole,
            [&](CVxBuffer& b) {
                b.PutUInt32(translation);
                if (id != DM_DeleteTxTranslation) {
                    b.PutString(text);
                }
            },
            tag, kSender);
    }
    std::string File() { return ReadFile(DataFile("TxTranslations.data")); }
};

TEST_F(DMTxTranslationListTest, AFreshFolderLogsLengthZeroAndTheFirstSaveWritesAnEmptyTable) {
    EXPECT_TRUE(Logged("Error loading tx translation data. Length is zero", 100));
    EXPECT_EQ(File(), "") << "created empty by the load";
    ASSERT_TRUE(m_manager->SaveAllLists());
    // Even without entries the file has its 8-byte head: the version word and a count of zero.
    EXPECT_EQ(File(), U32(0x05090000) + U32(0));
}

// The cases share one list and depend on their order: the add creates translation 7, the modify
// needs it, and the last delete takes it away. Moving a row changes the text expected in the rows
// after it.
TEST_F(DMTxTranslationListTest, EachMessageIsAnsweredAndCopiedOnlyWhenItApplies) {
    struct Case {
        const char* name;
        uint16_t id;
        uint32_t translation;
        std::string text;
        bool answered;
        std::string held;  // the text of translation 7 afterwards; "-" when gone
    };
    const Case cases[] = {
        {"add keeps the client's id", DM_AddTxTranslation, 7, "Car 7", true, "Car 7"},
        {"add of a held id", DM_AddTxTranslation, 7, "Other", false, "Car 7"},
        {"modify unknown", DM_ModifyTxTranslation, 8, "x", false, "Car 7"},
        {"modify held", DM_ModifyTxTranslation, 7, "Car 77", true, "Car 77"},
        {"delete unknown", DM_DeleteTxTranslation, 9, "", false, "Car 77"},
        {"delete held", DM_DeleteTxTranslation, 7, "", true, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_sent.clear();
        // Cleared for each case, so that a set flag can only come from the message that follows.
        List().SetModified(false);
        auto reply = Send(c.id, c.translation, c.text, 0x77);
        // Expected of the refused messages too: adding a held id leaves its text alone but still
        // marks the list as modified.
        EXPECT_TRUE(List().IsModified());
        ASSERT_EQ(reply != nullptr, c.answered);
        // Looks at translation 7 even when the case names 8 or 9, which shows that a message for
        // an unknown id leaves the held one untouched.
        const CBaseTxTranslation* held = List().Find(7);
        EXPECT_EQ(held == nullptr ? std::string("-") : held->GetText(), c.held);
        if (!c.answered) {
            EXPECT_TRUE(Sent().empty());
            continue;
        }
        EXPECT_EQ(reply->GetId(), c.id);
        EXPECT_EQ(reply->GetRequestTag(), 0x77);
        EXPECT_EQ(reply->GetDestinationProcess(), kSender);
        // The answer and the copy repeat the request's payload. Adding 7 with "Car 7" gives 4
        // bytes of id, 4 of length and 5 of text; deleting 7 gives the id alone.
        const std::string expected =
            U32(c.translation) + (c.id == DM_DeleteTxTranslation ? "" : Text(c.text));
        EXPECT_EQ(Bytes(*reply), expected);
        // Exactly one message: the sender hears through the reply, which is not counted here, and
        // must not get a copy as well.
        ASSERT_EQ(Sent().size(), 1u);
        EXPECT_EQ(Sent()[0]->GetDestinationProcess(), kOther);
        EXPECT_EQ(Bytes(*Sent()[0]), expected);
    }
}

// The ids are added as 0x20 and then 0x10 but expected as 0x10 and then 0x20, so the file is
// ordered by id and not by arrival.
TEST_F(DMTxTranslationListTest, TheFileIsWrittenByteForByteAndReadBackAfterARestart) {
    ASSERT_TRUE(Send(DM_AddTxTranslation, 0x20, "B"));
    ASSERT_TRUE(Send(DM_AddTxTranslation, 0x10, "Ax"));
    // No save is asked for here; stopping the manager has to write the changed list by itself.
    Restart();
    EXPECT_EQ(File(), U32(0x05090000) + U32(2) + U32(0x10) + Text("Ax") + U32(0x20) + Text("B"));
    EXPECT_TRUE(Logged("2 tx translations loaded", 100));
    ASSERT_NE(List().Find(0x20), nullptr);
    EXPECT_EQ(List().Find(0x20)->GetText(), "B");
    GreetBoth();
    auto full = Handle(DM_ConnectAck, kConsole, {}, 0, kSender);
    ASSERT_TRUE(full);
    // The full answer carries more than this list, so the section is searched for. It has the
    // file's layout without the version word.
    const std::string part = U32(2) + U32(0x10) + Text("Ax") + U32(0x20) + Text("B");
    EXPECT_NE(Bytes(*full).find(part), std::string::npos);
}

TEST_F(DMTxTranslationListTest, OlderTextsAreConvertedAndALaterRecordOfAnIdWins) {
    // The manager goes first, since one that is still running could write its own list over the
    // prepared file when it stops.
    m_manager.reset();
    // Two records share id 5. The single byte E9 must become the UTF-8 pair C3 A9, and the second
    // record replaces the first, leaving a count of 1 although the file says 2.
    WriteFile(DataFile("TxTranslations.data"), U32(0x04020000) + U32(2) + U32(5) + Text("\xE9") +
                                                  U32(5) + Text("caf\xE9"));
    m_sent.clear();
    Start();
    ASSERT_NE(List().Find(5), nullptr);
    EXPECT_EQ(List().Find(5)->GetText(), "caf\xC3\xA9");
    EXPECT_EQ(List().GetCount(), 1u);
    // Written again in the current layout at the next save.
    ASSERT_TRUE(m_manager->SaveAllLists());
    EXPECT_EQ(File(), U32(0x05090000) + U32(1) + U32(5) + Text("caf\xC3\xA9"));
}

TEST_F(DMTxTranslationListTest, AnOlderFileIsReadOnlyWithoutACurrentOneAndKeptInTheBackupFolder) {
    const std::string older = U32(0x04020000) + U32(1) + U32(9) + Text("\xE9");
    const std::string current = U32(0x05090000) + U32(1) + U32(3) + Text("now");
    const std::filesystem::path kept = DataFile("Backup/TxTranslationSetup.dat");
    struct Case {
        const char* name;
        std::string older;
        std::string current;  // empty: none
        uint32_t held;        // the translation id loaded; 0: none
        bool olderMoved;
    };
    const Case cases[] = {
        {"older alone", older, "", 9, true},
        {"older alone, cut short", older.substr(0, 13), "", 0, false},
        {"both: the current one wins", older, current, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stop first, then delete: the manager may write the current file on its way out, and a
        // leftover from the case before would decide which file is read or satisfy the check for
        // the moved one.
        m_manager.reset();
        std::filesystem::remove(kept);
        std::filesystem::remove(DataFile("TxTranslations.data"));
        WriteFile(DataFile("TxTranslationSetup.dat"), c.older);
        if (!c.current.empty()) {
            WriteFile(DataFile("TxTranslations.data"), c.current);
        }
        m_sent.clear();
        Start();
        EXPECT_EQ(List().GetCount(), c.held == 0 ? 0u : 1u);
        if (c.held != 0) {
            ASSERT_NE(List().Find(c.held), nullptr);
        }
        EXPECT_EQ(std::filesystem::exists(kept), c.olderMoved);
        // Together with the check above this proves a move and not a copy: the older file is in
        // exactly one of the two places.
        EXPECT_EQ(std::filesystem::exists(DataFile("TxTranslationSetup.dat")), !c.olderMoved);
        if (c.olderMoved) {
            EXPECT_EQ(ReadFile(kept), c.older);
        }
        // Only the first case converts anything. With both files present the older one is moved
        // away unread into the list, so no conversion is logged.
        EXPECT_EQ(Logged("TxTranslationSetup.dat file converted from version: 4.2.0", 100),
                  c.held == 9);
    }
    // The converted text reached the current file in the current layout.
    m_manager.reset();
    std::filesystem::remove(DataFile("TxTranslations.data"));
    std::filesystem::remove(kept);
    WriteFile(DataFile("TxTranslationSetup.dat"), older);
    Start();
    ASSERT_TRUE(m_manager->SaveAllLists());
    EXPECT_EQ(File(), U32(0x05090000) + U32(1) + U32(9) + Text("\xC3\xA9"));
}

TEST_F(DMTxTranslationListTest, ARefusedFileIsKeptUntilTheListChanges) {
    // One above the current version word is enough to be refused, even though the table itself is
    // empty and well formed.
    const std::string newer = U32(0x05090001) + U32(0);
    // The whole file would have 19 bytes. Cutting at 14 leaves the version, the count, the id and
    // half of the text's length.
    const std::string cut = (U32(0x05090000) + U32(2) + U32(1) + Text("abc")).substr(0, 14);
    struct Case {
        const char* name;
        std::string content;
        const char* reason;
    };
    const Case cases[] = {
        {"newer", newer, "File is newer than current version"},
        {"truncated", cut, "A transponder translation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_manager.reset();
        std::filesystem::remove(DataFile("TxTranslations.data.bad"));
        WriteFile(DataFile("TxTranslations.data"), c.content);
        m_sent.clear();
        Start();
        EXPECT_TRUE(Logged(std::string("Error loading tx translation data. ") + c.reason));
        // The save succeeds but must not touch the file, because the list has not changed since
        // the refused load.
        ASSERT_TRUE(m_manager->SaveAllLists());
        EXPECT_EQ(File(), c.content);
        GreetBoth();
        // This change makes the list worth writing, so the next save first sets the refused file
        // aside as .bad and then writes a table with just the new entry.
        ASSERT_TRUE(Send(DM_AddTxTranslation, 1, "new"));
        ASSERT_TRUE(m_manager->SaveAllLists());
        EXPECT_EQ(ReadFile(DataFile("TxTranslations.data.bad")), c.content);
        EXPECT_EQ(File(), U32(0x05090000) + U32(1) + U32(1) + Text("new"));
    }
}

TEST_F(DMTxTranslationListTest, ModuleThreesReportsAreAppliedAndCopiedWithoutAnAnswer) {
    auto report = std::make_unique<CMessage>(DM_AddTxTranslation, CDataManager::kModuleId, 0, 0);
    report->SetSource(3, 0, 0);
    report->PutUInt32(40).PutString("From the track");
    // Reading starts at the buffer's position, which stands at the end after writing, so it has to
    // go back to the start before the message is handled.
    report->Rewind();
    EXPECT_FALSE(m_manager->HandleMessage(*report));
    ASSERT_NE(List().Find(40), nullptr);
    EXPECT_EQ(List().Find(40)->GetText(), "From the track");
    // Two copies instead of one: the report came from neither console, so both have to be told.
    EXPECT_EQ(Sent().size(), 2u);
}

TEST_F(DMTxTranslationListTest, AShortMessageChangesNothingAndIsLogged) {
    EXPECT_FALSE(Handle(DM_AddTxTranslation, kConsole, [](CVxBuffer& b) { b.PutUInt8(1); }));
    // The id 3 is complete, but the text claims 50 bytes and only one follows. The id must not be
    // added with a partial text.
    EXPECT_FALSE(Handle(DM_AddTxTranslation, kConsole, [](CVxBuffer& b) {
        b.PutUInt32(3).PutUInt32(50).PutUInt8('a');
    }));
    EXPECT_EQ(List().GetCount(), 0u);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(Logged("transponder translation message 0x00000080", 10));
}

}  // namespace
