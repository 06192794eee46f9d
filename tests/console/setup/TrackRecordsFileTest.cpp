// The track records file: lap times written and read, the bytes of a file compared with one
// written by hand, files read back, and files refused whole with the line of their fault.
#include "console/setup/TrackRecordsFile.h"

#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestLocation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

using Entry = CTrackRecordsFile::Entry;
using Problem = CTrackRecordsFile::Problem;

// Checks CTrackRecordsFile from the smallest part outward: the text of a single lap time, the XML
// text made from a list of entries, then that text on disk. Lap times and dates are int64_t counts
// of microseconds, so 83'456'789 is 1 minute 23.456789 seconds. The largest int64_t stands for "no
// time" and is written as empty text. Parse and Load report through their return value, the list
// they fill and a Failure holding a problem and a line.
constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();

// The golden folder is found through TestLocation. The file is compared as one whole string, so a
// change of indentation, escaping or attribute order fails as surely as a wrong value.
std::string Golden(const char* name) {
    return ReadFile(std::filesystem::path(TestLocation("TRAMOX_SETUP_GOLDEN")) / name);
}

// Digits below a thousandth are dropped, not rounded: 59'999'999 stays at 59.999 seconds instead
// of rolling over to a full minute. The sign stands before the hours, and hours may grow past two
// digits. The most negative value is tried as well because its positive counterpart does not fit
// in int64_t, so a plain negation would overflow.
TEST(TrackRecordsFileTest, LapTimesAreWrittenInTheLongFormCut) {
    struct Case {
        int64_t lapTime;
        const char* text;
    };
    for (const Case& c : std::vector<Case>{{83'456'789, "0:01:23.456"},
                                           {0, "0:00:00.000"},
                                           {999, "0:00:00.000"},
                                           {59'999'999, "0:00:59.999"},
                                           {3'723'004'000, "1:02:03.004"},
                                           {100 * 3'600'000'000LL, "100:00:00.000"},
                                           {-1'500'000, "-0:00:01.500"},
                                           {-83'456'789, "-0:01:23.456"},
                                           {kNoTime, ""}}) {
        EXPECT_EQ(CTrackRecordsFile::FormatLapTime(c.lapTime), c.text) << c.lapTime;
    }
    // The most negative time has a text too.
    EXPECT_EQ(CTrackRecordsFile::FormatLapTime(std::numeric_limits<int64_t>::min()).substr(0, 1),
              "-");
}

// Fields count from the right: seconds, then minutes, then hours. "83.4" is taken because seconds
// without a minute may pass 59, while "1:75.0" is refused because a minute stands before them.
// "1:23.4" gives 60'000'000 + 23'000'000 + 400'000 = 83'400'000. Empty text is accepted and means
// 0.
TEST(TrackRecordsFileTest, LapTimesAreReadOnlyInTheirForms) {
    struct Case {
        const char* text;
        bool taken;
        int64_t lapTime;
    };
    for (const Case& c : std::vector<Case>{{"0:01:23.456", true, 83'456'000},
                                           {"1:23.4", true, 83'400'000},
                                           {"1:23.456789", true, 83'456'789},
                                           {"83.4", true, 83'400'000},
                                           {"7", true, 7'000'000},
                                           {"-0:00:01.500", true, -1'500'000},
                                           {"-1:00.0", true, -60'000'000},
                                           {"123:00:00.000", true, 123 * 3'600'000'000LL},
                                           {" 1:23.4 ", true, 83'400'000},
                                           {"", true, 0},
                                           {"1:2x.3", false, 0},
                                           {"1:75.0", false, 0},
                                           {"123.4", false, 0},
                                           {"1:23.", false, 0},
                                           {"1::23", false, 0},
                                           {"1:2:3:4", false, 0},
                                           {"--1:00", false, 0},
                                           {"-", false, 0},
                                           {"1:23,4", false, 0},
                                           {"abc", false, 0}}) {
        // No accepted case expects -7, so a text that is taken without setting the result fails.
        // This matters for the empty text, whose 0 must really be written.
        int64_t lapTime = -7;
        EXPECT_EQ(CTrackRecordsFile::ReadLapTime(c.text, lapTime), c.taken) << c.text;
        if (c.taken) {
            EXPECT_EQ(lapTime, c.lapTime) << c.text;
        }
    }
}

// The first comment holds quotes, angle brackets and an ampersand, which XML needs escaped. The
// second entry brings a class outside ASCII in UTF-8, a negative time, a zero date and an empty
// comment.
std::vector<Entry> TwoRecords() {
    return {{"GT3", 83'456'789, 1'718'445'600'000'000, "Fastest of \"the day\" <wet> & cold"},
            {"Klasse \xC3\x9C", -1'500'000, 0, ""}};
}

TEST(TrackRecordsFileTest, TwoRecordsAreWrittenAsTheFileWrittenByHand) {
    EXPECT_EQ(CTrackRecordsFile::Write(TwoRecords()), Golden("two-records.xml"));
    TempDir folder;
    const std::string path = (folder.Path() / "Track Records.xml").string();
    ASSERT_EQ(CTrackRecordsFile::Save(path, TwoRecords()), 0);
    EXPECT_EQ(ReadFile(path), Golden("two-records.xml"));
    // Saved again over it, the file is replaced whole.
    ASSERT_EQ(CTrackRecordsFile::Save(path, {TwoRecords()[1]}), 0);
    std::vector<Entry> read;
    CTrackRecordsFile::Failure failure;
    ASSERT_TRUE(CTrackRecordsFile::Load(path, read, failure));
    ASSERT_EQ(read.size(), 1u);
    // This entry can be compared whole because -1'500'000 is an exact number of thousandths. The
    // first one would come back as 83'456'000 instead of 83'456'789.
    EXPECT_EQ(read[0], TwoRecords()[1]);
}

TEST(TrackRecordsFileTest, RecordsReadBackAsTheyWereWritten) {
    // XML readers normalise a bare carriage return and line feed, so the last comment only
    // survives if the writer protects its line end.
    const std::vector<Entry> written = {{"\xE6\x97\xA5\xE6\x9C\xAC Formula", 61'234'000,
                                         1'700'000'000'123'456, "a < b & \"c\" 'd'"},
                                        {"Negative", -5'000, 1, "below zero"},
                                        {"No time", kNoTime, 0, ""},
                                        {"Before 1970", 90'000'000, -86'400'000'000, ""},
                                        {"Cut", 61'234'999, 5, "\r\n kept"}};
    std::vector<Entry> read;
    CTrackRecordsFile::Failure failure;
    ASSERT_TRUE(CTrackRecordsFile::Parse(CTrackRecordsFile::Write(written), read, failure));
    ASSERT_EQ(read.size(), written.size());
    for (size_t i = 0; i < written.size(); ++i) {
        // 61'234'999 is expected back as 61'234'000. The largest value has to be picked out before
        // the division, which would otherwise turn it into a huge but ordinary time.
        Entry expected = written[i];
        // Lap times keep whole thousandths; no time comes back as none (0).
        expected.lapTime = expected.lapTime == kNoTime ? 0 : expected.lapTime / 1000 * 1000;
        EXPECT_EQ(read[i].className, expected.className);
        EXPECT_EQ(read[i].lapTime, expected.lapTime) << expected.className;
        EXPECT_EQ(read[i].date, expected.date) << expected.className;
        EXPECT_EQ(read[i].comment, expected.comment) << expected.className;
    }
}

TEST(TrackRecordsFileTest, MissingValuesReadAsNone) {
    std::vector<Entry> read;
    CTrackRecordsFile::Failure failure;
    // Unknown elements are skipped. A date is read up to its first character that is no digit, so
    // "12x" gives 12 and "x" gives 0. Unlike a bad lap time, a bad date does not refuse the file.
    ASSERT_TRUE(CTrackRecordsFile::Parse(
        "<TRACKRECORDS><OTHER/><RECORD class=\"A\"/><RECORD class=\"B\" date=\"12x\" "
        "laptime=\"\"/><RECORD class=\"C\" date=\"x\"/></TRACKRECORDS>",
        read, failure));
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0], (Entry{"A", 0, 0, ""}));
    EXPECT_EQ(read[1], (Entry{"B", 0, 12, ""}));
    EXPECT_EQ(read[2], (Entry{"C", 0, 0, ""}));
}

TEST(TrackRecordsFileTest, AFaultyFileIsRefusedWholeWithItsLine) {
    struct Case {
        const char* name;
        std::string text;
        Problem problem;
        int line;
    };
    const std::string good = "<RECORD class=\"A\" laptime=\"1:00.000\" date=\"1\"/>\r\n";
    for (const Case& c : std::vector<Case>{
             {"no root", "<tracklayout>\r\n" + good + "</tracklayout>\r\n", Problem::kNoRoot, 1},
             {"empty", "", Problem::kNotXml, 1},
             {"not XML", "<TRACKRECORDS>\r\n" + good + "</RECORD>\r\n</TRACKRECORDS>",
              Problem::kNotXml, 3},
             {"no class",
              "<TRACKRECORDS>\r\n" + good + "<RECORD laptime=\"1:00.0\"/>\r\n" + good +
                  "</TRACKRECORDS>",
              Problem::kNoClass, 3},
             {"empty class",
              "<TRACKRECORDS>\r\n" + good + good + "<RECORD class=\"\"/>\r\n</TRACKRECORDS>",
              Problem::kNoClass, 4},
             {"bad time",
              "<TRACKRECORDS>\r\n" + good +
                  "<RECORD class=\"B\"\r\n laptime=\"1:2x.3\"/>\r\n</TRACKRECORDS>",
              Problem::kBadTime, 3},
             {"seconds beyond a minute",
              "<TRACKRECORDS>\r\n<RECORD class=\"B\" laptime=\"1:75.0\"/>\r\n</TRACKRECORDS>",
              Problem::kBadTime, 2}}) {
        // The list starts with an entry so that a refusal must empty it. Neither old content nor
        // good records read before the fault may remain.
        std::vector<Entry> read = {{"kept?", 1, 1, ""}};
        CTrackRecordsFile::Failure failure;
        EXPECT_FALSE(CTrackRecordsFile::Parse(c.text, read, failure)) << c.name;
        EXPECT_TRUE(read.empty()) << c.name;
        EXPECT_EQ(failure.problem, c.problem) << c.name;
        EXPECT_EQ(failure.line, c.line) << c.name;
        EXPECT_STRNE(CTrackRecordsFile::MessageKey(failure.problem), "") << c.name;
    }
}

// A file that cannot be opened has its own problem, apart from the kNotXml given for empty text.
// Save does not create a missing folder but returns a value other than 0.
TEST(TrackRecordsFileTest, AMissingFileIsNotRead) {
    TempDir folder;
    std::vector<Entry> read;
    CTrackRecordsFile::Failure failure;
    EXPECT_FALSE(CTrackRecordsFile::Load((folder.Path() / "none.xml").string(), read, failure));
    EXPECT_EQ(failure.problem, Problem::kNotRead);
    EXPECT_NE(CTrackRecordsFile::Save((folder.Path() / "no folder" / "x.xml").string(), {}), 0);
}

}  // namespace
