/*
 * Tests the reading of a 7-Zip listing in two separate parts: the check that decides whether a
 * member's path may be used, and the parser that turns listing text into members. The path check
 * runs as a parameterised suite and needs no listing. The parser tests pass whole listing texts
 * and look at three results together: the returned flag, the member vector and the error text.
 */
#include "platform/archive/ArchiveListing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct PathCase {
    const char* path;
    bool safe;
};

class ArchiveMemberPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(ArchiveMemberPathTest, StaysInsideItsFolder) {
    EXPECT_EQ(CArchiveListing::IsSafeMemberPath(GetParam().path), GetParam().safe)
        << GetParam().path;
}

// Dots are refused only when they form a whole path part: "a..b/..c" passes, while "Tracks/.."
// fails even though it climbs no higher than the starting folder. Backslashes count as separators
// and a drive prefix is refused even without a slash, as in "C:x". Control characters such as a
// newline or 0x7f are refused too.
INSTANTIATE_TEST_SUITE_P(
    Paths, ArchiveMemberPathTest,
    ::testing::Values(PathCase{"Data/RestoreBackup/Objects.data", true}, PathCase{"Print/A4", true},
                      PathCase{"Points/with blank 'q\".pts", true}, PathCase{"-leading", true},
                      PathCase{"a..b/..c", true}, PathCase{"./Tracks/x.xml", true},
                      PathCase{"", false}, PathCase{"../x", false},
                      PathCase{"Tracks/../../x", false}, PathCase{"Tracks/..", false},
                      PathCase{"..", false}, PathCase{"/etc/x", false}, PathCase{"\\etc\\x", false},
                      PathCase{"C:\\x", false}, PathCase{"C:x", false}, PathCase{"c:/x", false},
                      PathCase{"Tracks\\..\\..\\x", false}, PathCase{"Tracks/a\nb", false},
                      PathCase{"Tracks/a\x7f", false}));

// The first "Path =" names the archive itself and stands above the row of ten dashes, so it must
// not become a member. Below it, blank lines part the members. The second block ends its lines
// with CRLF, and folders are marked in two ways: a leading D in Attributes, or "Folder = +".
const char* const kListing =
    "\n7-Zip [64] 26.02 : Copyright (c) 1999-2026 Igor Pavlov : 2026-06-25\n\n"
    "Listing archive: /tmp/x.tjb\n\n--\nPath = /tmp/x.tjb\nType = 7z\nPhysical Size = 252\n\n"
    "----------\n"
    "Path = Points\nSize = 0\nPacked Size = 0\nAttributes = D drwxr-xr-x\nCRC = \n\n"
    "Path = Points/a b.txt\r\nSize = 3\r\nAttributes = A -rw-r--r--\r\nCRC = ED6F7A7A\r\n\r\n"
    "Path = Tracks/lnk\nSize = 11\nAttributes = A lrwxrwxrwx\n\n"
    "Path = Tracks/hard\nFolder = -\nSize = 0\nMode = -rw-r--r--\nSymbolic Link = \n"
    "Hard Link = Tracks/x\n\n"
    "Path = Tracks/fifo\nMode = prw-r--r--\n\n"
    "Path = Print\nFolder = +\nSize = 0\n";

TEST(ArchiveListingTest, ReadsEveryMember) {
    std::vector<ArchiveMember> members;
    std::string error;
    ASSERT_TRUE(CArchiveListing::Parse(kListing, members, error)) << error;
    // This must stop the test on a mismatch, because the loop below indexes the six expected rows
    // by the number of parsed members.
    ASSERT_EQ(members.size(), 6u);
    const struct {
        const char* path;
        bool folder;
        // This is wider than symbolic links: "Tracks/hard" has an ordinary file mode but names a
        // hard link target, and "Tracks/fifo" is a pipe by its mode letter p.
        bool link;
        uint64_t size;
    } expected[] = {{"Points", true, false, 0},      {"Points/a b.txt", false, false, 3},
                    {"Tracks/lnk", false, true, 11}, {"Tracks/hard", false, true, 0},
                    {"Tracks/fifo", false, true, 0}, {"Print", true, false, 0}};
    for (size_t i = 0; i < members.size(); ++i) {
        EXPECT_EQ(members[i].path, expected[i].path);
        EXPECT_EQ(members[i].isFolder, expected[i].folder) << expected[i].path;
        EXPECT_EQ(members[i].isLink, expected[i].link) << expected[i].path;
        EXPECT_EQ(members[i].size, expected[i].size) << expected[i].path;
    }
}

TEST(ArchiveListingTest, AnEmptyArchiveHasNoMembers) {
    // The vector starts with one member, so the test also shows that Parse drops what the caller
    // left in it.
    std::vector<ArchiveMember> members{ArchiveMember{}};
    std::string error;
    EXPECT_TRUE(CArchiveListing::Parse("--\nPath = x\nType = 7z\n\n----------\n", members, error));
    EXPECT_TRUE(members.empty());
}

// A name that breaks the listing's lines must not hide a member or slip one past the check.
TEST(ArchiveListingTest, RefusesWhatIsNoListing) {
    // The refused texts include one without the dashed row, a stray line with no " = ", a second
    // Path inside one block, a block that doesn't begin with Path, and a line with no key.
    const char* const cases[] = {
        "",
        "Path = a\n",
        "----------\nPath = ok\n../../evil\nSize = 1\n",
        "----------\nPath = ok\nPath = ../evil\n",
        "----------\nSize = 4\n\nPath = a\n",
        "----------\n = value\n",
    };
    for (const char* text : cases) {
        std::vector<ArchiveMember> members;
        std::string error;
        EXPECT_FALSE(CArchiveListing::Parse(text, members, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

}  // namespace
