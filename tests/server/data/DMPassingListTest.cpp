/*
 * Checks how the passing file stores, keeps, reads and answers passings, on a real file in a test
 * folder and mostly through a running data manager. Batches go in through StorePassings,
 * OnPassings or console messages; the tests then compare the count, the waiting count, the raw
 * file bytes, the log and the answers to clients. Faults are set in m_operations, which the file
 * code goes through, and settings in m_settings. A test that prepares the file by hand drops the
 * manager first, changes the disk, then calls Start, because the count is worked out at load.
 */
#include "server/data/DMPassingList.h"

#include "tests/fakes/PassingWireBytes.h"
#include "tests/server/data/DataManagerHarness.h"
#include "tests/support/BufferContent.h"
#include "tests/fakes/WireBytes.h"

#include "core/foundation/UserNotices.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>

namespace {

// The harness starts a manager on a fresh folder before each test, so a test that needs another
// starting file has to reset m_manager and call Start again.
class DMPassingListTest : public DataManagerHarness {
protected:
    CDMPassingList& List() { return *m_manager->GetPassingList(); }

    // UTC lies 5 microseconds after RTC so that a mix-up of the two times shows. Bits of 0 make a
    // decoder passing, and the tests pass 0x0C for a manual one.
    static CBasePassing MakePassing(uint32_t transponder, int64_t time, uint8_t bits = 0) {
        CBasePassing p(0xDEAD);  // the file gives the id
        p.SetTransponderCode(transponder);
        p.SetBits(bits);
        p.SetRtcTime(time);
        p.SetUtcTime(time + 5);
        p.SetDecoderId(3);
        p.SetHits(12);
        p.SetPassingBits(0x01);
        return p;
    }
    // Transponders count up from the first one and times step by one second from one second:
    // Batch(2, 500) gives 500 at 1,000,000 and 501 at 2,000,000. The times start again with each
    // batch, so stored order follows arrival and not time.
    static std::vector<CBasePassing> Batch(uint32_t count, uint32_t firstTransponder = 100) {
        std::vector<CBasePassing> passings;
        for (uint32_t i = 0; i < count; ++i) {
            passings.push_back(MakePassing(firstTransponder + i, 1000000LL * (i + 1)));
        }
        return passings;
    }

    // A file that does not exist reads as an empty string, the same as an empty file.
    std::string FileBytes(const std::string& name = CDMPassingList::kFileName) const {
        std::ifstream in(DataFile(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Replaces the whole content. Most callers have dropped the manager before this, so that the
    // next Start loads these bytes.
    void WriteFile(const std::string& bytes, const std::string& name = CDMPassingList::kFileName) {
        std::ofstream out(DataFile(name), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    // Expected records come from the same CDMPassing::Write the stored type offers, so comparing
    // them with the file shows which passing lies at which place.
    static std::string Record(const CDMPassing& passing) {
        CVxBuffer buffer(64);
        passing.Write(buffer);
        return Bytes(buffer);
    }
    // The messages sent with the id, as their payload.
    std::vector<CMessage*> SentWith(uint16_t id) {
        std::vector<CMessage*> found;
        for (CMessage* message : Sent()) {
            if (message->GetId() == id) {
                // Rewound so that the caller's first read gets the start of the payload, wherever
                // an earlier reader stopped.
                message->Rewind();
                found.push_back(message);
            }
        }
        return found;
    }
    // DM_GetPassings for the whole file; the ids of the passings in the answer.
    std::vector<uint32_t> AnsweredIds(uint32_t first, uint32_t last,
                                      std::vector<CBasePassing>* passings = nullptr) {
        auto reply = Handle(DM_GetPassings, kConsole, [&](CVxBuffer& b) {
            b.PutUInt32(0xFFFFFFFF).PutUInt32(first).PutUInt32(last);
        });
        EXPECT_TRUE(reply);
        std::vector<uint32_t> ids;
        // A gtest ASSERT cannot be used in a function that returns a value, so a missing reply is
        // recorded by the EXPECT and left here before it is dereferenced.
        if (!reply) {
            return ids;
        }
        uint32_t run = 0;
        uint32_t count = 0;
        reply->GetUInt32(run).GetUInt32(count);
        EXPECT_EQ(run, 0xFFFFFFFFu);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t id = 0;
            // The id leads each passing on the wire and is taken off here, because the passing is
            // constructed with it and Serialize then reads the rest.
            reply->GetUInt32(id);
            CBasePassing p(id);
            p.Serialize(*reply, true);
            ids.push_back(id);
            if (passings != nullptr) {
                passings->push_back(p);
            }
        }
        EXPECT_FALSE(reply->Failed());
        // Ending exactly at the length shows that the count matches the passings sent: no bytes
        // are left over after the last one.
        EXPECT_EQ(reply->GetPosition(), reply->GetLength());
        return ids;
    }
};

// A new file goes through the same logged conversion as an old one, starting from 4.0.0. It ends
// as four bytes with no records, and syncing is on unless a setting says otherwise.
TEST_F(DMPassingListTest, FreshFolderGetsAFileHoldingTheVersionWordOnly) {
    EXPECT_EQ(FileBytes(), U32(0x04020002));
    EXPECT_TRUE(List().IsOpen());
    EXPECT_EQ(List().GetCount(), 0u);
    EXPECT_TRUE(Logged("Passings.dat file converted from version: 4.0.0"));
    EXPECT_TRUE(List().IsSyncOnStore());
}

// Uses both ways in, the list itself and the manager's OnPassings, to show that they share one run
// of ids: the first batch takes 0 to 2 and the second goes on with 3 and 4.
TEST_F(DMPassingListTest, StoredPassingsGetDenseIdsAndTheirRecordsAtTheEnd) {
    ASSERT_TRUE(List().StorePassings(Batch(3)));
    m_manager->OnPassings(Batch(2, 500));
    EXPECT_EQ(List().GetCount(), 5u);

    std::string expected = U32(0x04020002);
    const uint32_t transponders[] = {100, 101, 102, 500, 501};
    // In seconds. The second batch starts again at 1, so id 3 is transponder 500 at 1,000,000 with
    // UTC 1,000,005, which the read after the restart checks.
    const int64_t times[] = {1, 2, 3, 1, 2};
    for (uint32_t id = 0; id < 5; ++id) {
        CDMPassing p(MakePassing(transponders[id], 1000000LL * times[id]));
        p.SetId(id);
        expected += Record(p);
    }
    EXPECT_EQ(FileBytes(), expected);

    // After a restart the count can come from nothing but the file, which holds no count word: 4 +
    // 60 * 5 bytes means five records.
    Restart();
    EXPECT_EQ(List().GetCount(), 5u);
    std::vector<CDMPassing> read;
    ASSERT_TRUE(List().ReadPassingRange(1, 3, read));
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].GetId(), 1u);
    EXPECT_EQ(read[2].GetTransponderCode(), 500u);
    EXPECT_EQ(read[2].GetUtcTime(), 1000005);
}

// With bits 0x10 the calculated bits 0x3C replace the passing bits 0x01 in the stored record. The
// second passing has the same calculated bits but kind bits of 0, so its 0x01 stays.
TEST_F(DMPassingListTest, KindOtherPassingsTakeTheirCalculatedBitsAsPassingBits) {
    CBasePassing p = MakePassing(7, 1000);
    p.SetBits(0x10);
    p.SetCalculatedBits(0x3C);
    CBasePassing decoder = MakePassing(8, 2000);
    decoder.SetCalculatedBits(0x3C);
    ASSERT_TRUE(List().StorePassings({p, decoder}));
    CDMPassing first;
    CDMPassing second;
    ASSERT_TRUE(List().ReadPassing(0, first));
    ASSERT_TRUE(List().ReadPassing(1, second));
    EXPECT_EQ(first.GetPassingBits(), 0x3C);
    EXPECT_EQ(second.GetPassingBits(), 0x01);
    // The caller's passing is not changed.
    EXPECT_EQ(p.GetPassingBits(), 0x01);
}

TEST_F(DMPassingListTest, TornTailIsCutAtLoadAndLogged) {
    ASSERT_TRUE(List().StorePassings(Batch(4)));
    m_manager.reset();
    const std::string whole = FileBytes();
    // The file is now 261 bytes. Without the version word that is 257, or four records of 60 and
    // 17 bytes over, so loading has to cut it back to 244.
    WriteFile(whole + std::string(17, '\x5A'));  // 4 + 60 * 4 + 17
    m_sent.clear();
    Start();
    EXPECT_EQ(List().GetCount(), 4u);
    EXPECT_EQ(FileBytes(), whole);
    EXPECT_TRUE(Logged("17 bytes of an unfinished record", CDataManager::kLevelError));

    // The next passing goes where the torn record began.
    ASSERT_TRUE(List().StorePassings(Batch(1, 900)));
    EXPECT_EQ(FileBytes().size(), 4u + 60 * 5);
    CDMPassing fifth;
    ASSERT_TRUE(List().ReadPassing(4, fifth));
    EXPECT_EQ(fifth.GetTransponderCode(), 900u);
}

// These files are refused for their content or a failed conversion, not for a passing trouble with
// access. Passings that arrive are therefore reported lost instead of being held, and the file's
// bytes must stay as they were for someone to recover.
TEST_F(DMPassingListTest, FileThatCannotBeUsedStaysUntouchedAndStoresNothing) {
    struct Case {
        const char* what;
        std::string content;
        const char* logged;
        const char* failOpen;  // an open of a path ending so fails
    };
    const Case cases[] = {
        {"newer", U32(0x04020003) + std::string(60, '\1'), "File is newer than current version",
         ""},
        {"older layout whose conversion cannot be written", U32(0x04010000) + std::string(59, '\1'),
         "is not converted", CDMPassingList::kConvertedFileName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_manager.reset();
        WriteFile(c.content);
        m_sent.clear();
        m_operations.failOpenSuffix = c.failOpen;
        Start();
        // Cleared before anything is stored, so the refusal below comes from what loading decided
        // and not from an open that still fails.
        m_operations.failOpenSuffix.clear();
        EXPECT_FALSE(List().IsOpen());
        EXPECT_EQ(List().GetCount(), 0u);
        EXPECT_TRUE(Logged(c.logged, CDataManager::kLevelError));
        EXPECT_FALSE(List().StorePassings(Batch(2)));
        EXPECT_TRUE(Logged("2 passings are lost", CDataManager::kLevelError));
        EXPECT_EQ(FileBytes(), c.content);
        EXPECT_TRUE(AnsweredIds(0, 0xFFFFFFFF).empty());
    }
}

// A file the server may not open (another user's, a read-only file system) loses nothing: the
// passings wait, as for a full disk, and are written in order once the file can be opened.
TEST_F(DMPassingListTest, FileThatCannotBeOpenedHoldsPassingsUntilItCanBe) {
    m_manager.reset();
    std::filesystem::remove(DataFile(CDMPassingList::kFileName));
    m_operations.failOpenSuffix = CDMPassingList::kFileName;
    m_sent.clear();
    Start();
    EXPECT_FALSE(List().IsOpen());
    EXPECT_TRUE(List().IsWaitingForFile());
    EXPECT_TRUE(Logged("Failed to open", CDataManager::kLevelError));
    EXPECT_TRUE(Logged("Failed to write", CDataManager::kLevelError));

    // False means not on the disk yet, not dropped: the passings join the waiting ones, as the
    // count of 2 + 3 below shows.
    EXPECT_FALSE(List().StorePassings(Batch(2, 10)));
    // A tick while the open still fails must neither drop the first two passings nor let the later
    // three get ahead of them.
    m_manager->OnTimer();
    EXPECT_FALSE(List().StorePassings(Batch(3, 20)));
    EXPECT_EQ(List().GetWaitingCount(), 5u);
    EXPECT_FALSE(Logged("lost"));

    m_operations.failOpenSuffix.clear();
    // The tick alone opens the file and writes what waits; no new batch is needed to set it off.
    m_manager->OnTimer();
    ASSERT_TRUE(List().IsOpen());
    EXPECT_FALSE(List().IsWaitingForFile());
    EXPECT_EQ(List().GetCount(), 5u);
    EXPECT_EQ(List().GetWaitingCount(), 0u);
    EXPECT_TRUE(Logged("takes passings again"));
    std::vector<CDMPassing> read;
    ASSERT_TRUE(List().ReadPassingRange(0, 4, read));
    const uint32_t expected[] = {10, 11, 20, 21, 22};
    for (uint32_t id = 0; id < 5; ++id) {
        EXPECT_EQ(read[id].GetId(), id);
        EXPECT_EQ(read[id].GetTransponderCode(), expected[id]);
    }
}

// On a POSIX system a removed file lives on behind an open handle, so writes could go on
// succeeding into a file that no path leads to. Storing has to notice this, make a new file at the
// path and have the earlier passings in it too.
TEST_F(DMPassingListTest, AFileDeletedOrReplacedMidRaceIsWrittenAnewAndLosesNothing) {
    struct Case {
        const char* name;
        // What happens to the file after the first passings were stored.
        std::function<void()> harm;
        // Whether the new file cannot be made until the folder is mended.
        bool folderRefuses;
        const char* setAside;  // the file that replaced the server's, kept under this name
    };
    const Case cases[] = {
        {"deleted",
         [this] {
             std::filesystem::remove(DataFile(CDMPassingList::kFileName));
         },
         false, nullptr},
        {"replaced",
         [this] {
             std::filesystem::remove(DataFile(CDMPassingList::kFileName));
             WriteFile("not the server's");
         },
         false, "Passings.data.bad"},
        {"deleted while the folder takes no new file",
         [this] {
             std::filesystem::remove(DataFile(CDMPassingList::kFileName));
             // Refusing this name is enough to stop the new file, since it is first made under the
             // conversion's name and not directly under the final one.
             m_operations.failOpenSuffix = CDMPassingList::kConvertedFileName;
         },
         true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_manager.reset();
        std::filesystem::remove(DataFile(CDMPassingList::kFileName));
        std::filesystem::remove(DataFile("Passings.data.bad"));
        m_operations.failOpenSuffix.clear();
        m_sent.clear();
        Start();
        CUserNotices notices;
        // Set after Start, so that notices from loading are not counted. It points at a local
        // object and has to be taken back before the end of this pass of the loop.
        CUserNotices::SetCurrent(&notices);
        ASSERT_TRUE(List().StorePassings(Batch(3, 10)));
        c.harm();

        // Where the folder allows a new file, the same call repairs the file and stores the batch,
        // so it succeeds. Otherwise the two new passings wait for the timer tick.
        EXPECT_EQ(List().StorePassings(Batch(2, 20)), !c.folderRefuses);
        EXPECT_TRUE(Logged("was deleted or replaced", CDataManager::kLevelError));
        if (c.folderRefuses) {
            EXPECT_EQ(List().GetWaitingCount(), 2u);
            EXPECT_TRUE(Logged("Failed to write", CDataManager::kLevelError));
            m_operations.failOpenSuffix.clear();
            m_manager->OnTimer();
            EXPECT_EQ(List().GetWaitingCount(), 0u);
        }
        EXPECT_EQ(List().GetCount(), 5u);
        std::vector<std::string> captions;
        for (const CUserNotices::Notice& notice : notices.Take()) {
            captions.push_back(notice.caption);
        }
        CUserNotices::SetCurrent(nullptr);
        EXPECT_EQ(captions.front(), "Passing file replaced");
        // The refused folder gives three notices: the file replaced, passings waiting, and the end
        // of the waiting. The other cases need the first one only.
        EXPECT_EQ(captions.size(), c.folderRefuses ? 3u : 1u) << "a full disk's notice and its end";
        if (c.setAside != nullptr) {
            EXPECT_EQ(FileBytes(c.setAside), "not the server's");
        }

        // Every passing stored before and after is in the file at the path after a restart.
        m_manager.reset();
        Start();
        ASSERT_EQ(List().GetCount(), 5u);
        std::vector<CDMPassing> read;
        ASSERT_TRUE(List().ReadPassingRange(0, 4, read));
        const uint32_t expected[] = {10, 11, 12, 20, 21};
        for (uint32_t id = 0; id < 5; ++id) {
            EXPECT_EQ(read[id].GetId(), id);
            EXPECT_EQ(read[id].GetTransponderCode(), expected[id]);
        }
    }
}

// First the older file stands alone and cannot be converted, then it stands beside a current one.
// Its bytes must survive both, in place at first and in the Backup folder afterwards.
TEST_F(DMPassingListTest, OlderFileOfNoOlderLayoutStaysAndBesideTheCurrentOneMovesToBackup) {
    m_manager.reset();
    // Its version word reads as a release later than any older layout.
    const std::string older = "older passings";
    std::filesystem::remove(DataFile(CDMPassingList::kFileName));
    WriteFile(older, CDMPassingList::kOlderFileName);
    m_sent.clear();
    Start();
    EXPECT_FALSE(List().IsOpen());
    EXPECT_TRUE(Logged("is not converted", CDataManager::kLevelError));
    // No empty current file may appear here: at the next start it would win over the older file,
    // which would then be moved aside with its passings unread.
    EXPECT_FALSE(std::filesystem::exists(DataFile(CDMPassingList::kFileName)));
    EXPECT_EQ(FileBytes(CDMPassingList::kOlderFileName), older);

    // Beside a current file it is passed over: the current file wins and nothing is deleted.
    m_manager.reset();
    WriteFile(U32(0x04020002));
    m_sent.clear();
    Start();
    EXPECT_TRUE(List().IsOpen());
    EXPECT_FALSE(std::filesystem::exists(DataFile(CDMPassingList::kOlderFileName)));
    std::ifstream moved(DataFile("Backup/Passings.dat"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(moved), {}), older);
}

// A batch that the file does not take whole is not counted, its torn bytes are cut off, and it
// is written with the next batch once the file takes passings again.
TEST_F(DMPassingListTest, FailedWritesAdvanceNothingAndTheNextBatchRetries) {
    // Each case sets its fault after two passings are stored, so that there is a good state to
    // fall back to.
    struct Case {
        const char* what;
        std::function<void(FaultyFileOperations&)> fail;
    };
    // The write limit counts from the bytes already written. In the first case 137 bytes of the
    // batch's 300 get through, which is two whole records and 17 bytes of a third. Even the two
    // whole ones must be cut off again, because a batch counts entirely or not at all.
    const Case cases[] = {
        {"disk full part-way",
         [](FaultyFileOperations& o) { o.failWriteAfterBytes = o.written + 60 * 2 + 17; }},
        {"disk full at once", [](FaultyFileOperations& o) { o.failWriteAfterBytes = o.written; }},
        {"sync fails", [](FaultyFileOperations& o) { o.failSync = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_manager.reset();
        std::filesystem::remove(DataFile(CDMPassingList::kFileName));
        // Takes away the last case's fault and starts the written count again before the manager
        // writes its new file.
        m_operations = FaultyFileOperations();
        m_sent.clear();
        Start();
        ASSERT_TRUE(List().StorePassings(Batch(2, 10)));
        const std::string before = FileBytes();

        c.fail(m_operations);
        EXPECT_FALSE(List().StorePassings(Batch(5, 20)));
        EXPECT_EQ(List().GetCount(), 2u);
        EXPECT_EQ(List().GetWaitingCount(), 5u);
        EXPECT_EQ(FileBytes(), before);
        EXPECT_TRUE(Logged("Failed to write", CDataManager::kLevelError));
        // Clients asking during the fault are given the stored passings only, not the five that
        // wait.
        EXPECT_EQ(AnsweredIds(0, 0xFFFFFFFF), (std::vector<uint32_t>{0, 1}));

        // A limit of -1 means none.
        m_operations.failWriteAfterBytes = -1;
        m_operations.failSync = false;
        // One call writes the five waiting passings and then its own, so the count goes from 2 to
        // 8. Arrival order gives ids 2 to 6 to the waiting batch and 7 to this one.
        ASSERT_TRUE(List().StorePassings(Batch(1, 30)));
        EXPECT_EQ(List().GetCount(), 8u);
        EXPECT_EQ(List().GetWaitingCount(), 0u);
        EXPECT_TRUE(Logged("takes passings again"));
        std::vector<CDMPassing> read;
        ASSERT_TRUE(List().ReadPassingRange(0, 7, read));
        const uint32_t expected[] = {10, 11, 20, 21, 22, 23, 24, 30};
        for (uint32_t id = 0; id < 8; ++id) {
            EXPECT_EQ(read[id].GetId(), id);
            EXPECT_EQ(read[id].GetTransponderCode(), expected[id]);
        }
        EXPECT_EQ(FileBytes().size(), 4u + 60 * 8);
    }
}

TEST_F(DMPassingListTest, SyncSettingZeroWritesWithoutSyncing) {
    m_settings[CDMPassingList::kSyncSetting] = "0";
    // The manager was started before the setting was made, so it has to start again to take it up.
    Restart();
    EXPECT_FALSE(List().IsSyncOnStore());
    // A sync that would fail is never asked for.
    m_operations.failSync = true;
    ASSERT_TRUE(List().StorePassings(Batch(3)));
    EXPECT_EQ(List().GetCount(), 3u);
}

// A new passing file's name reaches the disk with its folder before any passing is in it: a
// power cut must not take the file with acknowledged passings.
TEST_F(DMPassingListTest, ANewPassingFileHasItsFolderSynced) {
    m_manager.reset();
    std::filesystem::remove(DataFile(CDMPassingList::kFileName));
    Start();
    // Cleared after Start, which makes and syncs a file of its own, so that the paths found below
    // come from the Load call alone.
    m_operations.syncedPaths.clear();
    std::filesystem::remove(DataFile(CDMPassingList::kFileName));
    ASSERT_TRUE(List().Load());
    const std::string folder = DataFile("").string();
    EXPECT_NE(std::find(m_operations.syncedPaths.begin(), m_operations.syncedPaths.end(), folder),
              m_operations.syncedPaths.end());
}

// Passings lost at the last id tell the operator each time, once a minute at most.
TEST_F(DMPassingListTest, LostPassingsTellTheOperatorOnceAMinute) {
    m_manager.reset();
    std::error_code error;
    // Growing the file adds zeros that a file system with sparse files need not store. The version
    // word at the front stays, and the length stands for one record fewer than the largest count,
    // which leaves a single free id.
    std::filesystem::resize_file(DataFile(CDMPassingList::kFileName),
                                 CDMPassingList::SeekRecord(CDMPassingList::kMaxCount - 1), error);
    if (error) {
        GTEST_SKIP() << "the file system takes no sparse file this large: " << error.message();
    }
    Start();
    CUserNotices notices;
    CUserNotices::SetCurrent(&notices);
    // Take hands over the notices gathered so far and empties the list, so each call counts those
    // since the call before.
    auto lost = [&] {
        size_t count = 0;
        for (const CUserNotices::Notice& notice : notices.Take()) {
            count += notice.caption == "Passings lost" ? 1 : 0;
        }
        return count;
    };
    // One passing gets the last id and two are lost. The call still returns true, so the loss
    // shows in the notice and the log, not in the result.
    EXPECT_TRUE(List().StorePassings(Batch(3, 70)));
    EXPECT_EQ(lost(), 1u);
    List().StorePassings(Batch(2, 80));
    EXPECT_EQ(lost(), 0u) << "within the minute: the log line only";
    EXPECT_TRUE(Logged("2 passings are lost", CDataManager::kLevelError));
    // 61 seconds in microseconds, just past the minute in which a second notice is held back.
    m_environment.Clock().Advance(61'000'000);
    List().StorePassings(Batch(2, 90));
    EXPECT_EQ(lost(), 1u);
    CUserNotices::SetCurrent(nullptr);
}

// A file near the largest id, made sparse: offsets past 4 GiB, and appending stops before the
// id that means "no passing".
TEST_F(DMPassingListTest, AppendingStopsBeforeTheLastIdWithOffsetsPast4GiB) {
    m_manager.reset();
    // Also the one id still free: ids are dense from 0, so the next passing gets the number of
    // those held.
    const uint32_t held = CDMPassingList::kMaxCount - 1;
    std::error_code error;
    std::filesystem::resize_file(DataFile(CDMPassingList::kFileName),
                                 CDMPassingList::SeekRecord(held), error);
    if (error) {
        GTEST_SKIP() << "the file system takes no sparse file this large: " << error.message();
    }
    m_sent.clear();
    Start();
    ASSERT_EQ(List().GetCount(), held);
    EXPECT_TRUE(List().StorePassings(Batch(3, 70)));  // the first of them is stored
    EXPECT_EQ(List().GetCount(), CDMPassingList::kMaxCount);
    EXPECT_TRUE(Logged("2 passings are lost", CDataManager::kLevelError));
    CDMPassing last;
    ASSERT_TRUE(List().ReadPassing(held, last));
    EXPECT_EQ(last.GetId(), held);
    EXPECT_EQ(last.GetTransponderCode(), 70u);
    // The file ends right after the last allowed record, so nothing of the two lost passings was
    // written.
    EXPECT_EQ(std::filesystem::file_size(DataFile(CDMPassingList::kFileName)),
              CDMPassingList::SeekRecord(CDMPassingList::kMaxCount));

    // With no id left at all the call returns false, unlike above, where part of the batch was
    // stored.
    EXPECT_FALSE(List().StorePassings(Batch(1)));
    EXPECT_TRUE(Logged("1 passing is lost", CDataManager::kLevelError));
    EXPECT_EQ(List().GetCount(), CDMPassingList::kMaxCount);
    // The manager goes first so that the file is closed, then the huge file is removed and not
    // left in the test folder.
    m_manager.reset();
    std::filesystem::remove(DataFile(CDMPassingList::kFileName));
}

TEST_F(DMPassingListTest, ShortWritesAreCompleted) {
    // No write takes more than 7 bytes, so the 180 bytes of three records need at least 26 calls,
    // and most of these end inside a record.
    m_operations.shortWriteBytes = 7;
    ASSERT_TRUE(List().StorePassings(Batch(3)));
    EXPECT_EQ(List().GetCount(), 3u);
    EXPECT_EQ(FileBytes().size(), 4u + 60 * 3);
}

// A run's passings are read in pieces of many records: every record comes whole and in id
// order, across the pieces, through reads the system cuts short, up to a read that fails.
TEST_F(DMPassingListTest, LongRangesAreReadWholeAcrossPiecesUpToAFailedRead) {
    // More than two pieces' worth: a piece is 16,384 records, so the ids here reach into a third.
    constexpr uint32_t kStored = 40'000;
    ASSERT_TRUE(List().StorePassings(Batch(kStored)));
    const std::string file = FileBytes();
    const auto at = [](uint32_t id) { return CDMPassingList::SeekRecord(id); };
    struct Case {
        const char* what;
        uint32_t first;
        uint32_t last;
        // A limit of 4,000 bytes is 66 records and 40 bytes, so short reads end inside a record
        // and the rest has to be fetched before it is handed on.
        size_t shortReads;
        // Reads fail from this file offset on, and -1 means none do. With at(20'000) + 30 the
        // failure lies in the middle of record 20,000, so the 20,000 records before it, ids 0 to
        // 19,999, are still given.
        off_t failFrom;
        uint32_t read;  // records given
    };
    const Case cases[] = {
        {"the whole file", 0, kStored - 1, 0, -1, kStored},
        {"three records across a piece's end", 16'383, 16'385, 0, -1, 3},
        {"reads cut short", 5, 39'000, 4'000, -1, 38'996},
        {"a read failing in a record of the second piece", 0, kStored - 1, 0, at(20'000) + 30,
         20'000},
        {"a read failing where the second piece starts", 0, kStored - 1, 0, at(16'384), 16'384},
        {"a read failing before the range", 20'000, kStored - 1, 0, at(10), 0},
    };
    for (const Case& c : cases) {
        m_operations.shortReadBytes = c.shortReads;
        m_operations.failReadFrom = c.failFrom;
        uint32_t next = c.first;
        bool same = true;
        // The callback gets the good records before a failure is met, so a caller must look at the
        // result to know whether the range was complete.
        const bool whole = List().ForEachPassing(c.first, c.last, [&](const CDMPassing& p) {
            // Gathered in one flag and checked once after the loop, so that a fault does not print
            // a failure for each of up to 40,000 records.
            same = same && p.GetId() == next &&
                   Record(p) == file.substr(static_cast<size_t>(at(next)), 60);
            ++next;
        });
        EXPECT_TRUE(same) << c.what;
        EXPECT_EQ(next - c.first, c.read) << c.what;
        EXPECT_EQ(whole, c.read == c.last - c.first + 1) << c.what;
        std::vector<CDMPassing> read;
        // A failed range read leaves the records it did get in the vector and returns false, just
        // as ForEachPassing does.
        EXPECT_EQ(List().ReadPassingRange(c.first, c.last, read), whole) << c.what;
        EXPECT_EQ(read.size(), c.read) << c.what;
    }
}

TEST_F(DMPassingListTest, WaitingPassingsAreWrittenOnTheTimerTick) {
    // The limit is what has been written already, so not one byte of the batch gets through.
    m_operations.failWriteAfterBytes = m_operations.written;
    EXPECT_FALSE(List().StorePassings(Batch(3)));
    // A tick that fails again counts nothing and keeps the passings for the next one.
    m_manager->OnTimer();
    EXPECT_EQ(List().GetCount(), 0u);
    m_operations.failWriteAfterBytes = -1;
    m_manager->OnTimer();
    EXPECT_EQ(List().GetCount(), 3u);
}

TEST_F(DMPassingListTest, AddPassingsMessageIsReadWholeBeforeAnythingIsStored) {
    Greet(kConsole);
    // Builds a message that claims count passings but carries written of them, with the last one
    // cut short if asked, so that the count and the content can disagree.
    auto write = [](uint32_t count, uint32_t written, bool cut) {
        // Captured by value, because the returned function runs after these parameters are gone.
        return [=](CVxBuffer& b) {
            b.PutUInt32(0x40000001).PutUInt32(count);
            for (uint32_t i = 0; i < written; ++i) {
                CBasePassing p = MakePassing(40 + i, 100 * i, 0x0C);
                p.SetId(999);
                CVxBuffer form(128);
                p.Serialize(form, false);
                // 50 of a passing's 80 bytes, so the first passing is whole and the second breaks
                // off. Storing while reading would leave the first one in the file.
                b.PutBytes(form.GetData(), cut && i + 1 == written ? 50 : form.GetLength());
            }
        };
    };
    // The last passing ends early: nothing is stored.
    Handle(DM_AddPassings, kConsole, write(2, 2, true));
    EXPECT_EQ(List().GetCount(), 0u);
    EXPECT_TRUE(Logged("ends early or is damaged", CDataManager::kLevelError));
    // A count beyond what the message holds.
    Handle(DM_AddPassings, kConsole, write(1000000, 1, false));
    EXPECT_EQ(List().GetCount(), 0u);

    Handle(DM_AddPassings, kConsole, write(2, 2, false));
    EXPECT_EQ(List().GetCount(), 2u);
    CDMPassing second;
    ASSERT_TRUE(List().ReadPassing(1, second));
    EXPECT_EQ(second.GetId(), 1u);  // the console's id gives way
    EXPECT_EQ(second.GetTransponderCode(), 41u);
    EXPECT_EQ(second.GetBits(), 0x0C);
}

TEST_F(DMPassingListTest, ModifyKeepsADecoderPassingsTransponderAndTellsEveryClient) {
    Greet(kConsole);
    Greet(kConsole, kProcess + 1);
    CBasePassing manual = MakePassing(60, 1000000, 0x0C);
    ASSERT_TRUE(List().StorePassings({MakePassing(50, 1000000), manual}));
    DropSent();

    auto change = [](uint32_t id, uint32_t transponder, uint8_t bits) {
        CBasePassing p = MakePassing(transponder, 2500000, bits);
        p.SetId(id);
        p.SetCalculatedBits(0x44);
        return p;
    };
    // Id 0 is a decoder passing, id 1 a manual one, and id 7 is not in the file. One message with
    // all three shows that a bad id does not stop the others.
    const CBasePassing changes[] = {change(0, 77, 0x01), change(1, 88, 0x0C), change(7, 99, 0)};
    Handle(DM_ModifyPassings, kConsole, [&](CVxBuffer& b) {
        b.PutUInt32(0x40000002).PutUInt32(3);
        // Copied because Serialize both reads and writes a passing and so cannot be called on a
        // const one.
        for (CBasePassing p : changes) {
            p.Serialize(b, false);
        }
    });

    CDMPassing decoder;
    CDMPassing manualRead;
    ASSERT_TRUE(List().ReadPassing(0, decoder));
    ASSERT_TRUE(List().ReadPassing(1, manualRead));
    EXPECT_EQ(decoder.GetTransponderCode(), 50u);  // kept
    EXPECT_EQ(decoder.GetBits(), 0x01);            // the deleted bit is taken
    EXPECT_EQ(decoder.GetRtcTime(), 2500000);
    EXPECT_EQ(manualRead.GetTransponderCode(), 88u);
    EXPECT_EQ(List().GetCount(), 2u);  // id 7 is beyond the file: ignored
    // The time difference is 2,500,000 - 1,000,000 microseconds, logged as 1.500 seconds. The old
    // values stand in brackets.
    EXPECT_TRUE(Logged("Passing 0 modified [TX=50]: b=0x01 (0x00), cb=0x44 (0x00), dRTC=1.500"));

    const auto answers = SentWith(DM_ModifyPassings);
    ASSERT_EQ(answers.size(), 2u);  // both clients, the sender included
    uint32_t run = 0;
    uint32_t count = 0;
    answers[0]->GetUInt32(run).GetUInt32(count);
    EXPECT_EQ(run, 0x40000002u);
    // The answer holds the passings that were changed, as stored, so id 7 is missing and passing 0
    // comes back with transponder 50, not the 77 that was sent.
    ASSERT_EQ(count, 2u);
    uint32_t id = 0;
    answers[0]->GetUInt32(id);
    CBasePassing first(id);
    first.Serialize(*answers[0], true);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(first.GetTransponderCode(), 50u);
    EXPECT_FALSE(answers[0]->Failed());

    // A modification that ends early changes nothing.
    Handle(DM_ModifyPassings, kConsole, [&](CVxBuffer& b) {
        // Claims one passing but carries only its id and one more word.
        b.PutUInt32(0x40000002).PutUInt32(1).PutUInt32(1).PutUInt32(5);
    });
    ASSERT_TRUE(List().ReadPassing(1, manualRead));
    EXPECT_EQ(manualRead.GetTransponderCode(), 88u);
}

TEST_F(DMPassingListTest, AModificationWhoseTimeLiesOutOfRangeOfTheStoredOneIsRefused) {
    Greet(kConsole);
    ASSERT_TRUE(List().StorePassings({MakePassing(50, 1000000), MakePassing(51, -1000000)}));
    DropSent();
    struct Case {
        uint32_t id;
        int64_t rtc;  // the new time; its UTC time is 5 more, wrapping
    };
    // Each lies more than the range of a time difference from the stored time.
    for (const Case& c : {Case{0, std::numeric_limits<int64_t>::min()},
                          Case{1, std::numeric_limits<int64_t>::max() - 5}}) {
        SCOPED_TRACE(c.id);
        Handle(DM_ModifyPassings, kConsole, [&](CVxBuffer& b) {
            CBasePassing p = MakePassing(70, c.rtc, 0x01);
            p.SetId(c.id);
            b.PutUInt32(0x40000002).PutUInt32(1);
            p.Serialize(b, false);
        });
        CDMPassing read;
        ASSERT_TRUE(List().ReadPassing(c.id, read));
        // The bits stay 0 and do not become the 0x01 sent along: a refused time refuses the whole
        // change, not the time alone.
        EXPECT_EQ(read.GetBits(), 0);
        EXPECT_TRUE(Logged("Passing " + std::to_string(c.id) +
                           " not modified: its new time lies out of range of the stored one"));
    }
    // The answer tells the clients of no change.
    for (CMessage* answer : SentWith(DM_ModifyPassings)) {
        uint32_t run = 0;
        // Starts at 1 so that the 0 expected below has to come from the message.
        uint32_t count = 1;
        answer->GetUInt32(run).GetUInt32(count);
        EXPECT_EQ(count, 0u);
    }
}

TEST_F(DMPassingListTest, FileAnswerClampsTheRangeToTheNewestTenThousand) {
    std::vector<CBasePassing> many = Batch(25000);
    ASSERT_TRUE(List().StorePassings(many));

    // The last id is brought down to 24,999 and the first raised to 24,999 - 9,999 = 15,000, so
    // the newest passings are kept and not the oldest.
    const auto all = AnsweredIds(0, 0xFFFFFFFF);
    ASSERT_EQ(all.size(), 10000u);
    EXPECT_EQ(all.front(), 15000u);
    EXPECT_EQ(all.back(), 24999u);
    for (size_t i = 1; i < all.size(); ++i) {
        ASSERT_EQ(all[i], all[i - 1] + 1);
    }
    // A first id above the last gives the last one alone and not an empty answer.
    EXPECT_EQ(AnsweredIds(500, 100), (std::vector<uint32_t>{100}));
    EXPECT_EQ(AnsweredIds(24998, 90000), (std::vector<uint32_t>{24998, 24999}));
    EXPECT_EQ(AnsweredIds(3, 5), (std::vector<uint32_t>{3, 4, 5}));
}

// The answer's calculated bits are the stored passing bits 0x81, not the 0x40000 set before
// storing. Competitor and time of day come back at their defaults, so a client cannot take them
// from the file's answer.
TEST_F(DMPassingListTest, FileAnswerCarriesPassingBitsAsCalculatedBits) {
    CBasePassing p = MakePassing(5, 1000);
    p.SetPassingBits(0x81);
    p.SetCalculatedBits(0x40000);
    p.SetCompetitorId(3);
    p.SetTimeOfDay(77);
    ASSERT_TRUE(List().StorePassings({p}));
    std::vector<CBasePassing> answered;
    ASSERT_EQ(AnsweredIds(0, 0xFFFFFFFF, &answered).size(), 1u);
    EXPECT_EQ(answered[0].GetCalculatedBits(), 0x81u);
    EXPECT_EQ(answered[0].GetCompetitorId(), CBasePassing::kNoCompetitor);
    EXPECT_EQ(answered[0].GetTimeOfDay(), 0);
    EXPECT_EQ(answered[0].GetTransponderCode(), 5u);
}

TEST_F(DMPassingListTest, FileAnswerIsLaidOutAsEveryPassingsMessage) {
    ASSERT_TRUE(List().StorePassings(Batch(2)));
    std::vector<CBasePassing> answered;
    ASSERT_EQ(AnsweredIds(0, 0xFFFFFFFF, &answered), (std::vector<uint32_t>{0, 1}));
    // Asked a second time because AnsweredIds has read its own reply to the end. The passings it
    // returned are used to build the bytes expected here.
    auto reply = Handle(DM_GetPassings, kConsole, [](CVxBuffer& b) {
        b.PutUInt32(0xFFFFFFFF).PutUInt32(0).PutUInt32(0xFFFFFFFF);
    });
    ASSERT_TRUE(reply);
    // No run: the run id is all ones; then the count and each passing's 80 bytes, id first.
    EXPECT_EQ(Content(*reply), WireBytes()
                                   .U32(0xFFFFFFFF)
                                   .U32(2)
                                   .Append(PassingWireBytes(answered[0]))
                                   .Append(PassingWireBytes(answered[1]))
                                   .Get());
}

TEST_F(DMPassingListTest, EmptyFileAnswersNoPassings) {
    EXPECT_TRUE(AnsweredIds(0, 0xFFFFFFFF).empty());
    uint32_t first = 0;
    uint32_t last = 5;
    // An empty file has no last id to bring the range down to, so callers must check the result
    // before they use the two ids.
    EXPECT_FALSE(List().ResolveIdRange(first, last));
}

// Closing forgets the count but leaves the file alone. The manager still answers clients, with no
// passings, and Load finds both records again.
TEST_F(DMPassingListTest, ClosedListHasNoPassings) {
    ASSERT_TRUE(List().StorePassings(Batch(2)));
    List().CloseFile();
    EXPECT_EQ(List().GetCount(), 0u);
    EXPECT_TRUE(AnsweredIds(0, 0xFFFFFFFF).empty());
    ASSERT_TRUE(List().Load());
    EXPECT_EQ(List().GetCount(), 2u);
}

}  // namespace
