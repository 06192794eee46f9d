/*
 * Checks how lines of the scoreboard stream are read: a table of well-formed lines with the fields
 * expected of them, a table of broken ones with the reason expected, and a whole stream sent
 * through FeedLineSplitter into SorvaneLineReader in pieces. The tables call the static Parse; the
 * stream goes through Read with the encoding the reader was built with.
 */
#include "tests/integration/feedclients/FeedLineSplitter.h"
#include "tests/integration/feedclients/SorvaneLineReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Encoding = FeedTextEncoding;

struct Field {
    std::string text;
    bool quoted;
};

// The name becomes part of the test's name, so it must be unique in the table and made of letters
// and digits. The line is given without its CR LF, and the fields are expected in UTF-8 whatever
// the line's encoding.
struct Case {
    const char* name;
    std::string line;
    Encoding encoding;
    std::string tag;
    std::vector<Field> fields;
};

class SorvaneLineReaderCase : public ::testing::TestWithParam<Case> {};

TEST_P(SorvaneLineReaderCase, ReadsTheTagAndEveryField) {
    const Case& c = GetParam();
    std::string why;
    const auto line = SorvaneLineReader::Parse(c.line, c.encoding, why);
    ASSERT_TRUE(line) << why;
    EXPECT_EQ(line->tag, c.tag);
    // raw keeps the bytes from before the decoding, so it equals the input even where the fields
    // come out changed.
    EXPECT_EQ(line->raw, c.line);
    // Stops on a different count, for the loop below indexes both lists.
    ASSERT_EQ(line->fields.size(), c.fields.size()) << line->Describe();
    for (size_t i = 0; i < c.fields.size(); ++i) {
        EXPECT_EQ(line->fields[i].text, c.fields[i].text) << "field " << i;
        EXPECT_EQ(line->fields[i].quoted, c.fields[i].quoted) << "field " << i;
    }
}

// The bare field between two commas in UnplacedWithoutLaps and the quoted "" in CompetitorInUtf8
// both give an empty text; only the quoted flag tells them apart.
INSTANTIATE_TEST_SUITE_P(
    Lines, SorvaneLineReaderCase,
    ::testing::Values(
        Case{"Standing", "$G,1,\"7\",5,\"00:01:02.345\"", Encoding::kWindows1252, "$G",
             {{"1", false}, {"7", true}, {"5", false}, {"00:01:02.345", true}}},
        Case{"UnplacedWithoutLaps", "$G,65535,\"12\",,\"00:00:00.000\"", Encoding::kWindows1252,
             "$G", {{"65535", false}, {"12", true}, {"", false}, {"00:00:00.000", true}}},
        // windows-1252: FC is u with diaeresis, 80 the euro sign.
        Case{"CompetitorInWindows1252",
             "$A,\"7\",\"7\",1234,\"Anna\",\"M\xFCller\",\"Team \x80uro\",1",
             Encoding::kWindows1252, "$A",
             {{"7", true}, {"7", true}, {"1234", false}, {"Anna", true},
              {"M\xC3\xBCller", true}, {"Team \xE2\x82\xACuro", true}, {"1", false}}},
        Case{"CompetitorInUtf8", "$A,\"7\",\"7\",,\"\",\"M\xC3\xBCller\",\"\",1", Encoding::kUtf8,
             "$A",
             {{"7", true}, {"7", true}, {"", false}, {"", true}, {"M\xC3\xBCller", true},
              {"", true}, {"1", false}}},
        Case{"CommaInsideQuotes", "$B,5,\"Heat 1, Final\"", Encoding::kWindows1252, "$B",
             {{"5", false}, {"Heat 1, Final", true}}},
        Case{"TrackName", "$E,\"TRACKNAME\",\"Zolder\"", Encoding::kWindows1252, "$E",
             {{"TRACKNAME", true}, {"Zolder", true}}},
        Case{"Heartbeat", "$F,9999,\"00:10:00\",\"10:00:05\",\"00:00:05\",\"Green \"",
             Encoding::kWindows1252, "$F",
             {{"9999", false}, {"00:10:00", true}, {"10:00:05", true}, {"00:00:05", true},
              {"Green ", true}}},
        Case{"TagAlone", "$X", Encoding::kWindows1252, "$X", {}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The reason is matched too, since a line could be refused for another fault than the one it
// stands for. In the third line the quote opened before 7 is closed by the one before 00, so the
// field is "7," and the 0 after it is the fault.
TEST(SorvaneLineReaderTest, RefusesLinesThatAreNoRecordsAndSaysWhy) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"G,1,\"7\"", "does not start with '$'"},
        {"$,1", "no tag"},
        {"$J,\"7,\"00:01:00.000\"", "goes on after its closing quote"},
        {"$J,\"7\",\"00:01:00.000", "not closed"},
        {"$J,7\",1", "bare field holds a quote"},
        // 81 is no character of windows-1252.
        {"$A,\"\x81\"", "not text of the port's encoding"},
    };
    for (const auto& [line, reason] : cases) {
        std::string why;
        EXPECT_FALSE(SorvaneLineReader::Parse(line, Encoding::kWindows1252, why)) << line;
        EXPECT_NE(why.find(reason), std::string::npos) << line << ": " << why;
    }
    std::string why;
    // The byte FC cannot begin a UTF-8 sequence; the message shows it as the four characters \xFC.
    EXPECT_FALSE(SorvaneLineReader::Parse("$A,\"M\xFCller\"", Encoding::kUtf8, why))
        << "a windows-1252 byte is no UTF-8";
    EXPECT_NE(why.find("\\xFC"), std::string::npos) << why;
}

// The bytes of a stream in pieces of every size give the same records; a line ended without
// its CR is a fault, and the lines around it still read.
TEST(SorvaneLineReaderTest, LinesCutAnywhereReadTheSame) {
    // Five records, of which the fourth, $H, ends in LF alone: hence four lines, one fault and no
    // $H among the tags.
    const std::string stream =
        "$I,\"10:00:00\",\"15 Dec 26\"\r\n$C,1,\"Pro\"\r\n$J,\"7\",\"00:01:02.345\",\"00:05:00.000\"\r\n"
        "$H,1,\"7\",3,\"00:01:01.000\"\n$G,1,\"7\",5,\"00:05:00.000\"\r\n";
    const SorvaneLineReader reader(Encoding::kWindows1252);
    // From single bytes, where CR and LF come in different pieces, to the whole stream at once,
    // where one Feed completes all the records. Feed only appends, so lines and faults gather over
    // the calls of one pass and start empty in the next.
    for (size_t piece = 1; piece <= stream.size(); ++piece) {
        FeedLineSplitter splitter;
        std::vector<FeedLineSplitter::Line> lines;
        std::vector<std::string> faults;
        const auto at = std::chrono::steady_clock::now();
        for (size_t i = 0; i < stream.size(); i += piece) {
            splitter.Feed(std::string_view(stream).substr(i, piece), at, lines, faults);
        }
        ASSERT_EQ(lines.size(), 4u) << "pieces of " << piece;
        ASSERT_EQ(faults.size(), 1u) << "pieces of " << piece;
        EXPECT_NE(faults[0].find("LF without CR"), std::string::npos) << faults[0];
        std::vector<std::string> tags;
        for (const auto& line : lines) {
            std::string why;
            const auto record = reader.Read(line.bytes, why);
            ASSERT_TRUE(record) << why;
            tags.push_back(record->tag);
        }
        EXPECT_EQ(tags, (std::vector<std::string>{"$I", "$C", "$J", "$G"}));
    }
}

}  // namespace
