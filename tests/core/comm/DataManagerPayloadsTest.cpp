// The payloads of the data manager's messages that are not records: byte for byte as both ends
// write them, and refused whole when a message is cut short anywhere.
#include "core/comm/DataManagerPayloads.h"

#include "core/foundation/VxBuffer.h"
#include "tests/support/BufferContent.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Returns everything up to the buffer's length, wherever the cursor stands. The 16 is no limit:
// the passings case writes 88 bytes.
Bytes Written(const std::function<void(CVxBuffer&)>& write) {
    CVxBuffer buffer(16);
    write(buffer);
    return Bytes(buffer.GetData(), buffer.GetData() + buffer.GetLength());
}

// A buffer that holds exactly the bytes, cursor at the start.
void Fill(CVxBuffer& buffer, const Bytes& bytes) {
    buffer.PutBytes(bytes.data(), bytes.size());
    // Writing leaves the cursor behind the last byte, so without this the first read would already
    // be at the end.
    buffer.Rewind();
}

// One payload with its exact bytes. Reading comes in two forms because a cut payload can only be
// asked whether it was read, while a whole one is also compared. Both move the cursor, so each
// call needs a freshly filled buffer.
struct PayloadCase {
    const char* name;
    std::function<void(CVxBuffer&)> write;
    Bytes expected;
    // Reads a payload from the buffer; whether it was read whole.
    std::function<bool(CVxBuffer&)> read;
    // Whether the payload read back equals the one written (called after a whole read).
    std::function<bool(CVxBuffer&)> readBack;
};

// A passing with every field set apart from the others, so that a field out of place shows.
CBasePassing SamplePassing() {
    CBasePassing p(7);
    p.SetBits(0x41);
    p.SetTransponderCode(0x01020304);
    p.SetDriver(2);
    // Eight different bytes, so a wrong byte order shows: they are expected as 08 07 06 and so on
    // down to 01.
    p.SetTimeOfDay(0x0102030405060708);
    p.SetHits(0x0A0B);
    p.SetStrength(0x0C0D);
    p.SetNoise(0x0E);
    p.SetPassingBits(0x0F);
    p.SetTimelineId(0x101);
    p.SetCompetitorId(5);
    p.SetCalculatedBits(0x8000);
    p.SetDecoderPassingId(9);
    p.SetDecoderId(3);
    p.SetRtcTime(1);
    p.SetUtcTime(2);
    // The negative values check sign and width: -1 becomes eight bytes of 0xFF here, and the -2
    // further down becomes FE FF FF FF.
    p.SetOffsetTime(-1);
    p.SetUtcOffsetTime(3600);
    p.SetReserved(-2);
    return p;
}

// Compares every field that SamplePassing sets. A field added to the passing has to be added in
// both functions and in the expected bytes of the "passings" case.
bool IsSamplePassing(const CBasePassing& p) {
    return p.GetId() == 7 && p.GetBits() == 0x41 && p.GetTransponderCode() == 0x01020304 &&
           p.GetDriver() == 2 && p.GetTimeOfDay() == 0x0102030405060708 &&
           p.GetHits() == 0x0A0B && p.GetStrength() == 0x0C0D && p.GetNoise() == 0x0E &&
           p.GetPassingBits() == 0x0F && p.GetTimelineId() == 0x101 &&
           p.GetCompetitorId() == 5 && p.GetCalculatedBits() == 0x8000 &&
           p.GetDecoderPassingId() == 9 && p.GetDecoderId() == 3 && p.GetRtcTime() == 1 &&
           p.GetUtcTime() == 2 && p.GetOffsetTime() == -1 && p.GetUtcOffsetTime() == 3600 &&
           p.GetReserved() == -2;
}

// Numbers are expected with the lowest byte first, and a text as a 4-byte length followed by its
// characters, so "pit" is 3, 0, 0, 0, 'p', 'i', 't'. EveryCutIsRefused recognises the last case by
// its name, so the two strings must stay the same.
std::vector<PayloadCase> Cases() {
    return {
        {"passings", [](CVxBuffer& b) { DMPassings{0x40000001, {SamplePassing()}}.WriteTo(b); },
         {// run id, count
          0x01, 0, 0, 0x40, 1, 0, 0, 0,
          // id, bits, transponder, driver
          7, 0, 0, 0, 0x41, 0x04, 0x03, 0x02, 0x01, 2,
          // time of day, hits, strength, noise, passing bits
          0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x0B, 0x0A, 0x0D, 0x0C, 0x0E, 0x0F,
          // timeline, competitor, calculated bits, decoder passing id, decoder id
          0x01, 0x01, 0, 0, 5, 0, 0, 0, 0, 0x80, 0, 0, 9, 0, 0, 0, 3, 0, 0, 0,
          // real-time clock, UTC, offset and UTC offset times
          1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,
          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x10, 0x0E, 0, 0, 0, 0, 0, 0,
          // reserved
          0xFE, 0xFF, 0xFF, 0xFF},
         [](CVxBuffer& b) { return DMPassings{}.ReadFrom(b); },
         [](CVxBuffer& b) {
             DMPassings p;
             // The size is tested before the element is touched, so a payload read back without
             // passings fails the case instead of indexing an empty list.
             return p.ReadFrom(b) && p.runId == 0x40000001 && p.passings.size() == 1 &&
                    IsSamplePassing(p.passings[0]);
         }},
        {"no passings", [](CVxBuffer& b) { DMPassings{0x40000003, {}}.WriteTo(b); },
         {0x03, 0, 0, 0x40, 0, 0, 0, 0},
         [](CVxBuffer& b) { return DMPassings{}.ReadFrom(b); },
         [](CVxBuffer& b) {
             DMPassings p;
             // A count of 0 is a complete payload: the run id is still delivered and the list is
             // empty.
             return p.ReadFrom(b) && p.runId == 0x40000003 && p.passings.empty();
         }},
        {"greeting", [](CVxBuffer& b) { DMGreeting{1, 0x01000000}.WriteTo(b); },
         {1, 0, 0, 0, 0, 0, 0, 1},
         [](CVxBuffer& b) { return DMGreeting{}.ReadFrom(b); },
         [](CVxBuffer& b) {
             DMGreeting g;
             return g.ReadFrom(b) && g.clientFlag == 1 && g.protocolWord == 0x01000000;
         }},
        {"greeting answer", [](CVxBuffer& b) { DMGreetingAnswer{"pit"}.WriteTo(b); },
         {3, 0, 0, 0, 'p', 'i', 't'},
         [](CVxBuffer& b) { return DMGreetingAnswer{}.ReadFrom(b); },
         [](CVxBuffer& b) {
             DMGreetingAnswer a;
             return a.ReadFrom(b) && a.hostName == "pit";
         }},
        {"record id", [](CVxBuffer& b) { DMRecordId{0x40000007}.WriteTo(b); },
         {0x07, 0, 0, 0x40},
         [](CVxBuffer& b) { return DMRecordId{}.ReadFrom(b); },
         [](CVxBuffer& b) {
             DMRecordId r;
             return r.ReadFrom(b) && r.id == 0x40000007;
         }},
        {"restore backup", [](CVxBuffer& b) { DMRestoreBackup{"b", 1, 1252}.WriteTo(b); },
         {1, 0, 0, 0, 'b', 1, 0, 0, 0, 0xE4, 0x04, 0, 0},
         [](CVxBuffer& b) { return DMRestoreBackup{}.ReadFrom(b); },
         [](CVxBuffer& b) {
             DMRestoreBackup r;
             // The code page 1252 is 0x04E4 and therefore stands in the bytes as E4 04 00 00.
             return r.ReadFrom(b) && r.folder == "b" && r.moveFlag == 1 && r.codePage == 1252;
         }},
        {"restore data", [](CVxBuffer& b) { DMRestoreData{"d", 2}.WriteTo(b); },
         {1, 0, 0, 0, 'd', 2, 0, 0, 0},
         [](CVxBuffer& b) { return DMRestoreData{}.ReadFrom(b); },
         [](CVxBuffer& b) {
             DMRestoreData r;
             return r.ReadFrom(b) && r.folder == "d" && r.number == 2;
         }},
        {"progress", [](CVxBuffer& b) { DMProgress{2}.WriteTo(b); }, {2, 0, 0, 0},
         [](CVxBuffer& b) { return DMProgress{}.ReadFrom(b); },
         [](CVxBuffer& b) {
             DMProgress p;
             return p.ReadFrom(b) && p.result == 2;
         }},
        {"field position", [](CVxBuffer& b) { DMFieldPosition{3, 5}.WriteTo(b, true); },
         {3, 0, 0, 0, 5, 0, 0, 0},
         [](CVxBuffer& b) { return DMFieldPosition{}.ReadFrom(b, true); },
         [](CVxBuffer& b) {
             DMFieldPosition f;
             // Reading passes the same flag as writing did, and both the kind and the index are
             // then in the payload.
             return f.ReadFrom(b, true) && f.kind == 3 && f.index == 5;
         }},
        {"passings of a run", [](CVxBuffer& b) { DMPassingRequest{0x40000002, 0, 0}.WriteTo(b); },
         {2, 0, 0, 0x40},
         [](CVxBuffer& b) { return DMPassingRequest{}.ReadFrom(b); },
         [](CVxBuffer& b) {
             DMPassingRequest r;
             // For an ordinary run id the payload is those 4 bytes alone; first and last are not
             // written, so there is nothing of them to compare.
             return r.ReadFrom(b) && r.runId == 0x40000002;
         }},
        {"passing file range",
         [](CVxBuffer& b) { DMPassingRequest{0xFFFFFFFF, 0, 0xFFFFFFFF}.WriteTo(b); },
         {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},
         [](CVxBuffer& b) { return DMPassingRequest{}.ReadFrom(b); },
         [](CVxBuffer& b) {
             DMPassingRequest r;
             // The run id 0xFFFFFFFF makes first and last part of the payload, 12 bytes in all. A
             // reader that has seen this id must insist on the range, so a cut after 4 bytes is
             // refused although the same length is whole for another run.
             return r.ReadFrom(b) && r.runId == 0xFFFFFFFF && r.first == 0 &&
                    r.last == 0xFFFFFFFF;
         }},
        {"setting", [](CVxBuffer& b) { DMSetting{"k", "12"}.WriteTo(b); },
         {1, 0, 0, 0, 'k', 2, 0, 0, 0, '1', '2'},
         [](CVxBuffer& b) { return DMSetting{}.ReadFrom(b); },
         [](CVxBuffer& b) {
             DMSetting s;
             return s.ReadFrom(b) && s.key == "k" && s.value == "12";
         }},
        {"setting key", [](CVxBuffer& b) { DMSettingKey{"k"}.WriteTo(b); }, {1, 0, 0, 0, 'k'},
         [](CVxBuffer& b) { return DMSettingKey{}.ReadFrom(b); },
         [](CVxBuffer& b) {
             DMSettingKey s;
             return s.ReadFrom(b) && s.key == "k";
         }},
        {"import run data", [](CVxBuffer& b) { DMImportRunData{0x80000001, "<x/>"}.WriteTo(b); },
         {1, 0, 0, 0x80, 4, 0, 0, 0, '<', 'x', '/', '>'},
         [](CVxBuffer& b) { return DMImportRunData{}.ReadFrom(b); },
         [](CVxBuffer& b) {
             DMImportRunData r;
             return r.ReadFrom(b) && r.eventId == 0x80000001 && r.document == "<x/>";
         }},
        {"export answer with status",
         [](CVxBuffer& b) {
             // The document is empty and leaves just its length of 0, so the status follows
             // directly as the last 4 bytes.
             DMExportRunDataAnswer{0x80000001, "", DMAnswerStatus{DMAnswerStatus::kRefused}}
                 .WriteTo(b);
         },
         {1, 0, 0, 0x80, 0, 0, 0, 0, 1, 0, 0, 0},
         [](CVxBuffer& b) { return DMExportRunDataAnswer{}.ReadFrom(b); },
         [](CVxBuffer& b) {
             DMExportRunDataAnswer a;
             return a.ReadFrom(b) && a.eventId == 0x80000001 && a.document.empty() &&
                    a.status.status == DMAnswerStatus::kRefused;
         }},
    };
}

// Checks the two directions in turn: the writer against the literal bytes, then the reader on what
// the writer produced. Comparing only the round trip would miss a mistake made the same way in
// both.
TEST(DataManagerPayloads, WrittenByteForByteAndReadBack) {
    for (const PayloadCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const Bytes written = Written(c.write);
        EXPECT_EQ(written, c.expected);
        CVxBuffer buffer(16);
        Fill(buffer, written);
        EXPECT_TRUE(c.readBack(buffer));
    }
}

TEST(DataManagerPayloads, EveryCutIsRefused) {
    for (const PayloadCase& c : Cases()) {
        const Bytes written = Written(c.write);
        // Starts at 0, so an empty message is tried too, and stops one byte short of the whole
        // payload.
        for (size_t length = 0; length < written.size(); ++length) {
            SCOPED_TRACE(std::string(c.name) + " cut at " + std::to_string(length));
            CVxBuffer buffer(16);
            Fill(buffer, Bytes(written.begin(), written.begin() + length));
            // An answer's trailing status is optional: cut right before it, the answer is whole.
            const bool beforeStatus =
                std::string(c.name) == "export answer with status" && length == written.size() - 4;
            // The export answer has 12 bytes. Cut to 8 it reads as an answer without a status, but
            // 9 to 11 bytes hold part of a status and must be refused like any other cut.
            EXPECT_EQ(c.read(buffer), beforeStatus);
        }
    }
}

TEST(DataManagerPayloads, PassingsCountedBeyondTheBytesAreRefused) {
    // A count far above what the message holds fails where the bytes end, after two passings.
    CVxBuffer buffer(16);
    DMPassings{0x40000001, {SamplePassing(), SamplePassing()}}.WriteTo(buffer);
    buffer.Rewind();
    // The count follows the 4 bytes of the run id; the true count of 2 is overwritten and the
    // passings behind it stay as they are.
    buffer.SetPosition(4);
    buffer.PutUInt32(0xFFFFFFFF);
    buffer.Rewind();
    DMPassings read;
    EXPECT_FALSE(read.ReadFrom(buffer));
    EXPECT_TRUE(buffer.Failed());
    // The cursor stops exactly at the end of the data, which shows that the reader gave up there
    // and did not move beyond it.
    EXPECT_EQ(buffer.GetPosition(), buffer.GetLength());
}

// The 4 bytes hold just the event id, 0x80000009, lowest byte first. A missing status leaves the
// optional empty instead of failing the read, so whoever uses the answer must check has_value
// before taking the status.
TEST(DataManagerPayloads, AnswersWithoutTheStatusOfOlderServersReadAsDone) {
    CVxBuffer buffer(16);
    Fill(buffer, {9, 0, 0, 0x80});
    DMImportRunDataAnswer answer;
    ASSERT_TRUE(answer.ReadFrom(buffer));
    EXPECT_EQ(answer.eventId, 0x80000009u);
    EXPECT_FALSE(answer.status.status.has_value());
}

}  // namespace
