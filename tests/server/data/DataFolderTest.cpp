// The data folder's file frame on a list whose content is one text: what a save writes byte for
// byte, what a load accepts and refuses, and how every failure of the file system leaves the
// previous file and the list's modified mark.
#include "server/data/DataFolder.h"

#include "core/foundation/UserNotices.h"

#include "core/kernel/Message.h"
#include "server/data/DMList.h"
#include "server/data/DataVersion.h"
#include "tests/fakes/RecordingLogWriter.h"
#include "tests/server/data/FaultyFileOperations.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

// A list whose content is one text; style B (with a backup name) or A.
class TextList : public CDMList {
public:
    // With this form, a missing file is logged as "Not found" and a failed save has no second
    // place to go, as the backup name is null.
    static constexpr FileForm kStyleA = {"Texts.data", "Texts", "Error loading text data. ",
                                         true,         false,   nullptr,      nullptr};
    // The file name and error text are the same as in style A, so File() and the log checks serve
    // both. This form has a backup name, which sends the content to Backup/TextsBackup.data when
    // the data folder cannot be written.
    static constexpr FileForm kStyleB = {"Texts.data", "Texts", "Error loading text data. ",
                                         true,         true,    "TextsBackup.data", nullptr};

    explicit TextList(const FileForm& form = kStyleA) : CDMList(form) {}

    void Clear() override { text.clear(); }
    // Reads into a local first and takes over the text and version after the check, so a damaged
    // block leaves the list as it was. The version word is not in the block any more; it arrives
    // as the version argument.
    bool ReadContent(CVxBuffer& block, uint32_t version, std::string& reason) override {
        std::string read;
        block.GetString(read);
        // A text cut short shows up in the buffer's failed state, not in a result of GetString
        // used here. The reason set here ends up in the log behind the form's error text: "Error
        // loading text data. File is damaged".
        if (block.Failed()) {
            reason = "File is damaged";
            return false;
        }
        text = read;
        readVersion = version;
        return true;
    }
    void WriteContent(CVxBuffer& block) override { block.PutString(text); }
    // Appends instead of assigning, so "read " or "empty " alone proves that a load completed
    // exactly once and with which outcome. The base class still gets the call, so its own
    // completion work is not lost.
    void CompleteLoad(bool read) override {
        completions += read ? "read " : "empty ";
        CDMList::CompleteLoad(read);
    }
    void WriteFullData(CVxBuffer& buffer) override { buffer.PutString(text); }
    std::unique_ptr<CMessage> HandleMessage(CMessage&) override { return nullptr; }

    std::string text;
    uint32_t readVersion = 0;
    std::string completions;
};

// A data file: the version word, then one text.
std::string FileBytes(uint32_t version, const std::string& text) {
    // Both words are copied in the machine's own byte order, and the length counts the characters
    // without a terminator. FileBytes(kDataVersion, "A") is 4 + 4 + 1 = 9 bytes.
    std::string bytes(reinterpret_cast<const char*>(&version), 4);
    const auto length = static_cast<uint32_t>(text.size());
    bytes.append(reinterpret_cast<const char*>(&length), 4);
    return bytes + text;
}

class DataFolderTest : public ::testing::Test {
protected:
    // m_folder is given the fake file operations and the log, so faults set on m_operations later
    // in a test reach its saves and loads. CreateFolders makes Data and the Backup folder in it.
    // EXPECT is used because gtest's ASSERT macros return from the function, which a constructor
    // does not allow.
    DataFolderTest() : m_folder((m_root.Path() / "Data").string() + "/", m_operations, m_log) {
        EXPECT_TRUE(m_folder.CreateFolders());
    }

    fs::path File() const { return m_root.Path() / "Data" / "Texts.data"; }
    bool Logged(const std::string& category, const std::string& start) {
        // rfind with position 0 can match at the start of the text and nowhere else, so this is a
        // prefix test. It looks through all lines the log holds, not just the latest one.
        for (const auto& line : m_log.Lines()) {
            if (line.category == category && line.text.rfind(start, 0) == 0) {
                return true;
            }
        }
        return false;
    }
    // The data folder holds only these names.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_root.Path() / "Data")) {
            names.push_back(entry.path().filename().string());
        }
        // A directory iterator gives entries in no fixed order; sorting lets tests compare with a
        // fixed list such as {"Backup", "Texts.data"}.
        std::sort(names.begin(), names.end());
        return names;
    }

    // The order matters: members are built from the top down and destroyed from the bottom up, so
    // the root, the operations and the log exist before m_folder is built and outlast it.
    TempDir m_root;
    FaultyFileOperations m_operations;
    RecordingLogWriter m_log;
    CDataFolder m_folder;
};

TEST_F(DataFolderTest, ASaveWritesTheVersionWordAndTheContentAndNothingElse) {
    TextList list;
    list.text = "Club race";
    list.SetModified(true);
    ASSERT_TRUE(m_folder.SaveList(list));
    // The version is spelled out here instead of using kDataVersion, so a change of the constant
    // shows up as a failure of this test.
    EXPECT_EQ(ReadFile(File()), FileBytes(0x05090000, "Club race"));
    EXPECT_FALSE(list.IsModified());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Backup", "Texts.data"}));
}

TEST_F(DataFolderTest, AnUnmodifiedListIsNotWrittenUnlessForced) {
    TextList list;
    list.text = "A";
    // Having nothing to write counts as success, so the result alone does not tell whether a file
    // was written; the check for the file does.
    ASSERT_TRUE(m_folder.SaveList(list));
    EXPECT_FALSE(fs::exists(File()));
    ASSERT_TRUE(m_folder.SaveList(list, true));
    EXPECT_EQ(ReadFile(File()), FileBytes(kDataVersion, "A"));
}

TEST_F(DataFolderTest, ALoadReadsTheCurrentVersionAndMarksTheListModified) {
    WriteFile(File(), FileBytes(0x05090000, "Heat 1"));
    TextList list;
    ASSERT_TRUE(m_folder.LoadList(list));
    EXPECT_EQ(list.text, "Heat 1");
    EXPECT_EQ(list.readVersion, 0x05090000u);
    EXPECT_EQ(list.completions, "read ");
    // The mark makes the next plain SaveList write the file again, even if nothing has been edited
    // since the load.
    EXPECT_TRUE(list.IsModified());
    EXPECT_FALSE(list.HasRefusedFile());
}

TEST_F(DataFolderTest, MissingAndEmptyFilesAreNoRefusals) {
    struct Case {
        CDMList::FileForm form;
        bool create;
        const char* logged;
    };
    // A missing file is worded differently by the two styles: style B reports it just as an empty
    // file is reported. The load's outcome is otherwise the same in the three cases.
    const Case cases[] = {
        {TextList::kStyleA, false, "Error loading text data. Not found"},
        {TextList::kStyleB, false, "Error loading text data. Length is zero"},
        {TextList::kStyleA, true, "Error loading text data. Length is zero"},
    };
    for (const Case& c : cases) {
        fs::remove(File());
        if (c.create) {
            WriteFile(File(), "");
        }
        TextList list(c.form);
        EXPECT_FALSE(m_folder.LoadList(list));
        EXPECT_TRUE(Logged("datamanager", c.logged)) << c.logged;
        EXPECT_FALSE(list.HasRefusedFile());
        EXPECT_EQ(list.completions, "empty ");
        // The list writes its (empty) content at the next save.
        EXPECT_TRUE(list.IsModified());
    }
}

TEST_F(DataFolderTest, RefusedFilesAreKeptUntilTheListChangesThenSetAside) {
    struct Case {
        std::string bytes;
        const char* reason;
    };
    // The first version is one above the current 0x05090000. The second file has two bytes, less
    // than the version word; its length is passed because a plain C string would end at the first
    // zero byte. The third keeps 10 bytes: the version, a length of 9 and just two letters, so the
    // text read fails.
    const Case cases[] = {
        {FileBytes(0x05090001, "From the future"), "File is newer than current version"},
        {std::string("\x00\x00", 2), "File is damaged"},
        {FileBytes(0x05090000, "Cut short").substr(0, 10), "File is damaged"},
    };
    for (const Case& c : cases) {
        // Removes what the case before left, including its Texts.data.bad. With that name still
        // taken, this case's refused file would be set aside as Texts.data.bad-2 and the check
        // below would fail.
        for (const auto& name : Names()) {
            if (name != "Backup") {
                fs::remove(m_root.Path() / "Data" / name);
            }
        }
        WriteFile(File(), c.bytes);
        TextList list;
        list.text = "before";
        EXPECT_FALSE(m_folder.LoadList(list));
        EXPECT_TRUE(Logged("datamanager", std::string("Error loading text data. ") + c.reason));
        EXPECT_EQ(list.text, "before");
        EXPECT_TRUE(list.HasRefusedFile());
        // Unlike a missing or empty file, a refused one leaves the list unmarked. That is what
        // keeps the next plain save from replacing it.
        EXPECT_FALSE(list.IsModified());

        // The timer's save leaves the refused file alone.
        ASSERT_TRUE(m_folder.SaveList(list));
        EXPECT_EQ(ReadFile(File()), c.bytes);

        // Once the list changes, the refused file is moved aside before the new one is written.
        list.text = "after";
        list.SetModified(true);
        ASSERT_TRUE(m_folder.SaveList(list));
        EXPECT_EQ(ReadFile(File()), FileBytes(kDataVersion, "after"));
        EXPECT_EQ(ReadFile(m_root.Path() / "Data" / "Texts.data.bad"), c.bytes);
        EXPECT_FALSE(list.HasRefusedFile());
    }
}

TEST_F(DataFolderTest, ASecondRefusedFileTakesTheNextAsideName) {
    // Takes the first aside name in advance. The file to be refused has version 0x06000000, which
    // is above the current one.
    WriteFile(m_root.Path() / "Data" / "Texts.data.bad", "first");
    WriteFile(File(), FileBytes(0x06000000, "second"));
    TextList list;
    m_folder.LoadList(list);
    // The refused load leaves the list unmodified, so without this mark SaveList would write
    // nothing and set nothing aside.
    list.SetModified(true);
    ASSERT_TRUE(m_folder.SaveList(list));
    EXPECT_EQ(ReadFile(m_root.Path() / "Data" / "Texts.data.bad"), "first");
    EXPECT_EQ(ReadFile(m_root.Path() / "Data" / "Texts.data.bad-2"),
              FileBytes(0x06000000, "second"));
}

TEST_F(DataFolderTest, AFileThatCannotBeOpenedIsReportedAndRefused) {
    WriteFile(File(), FileBytes(kDataVersion, "kept"));
    // The fault goes by the end of the path: this suffix hits the data file itself but not
    // Texts.data.new. The file exists and is valid, so the refusal comes from the failed open
    // alone.
    m_operations.failOpenSuffix = "Texts.data";
    TextList list;
    EXPECT_FALSE(m_folder.LoadList(list));
    EXPECT_TRUE(Logged("failopen", "Failed to open [ " + File().string() + " ]"));
    EXPECT_TRUE(Logged("datamanager", "Error loading text data. Permissions are wrong"));
    EXPECT_TRUE(list.HasRefusedFile());
    EXPECT_FALSE(list.IsModified());
}

TEST_F(DataFolderTest, AReadOnlyFileIsMadeWritableBeforeItIsLoaded) {
    WriteFile(File(), FileBytes(kDataVersion, "locked"));
    // Takes the owner's write permission away; the load has to give it back, which the permission
    // check below looks at after the content has been read.
    fs::permissions(File(), fs::perms::owner_read | fs::perms::group_read);
    TextList list;
    ASSERT_TRUE(m_folder.LoadList(list));
    EXPECT_EQ(list.text, "locked");
    EXPECT_TRUE((fs::status(File()).permissions() & fs::perms::owner_write) != fs::perms::none);
    EXPECT_TRUE(
        Logged("readonlyremove", "Read-only attribute on [ " + File().string() + " ] removed."));
}

TEST_F(DataFolderTest, AShortWriteIsContinuedUntilTheWholeFileIsWritten) {
    // The file is 4 + 4 + 5000 = 5008 bytes, far beyond this limit, so its bytes are complete only
    // if the save carries on after a short write.
    m_operations.shortWriteBytes = 3;
    TextList list;
    list.text = std::string(5000, 'x');
    list.SetModified(true);
    ASSERT_TRUE(m_folder.SaveList(list));
    EXPECT_EQ(ReadFile(File()), FileBytes(kDataVersion, list.text));
}

// Each failure of a save keeps the previous file whole, leaves no temporary file, keeps the list
// modified and says that nothing was saved.
TEST_F(DataFolderTest, AFailedSaveKeepsThePreviousFileAndTheModifiedMark) {
    struct Case {
        const char* name;
        void (*inject)(FaultyFileOperations&);
    };
    // The faults follow the steps of a save: opening the temporary file, writing, syncing,
    // renaming. The disk fills 6 bytes after what was already written, which is past the 4-byte
    // version word and in the middle of the length word.
    const Case cases[] = {
        {"open fails", [](FaultyFileOperations& o) { o.failOpenSuffix = "Texts.data.new"; }},
        {"disk full", [](FaultyFileOperations& o) { o.failWriteAfterBytes = o.written + 6; }},
        {"sync fails", [](FaultyFileOperations& o) { o.failSync = true; }},
        {"rename fails", [](FaultyFileOperations& o) { o.failRename = true; }},
    };
    for (const Case& c : cases) {
        // Clears the fault of the case before. The object is assigned in place because m_folder
        // works through this same one.
        m_operations = FaultyFileOperations();
        WriteFile(File(), FileBytes(kDataVersion, "previous"));
        TextList list;
        list.text = "the new content";
        list.SetModified(true);
        c.inject(m_operations);
        EXPECT_FALSE(m_folder.SaveList(list)) << c.name;
        EXPECT_EQ(ReadFile(File()), FileBytes(kDataVersion, "previous")) << c.name;
        EXPECT_EQ(Names(), (std::vector<std::string>{"Backup", "Texts.data"})) << c.name;
        EXPECT_TRUE(list.IsModified()) << c.name;
        EXPECT_TRUE(Logged("failwrite", "Failed to write [ " + File().string() + " ]")) << c.name;
        const auto lines = m_log.Lines();
        // The report must be the last line logged, so it comes after the "Failed to write" line
        // checked above.
        EXPECT_NE(lines.back().text.find("Texts data is not saved; the server will retry."),
                  std::string::npos)
            << c.name;
        EXPECT_EQ(lines.back().level, 10);

        // The next save, with the fault gone, writes the file.
        m_operations = FaultyFileOperations();
        // No SetModified is needed here: the mark survived the failure, and so an ordinary save
        // retries by itself.
        ASSERT_TRUE(m_folder.SaveList(list)) << c.name;
        EXPECT_EQ(ReadFile(File()), FileBytes(kDataVersion, "the new content")) << c.name;
    }
}

TEST_F(DataFolderTest, SaveFailuresTellTheOperatorOnceAndAgainWhenSavingWorks) {
    CUserNotices notices;
    CUserNotices::SetCurrent(&notices);
    // Take also empties the list of notices, so each call returns the captions added since the
    // call before.
    const auto captions = [&notices] {
        std::vector<std::string> taken;
        for (const CUserNotices::Notice& notice : notices.Take()) {
            taken.push_back(notice.caption);
        }
        return taken;
    };
    TextList list;
    list.text = "content";
    list.SetModified(true);
    m_operations.failOpenSuffix = "Texts.data.new";
    // The list stays modified after each failure, so all three rounds really try to write;
    // together they may raise one notice.
    for (int retry = 0; retry < 3; ++retry) {
        EXPECT_FALSE(m_folder.SaveList(list));
    }
    EXPECT_EQ(captions(), std::vector<std::string>{"Data not saved"});

    m_operations.failOpenSuffix.clear();
    EXPECT_TRUE(m_folder.SaveList(list));
    EXPECT_EQ(captions(), std::vector<std::string>{"Data saved again"});
    EXPECT_TRUE(Logged("failwrite", "[ " + File().string() + " ] is saved again."));
    // Marks the list again so that the save has something to write; a second success in a row must
    // raise no notice.
    list.SetModified(true);
    EXPECT_TRUE(m_folder.SaveList(list));
    EXPECT_TRUE(captions().empty());

    // A new run of failures is told again.
    m_operations.failSync = true;
    // The successful save cleared the mark, and an unmodified list would return true without
    // meeting the sync fault.
    list.SetModified(true);
    EXPECT_FALSE(m_folder.SaveList(list));
    EXPECT_EQ(captions(), std::vector<std::string>{"Data not saved"});
    // notices is a local object, so the current pointer must be cleared before it goes away. The
    // checks above are EXPECTs, which do not leave the test early, so this line is reached.
    CUserNotices::SetCurrent(nullptr);
}

TEST_F(DataFolderTest, AStyleBListFallsBackToTheBackupFolderAndSaysSoTruthfully) {
    TextList list(TextList::kStyleB);
    list.text = "rescued";
    list.SetModified(true);
    m_operations.failOpenSuffix = "Data/Texts.data.new";
    // The result is false although the content was rescued, because the file in the data folder
    // was not written. The suffix set above does not match the backup's temporary file, which lets
    // the fallback succeed.
    EXPECT_FALSE(m_folder.SaveList(list));
    EXPECT_EQ(ReadFile(m_root.Path() / "Data" / "Backup" / "TextsBackup.data"),
              FileBytes(kDataVersion, "rescued"));
    EXPECT_NE(m_log.Lines().back().text.find("Texts data is saved in the backup directory"),
              std::string::npos);
    // The data folder's file is still stale: the list saves again.
    EXPECT_TRUE(list.IsModified());

    // When the backup folder cannot be written either, the report says nothing was saved.
    m_operations.failOpenSuffix = ".new";
    // With ".new" as the suffix, the temporary files of both folders fail to open.
    EXPECT_FALSE(m_folder.SaveList(list));
    EXPECT_NE(m_log.Lines().back().text.find("Texts data is not saved"), std::string::npos);
}

}  // namespace
