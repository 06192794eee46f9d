/*
 * Tests how a text log of decoder messages becomes passings, from single values and dates up to a
 * whole import. The lower steps are called directly with tables of input. The import tests build a
 * log as a string, hand it out through ReaderOf and let ImportRecorder supply the passings and
 * note the commits. What arrives depends on the map from decoder to timeline, on where a piece of
 * the log ends and on whether the last line is terminated, so the logs are laid out around these
 * three.
 */
#include "console/decoders/MessageLogImport.h"
#include "core/model/BasePassing.h"
#include "core/model/ModifyPassing.h"
#include "tests/console/kit/EnglishLanguage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Passing times are in microseconds while MakeTimeSeconds counts whole seconds; this factor takes
// one to the other.
constexpr int64_t kSecond = 1'000'000;

// Hands the text out in pieces of at most the reader's size, as a file read would.
MessageLogImport::ReadPiece ReaderOf(const std::string& text) {
    // The position lives on the heap so that copies of the returned callable go on from the same
    // place. It also lets a lambda that is not mutable advance it.
    auto position = std::make_shared<size_t>(0);
    // The text is captured by value, so the reader does not depend on the caller's string staying
    // alive.
    return [text, position](char* buffer, size_t size) {
        // With 10 bytes of text and a size of 4 the calls return 4, 4, 2 and then 0, which marks
        // the end.
        const size_t count = std::min(size, text.size() - *position);
        std::memcpy(buffer, text.data() + *position, count);
        *position += count;
        return count;
    };
}

// The time value is in seconds since midnight of the leading date: 45296.5 stands for 12:34:56.5.
// The clock time in the head is fixed and does not follow the time argument.
std::string PassingLine(uint32_t decoder, uint32_t transponder, const std::string& time,
                        const std::string& date = "2019/5/23") {
    return date + " 12:34:56.789 INFO Decoder: event=passing, decoder=" + std::to_string(decoder) +
           ", transponder=" + std::to_string(transponder) + ", hits=31, strength=142, time=" + time;
}

// The passings an import made and the commits it asked for.
struct ImportRecorder {
    // Held by pointer because the import is given the raw address of a new passing, and that
    // address must stay good while the vector grows.
    std::vector<std::unique_ptr<CModifyPassing>> passings;
    int commits = 0;
    // The total made so far at each commit, not the number since the commit before: {1, 2} means
    // one passing per commit.
    std::vector<int> passingsAtCommit;

    // The callbacks capture this, which holds because the import object begins and ends inside the
    // call. The totals are not reset, so a second run on the same recorder would add to the first.
    MessageLogImport::Result Run(const DecoderTimelineMap& map, const std::string& log) {
        MessageLogImport import(
            map,
            [this] {
                passings.push_back(std::make_unique<CModifyPassing>());
                return passings.back().get();
            },
            [this] {
                ++commits;
                passingsAtCommit.push_back(static_cast<int>(passings.size()));
            });
        return import.Import(ReaderOf(log));
    }
};

// No zone or daylight saving may enter the result. The two cases for 23 May 2019 differ by 45296,
// which is 12 * 3600 + 34 * 60 + 56, and the last case is one second before 2025 begins.
TEST(MessageLogImportTest, MakeTimeSecondsCountsDaysWithoutZone) {
    struct Case {
        int year, month, day, hour, minute, second;
        uint32_t seconds;
    };
    const Case cases[] = {
        {1970, 1, 1, 0, 0, 0, 0},
        {1970, 1, 2, 0, 0, 1, 86401},
        {2000, 2, 29, 0, 0, 0, 951782400},  // a leap day of a year divisible by 400
        {2000, 3, 1, 0, 0, 0, 951868800},
        {2019, 5, 23, 0, 0, 0, 1558569600},
        {2019, 5, 23, 12, 34, 56, 1558614896},
        {2024, 12, 31, 23, 59, 59, 1735689599},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MakeTimeSeconds(c.year, c.month, c.day, c.hour, c.minute, c.second), c.seconds)
            << c.year << "/" << c.month << "/" << c.day;
    }
}

TEST(MessageLogImportTest, ValuesAreFoundByWholeKeysAndReadWhole) {
    struct Case {
        const char* line;
        const char* key;
        const char* value;
    };
    // A value of 300 digits must come back uncut. Both strings are named locals because the table
    // keeps bare pointers into them.
    const std::string longValue(300, '7');
    const std::string longLine = "event=x, time=" + longValue;
    const Case cases[] = {
        {"event=x, decoder=12, time=45296.5", "decoder", "12"},
        {"event=x, decoder=12, time=45296.5", "time", "45296.5"},
        // "time" inside "timeline" and "event" inside "eventually" are no keys.
        {"event=x, timeline=9, time=3.25", "time", "3.25"},
        {"eventually=1, event=passing", "event", "passing"},
        {"runtime=5, time=6", "time", "6"},
        {"event=x, hits=30\r", "hits", "30"},
        {"event=x, strength=", "strength", ""},
        {"event=x, decoder=12", "transponder", ""},
        {"event=x, decoderid=12", "decoder", ""},
        {longLine.c_str(), "time", longValue.c_str()},
    };
    for (const Case& c : cases) {
        // The third argument lists the characters that end a value, so the CR after hits=30 is not
        // part of it. An absent key and a key with nothing behind it both read as empty.
        EXPECT_EQ(ExtractMessageValue(c.line, c.key, ",\r"), c.value) << c.line << " / " << c.key;
    }
}

TEST(MessageLogImportTest, APassingLineBecomesAnInvalidPassingOfTheMappedTimeline) {
    const DecoderTimelineMap map = {{5, 0x101}};
    CBasePassing passing(0);
    ASSERT_EQ(MessageLogImport::ReadMessageLine(PassingLine(5, 1234, "45296.5"), map, passing),
              MessageLogImport::LineKind::kPassing);
    EXPECT_EQ(passing.GetDecoderId(), 5u);
    EXPECT_EQ(passing.GetTimelineId(), 0x101u);
    EXPECT_EQ(passing.GetBits(), 2);
    EXPECT_EQ(passing.GetTransponderCode(), 1234u);
    EXPECT_EQ(passing.GetHits(), 31);
    EXPECT_EQ(passing.GetStrength(), 142);
    // 23 May 2019, 12:34:56.5.
    const int64_t expected = int64_t{1558569600} * kSecond + 45'296'500'000;
    // The three times are equal: midnight of the date plus the time value. The 12:34:56.789 in the
    // line's head has no part in them.
    EXPECT_EQ(passing.GetTimeOfDay(), expected);
    EXPECT_EQ(passing.GetRtcTime(), expected);
    EXPECT_EQ(passing.GetUtcTime(), expected);
    EXPECT_EQ(passing.GetOffsetTime(), 0);
}

// kOther is a line that is no passing message, and an import does not count it. kSkipped is a
// passing message that cannot be used, and an import reports how many there were.
TEST(MessageLogImportTest, LinesThatGiveNoPassing) {
    using Kind = MessageLogImport::LineKind;
    const DecoderTimelineMap map = {{5, 0x101}, {0, 0x401}};
    struct Case {
        std::string line;
        Kind kind;
    };
    const Case cases[] = {
        {"", Kind::kOther},
        {"2019/5/23 12:00:00 INFO Decoder: status decoder=5, noise=12", Kind::kOther},
        {"2019/5/23 12:00:00 INFO Decoder: eventually decoder=5, time=3", Kind::kOther},
        {PassingLine(6, 1, "3"), Kind::kSkipped},                // decoder not mapped
        {PassingLine(5, 1, "3", "2019-5-23"), Kind::kSkipped},   // no date
        {PassingLine(5, 1, "3", "2019/13/23"), Kind::kSkipped},  // no month 13
        {PassingLine(5, 1, "3.x"), Kind::kSkipped},              // a time that is no number
        {PassingLine(5, 1, "99999999999999999.5"), Kind::kSkipped},
        {"2019/5/23 event=passing, decoder=5, time=3", Kind::kSkipped},  // the head broke off
        {"2019/5/23 12:00:00 INFO Decoder: event=passing, decoder=5, hits=70000, time=3",
         Kind::kSkipped},  // hits beyond 16 bits
        {"2019/5/23 12:00:00 INFO Decoder: event=passing, decoder=x5, time=3", Kind::kSkipped},
        // A missing key reads as 0: decoder 0 is mapped here.
        {"2019/5/23 12:00:00 INFO Decoder: event=passing, time=3", Kind::kPassing},
    };
    for (const Case& c : cases) {
        // A new passing for each line, so that nothing set by one case can carry over into the
        // next.
        CBasePassing passing(0);
        EXPECT_EQ(MessageLogImport::ReadMessageLine(c.line, map, passing), c.kind) << c.line;
    }
}

TEST(MessageLogImportTest, TheMapTakesTheLaterLineAndSkipsWhatDoesNotRead) {
    DecoderTimelineMap map;
    // A line is the timeline id in hexadecimal, with or without 0x, then a tab and the decoder id;
    // a further column is ignored. Decoder 5 first gets 0x101 and then 0x401, which stays.
    const std::string file =
        "101\t5\r\n"
        "\r\n"
        "A01\t7\tIntermediate 1\r\n"
        "xyz\t8\r\n"
        "401\t5\r\n"
        "0x501\t9";  // the last line has no CR LF
    const uint32_t leftOut = MessageLogImport::LoadDecoderTimelineMap(ReaderOf(file), map);
    EXPECT_EQ(map, (DecoderTimelineMap{{5, 0x401}, {7, 0xA01}, {9, 0x501}}));
    // The xyz line alone is left out. The blank line and the entry replaced for decoder 5 do not
    // count.
    EXPECT_EQ(leftOut, 1u);
}

TEST(MessageLogImportTest, ALogImportsEveryPassingLineAndCountsTheSkipped) {
    EnglishLanguage english;
    const DecoderTimelineMap map = {{5, 0x101}, {6, 0x501}};
    // The last line is open, so it could still go on in a further piece. It is converted once the
    // reader has nothing more, and that gives it a commit of its own.
    const std::string log = PassingLine(5, 100, "10.25") + "\r\n" +
                            "2019/5/23 12:00:00 INFO Decoder: status decoder=5\r\n" +
                            PassingLine(7, 101, "11") + "\r\n" +  // decoder 7 is not mapped
                            "garbage event line\r\n" +            // malformed
                            PassingLine(6, 102, "12");            // no final CR LF
    ImportRecorder recorder;
    const MessageLogImport::Result result = recorder.Run(map, log);
    EXPECT_EQ(result.imported, 2u);
    // The line of the unmapped decoder 7 and the garbage line, which has the word event but no
    // passing. No passing object was asked for on behalf of either, as the recorder's size of 2
    // shows.
    EXPECT_EQ(result.skipped, 2u);
    ASSERT_EQ(recorder.passings.size(), 2u);
    EXPECT_EQ(recorder.passings[0]->GetTransponderCode(), 100u);
    EXPECT_EQ(recorder.passings[1]->GetTransponderCode(), 102u);
    EXPECT_EQ(recorder.passings[1]->GetTimelineId(), 0x501u);
    // One piece, then the last line: both committed.
    EXPECT_EQ(recorder.passingsAtCommit, (std::vector<int>{1, 2}));
    EXPECT_EQ(MessageLogImport::ClosingMessage(result),
              "2 passings were imported from the message log. They are marked invalid and wait "
              "to be validated. 2 passing messages could not be imported.");
}

TEST(MessageLogImportTest, ALineSplitAtThePieceBoundaryIsReadWhole) {
    const DecoderTimelineMap map = {{5, 0x101}};
    const std::string first = PassingLine(5, 100, "10");
    const std::string second = PassingLine(5, 200, "20");
    // A long line before it, so that the second passing line spans bytes 4090 to about 4200;
    // then a third whose CR is the second piece's last byte and its LF the next one's first.
    std::string log = first + "\r\n";
    // The 2 taken off is the CR LF that follows the filler, so the next line starts at exactly
    // 4090.
    log += std::string(4090 - log.size() - 2, 'x') + "\r\n";
    ASSERT_EQ(log.size(), 4090u);
    log += second + "\r\n";
    const std::string third = PassingLine(5, 300, "30");
    // The third line has to end at index 2 * kPieceSize - 2 for its CR to land on 2 * kPieceSize -
    // 1, so it starts its own length before that CR.
    const size_t padTo = 2 * MessageLogImport::kPieceSize - 1 - third.size();
    // The sizes are unsigned: with a smaller padTo the filler length below would wrap to a huge
    // number instead of turning negative.
    ASSERT_GT(padTo, log.size() + 2);
    log += std::string(padTo - log.size() - 2, 'y') + "\r\n";
    log += third + "\r\n";
    ASSERT_EQ(log[2 * MessageLogImport::kPieceSize - 1], '\r');
    ImportRecorder recorder;
    const MessageLogImport::Result result = recorder.Run(map, log);
    EXPECT_EQ(result.imported, 3u);
    EXPECT_EQ(result.skipped, 0u);
    ASSERT_EQ(recorder.passings.size(), 3u);
    EXPECT_EQ(recorder.passings[1]->GetTransponderCode(), 200u);
    // The time stands at the very end of the line, so a right value shows that the part behind the
    // cut was joined to the part before it.
    EXPECT_EQ(recorder.passings[1]->GetTimeOfDay(), int64_t{1558569600} * kSecond + 20 * kSecond);
    EXPECT_EQ(recorder.passings[2]->GetTransponderCode(), 300u);
    // A commit after every piece: the first piece ends inside the second line.
    EXPECT_EQ(recorder.passingsAtCommit.front(), 1);
}

TEST(MessageLogImportTest, ALogWithoutPassingLinesAddsNothingAndSaysSo) {
    EnglishLanguage english;
    ImportRecorder recorder;
    const MessageLogImport::Result result =
        recorder.Run({{5, 0x101}}, "2019/5/23 12:00:00 INFO Decoder: status decoder=5\r\n");
    EXPECT_EQ(result.imported, 0u);
    // A status line does not count as skipped. That is what keeps a log without passing messages
    // apart from one whose passing messages all failed.
    EXPECT_EQ(result.skipped, 0u);
    EXPECT_TRUE(recorder.passings.empty());
    EXPECT_EQ(MessageLogImport::ClosingMessage(result),
              "The message log holds no passing message: nothing was imported.");
}

// An empty map is not an error: the lines are still recognised as passing messages, find no
// timeline and are counted.
TEST(MessageLogImportTest, WithoutAMapEveryPassingLineIsSkipped) {
    ImportRecorder recorder;
    const MessageLogImport::Result result =
        recorder.Run({}, PassingLine(5, 100, "10") + "\r\n" + PassingLine(6, 101, "11") + "\r\n");
    EXPECT_EQ(result.imported, 0u);
    EXPECT_EQ(result.skipped, 2u);
}

}  // namespace
