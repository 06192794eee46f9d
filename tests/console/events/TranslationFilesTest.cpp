// The club transponder files: text lines with CR LF or LF alone, blank lines, a last line without
// an end, the short number and code checks, duplicates inside a file and against the store, binary
// files that are short, exact or announce more records than they hold, and the export written
// byte for byte and read back into an empty store over a scripted result manager.
#include "console/events/TranslationFiles.h"
#include "core/model/BaseTxTranslation.h"
#include "core/model/ModifyTxTranslation.h"
#include "tests/fakes/ResultManagerEcho.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Entry = TranslationFiles::Entry;
using Known = TranslationFiles::Known;
using Status = TranslationFiles::Status;

// Checks the reading of translation files on two levels: ReadText and ReadBinary on byte strings
// with a hand-made Known set, then ImportFile and ExportFile on real files in a temporary folder
// against a store. A reading sorts its input into added entries, errors and skipped ones that the
// store already has, or rejects the file as a whole. BinaryFile() supplies the binary input: two
// lead bytes, a count, then a number and a code for each record, four bytes each. The count is
// passed apart from the records so that a file can announce more or fewer than it holds.
std::string BinaryFile(int32_t count, const std::vector<std::pair<int32_t, uint32_t>>& records) {
    std::string bytes = "\x01\x02";
    // Writes the lowest byte first whatever the machine's own order, so 0x4000 becomes 00 40 00
    // 00.
    auto put = [&bytes](uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFFU));
        }
    };
    put(static_cast<uint32_t>(count));
    for (const auto& [number, code] : records) {
        // A negative number keeps its two's complement bits through the cast: -5 is written as
        // 0xFFFFFFFB.
        put(static_cast<uint32_t>(number));
        put(code);
    }
    return bytes;
}

TEST(TranslationFilesTest, TextLinesAreReadAsTheirEndsAndChecksSay) {
    // errors counts lines that are wrong in themselves or repeat an earlier line of the file;
    // skipped counts lines whose short number or code is already stored.
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<Entry> added;
        size_t errors;
        size_t skipped;
    };
    const std::vector<Entry> both = {{"12", 1234567}, {"13", 2000000}};
    // A blank line is an error if it ends in CR LF but is passed over if it ends in LF alone, so
    // "\r\n\n\r\n" gives two errors. Codes run from 16384 (0x4000) to 536870911 (0x1FFFFFFF), both
    // ends included: 16383 and 4294967295 are errors. A short number of five characters, an empty
    // one and "0" are refused. Of two lines in a file that share a short number or a code, the
    // first wins.
    const Case cases[] = {
        {"CR LF", "12\t1234567\r\n13\t2000000\r\n", both, 0, 0},
        {"LF alone", "12\t1234567\n13\t2000000\n", both, 0, 0},
        {"no end on the last line", "12\t1234567\r\n13\t2000000", both, 0, 0},
        {"last line ends in CR alone", "12\t1234567\r\n13\t2000000\r", both, 0, 0},
        {"blank CR LF line is an error", "12\t1234567\r\n\r\n13\t2000000\r\n", both, 1, 0},
        {"blank LF line is skipped", "12\t1234567\n\n\n13\t2000000\n", both, 0, 0},
        {"five characters and 0", "12345\t3000000\r\n12\t1234567\r\n0\t3000001\r\n13\t2000000\r\n",
         both, 2, 0},
        {"an empty short number", "\t3000000\r\n12\t1234567\r\n13\t2000000", both, 1, 0},
        {"codes below 0x4000",
         "14\t16383\r\n15\t16384\r\n16\t\r\n17\tabc\r\n",
         {{"15", 0x4000}},
         3,
         0},
        {"codes with kind bits",
         "18\t4294967295\r\n19\t-5\r\n20\t536870911\r\n",
         {{"20", 0x1FFFFFFF}},
         2,
         0},
        {"a line without a tab", "12\r\n13\t2000000\r\n", {{"13", 2000000}}, 1, 0},
        {"a short number twice in the file",
         "12\t1234567\r\n12\t2000000\r\n",
         {{"12", 1234567}},
         1,
         0},
        {"a code twice in the file", "12\t1234567\r\n13\t1234567\r\n", {{"12", 1234567}}, 1, 0},
        {"stored short number, even with a bad code",
         "40\t1\r\n40\t3000000\r\n12\t1234567\r\n",
         {{"12", 1234567}},
         0,
         2},
        {"stored code", "41\t4000000\r\n12\t1234567\r\n", {{"12", 1234567}}, 0, 1},
        {"stored before checked against the file", "40\t3000000\r\n40\t3000001\r\n", {}, 0, 2},
        {"letter codes", "21\tCF-12345\r\n", {{"21", 0x6000000 + 112345}}, 0, 0},
        {"only line ends", "\r\n\n\r\n", {}, 2, 0},
        {"four-byte UTF-8 short number",
         "\xC3\xBC\xC3\xBC\t3000000\n",
         {{"\xC3\xBC\xC3\xBC", 3000000}},
         0,
         0},
    };
    // One match is enough to skip a line. The store is checked before the code's range and before
    // duplicates in the file, so "40\t1" is skipped although code 1 alone would be an error.
    Known known;
    known.shortNumbers = {"40"};
    known.codes = {4000000};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TranslationFiles::Reading reading = TranslationFiles::ReadText(c.bytes, known);
        EXPECT_EQ(reading.added, c.added);
        EXPECT_EQ(reading.errors, c.errors);
        EXPECT_EQ(reading.skipped, c.skipped);
        // Bad lines are only counted; even a text with nothing usable in it is not rejected as a
        // whole.
        EXPECT_FALSE(reading.rejected);
    }
}

// The size is checked against the announced count before records are taken, so a rejected file
// yields no entries, not even the complete ones at its start.
TEST(TranslationFilesTest, BinaryFilesAreReadOnlyAsFarAsTheyReach) {
    struct Case {
        const char* name;
        std::string bytes;
        bool rejected;
        std::vector<Entry> added;
        size_t errors;
    };
    // Three announced records need 2 + 4 + 3 * 8 = 30 bytes, but two make only 22, so that file is
    // rejected. Bytes beyond the counted records are ignored. In the row of bad records the five
    // errors are 0, 12345 and -1234 as short numbers, each zero or five characters long, the code
    // 0x3FFF, and the second valid 9. Strings with zero bytes inside are given their length, as
    // they would otherwise end at the first zero.
    const Case cases[] = {
        {"no count", std::string("\x01\x02\x03\x00\x00", 5), true, {}, 0},
        {"nothing announced", BinaryFile(0, {}), false, {}, 0},
        {"exact",
         BinaryFile(2, {{7, 3000000}, {-5, 3000001}}),
         false,
         {{"7", 3000000}, {"-5", 3000001}},
         0},
        {"a count one too large", BinaryFile(3, {{7, 3000000}, {8, 3000001}}), true, {}, 0},
        {"a count far too large", BinaryFile(0x7FFFFFFF, {{7, 3000000}}), true, {}, 0},
        {"a negative count", BinaryFile(-1, {{7, 3000000}}), true, {}, 0},
        {"a record cut short after the counted ones",
         BinaryFile(1, {{7, 3000000}}) + std::string("\x08\x00\x00", 3),
         false,
         {{"7", 3000000}},
         0},
        {"bad records left out",
         BinaryFile(6, {{0, 3000000},
                        {12345, 3000001},
                        {-1234, 3000002},
                        {9, 0x3FFF},
                        {9, 0x4000},
                        {9, 3000003}}),
         false,
         {{"9", 0x4000}},
         5},
        {"stored ones skipped", BinaryFile(2, {{40, 3000000}, {41, 4000000}}), false, {}, 0},
    };
    Known known;
    known.shortNumbers = {"40"};
    known.codes = {4000000};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TranslationFiles::Reading reading = TranslationFiles::ReadBinary(c.bytes, known);
        EXPECT_EQ(reading.rejected, c.rejected);
        EXPECT_EQ(reading.added, c.added);
        EXPECT_EQ(reading.errors, c.errors);
    }
}

// The extension is compared without regard to case and only in the last part of the path, so a
// folder named a.txt does not make its file a text file.
TEST(TranslationFilesTest, FileNamesChooseTheReaderAndTheExportName) {
    EXPECT_TRUE(TranslationFiles::IsTextFile("list.txt"));
    EXPECT_TRUE(TranslationFiles::IsTextFile("/home/op/List.TXT"));
    EXPECT_FALSE(TranslationFiles::IsTextFile("list.bin"));
    EXPECT_FALSE(TranslationFiles::IsTextFile("list.dat"));
    EXPECT_FALSE(TranslationFiles::IsTextFile("list"));
    EXPECT_FALSE(TranslationFiles::IsTextFile("/home/op/a.txt/list"));

    // A missing .txt is appended, not swapped in, so a.csv becomes a.csv.txt. A name that has .txt
    // further inside, such as a.txt.old, is left as it is.
    EXPECT_EQ(TranslationFiles::ExportPath("/tmp/Translations"), "/tmp/Translations.txt");
    EXPECT_EQ(TranslationFiles::ExportPath("/tmp/a.TXT"), "/tmp/a.TXT");
    EXPECT_EQ(TranslationFiles::ExportPath("/tmp/a.txt.old"), "/tmp/a.txt.old");
    EXPECT_EQ(TranslationFiles::ExportPath("/tmp/a.csv"), "/tmp/a.csv.txt");
}

// Gives each test a store without translations and a temporary folder. The helpers that take an
// echo or a comm are static so that a test can prepare a second store in the same way.
class TranslationFilesStoreTest : public ::testing::Test {
protected:
    void SetUp() override { Empty(m_echo); }
    // A loaded store without the translations the data set brings.
    static void Empty(ResultManagerEcho& echo) {
        echo.Load();
        // Stored() returns a finished copy, so deleting here does not disturb a walk through the
        // store that is still under way.
        for (const Entry& entry : Stored(echo.Comm())) {
            echo.Comm().DeleteTxTranslation(entry.code);
        }
        echo.Answer();
        // A failed ASSERT leaves only this helper, not its caller, and needs a function that
        // returns void.
        ASSERT_TRUE(Stored(echo.Comm()).empty());
    }
    CRMComm& Comm() { return m_echo.Comm(); }
    // Collects all entries as new records and sends them with a single CommitChanges. The
    // transponder code serves as the record's id.
    static void Store(ResultManagerEcho& echo, const std::vector<Entry>& entries) {
        for (const Entry& entry : entries) {
            CModifyTxTranslation* added = echo.Comm().NewTxTranslation();
            added->SetId(entry.code);
            added->SetText(entry.shortNumber);
        }
        ASSERT_TRUE(echo.Comm().CommitChanges(0, 0));
        echo.Answer();
    }
    // GetNextTxTranslation() takes no position, so the comm itself keeps it; one walk has to
    // finish before another begins.
    static std::vector<Entry> Stored(CRMComm& comm) {
        std::vector<Entry> entries;
        for (CBaseTxTranslation* t = comm.GetFirstTxTranslation(); t != nullptr;
             t = comm.GetNextTxTranslation()) {
            entries.push_back({t->GetText(), t->GetId()});
        }
        return entries;
    }
    // Counts from the start of the echo's life, Store() calls included, so a test that seeds the
    // store must compare with an earlier count.
    size_t Additions() const { return m_echo.JournalOf(0x0080).size(); }

    ResultManagerEcho m_echo;
    TempDir m_folder;
};

TEST_F(TranslationFilesStoreTest, ExportWritesTheLinesAndAnEmptyStoreReadsThemBack) {
    // One plain code, one that is written with letters, and 0x4000, the lowest code the reader
    // accepts.
    Store(m_echo, {{"12", 1234567}, {"7", 0x6000000 + 112345}, {"9999", 0x4000}});
    const std::string path = (m_folder.Path() / "Translations.txt").string();
    ASSERT_TRUE(TranslationFiles::ExportFile(Comm(), path));
    const std::string written = ReadFile(path);
    // Every stored line, whatever the store's order.
    EXPECT_EQ(written.size(), std::string("12\t1234567\r\n7\tCF-12345\r\n9999\t16384\r\n").size());
    // Each line is 12 bytes long and the size checked above is 36, so finding all three leaves no
    // room for anything else in the file.
    for (const char* line : {"12\t1234567\r\n", "7\tCF-12345\r\n", "9999\t16384\r\n"}) {
        EXPECT_NE(written.find(line), std::string::npos) << line;
    }
    // These three bytes are the UTF-8 byte order mark, which the export must not write.
    EXPECT_NE(written.substr(0, 3), "\xEF\xBB\xBF");

    ResultManagerEcho other;
    Empty(other);
    TranslationFiles::Import first = TranslationFiles::ImportFile(other.Comm(), path);
    EXPECT_EQ(first.status, Status::kImported);
    EXPECT_EQ(first.reading.errors, 0u);
    other.Answer();
    EXPECT_EQ(other.JournalOf(0x0080).size(), 3u);
    std::vector<Entry> read = Stored(other.Comm());
    std::vector<Entry> stored = Stored(Comm());
    // The order of the two stores is not part of the check, so both lists are sorted by code,
    // which is unique in each.
    auto byCode = [](const Entry& a, const Entry& b) { return a.code < b.code; };
    std::sort(read.begin(), read.end(), byCode);
    std::sort(stored.begin(), stored.end(), byCode);
    EXPECT_EQ(read, stored);

    // A repeated import still counts as imported: all three lines are skipped as stored, none is
    // an error and nothing is added.
    TranslationFiles::Import again = TranslationFiles::ImportFile(other.Comm(), path);
    EXPECT_EQ(again.status, Status::kImported);
    EXPECT_TRUE(again.reading.added.empty());
    EXPECT_EQ(again.reading.errors, 0u);
    EXPECT_EQ(again.reading.skipped, 3u);
    other.Answer();
    EXPECT_EQ(other.JournalOf(0x0080).size(), 3u) << "nothing sent again";
}

TEST_F(TranslationFilesStoreTest, ImportChecksAgainstTheStoreAndSendsTheRestInOneCommit) {
    Store(m_echo, {{"12", 1234567}});
    const std::string path = (m_folder.Path() / "club.TXT").string();
    // Line by line: 12 is a stored short number and 1234567 a stored code, which makes two
    // skipped; 12345 is too long, one error; 14 and 15 are new, the last without a line end.
    WriteFile(path, "12\t3000000\r\n13\t1234567\r\n14\t3000001\r\n12345\t3000002\r\n15\t3000003");
    // Taken after Store(), whose own addition is already in the journal.
    const size_t before = Additions();
    const size_t commitsBefore = m_echo.Commits().size();
    TranslationFiles::Import import = TranslationFiles::ImportFile(Comm(), path);
    EXPECT_EQ(import.status, Status::kImported);
    EXPECT_EQ(import.reading.skipped, 2u);
    EXPECT_EQ(import.reading.errors, 1u);
    m_echo.Answer();
    EXPECT_EQ(Additions() - before, 2u);
    EXPECT_EQ(m_echo.Commits().size() - commitsBefore, 2u);
    ASSERT_NE(Comm().FindTxTranslation(3000001), nullptr);
    EXPECT_EQ(Comm().FindTxTranslation(3000001)->GetText(), "14");
    ASSERT_NE(Comm().FindTxTranslation(3000003), nullptr);
    EXPECT_EQ(Comm().FindTxTranslation(3000003)->GetText(), "15");
}

TEST_F(TranslationFilesStoreTest, UnreadableEmptyAndDamagedFilesImportNothing) {
    const std::string damaged = (m_folder.Path() / "club.bin").string();
    // The count says two but only one record follows, so the good record must not be imported
    // either.
    WriteFile(damaged, BinaryFile(2, {{7, 3000000}}));
    const std::string empty = (m_folder.Path() / "empty.txt").string();
    WriteFile(empty, "");
    struct Case {
        std::string path;
        Status status;
    };
    // A missing file and an empty one are both ignored; only a file with damaged content is
    // rejected.
    const Case cases[] = {
        {(m_folder.Path() / "missing.txt").string(), Status::kIgnored},
        {empty, Status::kIgnored},
        {damaged, Status::kRejected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(TranslationFiles::ImportFile(Comm(), c.path).status, c.status);
    }
    // Anything sent by mistake would reach the journal and the store here, ahead of the two
    // checks.
    m_echo.Answer();
    EXPECT_EQ(Additions(), 0u);
    EXPECT_TRUE(Stored(Comm()).empty());
}

// Two ways for the write to fail: the parent folder does not exist, or the path is itself a
// folder.
TEST_F(TranslationFilesStoreTest, AnExportThatCannotBeWrittenSaysSo) {
    Store(m_echo, {{"12", 1234567}});
    EXPECT_FALSE(TranslationFiles::ExportFile(
        Comm(), (m_folder.Path() / "no folder" / "Translations.txt").string()));
    EXPECT_FALSE(TranslationFiles::ExportFile(Comm(), m_folder.Path().string()));
}

}  // namespace
