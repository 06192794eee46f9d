/*
 * Runs the file functions against real files in a temporary folder and compares the results with
 * what the test helpers and std::filesystem see. Two styles of result run through it: reading and
 * writing return a byte count or -1, while most other calls return 0 or an errno value. Opening
 * fills a handle that the later calls share, together with its file position. The folder functions
 * work on a name pattern instead of a handle.
 */
#include "core/foundation/FileFunctions.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

namespace {

namespace fs = std::filesystem;

struct JoinCase {
    const char* folder;
    const char* relative;
    const char* expected;
};

class JoinPathTest : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinPathTest, MapsSeparators) {
    // Backslashes become slashes and exactly one slash joins the parts, whether the folder ends in
    // one or the relative part begins with one. An empty relative part adds nothing, so "/data"
    // gets no slash at its end. An empty folder adds none either, which keeps "a/b" relative.
    const JoinCase& c = GetParam();
    EXPECT_EQ(JoinPath(c.folder, c.relative), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JoinPathTest,
    ::testing::Values(JoinCase{"/data/", "Config\\Server.xml", "/data/Config/Server.xml"},
                      JoinCase{"/data", "Config\\Module0001.xml", "/data/Config/Module0001.xml"},
                      JoinCase{"/opt/tramox/", "\\Languages\\*.lang",
                               "/opt/tramox/Languages/*.lang"},
                      JoinCase{"/data/", "Log/", "/data/Log/"}, JoinCase{"/data/", "", "/data/"},
                      JoinCase{"", "a\\b", "a/b"}, JoinCase{"/data", "", "/data"}));

class FileFunctionsTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so no test sees the files of another.
    TempDir m_dir;
    std::string Path(const char* name) const { return (m_dir.Path() / name).string(); }
};

TEST_F(FileFunctionsTest, OpenForWriteTruncatesOnlyWithTheFlag) {
    WriteFile(Path("ten"), "0123456789");
    // The pass without the flag must come first, because the other one empties the file.
    for (bool truncate : {false, true}) {
        CFileHandle handle;
        ASSERT_EQ(OpenFileForWrite(handle, Path("ten"), truncate), 0);
        // 99 is neither of the expected lengths, so a call that leaves it untouched is noticed.
        uint32_t length = 99;
        ASSERT_EQ(GetFileLength(handle, length), 0);
        EXPECT_EQ(length, truncate ? 0u : 10u);
        if (!truncate) {
            char first = 0;
            // A handle opened for writing can read as well, and it starts at the first byte.
            EXPECT_EQ(ReadFileData(handle, &first, 1), 1);
            EXPECT_EQ(first, '0');
        }
    }
}

TEST_F(FileFunctionsTest, OpenForWriteCreatesAMissingFile) {
    CFileHandle handle;
    ASSERT_EQ(OpenFileForWrite(handle, Path("new"), true), 0);
    EXPECT_EQ(WriteFileData(handle, "abc", 3), 3);
    CloseFile(handle);
    EXPECT_FALSE(handle.IsValid());
    EXPECT_EQ(ReadFile(Path("new")), "abc");
}

TEST_F(FileFunctionsTest, OpenForReadReportsTheError) {
    CFileHandle handle;
    EXPECT_EQ(OpenFileForRead(handle, Path("missing")), ENOENT);
    EXPECT_FALSE(handle.IsValid());
    EXPECT_FALSE(FileExists(Path("missing")));
    WriteFile(Path("there"), "x");
    EXPECT_TRUE(FileExists(Path("there")));
}

TEST_F(FileFunctionsTest, PositionsLengthAndTruncation) {
    CFileHandle handle;
    ASSERT_EQ(OpenFileForWrite(handle, Path("f"), true), 0);
    EXPECT_EQ(WriteUtf8Bom(handle), 3);
    EXPECT_EQ(WriteFileData(handle, "hello world", 11), 11);
    // The byte order mark takes 3 bytes, so position 9 is 6 characters into the text, at the "w".
    // With the mark the file is 3 + 11 = 14 bytes long.
    ASSERT_EQ(SeekFile(handle, 9), 0);
    uint32_t length = 0;
    ASSERT_EQ(GetFileLength(handle, length), 0);
    EXPECT_EQ(length, 14u);
    char buffer[16] = {};
    EXPECT_EQ(ReadFileData(handle, buffer, 3), 3);  // the position stayed at 9
    EXPECT_STREQ(buffer, "wor");
    ASSERT_EQ(SeekFile(handle, 8), 0);
    // The file is cut at the current position, so the position must be set first. 8 bytes keep the
    // mark and "hello".
    ASSERT_EQ(TruncateFile(handle), 0);
    ASSERT_EQ(GetFileLength(handle, length), 0);
    EXPECT_EQ(length, 8u);
    ASSERT_EQ(SeekFileEnd(handle), 0);
    EXPECT_EQ(WriteFileData(handle, "!", 1), 1);
    EXPECT_EQ(FlushFile(handle), 0);
    EXPECT_EQ(ReadFile(Path("f")), "\xEF\xBB\xBFhello!");
    // The write left the position at the end, 9. From 6 on, "lo!" remains.
    ASSERT_EQ(SeekFile(handle, 6), 0);
    EXPECT_EQ(ReadFileData(handle, buffer, 16), 3);  // fewer at the end
    EXPECT_EQ(ReadFileData(handle, buffer, 16), 0);
    EXPECT_EQ(ReadFileData(handle, buffer, -1), -1);
}

TEST_F(FileFunctionsTest, FailuresOnAnInvalidHandle) {
    CFileHandle handle;
    char byte = 0;
    uint32_t length = 0;
    EXPECT_EQ(ReadFileData(handle, &byte, 1), -1);
    EXPECT_EQ(WriteFileData(handle, &byte, 1), -1);
    EXPECT_EQ(WriteUtf8Bom(handle), -1);
    // The calls that return a count answer -1 here, those that return an error code answer EBADF.
    EXPECT_EQ(GetFileLength(handle, length), EBADF);
    EXPECT_EQ(SeekFile(handle, 0), EBADF);
    EXPECT_EQ(TruncateFile(handle), EBADF);
}

TEST_F(FileFunctionsTest, DeleteAndMove) {
    WriteFile(Path("a"), "a");
    WriteFile(Path("b"), "b");
    // An existing target is refused, unlike with POSIX rename, which would replace it.
    EXPECT_EQ(MoveFileUtf8(Path("a"), Path("b")), EEXIST);
    EXPECT_EQ(ReadFile(Path("b")), "b");
    EXPECT_EQ(MoveFileUtf8(Path("a"), Path("c")), 0);
    EXPECT_EQ(ReadFile(Path("c")), "a");
    EXPECT_EQ(DeleteFileUtf8(Path("c")), 0);
    EXPECT_EQ(DeleteFileUtf8(Path("c")), ENOENT);
}

TEST_F(FileFunctionsTest, ReplaceFileContentSwapsTheWholeFile) {
    WriteFile(Path("settings"), "old content that is longer");
    // Rights for the owner alone differ from the usual ones of a new file, so a replacement that
    // didn't take over the old rights would show.
    fs::permissions(Path("settings"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReplaceFileContent(Path("settings"), "new", 3), 0);
    EXPECT_EQ(ReadFile(Path("settings")), "new");
    EXPECT_EQ(fs::status(Path("settings")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // A file that doesn't exist yet is created, even with no content, but its folder must be
    // there.
    EXPECT_EQ(ReplaceFileContent(Path("fresh"), "", 0), 0);
    EXPECT_TRUE(fs::exists(Path("fresh")));
    // Nothing is left behind beside the files.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.Path()), fs::directory_iterator()), 2);
    EXPECT_EQ(ReplaceFileContent(Path("missing/file"), "x", 1), ENOENT);
}

TEST_F(FileFunctionsTest, SearchEndsWithAClosedHandle) {
    WriteFile(Path("one.lang"), "1");
    WriteFile(Path("two.LANG"), "2");
    WriteFile(Path("three.txt"), "3");
    fs::create_directory(Path("sub.lang"));
    std::set<std::string> names;
    std::set<std::string> folders;
    FindFileData data;
    auto search = FindFirstFileIn(data, m_dir.Path().string(), "*.lang");
    ASSERT_NE(search, nullptr);
    // The first match is already in data when the search starts, so the loop handles it before
    // asking for the next. The pattern ignores case, and folders match it too; isFolder tells them
    // apart.
    do {
        (data.isFolder ? folders : names).insert(data.name);
    } while (FindNextFileOrClose(data, search) == 0);
    // Reaching the end closes the search and clears the caller's pointer. A further call with the
    // null pointer just returns -1.
    EXPECT_EQ(search, nullptr);
    EXPECT_EQ(FindNextFileOrClose(data, search), -1);
    EXPECT_EQ(names, (std::set<std::string>{"one.lang", "two.LANG"}));
    EXPECT_EQ(folders, (std::set<std::string>{"sub.lang"}));
    EXPECT_EQ(FindFirstFileIn(data, Path("missing"), "*"), nullptr);
    EXPECT_EQ(FindFirstFileIn(data, m_dir.Path().string(), "*.none"), nullptr);
}

TEST_F(FileFunctionsTest, DeleteMatchingFilesLeavesTheRest) {
    WriteFile(Path("x.log"), "");
    WriteFile(Path("y.log"), "");
    WriteFile(Path("z.xml"), "");
    fs::create_directory(Path("d.log"));
    // The folder d.log fits the pattern but is passed over, and that doesn't count as an error.
    EXPECT_EQ(DeleteMatchingFiles(m_dir.Path().string(), "*.log"), 0);
    EXPECT_FALSE(fs::exists(Path("x.log")));
    EXPECT_FALSE(fs::exists(Path("y.log")));
    EXPECT_TRUE(fs::exists(Path("z.xml")));
    EXPECT_TRUE(fs::exists(Path("d.log")));
}

TEST_F(FileFunctionsTest, CopyKeepsExistingFilesWithoutOverwrite) {
    fs::create_directory(Path("src"));
    fs::create_directory(Path("dst"));
    WriteFile(Path("src/a.xml"), "new a");
    WriteFile(Path("src/b.xml"), "new b");
    WriteFile(Path("src/c.txt"), "c");
    fs::create_directory(Path("src/sub.xml"));
    WriteFile(Path("dst/a.xml"), "old a");

    // A file that is already there doesn't stop the copy: b.xml still arrives, and EEXIST reports
    // afterwards that something was kept. The folder sub.xml fits the pattern but isn't copied.
    EXPECT_EQ(CopyFolderFiles(Path("src"), Path("dst"), "*.xml", false), EEXIST);
    EXPECT_EQ(ReadFile(Path("dst/a.xml")), "old a");
    EXPECT_EQ(ReadFile(Path("dst/b.xml")), "new b");
    EXPECT_FALSE(fs::exists(Path("dst/c.txt")));
    EXPECT_FALSE(fs::exists(Path("dst/sub.xml")));

    EXPECT_EQ(CopyFolderFiles(Path("src"), Path("dst"), "*.xml", true), 0);
    EXPECT_EQ(ReadFile(Path("dst/a.xml")), "new a");

    // A missing target folder is created, but only its last level: without the parents the call
    // fails.
    EXPECT_EQ(CopyFolderFiles(Path("src"), Path("fresh"), "*", false), 0);
    EXPECT_EQ(ReadFile(Path("fresh/c.txt")), "c");
    EXPECT_EQ(CopyFolderFiles(Path("src"), Path("no/such/parent"), "*", false), -1);
}

TEST_F(FileFunctionsTest, DeleteFolderFilesReportsAFolderThatStays) {
    fs::create_directory(Path("full"));
    WriteFile(Path("full/a"), "");
    fs::create_directory(Path("full/sub"));
    // The files are deleted before the folder itself. The subfolder is left alone, so removing the
    // folder fails, and by then the file is already gone.
    EXPECT_EQ(DeleteFolderFiles(Path("full")), ENOTEMPTY);
    EXPECT_FALSE(fs::exists(Path("full/a")));
    EXPECT_TRUE(fs::exists(Path("full/sub")));

    fs::create_directory(Path("plain"));
    WriteFile(Path("plain/a"), "");
    EXPECT_EQ(DeleteFolderFiles(Path("plain")), 0);
    EXPECT_FALSE(fs::exists(Path("plain")));
}

}  // namespace
