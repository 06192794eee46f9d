// Backup, check and restore of the data folder through the data manager's messages, and the
// data file list's check of a backup folder.
#include "core/foundation/Parameters.h"
#include "server/data/DMSettingList.h"
#include "server/data/DataFileList.h"
#include "server/data/DataVersion.h"
#include "tests/server/data/DataManagerHarness.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A file that can't be opened reads as an empty string, so comparing two files that are both
// absent would succeed; check existence separately where that matters.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the old content. The folder must already exist, since a stream that fails to open is
// not reported.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Gives the value's four bytes in the machine's own order, the form of a version word at the head
// of a data file: 0x04020002 becomes 02 00 02 04 on a little-endian machine.
std::string Word(uint32_t value) {
    return std::string(reinterpret_cast<const char*>(&value), 4);
}

// Tests the file check alone on a temporary folder, without a manager. Check builds a new list for
// each call, so nothing is remembered between steps except the files that Put left in the folder.
class DataFileListTest : public ::testing::Test {
protected:
    int Check() { return CDataFileList(kDataVersion, m_folder.Path().string()).CheckAll(); }
    void Put(const std::string& name, const std::string& bytes) {
        WriteFile(m_folder.Path() / name, bytes);
    }
    TempDir m_folder;
};

// The folder builds up from step to step, so each result depends on the files put before it. The
// results seen are 0 for usable, 1 for a file that can't be read and 2 for one newer than this
// version.
TEST_F(DataFileListTest, ChecksEachEntryByItsVersionWordInOrder) {
    EXPECT_EQ(Check(), 0) << "an empty folder";
    Put("Runs.data", Word(kDataVersion) + "rest");
    EXPECT_EQ(Check(), 0) << "equal version, and no Tracks.data";
    Put("Settings.data", "");
    EXPECT_EQ(Check(), 0) << "an empty file";
    Put("Passings.data", "ab");
    EXPECT_EQ(Check(), 1) << "too short for a version word";
    // Passings.data is still too short here, which alone would give 1. Runs.data comes earlier in
    // the list, and the first problem found decides the result.
    Put("Runs.data", Word(kDataVersion + 1));
    EXPECT_EQ(Check(), 2) << "newer, found before the short passing file";

    // The current name is the one judged when both exist: the load reads it.
    Put("RunSetup.dat", Word(0x03000000));
    EXPECT_EQ(Check(), 2);
    Put("Runs.data", Word(kDataVersion));
    // An older version word is no obstacle, as such a file can be converted. This also replaces
    // the two bytes that gave 1 before.
    Put("Passings.data", Word(0x04020002));
    EXPECT_EQ(Check(), 0);
    // A newer current file is refused even with a readable older one beside it; once it is
    // removed, the older one alone is judged.
    Put("Events.data", Word(kDataVersion + 5));
    Put("EventSetup.dat", Word(0x02000000));
    EXPECT_EQ(Check(), 2);
    fs::remove(m_folder.Path() / "Events.data");
    EXPECT_EQ(Check(), 0) << "the older file alone is converted";
}

// The content is valid, so the result 1 can come only from the failed open.
TEST_F(DataFileListTest, AFileThatCannotBeOpenedGivesOne) {
    Put("Tracks.data", Word(kDataVersion));
    FaultyFileOperations operations;
    operations.failOpenSuffix = "Tracks.data";
    CDataFileList list(kDataVersion, m_folder.Path().string(), operations);
    EXPECT_EQ(list.CheckAll(), 1);
    EXPECT_EQ(list.GetFiles().size(), 9u);
    // Each entry pairs the older name with the current one, and the passing file is the last of
    // the nine.
    EXPECT_EQ(list.GetFiles()[8], (std::pair<std::string, std::string>{"Passings.dat",
                                                                        "Passings.data"}));
}

// Drives backup, check and restore by message, as a console would, and then compares the running
// settings, the object store and the files on disk. Each test creates the staging folder itself,
// because a missing folder is refused.
class DataBackupTest : public DataManagerHarness {
protected:
    fs::path Root() const { return fs::path(m_environment.Data().Path()); }
    fs::path Staging() const { return Root() / "Data" / "RestoreBackup"; }

    // Changes only the running list; the file follows at a later save. Tests use this to see
    // whether a backup or restore saves first.
    void SetSetting(const std::string& key, const std::string& value) {
        Handle(DM_SetSetting, kConsole, [&](CVxBuffer& b) { DMSetting{key, value}.WriteTo(b); });
    }
    std::string Setting(const std::string& key) {
        return m_manager->GetSettingList()->GetParameters().GetStringValue(key);
    }

    // Returns the status from the answer, 0 for success. With no answer the test has already
    // failed, and -1 only avoids using a null reply; an answer without a status also gives -1 and
    // so can't pass as success.
    int32_t Backup(const fs::path& folder) {
        auto reply = Handle(DM_CreateBackup, kConsole,
                            [&](CVxBuffer& b) { DMCreateBackup{folder.string()}.WriteTo(b); });
        EXPECT_TRUE(reply);
        if (!reply) {
            return -1;
        }
        EXPECT_EQ(reply->GetId(), DM_CreateBackup);
        DMAnswerStatus answer;
        EXPECT_TRUE(answer.ReadFrom(*reply));
        return answer.status.value_or(-1);
    }
    // The check is asked for with DM_RestoreData but answered with DM_Progress, whose result uses
    // the numbers of the file list's check, such as 2 for a newer file. Replacing the data takes
    // the separate message in Restore.
    int32_t Validate(const fs::path& folder) {
        auto reply = Handle(DM_RestoreData, kConsole,
                            [&](CVxBuffer& b) { DMRestoreData{folder.string(), 1252}.WriteTo(b); });
        EXPECT_TRUE(reply);
        if (!reply) {
            return -1;
        }
        EXPECT_EQ(reply->GetId(), DM_Progress);
        DMProgress progress;
        EXPECT_TRUE(progress.ReadFrom(*reply));
        return progress.result;
    }
    // No answer is expected whether the restore works or fails, so callers must judge it by the
    // log, the disconnect and the data. A move of 1 deletes the source files afterwards.
    void Restore(const fs::path& folder, int32_t move = 0) {
        EXPECT_EQ(Handle(DM_RestoreBackup, kConsole,
                         [&](CVxBuffer& b) {
                             DMRestoreBackup{folder.string(), move, 1252}.WriteTo(b);
                         }),
                  nullptr);
    }
    bool ConsoleWasDisconnected() {
        for (CMessage* message : Sent()) {
            if (message->GetId() == DM_Disconnect && message->GetDestinationModule() == kConsole) {
                return true;
            }
        }
        return false;
    }
    // Lists the folders in which a restore keeps the replaced files. Loose files in Backup are
    // skipped, and the iterator throws if Backup doesn't exist, so call this only after a restore
    // has made it.
    std::vector<fs::path> SafetyFolders() {
        std::vector<fs::path> folders;
        for (const auto& entry : fs::directory_iterator(Root() / "Data" / "Backup")) {
            if (entry.is_directory()) {
                folders.push_back(entry.path());
            }
        }
        return folders;
    }
    // Reads the copied store directly through SQLite, not through the manager, so a value coming
    // back also proves that the copy is a usable database. An unreadable database and an absent
    // key both give an empty string.
    std::string StoredValue(const fs::path& database, const std::string& key) {
        sqlite3* db = nullptr;
        std::string value;
        if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db, "SELECT value FROM file WHERE key = ?", -1, &statement, nullptr);
            sqlite3_bind_text(statement, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(statement) == SQLITE_ROW) {
                // The bytes are copied before the statement is finalized, because the column
                // pointer is not valid after that.
                value.assign(static_cast<const char*>(sqlite3_column_blob(statement, 0)),
                             sqlite3_column_bytes(statement, 0));
            }
            sqlite3_finalize(statement);
        }
        // SQLite usually hands out a handle even when opening fails, so it is closed on both
        // paths; closing a null handle does nothing.
        sqlite3_close(db);
        return value;
    }
    // Builds an object as the store test expects to find it: the version word, then the text with
    // its length in front. "stored" takes 4 + 4 + 6 = 14 bytes.
    CVxBuffer Value(const std::string& text) {
        CVxBuffer buffer(64);
        buffer.PutUInt32(kDataVersion).PutString(text);
        return buffer;
    }
};

TEST_F(DataBackupTest, BackupSavesFirstCopiesEveryFileAndChecksAsUsable) {
    Greet(kConsole);
    SetSetting("hit_low", "5");
    ASSERT_TRUE(m_manager->StoreObject("run40000003", Value("stored")));
    fs::create_directories(Staging());

    EXPECT_EQ(Backup(Staging()), 0);
    EXPECT_TRUE(Logged("Backup created in directory: " + Staging().string(), 100));
    // The unsaved setting reached the copy; every data file is there, the store as a database
    // without side files.
    EXPECT_EQ(ReadFile(Staging() / "Settings.data"), ReadFile(DataFile("Settings.data")));
    EXPECT_NE(ReadFile(Staging() / "Settings.data").find("hit_low"), std::string::npos);
    for (const auto& entry : fs::directory_iterator(Root() / "Data")) {
        const std::string name = entry.path().filename().string();
        // The staging folder lies inside the folder being listed, so directories are passed over.
        // The size test leaves out a file named just ".data".
        if (entry.is_regular_file() && name.size() > 5 && name.ends_with(".data")) {
            EXPECT_TRUE(fs::exists(Staging() / name)) << name;
        }
    }
    EXPECT_EQ(StoredValue(Staging() / "Objects.data", "run40000003").substr(0, 4 + 4 + 6),
              Word(kDataVersion) + Word(6) + "stored");
    for (const auto& entry : fs::directory_iterator(Staging())) {
        const std::string name = entry.path().filename().string();
        EXPECT_FALSE(name.ends_with("-journal") || name.ends_with(".tmp")) << name;
    }

    EXPECT_EQ(Validate(Staging()), 0);
    EXPECT_TRUE(Logged("Backup validation in directory: '" + Staging().string() + "' succeeded"));
}

TEST_F(DataBackupTest, FoldersOutsideTheDataRootAreRefused) {
    TempDir outside;
    EXPECT_EQ(Backup(outside.Path()), DMAnswerStatus::kRefused);
    // Starts inside the data root by its spelling, but the two ".." steps lead to the folder
    // beside the root. The path has to be resolved before it is compared.
    EXPECT_EQ(Backup(Root() / "Data" / ".." / ".." / outside.Path().filename()),
              DMAnswerStatus::kRefused);
    EXPECT_EQ(Backup(Root() / "Data"), DMAnswerStatus::kRefused) << "the data folder itself";
    EXPECT_EQ(Backup(Root() / "missing"), DMAnswerStatus::kRefused);
    // The link itself lies inside the root and only its target is outside, so comparing names
    // would accept it.
    fs::create_directory_symlink(outside.Path(), Root() / "link");
    EXPECT_EQ(Backup(Root() / "link"), DMAnswerStatus::kRefused);
    // A refusal must come before any writing, not after some files were copied.
    EXPECT_TRUE(fs::is_empty(outside.Path()));
    EXPECT_NE(Validate(outside.Path()), 0);
    EXPECT_TRUE(Logged("Backup validation in directory: '" + outside.Path().string() + "' failed"));
}

TEST_F(DataBackupTest, AFailedCopyIsAnsweredAsAFailure) {
    Greet(kConsole);
    fs::create_directories(Staging());
    // The limit counts from the total already written, so two more bytes get through and the next
    // write fails inside the backup.
    m_operations.failWriteAfterBytes = m_operations.written + 2;
    EXPECT_EQ(Backup(Staging()), DMAnswerStatus::kFailed);
    EXPECT_TRUE(Logged("Backup in directory " + Staging().string() + " failed", 10));
    EXPECT_FALSE(Logged("Backup created in directory"));
}

TEST_F(DataBackupTest, RestorePutsTheBackupInPlaceKeepingTheReplacedFiles) {
    Greet(kConsole);
    SetSetting("hit_low", "5");
    ASSERT_TRUE(m_manager->StoreObject("run40000003", Value("before")));
    fs::create_directories(Staging());
    ASSERT_EQ(Backup(Staging()), 0);

    // Left unsaved on purpose: 5 is in the backup and 9 only in memory. After the restore the
    // running setting must be 5, while the kept files must hold 9.
    SetSetting("hit_low", "9");
    ASSERT_TRUE(m_manager->StoreObject("run40000003", Value("after")));
    m_sent.clear();
    Restore(Staging());
    EXPECT_TRUE(ConsoleWasDisconnected());
    // All clients are dropped because the lists they hold no longer match the restored data; they
    // have to greet again.
    EXPECT_EQ(m_manager->GetClientCount(), 0u);
    EXPECT_TRUE(Logged("Backup restored from directory: " + Staging().string(), 10));
    EXPECT_EQ(Setting("hit_low"), "5");
    CVxBuffer read(64);
    ASSERT_EQ(m_manager->LoadStoredObject("run40000003", read),
              CDataManager::StoredObject::Read);
    EXPECT_NE(Bytes(read).find("before"), std::string::npos);

    // The replaced files, with the changes saved just before the restore, are kept.
    const auto folders = SafetyFolders();
    ASSERT_EQ(folders.size(), 1u);
    // Searches for the 9 with its length in front, so that a stray digit elsewhere in the file is
    // less likely to match.
    EXPECT_NE(ReadFile(folders[0] / "Settings.data").find(Text("9")), std::string::npos);
    EXPECT_TRUE(fs::exists(folders[0] / "Objects.data"));
    EXPECT_TRUE(fs::exists(Staging() / "Settings.data")) << "copied, not moved";
}

TEST_F(DataBackupTest, RestoreWithoutAStoreStartsAnEmptyOneAndMoveDeletesTheSource) {
    Greet(kConsole);
    ASSERT_TRUE(m_manager->StoreObject("run40000003", Value("before")));
    fs::create_directories(Staging());
    ASSERT_EQ(Backup(Staging()), 0);
    // A backup without a store must not leave the present one in use beside the restored lists, so
    // the object stored above has to be gone afterwards.
    fs::remove(Staging() / "Objects.data");
    // SQLite treats a file of this name beside Objects.data as its rollback journal, so carrying
    // it over could alter or damage the new store.
    WriteFile(Staging() / "Objects.data-journal", "a stray journal");

    Restore(Staging(), 1);
    CVxBuffer read(64);
    EXPECT_EQ(m_manager->LoadStoredObject("run40000003", read),
              CDataManager::StoredObject::None);
    EXPECT_TRUE(fs::exists(SafetyFolders().at(0) / "Objects.data"));
    EXPECT_FALSE(fs::exists(Staging() / "Settings.data"));
    EXPECT_TRUE(fs::exists(Staging() / "Objects.data-journal")) << "never taken";
    EXPECT_FALSE(fs::exists(DataFile("Objects.data-journal")));
}

TEST_F(DataBackupTest, AFailedRestoreLeavesTheOldDataInPlace) {
    Greet(kConsole);
    SetSetting("hit_low", "5");
    fs::create_directories(Staging());
    ASSERT_EQ(Backup(Staging()), 0);
    SetSetting("hit_low", "9");
    // Saved before the bytes are taken, so that the save done by the restore itself has nothing
    // new to write and the file can be compared exactly.
    ASSERT_TRUE(m_manager->SaveAllLists());
    const std::string settings = ReadFile(DataFile("Settings.data"));

    struct Fault {
        const char* what;
        void (*inject)(FaultyFileOperations&);
    };
    const Fault faults[] = {
        {"disk full while staging",
         [](FaultyFileOperations& o) { o.failWriteAfterBytes = o.written + 100; }},
        {"no file can be set aside", [](FaultyFileOperations& o) { o.failRename = true; }},
        // Some files set aside (they go in name order), then the next move fails.
        {"rename fails mid-way", [](FaultyFileOperations& o) {
             // The leading slash matters: "/Backup/" matches the folder for replaced files but not
             // "/RestoreBackup/". Moves back into the data folder don't match either, so files
             // already set aside, such as Objects.data, can be returned.
             o.failRenameIf = [](const std::string&, const std::string& to) {
                 return to.find("/Backup/") != std::string::npos &&
                        to.ends_with("/Settings.data");
             };
         }},
    };
    for (const Fault& fault : faults) {
        m_sent.clear();
        // Needed in each round, because even a failed restore disconnects the console.
        Greet(kConsole);
        fault.inject(m_operations);
        Restore(Staging());
        // The faults are lifted before the checks so that they can't reach into the next round; -1
        // means no write limit.
        m_operations.failWriteAfterBytes = -1;
        m_operations.failRename = false;
        m_operations.failRenameIf = nullptr;
        EXPECT_TRUE(Logged("Backup restore from directory " + Staging().string() + " failed", 10))
            << fault.what;
        EXPECT_TRUE(ConsoleWasDisconnected()) << fault.what;
        EXPECT_EQ(Setting("hit_low"), "9") << fault.what;
        EXPECT_EQ(ReadFile(DataFile("Settings.data")), settings) << fault.what;
        // The store has to be closed while its file is replaced, so a failed restore must open it
        // again.
        EXPECT_TRUE(m_manager->IsStoreOpen()) << fault.what;
        for (const auto& entry : fs::directory_iterator(Root() / "Data")) {
            // Files staged under this ending must be cleared away on failure too.
            EXPECT_FALSE(entry.path().filename().string().ends_with(".restore")) << fault.what;
        }
    }
}

TEST_F(DataBackupTest, AFolderWithANewerFileIsNotRestored) {
    Greet(kConsole);
    SetSetting("hit_low", "9");
    fs::create_directories(Staging());
    ASSERT_EQ(Backup(Staging()), 0);
    // Turns a good backup into one with a single file from the next version, which is enough to
    // refuse the whole folder.
    WriteFile(Staging() / "Runs.data", Word(kDataVersion + 1));
    EXPECT_EQ(Validate(Staging()), 2);
    SetSetting("hit_low", "3");
    Restore(Staging());
    EXPECT_TRUE(Logged("a file is newer than this release", 10));
    EXPECT_EQ(Setting("hit_low"), "3");
    // The data folder may have no Runs.data at all, which is fine; the only wrong outcome is the
    // newer file having arrived there.
    EXPECT_FALSE(fs::exists(DataFile("Runs.data")) &&
                 ReadFile(DataFile("Runs.data")) == Word(kDataVersion + 1));
}

// The console's wizard packs the backup folder with 7z and unpacks it into a fresh staging
// folder before it asks for the check and the restore.
TEST_F(DataBackupTest, BackupPackedAndUnpackedWithSevenZipRestoresTheSameData) {
    if (std::system("command -v 7z > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "7z is not installed";
    }
    Greet(kConsole);
    SetSetting("hit_low", "5");
    // The accented letter and the quotes check that the text comes through packing and restoring
    // unchanged.
    SetSetting("team", "Tëam \"A\"");
    ASSERT_TRUE(m_manager->StoreObject("run40000003", Value("stored")));
    fs::create_directories(Staging());
    ASSERT_EQ(Backup(Staging()), 0);
    const std::string archive = (Root() / "race.tjb").string();
    // Packing from inside the root stores the relative path Data/RestoreBackup, so unpacking
    // creates those two folders again below the target.
    const std::string pack = "cd '" + Root().string() + "' && 7z a '" + archive +
                             "' Data/RestoreBackup > /dev/null";
    ASSERT_EQ(std::system(pack.c_str()), 0);
    // Placed inside the data root, since a folder outside it would be refused.
    const fs::path unpacked = Root() / "Unpacked";
    const std::string unpack = "7z x '" + archive + "' -y -o'" + unpacked.string() + "' > /dev/null";
    ASSERT_EQ(std::system(unpack.c_str()), 0);
    const fs::path folder = unpacked / "Data" / "RestoreBackup";
    EXPECT_EQ(Validate(folder), 0);

    // Taken before the values are changed below, so the comparison after the restore is with what
    // the backup held.
    const std::map<std::string, std::string> before = {{"hit_low", Setting("hit_low")},
                                                       {"team", Setting("team")}};
    SetSetting("hit_low", "1");
    SetSetting("team", "B");
    ASSERT_TRUE(m_manager->StoreObject("run40000003", Value("changed")));
    // Restored without the move, so the unpacked files are still there for the comparison at the
    // end.
    Restore(folder);
    EXPECT_EQ(Setting("hit_low"), before.at("hit_low"));
    EXPECT_EQ(Setting("team"), before.at("team"));
    CVxBuffer read(64);
    ASSERT_EQ(m_manager->LoadStoredObject("run40000003", read),
              CDataManager::StoredObject::Read);
    EXPECT_NE(Bytes(read).find("stored"), std::string::npos);
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // The database is judged by the object read back above, not by its bytes; the other files
        // must match exactly.
        if (name != "Objects.data") {
            EXPECT_EQ(ReadFile(DataFile(name)), ReadFile(entry.path())) << name;
        }
    }
}

}  // namespace
