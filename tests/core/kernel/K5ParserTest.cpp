/*
 * Feeds the record parser hand-made byte streams and its own output, and checks what comes back.
 * TestParser passes bytes to ParseStream and moves finished records out whenever OnRecords is
 * called, so a test simply inspects its records after Feed. Building runs the other way:
 * NewRecord, AddField and the Put calls, then TakeRecordBytes, which returns the wire form and
 * ends the build. Frame makes records without that builder, which lets a test break one property,
 * such as the length or the CRC, and leave the others right.
 */
#include "core/kernel/K5Parser.h"

#include "core/foundation/Crc16.h"
#include "tests/support/BufferContent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The record of type 1 with one field of type 2 holding 8E 41: unescaped and on the wire.
const Bytes kExampleRaw = {0x8E, 0x00, 0x0F, 0x00, 0xFB, 0x67, 0x00, 0x00,
                           0x01, 0x00, 0x02, 0x02, 0x8E, 0x41, 0x8F};
// The length 0F 00 and the CRC FB 67 are little-endian. The length counts the 15 unescaped bytes,
// not the 16 on the wire, where the data byte 8E travels as 8D AE (8E + 20).
const Bytes kExampleWire = {0x8E, 0x00, 0x0F, 0x00, 0xFB, 0x67, 0x00, 0x00,
                            0x01, 0x00, 0x02, 0x02, 0x8D, 0xAE, 0x41, 0x8F};

class TestParser : public CK5Parser {
public:
    void Feed(const Bytes& bytes, uint32_t context = 0) {
        ParseStream(bytes.data(), bytes.size(), context);
    }

    std::vector<std::unique_ptr<CK5Record>> records;
    std::vector<uint32_t> contexts;

protected:
    // Takes records until GetRecord returns null and owns them from then on. The list of contexts
    // grows by one for each call, not for each record.
    void OnRecords(uint32_t context) override {
        contexts.push_back(context);
        while (auto record = GetRecord()) {
            records.push_back(std::move(record));
        }
    }
};

// A missing field and an empty one both give empty bytes, so a test that must tell them apart has
// to check the pointer itself.
Bytes FieldBytes(CK5Field* field) {
    return field == nullptr ? Bytes{} : Content(*field);
}

// Frames hand-made record content: header with the given flags and type, the field bytes as
// given, the end byte; length (plus an adjustment) and CRC filled in; escaped for the wire.
Bytes Frame(const Bytes& fields, uint16_t flags = 0, uint16_t type = 1, int lengthAdjust = 0,
            uint16_t crcXor = 0) {
    Bytes raw = {0x8E,
                 0,
                 0,
                 0,
                 0,
                 0,
                 static_cast<uint8_t>(flags),
                 static_cast<uint8_t>(flags >> 8),
                 static_cast<uint8_t>(type),
                 static_cast<uint8_t>(type >> 8)};
    raw.insert(raw.end(), fields.begin(), fields.end());
    raw.push_back(0x8F);
    // The length goes in before the CRC is computed, so a record with an adjusted length still has
    // a matching CRC and is wrong in its length alone. The CRC covers the whole record while its
    // own two bytes are still zero.
    const auto length = static_cast<uint16_t>(static_cast<int>(raw.size()) + lengthAdjust);
    raw[2] = static_cast<uint8_t>(length);
    raw[3] = static_cast<uint8_t>(length >> 8);
    uint16_t table[256];
    BuildCrc16Table(table);
    const uint16_t crc =
        ComputeCrc16Buffer(table, raw.data(), static_cast<int>(raw.size())) ^ crcXor;
    raw[4] = static_cast<uint8_t>(crc);
    raw[5] = static_cast<uint8_t>(crc >> 8);
    Bytes wire = {raw.front()};
    // The first and last byte stay raw because they are the real framing; between them 8D, 8E and
    // 8F become 8D AD, 8D AE and 8D AF.
    for (size_t i = 1; i + 1 < raw.size(); ++i) {
        if (raw[i] >= 0x8D && raw[i] <= 0x8F) {
            wire.push_back(0x8D);
            wire.push_back(static_cast<uint8_t>(raw[i] + 0x20));
        } else {
            wire.push_back(raw[i]);
        }
    }
    wire.push_back(raw.back());
    return wire;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

TEST(K5ParserTest, ExampleRecordHasTheDocumentedCrc) {
    uint16_t table[256];
    BuildCrc16Table(table);
    Bytes zeroed = kExampleRaw;
    zeroed[4] = zeroed[5] = 0;
    EXPECT_EQ(ComputeCrc16Buffer(table, zeroed.data(), static_cast<int>(zeroed.size())), 0x67FB);
}

TEST(K5ParserTest, BuildsTheExampleRecordByteForByte) {
    TestParser parser;
    CK5Record* record = parser.NewRecord(1, 0);
    ASSERT_NE(record, nullptr);
    const uint8_t data[] = {0x8E, 0x41};
    record->AddField(2)->PutBytes(data, sizeof data);
    EXPECT_EQ(parser.TakeRecordBytes(), kExampleWire);
    EXPECT_TRUE(parser.TakeRecordBytes().empty());
}

TEST(K5ParserTest, DecodesTheExampleRecord) {
    TestParser parser;
    parser.Feed(kExampleWire, 0x0100007F);
    ASSERT_EQ(parser.records.size(), 1u);
    ASSERT_EQ(parser.contexts, std::vector<uint32_t>{0x0100007F});
    CK5Record& record = *parser.records[0];
    EXPECT_EQ(record.GetVersion(), 0);
    EXPECT_EQ(record.GetLength(), 15);
    EXPECT_EQ(record.GetFlags(), 0);
    EXPECT_EQ(record.GetType(), 1);
    EXPECT_EQ(FieldBytes(record.GetField(2)), (Bytes{0x8E, 0x41}));
    // Here 1 is the type of the record, not of a field; asking for an absent field type gives
    // null.
    EXPECT_EQ(record.GetField(1), nullptr);
}

TEST(K5ParserTest, RecordSplitAtAnyByteIsDecodedOnceAfterTheSecondPart) {
    // Split 13 falls between 8D and AE, so a half-read escape has to survive from one call to the
    // next.
    for (size_t split = 1; split < kExampleWire.size(); ++split) {
        SCOPED_TRACE(split);
        TestParser parser;
        parser.Feed(Bytes(kExampleWire.begin(), kExampleWire.begin() + split));
        EXPECT_TRUE(parser.records.empty());
        parser.Feed(Bytes(kExampleWire.begin() + split, kExampleWire.end()));
        ASSERT_EQ(parser.records.size(), 1u);
        EXPECT_EQ(FieldBytes(parser.records[0]->GetField(2)), (Bytes{0x8E, 0x41}));
    }
}

TEST(K5ParserTest, EscapedFramingBytesRoundTrip) {
    TestParser parser;
    CK5Record* record = parser.NewRecord(7, 0);
    ASSERT_NE(record, nullptr);
    // A parser cannot build a second record at the same time.
    EXPECT_EQ(parser.NewRecord(8, 0), nullptr);
    const Bytes framing = {0x8D, 0x8E, 0x8F, 0x00, 0x8D, 0x8D, 0xAD, 0xFF};
    record->AddField(0x8E)->PutBytes(framing.data(), framing.size());
    record->AddField(3)->PutUInt32(0x8F8E8D01);
    record->AddField(9)->PutString("Tramox");
    record->AddField(4);
    const Bytes wire = parser.TakeRecordBytes();
    ASSERT_FALSE(wire.empty());
    EXPECT_EQ(std::count(wire.begin(), wire.end(), 0x8E), 1);
    EXPECT_EQ(std::count(wire.begin(), wire.end(), 0x8F), 1);
    parser.Feed(wire);
    ASSERT_EQ(parser.records.size(), 1u);
    CK5Record& decoded = *parser.records[0];
    EXPECT_EQ(decoded.GetType(), 7);
    EXPECT_EQ(FieldBytes(decoded.GetField(0x8E)), framing);
    uint32_t number = 0;
    decoded.GetField(3)->GetUInt32(number);
    EXPECT_EQ(number, 0x8F8E8D01u);
    std::string text;
    decoded.GetField(9)->GetString(text);
    EXPECT_EQ(text, "Tramox");
    std::vector<uint8_t> walked;
    for (CK5Field* field = decoded.GetFirstField(); field; field = decoded.GetNextField()) {
        walked.push_back(field->GetType());
    }
    // The fields were added in the order 8E, 3, 9, 4 but are walked by ascending type.
    EXPECT_EQ(walked, (Bytes{3, 4, 9, 0x8E}));
    EXPECT_EQ(decoded.GetField(4)->GetLength(), 0u);
}

TEST(K5ParserTest, GarbageBeforeTheStartByteIsDropped) {
    TestParser parser;
    parser.Feed({0x00, 0x8F, 0x41, 0x8D});
    parser.Feed(Concat({{0x12, 0x8F}, kExampleWire}));
    EXPECT_EQ(parser.records.size(), 1u);
}

TEST(K5ParserTest, GarbageWithoutStartByteEmptiesTheBuffer) {
    TestParser parser;
    // Were the bytes kept, the 8F would end the record that follows too early.
    parser.Feed({0x01, 0x02, 0x8F, 0x03});
    parser.Feed(kExampleWire);
    EXPECT_EQ(parser.records.size(), 1u);
}

TEST(K5ParserTest, RefusedRecordsAreDroppedAndTheNextIsDecoded) {
    const Bytes field = {0x05, 0x01, 0x2A};
    struct Case {
        const char* name;
        Bytes bad;
    };
    // A good record follows each bad one in the same call, so the parser must find its start again
    // after refusing. The wrapping case claims FFFFFFFF data bytes: added to a position in 32
    // bits, that would come out below it and pass a simple end check. In "end byte before the end"
    // the inner 8F is escaped on the wire and turns up where a field type is expected after
    // decoding.
    const Case cases[] = {
        {"length one less than the size", Frame(field, 0, 1, -1)},
        {"length one more than the size", Frame(field, 0, 1, +1)},
        {"wrong crc", Frame(field, 0, 1, 0, 0x0100)},
        {"too short", {0x8E, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x8F}},
        {"field length past the end", Frame({0x05, 0x03, 0x2A})},
        {"long field length past the end", Frame({0x05, 0x01, 0x00, 0x00, 0x00, 0x2A, 0x2B}, 1)},
        {"long field length wraps", Frame({0x05, 0xFF, 0xFF, 0xFF, 0xFF, 0x2A}, 1)},
        {"field length cut off", Frame({0x05, 0x01, 0x00}, 1)},
        {"end byte before the end", Frame({0x05, 0x01, 0x2A, 0x8F, 0x01})},
        {"escape before the end byte",
         {0x8E, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x8D, 0x8F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestParser parser;
        parser.Feed(Concat({c.bad, kExampleWire}));
        ASSERT_EQ(parser.records.size(), 1u);
        EXPECT_EQ(parser.records[0]->GetLength(), 15);
    }
}

TEST(K5ParserTest, RecordCutShortIsDroppedAndTheNextIsDecoded) {
    TestParser parser;
    // Nine bytes stop inside the header. A raw 8E cannot occur within a record, so the one that
    // starts the next record shows that the cut one will not be finished. The trailing cut stays
    // pending and is dropped in the same way during the second call.
    const Bytes cut(kExampleWire.begin(), kExampleWire.begin() + 9);
    parser.Feed(Concat({cut, kExampleWire, cut}));
    EXPECT_EQ(parser.records.size(), 1u);
    parser.Feed(Concat({{0x00}, kExampleWire}));
    EXPECT_EQ(parser.records.size(), 2u);
}

TEST(K5ParserTest, SecondFieldOfOneTypeReplacesTheFirst) {
    TestParser parser;
    parser.Feed(Frame({0x04, 0x01, 0x11, 0x04, 0x02, 0x22, 0x33}));
    ASSERT_EQ(parser.records.size(), 1u);
    EXPECT_EQ(FieldBytes(parser.records[0]->GetField(4)), (Bytes{0x22, 0x33}));
}

TEST(K5ParserTest, FlagsBitZeroReadsFourByteFieldLengths) {
    TestParser parser;
    // Type 06, length 02 00 00 00, data 41 42, then type 07 with a length of zero.
    parser.Feed(Frame({0x06, 0x02, 0x00, 0x00, 0x00, 0x41, 0x42, 0x07, 0x00, 0x00, 0x00, 0x00}, 1));
    ASSERT_EQ(parser.records.size(), 1u);
    CK5Record& record = *parser.records[0];
    EXPECT_EQ(record.GetFlags(), 1);
    EXPECT_EQ(FieldBytes(record.GetField(6)), (Bytes{0x41, 0x42}));
    ASSERT_NE(record.GetField(7), nullptr);
    EXPECT_EQ(record.GetField(7)->GetLength(), 0u);
}

TEST(K5ParserTest, LongFieldNeedsFourByteLengths) {
    const Bytes data(300, 0x8E);
    {
        TestParser parser;
        // A one-byte length reaches 255, so 300 bytes do not fit. The test sees the failure in the
        // empty result of TakeRecordBytes, not while the field is being filled.
        parser.NewRecord(1, 0)->AddField(1)->PutRawVector(data);
        EXPECT_TRUE(parser.TakeRecordBytes().empty());
        // The failed record is gone: the next one can be built.
        EXPECT_NE(parser.NewRecord(1, 0), nullptr);
    }
    TestParser parser;
    parser.NewRecord(1, CK5Record::kLongFieldLengths)->AddField(1)->PutRawVector(data);
    const Bytes wire = parser.TakeRecordBytes();
    ASSERT_FALSE(wire.empty());
    parser.Feed(wire);
    ASSERT_EQ(parser.records.size(), 1u);
    EXPECT_EQ(FieldBytes(parser.records[0]->GetField(1)), data);
}

TEST(K5ParserTest, FieldOfTheEndByteTypeIsRefusedSinceItCannotBeReadBack) {
    TestParser parser;
    CK5Record* record = parser.NewRecord(1, 0);
    record->AddField(0x8E)->PutRawVector({1});
    // Where a field type is expected, an unescaped 8F looks like the end of the record, so this
    // field could not be told from it. 8E has no such meaning there once the escapes are gone.
    record->AddField(0x8F)->PutRawVector({2});
    EXPECT_TRUE(parser.TakeRecordBytes().empty());

    // Every other type, framing bytes too, comes back as built.
    record = parser.NewRecord(1, 0);
    for (const uint8_t type : {0x00, 0x8D, 0x8E, 0x90, 0xFF}) {
        record->AddField(type)->PutRawVector({type});
    }
    parser.Feed(parser.TakeRecordBytes());
    ASSERT_EQ(parser.records.size(), 1u);
    for (const uint8_t type : {0x00, 0x8D, 0x8E, 0x90, 0xFF}) {
        EXPECT_EQ(FieldBytes(parser.records[0]->GetField(type)), Bytes{type});
    }
}

TEST(K5ParserTest, LargestRecordFullyEscapedIsDecodedAcrossCalls) {
    // 65535 bytes: 10 header bytes, type and 4-byte length, the data and the end byte.
    const Bytes data(0xFFFF - 10 - 5 - 1, 0x8D);
    TestParser parser;
    parser.NewRecord(1, CK5Record::kLongFieldLengths)->AddField(1)->PutRawVector(data);
    const Bytes wire = parser.TakeRecordBytes();
    ASSERT_GT(wire.size(), 2 * data.size());
    const size_t half = wire.size() / 2;
    parser.Feed(Bytes(wire.begin(), wire.begin() + half));
    parser.Feed(Bytes(wire.begin() + half, wire.end()));
    ASSERT_EQ(parser.records.size(), 1u);
    EXPECT_EQ(parser.records[0]->GetLength(), 0xFFFF);
    EXPECT_EQ(FieldBytes(parser.records[0]->GetField(1)), data);

    // One byte more does not fit the 16-bit length.
    parser.NewRecord(1, CK5Record::kLongFieldLengths)
        ->AddField(1)
        ->PutRawVector(Bytes(data.size() + 1, 0));
    EXPECT_TRUE(parser.TakeRecordBytes().empty());
}

TEST(K5ParserTest, OverlongUnfinishedRecordDoesNotHoldUpLaterRecords) {
    TestParser parser;
    // With the start byte this is two bytes over kMaxPendingBytes, and nothing in it ends the
    // record.
    parser.Feed(Concat({{0x8E}, Bytes(CK5Parser::kMaxPendingBytes + 1, 0x00)}));
    // The 8F would close the dropped record; it is garbage now.
    parser.Feed(Concat({{0x8F}, kExampleWire}));
    EXPECT_EQ(parser.records.size(), 1u);
}

TEST(K5ParserTest, DiscardStreamForgetsAPartialRecord) {
    TestParser parser;
    // Only the end byte is held back, so without DiscardStream the single 8F would complete the
    // record.
    parser.Feed(Bytes(kExampleWire.begin(), kExampleWire.end() - 1));
    parser.DiscardStream();
    parser.Feed({0x8F});
    EXPECT_TRUE(parser.records.empty());
}

}  // namespace
