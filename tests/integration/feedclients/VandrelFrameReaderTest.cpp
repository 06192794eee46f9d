/*
 * Checks VandrelFrameReader::Parse with both framings: well-formed records against the head and
 * fields expected, and broken ones against the reason given in why. The records are spelled out
 * byte by byte, so the separators expected here do not come from the code under test.
 */
#include "tests/integration/feedclients/VandrelFrameReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// kds picks the framing and must agree with the separator bytes written in the record. The
// preamble and fields are expected in UTF-8.
struct Case {
    const char* name;
    std::string record;
    bool kds;
    char letter;
    char flag;
    uint32_t id;
    std::string preamble;
    std::vector<std::string> fields;
};

class VandrelFrameReaderCase : public ::testing::TestWithParam<Case> {};

TEST_P(VandrelFrameReaderCase, ReadsTheHeadAndEveryField) {
    const Case& c = GetParam();
    std::string why;
    const auto frame = VandrelFrameReader::Parse(
        c.record, c.kds ? VandrelFrameReader::Kds() : VandrelFrameReader::Vandrel(), why);
    ASSERT_TRUE(frame) << why;
    EXPECT_EQ(frame->letter, c.letter);
    EXPECT_EQ(frame->flag, c.flag);
    EXPECT_EQ(frame->id, c.id);
    EXPECT_EQ(frame->preamble, c.preamble);
    EXPECT_EQ(frame->fields, c.fields);
    EXPECT_EQ(frame->raw, c.record);
}

// A literal is broken up after an escape where a hexadecimal digit follows: "\xA62" would be read
// as one escape, while "\xA6G" ends at the G. Numbers in the body stay text as sent; only the
// identifier is also turned into a number. AllBitsId has the largest one, with eight digits.
INSTANTIATE_TEST_SUITE_P(
    Records, VandrelFrameReaderCase,
    ::testing::Values(
        Case{"Heartbeat", "$H\xA6N\xA6" "2\xA6\xA6G\xA6" "9470\xA6" "1D4C0\xA6" "3\xA6" "0", false,
             'H', 'N', 2, "", {"G", "9470", "1D4C0", "3", "0"}},
        Case{"HeartbeatOfKds", "$H\xC2\xA6N\xC2\xA6" "2\xC2\xA6\xC2\xA6" "C\xC2\xA6" "9470\xC2\xA6"
             "0\xC2\xA6" "FFFF\xC2\xA6" "0",
             true, 'H', 'N', 2, "", {"C", "9470", "0", "FFFF", "0"}},
        // The name in windows-1252 (E9: e acute), the identifier 5 << 16 | 4 laps.
        Case{"Competitor", "$C\xA6U\xA6" "50004\xA6Heat\xA6" "1\xA6" "7\xA6" "5\xA6" "4\xA6"
             "3D090\xA6" "F424\xA6T\xA6Ren\xE9",
             false, 'C', 'U', 0x50004, "Heat", {"1", "7", "5", "4", "3D090", "F424", "T", "Ren\xC3\xA9"}},
        Case{"CompetitorOfKds", "$C\xC2\xA6R\xC2\xA6" "50004\xC2\xA6\xC2\xA6" "7\xC2\xA6Ren\xC3\xA9",
             true, 'C', 'R', 0x50004, "", {"7", "Ren\xC3\xA9"}},
        // A body ended by a separator has an empty last field.
        Case{"EntryWithTrailingSeparator", "$E\xA6N\xA6" "1F\xA6\xA6" "7\xA6" "1F\xA6" "Anna\xA6"
             "1\xA6" "2\xA6Pro\xA6",
             false, 'E', 'N', 0x1F, "", {"7", "1F", "Anna", "1", "2", "Pro", ""}},
        Case{"TrackWithoutBody", "$T\xA6N\xA6" "FFFF\xA6\xA6", false, 'T', 'N', 0xFFFF, "", {""}},
        Case{"AllBitsId", "$S\xA6N\xA6" "FFFFFFFF\xA6\xA6" "7", false, 'S', 'N', 0xFFFFFFFFu, "",
             {"7"}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The identifiers refused are one with a leading zero, one in lower case, one of nine digits and
// an empty one. They share one message, so "leading zeros" and "hexadecimal" match the same text.
TEST(VandrelFrameReaderTest, RefusesRecordsThatDoNotReadAndSaysWhy) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"H\xA6N\xA6" "2\xA6\xA6G", "start of record"},
        {"$H\xA6N\xA6" "2", "fewer than five parts"},
        {"$h\xA6N\xA6" "2\xA6\xA6G", "letter"},
        {"$HH\xA6N\xA6" "2\xA6\xA6G", "letter"},
        {"$H\xA6X\xA6" "2\xA6\xA6G", "flag"},
        {"$H\xA6N\xA6" "02\xA6\xA6G", "leading zeros"},
        {"$H\xA6N\xA6" "1d\xA6\xA6G", "hexadecimal"},
        {"$H\xA6N\xA6" "100000000\xA6\xA6G", "hexadecimal"},
        {"$H\xA6N\xA6\xA6\xA6G", "hexadecimal"},
        {"$C\xA6N\xA6" "1\xA6\xA6\x81", "encoding"},
    };
    for (const auto& [record, reason] : cases) {
        std::string why;
        EXPECT_FALSE(VandrelFrameReader::Parse(record, VandrelFrameReader::Vandrel(), why))
            << record;
        EXPECT_NE(why.find(reason), std::string::npos) << record << ": " << why;
    }
    // A Vandrel record is no KDS record: its single A6 separates nothing there.
    std::string why;
    // Split finds no C2 A6 in it, so the whole record is one part and fails the count of five.
    EXPECT_FALSE(VandrelFrameReader::Parse("$H\xA6N\xA6" "2\xA6\xA6G", VandrelFrameReader::Kds(),
                                           why));
    // Nor is windows-1252 text UTF-8.
    EXPECT_FALSE(VandrelFrameReader::Parse("$C\xC2\xA6N\xC2\xA6" "1\xC2\xA6\xC2\xA6Ren\xE9",
                                           VandrelFrameReader::Kds(), why));
    // E9 opens a three-byte sequence in UTF-8 and the record ends right after it, so the last
    // field does not decode. The reason is that of the second call, which replaced the first.
    EXPECT_NE(why.find("encoding"), std::string::npos) << why;
}

}  // namespace
