/*
 * Builds old backup files in memory, hands them to the reader and checks the result code, the
 * entries and what reaches the disk. Most tests call Parse, which works on bytes and fills a list
 * of entries; the last two go through Restore, which reads a file and writes under a working
 * folder. The rule behind them is all or nothing: one bad entry, a cut or a wrong header refuses
 * the whole file, and a refusal leaves no entries and writes nothing. Stored names use backslashes
 * and mixed case, while the paths that come out use forward slashes and one fixed folder spelling.
 */
#include "console/setup/LegacyBackupReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/console/setup/LegacyBackupFiles.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Kind = CLegacyBackupReader::Kind;
using Result = CLegacyBackupReader::Result;
using Options = CLegacyBackupReader::Options;
using legacybackup::Files;

// Reduces entries to their paths in parsed order, so one comparison covers selection, renaming and
// order together.
std::vector<std::string> Paths(const std::vector<CLegacyBackupReader::Entry>& entries) {
    std::vector<std::string> paths;
    for (const auto& e : entries)
        paths.push_back(e.path);
    return paths;
}

// One list that touches each filter rule. The two A4 and Letter entries come from different stored
// folders but both end up under Print, and the last entry is stored in lower case to show that
// folder names match without regard to case. The first content starts with a zero byte, so its
// length of 5 is given; without it the string would be empty.
const Files kTqfFiles = {{"Data\\RestoreBackup\\Objects.data", std::string("\0\1obj", 5)},
                         {"Points\\Championship.pts", "points"},
                         {"Tracks\\oval.xml", "<tracklayout/>"},
                         {"Documents\\A4\\Results.rtf", "a4"},
                         {"Print\\Letter\\Results.rtf", "letter"},
                         {"data\\restorebackup\\Passings.data", "passings"}};

// The two options and the paths that must come out, in the order of kTqfFiles.
struct FilterCase {
    bool events;
    bool print;
    std::vector<std::string> paths;
};

class TqfFilterTest : public ::testing::TestWithParam<FilterCase> {};

// The stored file is the same for each case and only the options differ, so a difference in the
// paths can only come from the filter.
TEST_P(TqfFilterTest, RestoresTheChosenFolders) {
    const FilterCase& c = GetParam();
    const std::string file = legacybackup::MakeTqf(CLegacyBackupReader::kOwnVersion, kTqfFiles);
    std::vector<CLegacyBackupReader::Entry> entries;
    std::string error;
    // Stops here when parsing fails, since comparing paths would then only add a second,
    // misleading failure.
    ASSERT_EQ(
        CLegacyBackupReader::Parse(Kind::kTqf, file, Options{c.events, c.print}, entries, error),
        Result::kOk)
        << error;
    EXPECT_EQ(Paths(entries), c.paths);
}

// The first option governs Data/RestoreBackup and the second the Print folder. Points and Tracks
// come through with both off, as the last case shows: six stored files leave two. The first case
// also shows Documents\A4 turned into Print/A4 and data\restorebackup into Data/RestoreBackup.
INSTANTIATE_TEST_SUITE_P(
    Options, TqfFilterTest,
    ::testing::Values(FilterCase{true,
                                 true,
                                 {"Data/RestoreBackup/Objects.data", "Points/Championship.pts",
                                  "Tracks/oval.xml", "Print/A4/Results.rtf",
                                  "Print/Letter/Results.rtf", "Data/RestoreBackup/Passings.data"}},
                      FilterCase{true,
                                 false,
                                 {"Data/RestoreBackup/Objects.data", "Points/Championship.pts",
                                  "Tracks/oval.xml", "Data/RestoreBackup/Passings.data"}},
                      FilterCase{false,
                                 true,
                                 {"Points/Championship.pts", "Tracks/oval.xml",
                                  "Print/A4/Results.rtf", "Print/Letter/Results.rtf"}},
                      FilterCase{false, false, {"Points/Championship.pts", "Tracks/oval.xml"}}));

// The limit is inclusive: 0x05090000 and the older 0x04000000 read, while one more, 0x05090001, is
// refused with its own result rather than as damage. The four calls share one entries vector on
// purpose.
TEST(LegacyBackupReaderTest, TqfVersionUpToOurOwn) {
    std::vector<CLegacyBackupReader::Entry> entries;
    std::string error;
    const Files files = {{"Points\\a.pts", "a"}};
    EXPECT_EQ(CLegacyBackupReader::Parse(Kind::kTqf, legacybackup::MakeTqf(0x05090000, files), {},
                                         entries, error),
              Result::kOk);
    EXPECT_EQ(CLegacyBackupReader::Parse(Kind::kTqf, legacybackup::MakeTqf(0x04000000, files), {},
                                         entries, error),
              Result::kOk);
    EXPECT_EQ(CLegacyBackupReader::Parse(Kind::kTqf, legacybackup::MakeTqf(0x05090001, files), {},
                                         entries, error),
              Result::kNewerVersion);
    // The earlier successful calls left an entry in this vector, so finding it empty shows that a
    // refusal also clears what the caller passed in.
    EXPECT_TRUE(entries.empty());
    // The largest 32-bit value must count as newer. Compared as a signed number it would be -1 and
    // pass for an old version.
    EXPECT_EQ(CLegacyBackupReader::Parse(Kind::kTqf, legacybackup::MakeTqf(0xffffffff, files), {},
                                         entries, error),
              Result::kNewerVersion);
}

// Every cut of a good file is refused: no prefix reads as a smaller backup.
TEST(LegacyBackupReaderTest, TruncatedFilesAreRefused) {
    // One good file of each kind. Both options are on below, so no entry is left out by the
    // filter.
    const std::pair<Kind, std::string> files[] = {
        {Kind::kTqf, legacybackup::MakeTqf(CLegacyBackupReader::kOwnVersion, kTqfFiles)},
        {Kind::kBackup,
         legacybackup::MakeBackup({{"Objects.data", "o"}, {"Runs.data", "r"}}, false)},
        {Kind::kKvb, legacybackup::MakeBackup({{"Objects.data", "o"}}, true)}};
    for (const auto& [kind, file] : files) {
        // Runs from zero bytes to one byte short of the whole file; the full length is left out
        // because that is the good file. Zero bytes is damage too, unlike a complete file that
        // holds zero entries.
        for (size_t length = 0; length < file.size(); ++length) {
            std::vector<CLegacyBackupReader::Entry> entries;
            std::string error;
            EXPECT_EQ(CLegacyBackupReader::Parse(kind, file.substr(0, length), {true, true},
                                                 entries, error),
                      Result::kDamaged)
                << length;
            EXPECT_TRUE(entries.empty());
        }
    }
}

TEST(LegacyBackupReaderTest, DamagedTqfHeadersAreRefused) {
    using legacybackup::MakeTqfWithHeader;
    // The declared length in the header counts the uncompressed payload, so its size is taken here
    // and then put one off in either direction.
    const std::string payload = legacybackup::TqfPayload({{"Points\\a.pts", "abc"}});
    const uint32_t size = static_cast<uint32_t>(payload.size());
    const uint32_t v = CLegacyBackupReader::kOwnVersion;
    // Each case breaks one thing in an otherwise good file. The first two lengths are the extremes
    // of unsigned and signed 32-bit numbers, where added sizes could wrap or turn negative. The
    // last case keeps the 12 header bytes, three numbers of 4 bytes, and replaces the block with
    // one of 5 bytes that is not compressed data; its own length of 9 is given because of the zero
    // bytes.
    const std::string cases[] = {
        MakeTqfWithHeader(v, 0xffffffffu, 1, payload),  // a huge declared length
        MakeTqfWithHeader(v, 0x7fffffffu, 1, payload),
        MakeTqfWithHeader(v, size - 1, 1, payload),  // more data than declared
        MakeTqfWithHeader(v, size + 1, 1, payload),  // less data than declared
        MakeTqfWithHeader(v, size, 2, payload),      // more entries than the payload holds
        MakeTqfWithHeader(v, size, 1, payload).substr(0, 12) + std::string("\x05\0\0\0abcde", 9),
    };
    for (const std::string& file : cases) {
        std::vector<CLegacyBackupReader::Entry> entries;
        std::string error;
        EXPECT_EQ(CLegacyBackupReader::Parse(Kind::kTqf, file, {}, entries, error),
                  Result::kDamaged);
        // A damaged file must also bring a text for the operator, not just the result code.
        EXPECT_FALSE(error.empty());
    }
}

TEST(LegacyBackupReaderTest, PathsOutsideTheFoldersRefuseTheFile) {
    // These cover climbing out with dots, absolute paths in both styles, a drive letter, folders
    // that are not restored, Data without RestoreBackup, a folder with no file name, empty and
    // single-dot parts, a control character and a colon inside the name. The last ones start with
    // an allowed folder, so checking the first part alone is not enough.
    const char* const tqfPaths[] = {
        "..\\x",        "Points\\..\\..\\x", "\\Points\\x",     "/etc/x", "C:\\Points\\x",
        "Windows\\x",   "Data\\x.data",      "Data\\Backup\\x", "Points", "Points\\\\x",
        "Points\\.\\x", "Tracks\\a\nb",      "Points\\x:stream"};
    for (const char* path : tqfPaths) {
        std::vector<CLegacyBackupReader::Entry> entries;
        std::string error;
        // The good entry comes first, so the bad one is met after something has already been
        // accepted. With both options on, the bad path cannot be passed over as not chosen.
        EXPECT_EQ(CLegacyBackupReader::Parse(
                      Kind::kTqf,
                      legacybackup::MakeTqf(CLegacyBackupReader::kOwnVersion,
                                            {{"Points\\good.pts", "g"}, {path, "bad"}}),
                      {true, true}, entries, error),
                  Result::kDamaged)
            << path;
        EXPECT_TRUE(entries.empty()) << path;
    }
    // The other two kinds store bare file names that are placed under Data/RestoreBackup, so
    // either kind of slash is refused, as are dots, a colon and an empty name.
    const char* const names[] = {"..", "../x", "..\\x", "a/b", "a\\b", "/etc/x", "C:x", "", "."};
    for (const bool kvb : {false, true}) {
        for (const char* name : names) {
            std::vector<CLegacyBackupReader::Entry> entries;
            std::string error;
            EXPECT_EQ(CLegacyBackupReader::Parse(
                          kvb ? Kind::kKvb : Kind::kBackup,
                          legacybackup::MakeBackup({{"Objects.data", "o"}, {name, "bad"}}, kvb), {},
                          entries, error),
                      Result::kDamaged)
                << name;
            EXPECT_TRUE(entries.empty());
        }
    }
}

// The stored bare name gains the folder Data/RestoreBackup in front. The first content begins with
// a zero byte and must come back whole, which fails if it is ever handled as a C string.
TEST(LegacyBackupReaderTest, BackupAndKvbEntries) {
    const Files files = {{"Objects.data", std::string("\0o", 2)}, {"Runs.data", "runs"}};
    for (const bool kvb : {false, true}) {
        std::vector<CLegacyBackupReader::Entry> entries;
        std::string error;
        // The events box does not filter these: every entry is a data file.
        ASSERT_EQ(CLegacyBackupReader::Parse(kvb ? Kind::kKvb : Kind::kBackup,
                                             legacybackup::MakeBackup(files, kvb), {false, false},
                                             entries, error),
                  Result::kOk)
            << error;
        // Checked with ASSERT because the lines below index the vector.
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].path, "Data/RestoreBackup/Objects.data");
        EXPECT_EQ(entries[0].content, files[0].second);
        EXPECT_EQ(entries[1].path, "Data/RestoreBackup/Runs.data");
        EXPECT_EQ(entries[1].content, "runs");
    }
    // A .kvb file read as .backup takes the extra text for the content and fails further on.
    std::vector<CLegacyBackupReader::Entry> entries;
    std::string error;
    EXPECT_NE(CLegacyBackupReader::Parse(Kind::kBackup, legacybackup::MakeBackup(files, true), {},
                                         entries, error),
              Result::kOk);
}

// A zero count is valid for both layouts and gives an empty list.
TEST(LegacyBackupReaderTest, NoEntriesIsABackup) {
    std::vector<CLegacyBackupReader::Entry> entries;
    std::string error;
    EXPECT_EQ(CLegacyBackupReader::Parse(Kind::kBackup, legacybackup::MakeBackup({}, false), {},
                                         entries, error),
              Result::kOk);
    EXPECT_EQ(CLegacyBackupReader::Parse(
                  Kind::kTqf, legacybackup::MakeTqf(CLegacyBackupReader::kOwnVersion, {}), {},
                  entries, error),
              Result::kOk);
    EXPECT_TRUE(entries.empty());
}

// A small file that inflates far beyond its size is refused instead of filling memory.
TEST(LegacyBackupReaderTest, InflatedSizeIsCapped) {
    // Built by hand as 4 + 4 + 4 + 12 + 4 bytes around a block of 4194304 zeros, 4194332 bytes in
    // all. The entry is well formed, so only the inflated size can be the reason for refusing it.
    std::string data;
    legacybackup::PutUInt32(data, 0);
    legacybackup::PutUInt32(data, 1);
    legacybackup::PutBlock(data, "Objects.data");
    legacybackup::PutBlock(data, std::string(4 * 1024 * 1024, '\0'));
    const std::string file = legacybackup::Compress(data);
    // Makes sure the test still tests the cap: if the zeros packed less tightly than
    // kMaxInflateRatio, the refusal below would have no cause.
    ASSERT_LT(file.size() * CLegacyBackupReader::kMaxInflateRatio, data.size());
    std::vector<CLegacyBackupReader::Entry> entries;
    std::string error;
    EXPECT_EQ(CLegacyBackupReader::Parse(Kind::kBackup, file, {}, entries, error),
              Result::kDamaged);
    // Well-compressed data within the cap reads.
    const std::string payload = legacybackup::TqfPayload({{"Points\\zeros", std::string(1000, 0)}});
    // The header carries the true length and count here, so a failure would point at the cap being
    // too tight for a small file of zeros.
    EXPECT_EQ(CLegacyBackupReader::Parse(Kind::kTqf,
                                         legacybackup::MakeTqfWithHeader(
                                             CLegacyBackupReader::kOwnVersion,
                                             static_cast<uint32_t>(payload.size()), 1, payload),
                                         {}, entries, error),
              Result::kOk);
}

// The letter case of the extension is ignored and just the last extension of the file name counts:
// x.backup.old is not a .backup, and a folder named op.kvb does not make its file a .kvb. Anything
// unrecognised is taken as .tqf.
TEST(LegacyBackupReaderTest, KindByExtension) {
    EXPECT_EQ(CLegacyBackupReader::KindOfPath("/home/op/old.KVB"), Kind::kKvb);
    EXPECT_EQ(CLegacyBackupReader::KindOfPath("/home/op/Old.Backup"), Kind::kBackup);
    EXPECT_EQ(CLegacyBackupReader::KindOfPath("/home/op/old.tqf"), Kind::kTqf);
    EXPECT_EQ(CLegacyBackupReader::KindOfPath("/home/op/x.backup.old"), Kind::kTqf);
    EXPECT_EQ(CLegacyBackupReader::KindOfPath("/home/op.kvb/file"), Kind::kTqf);
}

// Reads each regular file below root into a map from relative path to bytes, so a comparison also
// catches files that should not be there. Folders are skipped, which means an empty one goes
// unnoticed. Binary mode and generic_string keep bytes and slashes the same on each platform.
std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        files[fs::relative(entry.path(), root).generic_string()] = text.str();
    }
    return files;
}

// Only Data/RestoreBackup exists beforehand, so Points and Tracks must be created by Restore.
TEST(LegacyBackupReaderTest, RestoreWritesIntoTheWorkingFolder) {
    TempDir dir;
    const fs::path work = dir.Path() / "work";
    fs::create_directories(work / "Data" / "RestoreBackup");
    const fs::path file = dir.Path() / "old.tqf";
    // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
    // before Restore opens the file. It lies beside the working folder to keep it out of Tree.
    std::ofstream(file, std::ios::binary)
        << legacybackup::MakeTqf(CLegacyBackupReader::kOwnVersion, kTqfFiles);
    size_t written = 0;
    std::string error;
    ASSERT_EQ(CLegacyBackupReader::Restore(Kind::kTqf, file.string(), work.string(), {true, false},
                                           written, error),
              Result::kOk)
        << error;
    // Six stored files less the two print files, as printing is off.
    EXPECT_EQ(written, 4u);
    EXPECT_EQ(Tree(work), (std::map<std::string, std::string>{
                              {"Data/RestoreBackup/Objects.data", std::string("\0\1obj", 5)},
                              {"Data/RestoreBackup/Passings.data", "passings"},
                              {"Points/Championship.pts", "points"},
                              {"Tracks/oval.xml", "<tracklayout/>"}}));
}

TEST(LegacyBackupReaderTest, RefusedFilesWriteNothing) {
    TempDir dir;
    const fs::path work = dir.Path() / "work";
    fs::create_directories(work);
    // In the first and last case a good entry comes before the bad one. Writing entries as they
    // are read would leave that good one behind, so everything has to be checked before the first
    // write.
    const std::pair<Kind, std::string> files[] = {
        {Kind::kTqf, legacybackup::MakeTqf(CLegacyBackupReader::kOwnVersion,
                                           {{"Points\\a", "a"}, {"..\\..\\x", "x"}})},
        {Kind::kTqf,
         legacybackup::MakeTqf(CLegacyBackupReader::kOwnVersion + 1, {{"Points\\a", "a"}})},
        {Kind::kKvb, legacybackup::MakeBackup({{"a.data", "a"}, {"../x", "x"}}, true)}};
    for (const auto& [kind, bytes] : files) {
        std::ofstream(dir.Path() / "file", std::ios::binary | std::ios::trunc) << bytes;
        // Starts at a value Restore must overwrite, to show the count is set to zero on failure as
        // well.
        size_t written = 7;
        std::string error;
        EXPECT_NE(CLegacyBackupReader::Restore(kind, (dir.Path() / "file").string(), work.string(),
                                               {true, true}, written, error),
                  Result::kOk);
        EXPECT_EQ(written, 0u);
        EXPECT_TRUE(fs::is_empty(work));
        // An empty working folder says nothing about files beside it, so the folder above is
        // looked at too.
        EXPECT_FALSE(fs::exists(dir.Path() / "x"));
    }
    size_t written = 0;
    std::string error;
    // A file that is missing has its own result, apart from one that opens but is damaged.
    EXPECT_EQ(CLegacyBackupReader::Restore(Kind::kTqf, (dir.Path() / "missing.tqf").string(),
                                           work.string(), {}, written, error),
              Result::kCannotOpen);
}

}  // namespace
