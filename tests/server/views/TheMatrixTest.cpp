/*
 * Checks a table of 16-bit rules that is indexed by parts of a lap's flag word, and the file the
 * table is kept in. Some tests set the defaults in memory and check the index and the lookup; the
 * others prepare a file, call Initialize on the temporary folder, and compare both the rules in
 * memory and the bytes written back. The expected values are worked out from the index or taken
 * from a second table with defaults, so a change of the default rules or of the index layout must
 * be made here too.
 */
#include "server/views/TheMatrix.h"

#include "tests/fakes/RecordingLogWriter.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// A lap's flag word from its parts: colour (bits 16-18), flag finish kind (19-21), finish kind
// (0-1) and pit bit (11).
uint32_t Flags(uint32_t colour, uint32_t flagFinish, uint32_t finish, bool pit = false) {
    // The parts are not masked, so each must fit its bits: a colour of 8 would set the lowest bit
    // of the flag finish kind. Flags(4, 3, 2, true) is 0x1C0802.
    return (colour << 16) | (flagFinish << 19) | finish | (pit ? 0x800u : 0u);
}

// The two colours whose laps have rules other than 0 by default; their words start at index 72 and
// 144.
constexpr uint32_t kGreen = 1;
constexpr uint32_t kYellow = 2;

std::string Words(const std::vector<uint16_t>& words) {
    std::string bytes;
    for (const uint16_t word : words) {
        // Low byte first whatever the machine's own order, as in the file: 0x0102 becomes 02 01.
        bytes.push_back(static_cast<char>(word & 0xFF));
        bytes.push_back(static_cast<char>(word >> 8));
    }
    return bytes;
}

// Takes the index of a word, not of a byte, and does not check the length, so the tests assert the
// file size first. The casts to uint8_t keep a byte such as 0xFF from being sign-extended where
// char is signed.
uint16_t WordAt(const std::string& bytes, size_t index) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[2 * index]) |
                                 (static_cast<uint8_t>(bytes[2 * index + 1]) << 8));
}

class TheMatrixTest : public testing::Test {
protected:
    // The path Initialize derives from the root folder it is given. A new root has no Config
    // folder, so a test without a WriteFile starts with no table on disk.
    std::filesystem::path File() const { return m_root.Path() / "Config/ResultCalculation.config"; }

    TempDir m_root;
    RecordingLogWriter m_log;
    CTheMatrix m_matrix;
};

TEST_F(TheMatrixTest, DefaultRulesByIndex) {
    m_matrix.SetDefaults();
    for (size_t index = 0; index < CTheMatrix::kRuleCount; ++index) {
        // Takes the index apart again: steps of 2 for the finish kind, 18 for the flag finish kind
        // and 72 for the colour. Index 76 is colour 1, flag finish kind 0 and finish place 2, so
        // its rule is 5. The pit bit (index % 2) and the part with step 6 make no difference to
        // the defaults.
        const size_t finish = (index / 2) % 3;
        const size_t flagFinish = (index / 18) % 4;
        const size_t colour = index / 72;
        const bool counted = (colour == 1 || colour == 2) && flagFinish < 3;
        const uint16_t expected = counted ? std::vector<uint16_t>{7, 0, 5}[finish] : 0;
        EXPECT_EQ(m_matrix.GetRule(index), expected) << "index " << index;
    }
}

TEST_F(TheMatrixTest, IndexFromTheFlagWord) {
    EXPECT_EQ(m_matrix.Index(Flags(0, 0, 0)), 0u);
    EXPECT_EQ(m_matrix.Index(Flags(0, 0, 0, true)), 1u);
    EXPECT_EQ(m_matrix.Index(Flags(0, 0, 2)), 4u);
    // Finish kind 3 shares place 1 with kind 1, so three places of two words each are enough for
    // the four values of the two bits.
    EXPECT_EQ(m_matrix.Index(Flags(0, 0, 3)), 2u);
    EXPECT_EQ(m_matrix.Index(Flags(0, 1, 0)), 18u);
    // 288 + 54 + 4 + 1 = 347, with each part Flags can set at its highest place.
    EXPECT_EQ(m_matrix.Index(Flags(4, 3, 2, true)), 72u * 4 + 18 * 3 + 4 + 1);
    // Bits outside the five parts do not move the index.
    EXPECT_EQ(m_matrix.Index(Flags(1, 0, 0) | 0x00400004), 72u);
    // A part beyond the table gives kRuleCount, one past the last index, for which GetRule returns
    // 0.
    EXPECT_EQ(m_matrix.Index(Flags(5, 0, 0)), CTheMatrix::kRuleCount);
    EXPECT_EQ(m_matrix.Index(Flags(0, 4, 0)), CTheMatrix::kRuleCount);
}

// One lookup with the default rules: the flag words of the lap and of the one before it, the
// setting passed to SetBestInPit, and the rule expected.
struct LookupCase {
    const char* name;
    uint32_t lap;
    uint32_t previous;
    int32_t bestInPit;
    uint16_t rule;
};

// A pit bit on either lap, or no previous lap, turns a 7 into a 5, unless best in pit is set. A
// previous lap without colour gives 5 with either setting. A lap whose own rule is 0 stays at 0.
TEST_F(TheMatrixTest, LookupCases) {
    const uint32_t green = Flags(kGreen, 0, 0);
    const std::vector<LookupCase> cases = {
        {"green lap after a green lap", green, green, 0, 7},
        {"too short", Flags(kGreen, 0, 2), green, 0, 5},
        {"after the finish", Flags(kGreen, 0, 1), green, 0, 0},
        {"finish kind 3 is kind 1", Flags(kGreen, 0, 3), green, 0, 0},
        {"yellow, flag finish kind 2", Flags(kYellow, 2, 0), Flags(kYellow, 2, 0), 0, 7},
        {"flag finish kind 3", Flags(kGreen, 3, 0), green, 0, 0},
        {"warm-up", Flags(0, 0, 0), green, 0, 0},
        {"red", Flags(3, 0, 0), green, 0, 0},
        {"colour 4", Flags(4, 0, 0), green, 0, 0},
        {"pit on the lap", Flags(kGreen, 0, 0, true), green, 0, 5},
        {"pit on the lap, best in pit", Flags(kGreen, 0, 0, true), green, 1, 7},
        {"pit on the previous lap", green, Flags(kGreen, 0, 0, true), 0, 5},
        {"pit on the previous lap, best in pit", green, Flags(kGreen, 0, 0, true), 1, 7},
        {"previous lap without colour", green, Flags(0, 0, 0), 0, 5},
        {"previous lap without colour, best in pit", green, Flags(0, 0, 0), 1, 5},
        {"first lap", green, CTheMatrix::kNoPreviousLap, 0, 5},
        {"first lap, best in pit", green, CTheMatrix::kNoPreviousLap, 1, 7},
        {"colour beyond the table", Flags(5, 0, 0), green, 0, 0},
        {"flag finish kind beyond the table", Flags(kGreen, 4, 0), green, 0, 0},
    };
    m_matrix.SetDefaults();
    for (const LookupCase& test : cases) {
        // Set for each case, because the matrix is shared and would keep the setting of the case
        // before.
        m_matrix.SetBestInPit(test.bestInPit);
        EXPECT_EQ(m_matrix.Lookup(test.lap, test.previous), test.rule) << test.name;
    }
}

TEST_F(TheMatrixTest, IndexOutsideTheTableGivesZeroWhateverTheFileHolds) {
    WriteFile(File(), Words(std::vector<uint16_t>(CTheMatrix::kRuleCount, 0xFFFF)));
    m_matrix.Initialize(m_root.Path(), &m_log);
    m_matrix.SetBestInPit(1);
    const uint32_t green = Flags(kGreen, 0, 0);
    // Shows that the file's words are in use: colour 0 has rule 0 by default, so without this the
    // zeros below would prove nothing.
    EXPECT_EQ(m_matrix.Lookup(Flags(0, 0, 0), green), 0xFFFF);
    // Flag finish kind 4 of colour 0 would land on colour 1's words if it were not refused.
    EXPECT_EQ(m_matrix.Lookup(Flags(0, 4, 0), green), 0);
    EXPECT_EQ(m_matrix.Lookup(Flags(7, 7, 3, true), green), 0);
    EXPECT_EQ(m_matrix.GetRule(CTheMatrix::kRuleCount), 0);
}

TEST_F(TheMatrixTest, WithoutAFileTheDefaultsAreWrittenToANewFile) {
    m_matrix.Initialize(m_root.Path(), &m_log);
    const std::string bytes = ReadFile(File());
    ASSERT_EQ(bytes.size(), CTheMatrix::kFileSize);
    CTheMatrix defaults;
    defaults.SetDefaults();
    for (size_t index = 0; index < CTheMatrix::kRuleCount; ++index) {
        EXPECT_EQ(WordAt(bytes, index), defaults.GetRule(index)) << "index " << index;
    }
    EXPECT_EQ(WordAt(bytes, 72), 7);  // green, c 0: little-endian 07 00
    // Words 72 to 74: finish kind 0 without and with the pit bit, then finish kind 1. The length
    // is given because the text holds zero bytes, at the first of which a plain C string would
    // end.
    EXPECT_EQ(bytes.substr(144, 6), std::string("\x07\x00\x07\x00\x00\x00", 6));
    EXPECT_EQ(m_matrix.Lookup(Flags(kGreen, 0, 0), Flags(kGreen, 0, 0)), 7);
    EXPECT_TRUE(m_log.Lines().empty());
    // Only the table is left in the folder: the temporary file went with the rename.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(File().parent_path()))
        ++files;
    EXPECT_EQ(files, 1u);
}

TEST_F(TheMatrixTest, ShortFileChangesOnlyItsWordsAndIsWrittenBackWhole) {
    WriteFile(File(), Words({0x0101, 0x0202, 0x0303, 0x0404, 0x0505}));
    m_matrix.Initialize(m_root.Path(), &m_log);
    CTheMatrix defaults;
    defaults.SetDefaults();
    for (size_t index = 0; index < CTheMatrix::kRuleCount; ++index) {
        // The file's five words follow one pattern, so index 4 gives 0x0101 * 5 = 0x0505; from
        // index 5 on the defaults must remain.
        const uint16_t expected =
            index < 5 ? static_cast<uint16_t>(0x0101 * (index + 1)) : defaults.GetRule(index);
        EXPECT_EQ(m_matrix.GetRule(index), expected) << "index " << index;
    }
    const std::string bytes = ReadFile(File());
    ASSERT_EQ(bytes.size(), CTheMatrix::kFileSize);
    EXPECT_EQ(WordAt(bytes, 4), 0x0505);
    EXPECT_EQ(WordAt(bytes, 72), 7);
}

TEST_F(TheMatrixTest, OddLengthReplacesTheLowByteOfItsLastWord) {
    // Word 72 is 7 by default; only its low byte comes from the file.
    std::string bytes = Words(std::vector<uint16_t>(72, 0x1111));
    // The file is now 145 bytes long: 72 whole words and half of the next.
    bytes.push_back('\x03');
    WriteFile(File(), bytes);
    m_matrix.Initialize(m_root.Path(), &m_log);
    EXPECT_EQ(m_matrix.GetRule(71), 0x1111);
    EXPECT_EQ(m_matrix.GetRule(72), 0x0003);
    // The word after the half one keeps its default.
    EXPECT_EQ(m_matrix.GetRule(73), 0x0007);
}

TEST_F(TheMatrixTest, LongerFileIsReadToTheTableEndAndRewrittenAt720Bytes) {
    std::vector<uint16_t> words(CTheMatrix::kRuleCount + 40, 0x0001);
    // Marks the last word that belongs to the table. The 40 words after it are all 1, so reading
    // or writing back at a shifted place would show.
    words[CTheMatrix::kRuleCount - 1] = 0x0042;
    WriteFile(File(), Words(words));
    m_matrix.Initialize(m_root.Path(), &m_log);
    EXPECT_EQ(m_matrix.GetRule(0), 1);
    EXPECT_EQ(m_matrix.GetRule(CTheMatrix::kRuleCount - 1), 0x42);
    const std::string bytes = ReadFile(File());
    ASSERT_EQ(bytes.size(), CTheMatrix::kFileSize);
    EXPECT_EQ(WordAt(bytes, CTheMatrix::kRuleCount - 1), 0x42);
}

TEST_F(TheMatrixTest, FailedWriteIsLoggedAndTheTableStillServes) {
    // The folder the file should go to is a file.
    WriteFile(m_root.Path() / "Config", "not a folder");
    m_matrix.Initialize(m_root.Path(), &m_log);
    // Exactly one line: the failure is logged once, and the defaults still answer lookups.
    const auto lines = m_log.LinesStartingWith("Could not write");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("ResultCalculation.config"), std::string::npos);
    EXPECT_EQ(lines[0].category, "resultcalculation");
    EXPECT_EQ(m_matrix.Lookup(Flags(kGreen, 0, 0), Flags(kGreen, 0, 0)), 7);
    // Save reports the failure in its result as well, and can be called without a log.
    EXPECT_FALSE(m_matrix.Save(File(), nullptr));
}

TEST_F(TheMatrixTest, UnreadableFileIsSetAsideBeforeTheTableIsWritten) {
    // A folder where the file should be: it exists but cannot be read as a file.
    std::filesystem::create_directories(File() / "inside");
    m_matrix.Initialize(m_root.Path(), &m_log);
    EXPECT_EQ(m_log.LinesStartingWith("Could not read").size(), 1u);
    // The inner folder is found under the new name, so the unreadable entry was moved with its
    // contents and not deleted. That frees the path for the table checked next.
    EXPECT_TRUE(std::filesystem::is_directory(File().string() + ".bad/inside"));
    EXPECT_EQ(ReadFile(File()).size(), CTheMatrix::kFileSize);
    EXPECT_EQ(m_matrix.Lookup(Flags(kGreen, 0, 0), Flags(kGreen, 0, 0)), 7);
}

}  // namespace
