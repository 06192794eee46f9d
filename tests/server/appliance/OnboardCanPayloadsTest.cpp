/*
 * Pins down how onboard messages are packed into 8-byte CAN payloads and read back, and how frames
 * are stored in SDK records. Most tests fill an OnboardMessage, pack it, and look at single bit
 * fields of the resulting 64-bit word; others build a frame, take the header from it with
 * InitStatusFromFrame and let the matching unpacker fill in the rest. The identifier selects the
 * unpacker: 256 for positions, 257 for gaps, 258 for differences and 500 for acknowledgements.
 * Values that do not fit are expected as reserved codes, which read back as "none" or "too large"
 * rather than as numbers.
 */
#include "server/appliance/OnboardCanPayloads.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using Bytes = std::array<uint8_t, 8>;
constexpr int64_t kNoTime = OnboardMessage::kNoTime;
// The received form of a time beyond its field's range, one below the value for no time, so the
// two stay distinct.
constexpr int64_t kTooLarge = OnboardMessage::kNoTime - 1;

// Bit 0 is the lowest bit of the first byte. Bits(word, 20, 3), for example, gives bits 20 to 22.
// The width must stay below 64, as a shift by 64 is undefined.
uint64_t Bits(uint64_t word, int shift, int width) {
    return (word >> shift) & ((1ULL << width) - 1);
}

uint64_t Word(const Bytes& bytes) {
    return LoadPayload(bytes);
}

// The length is 8 even when a test gives fewer bytes; the remaining ones are zero.
CanFrame Frame(uint16_t identifier, const Bytes& data, uint8_t state = 3,
               uint32_t transponder = 1234) {
    CanFrame frame;
    frame.identifier = identifier;
    frame.data = data;
    frame.length = 8;
    frame.deliveryState = state;
    frame.transponder = transponder;
    frame.time = 1'700'000'000'000'000;
    return frame;
}

// A refused pack is reported as a failure, but the test goes on with the zeroed bytes.
Bytes PackPosition(const OnboardMessage& message) {
    Bytes bytes{};
    EXPECT_TRUE(PackPositionMessage(message, bytes.data(), bytes.size()));
    return bytes;
}

Bytes PackGaps(const OnboardMessage& message) {
    Bytes bytes{};
    EXPECT_TRUE(PackGapsMessage(message, bytes.data(), bytes.size()));
    return bytes;
}

Bytes PackDifferences(const OnboardMessage& message) {
    Bytes bytes{};
    EXPECT_TRUE(PackDifferencesMessage(message, bytes.data(), bytes.size()));
    return bytes;
}

// Fills only what the frame itself tells, such as kind, transponder, time and status; the payload
// fields come from the unpacker called afterwards.
OnboardMessage Received(uint16_t kind, const Bytes& bytes) {
    OnboardMessage message;
    InitStatusFromFrame(message, Frame(kind, bytes));
    return message;
}

TEST(OnboardCanPayloads, PositionMessageByteForByte) {
    OnboardMessage message(0, OnboardMessage::kLap);
    message.sequenceNumber = 5;
    message.runType = 2;
    message.classBasedResults = 1;
    message.positionSign = 1;
    message.position = 3;
    message.trend = 2;
    message.lapTime = 83'456'789;
    message.laps = 12;
    message.lapsToGo = 5;
    // From the lowest bit: sequence 5 in 3 bits, version 1 in 3, run type 2 in 2 (together 0x8D),
    // class flag 1, sign 1 in 2, position 3 in 7, trend 2 in 2, then 83 seconds in 11 bits and 456
    // milliseconds in 10. The remaining 789 microseconds are cut off, not rounded. Laps 12 take 10
    // bits, and the laps to go are unit 0 with value 5 at bit 53.
    EXPECT_EQ(PackPosition(message), (Bytes{0x8D, 0x1B, 0x38, 0x05, 0xE4, 0x18, 0xA0, 0x00}));
}

TEST(OnboardCanPayloads, GapsAndDifferencesByteForByte) {
    OnboardMessage gaps(0, OnboardMessage::kGap);
    gaps.sequenceNumber = 2;
    gaps.gaps[0] = {0, 0, 1'234'567};
    gaps.gaps[1] = {1, 3, kNoTime};
    gaps.gaps[2] = {0, 0xFFFF, kNoTime};
    gaps.numberBehind = 17;
    // After the 3-bit sequence come three entries of 16 bits each: kind in 1, unit in 3 and value
    // in 12. The first is 1234 in unit 6, milliseconds; the second is kind 1 with 3 laps; the
    // third has neither laps nor time and becomes 4095. The number behind, 17, starts at bit 51.
    EXPECT_EQ(PackGaps(gaps), (Bytes{0x62, 0x69, 0x8A, 0x01, 0x80, 0xFF, 0x8F, 0x00}));

    OnboardMessage differences(0, OnboardMessage::kPersonal);
    differences.sequenceNumber = 1;
    differences.lastLapSign = 1;
    differences.lastLapDifference = -1'500'000;
    differences.bestSign = 0;
    // The last lap is sign 1, 1 second and 500 milliseconds. The best difference was not set, so
    // its seconds and milliseconds are all ones, 255 and 1023.
    EXPECT_EQ(PackDifferences(differences),
              (Bytes{0x19, 0x40, 0x9F, 0xFF, 0xFF, 0x01, 0x00, 0x00}));
}

TEST(OnboardCanPayloads, LapTriggerAndStoreAreLittleEndian) {
    Bytes bytes{};
    ASSERT_TRUE(StorePayload(PackLapTrigger(123'456'789, 0x123456), bytes.data(), bytes.size()));
    // The time is stored in milliseconds, 123456 or 0x1E240, from bit 0. The transponder starts at
    // bit 44, which leaves room for 20 bits: 0x123456 is kept as 0x23456.
    EXPECT_EQ(bytes, (Bytes{0x40, 0xE2, 0x01, 0x00, 0x00, 0x60, 0x45, 0x23}));
}

// The count and time of one gap, and the unit and value expected in its entry.
struct GapCase {
    uint16_t count;
    int64_t time;
    uint64_t unit;
    uint64_t value;
};

// A lap count other than 0 and 0xFFFF wins over the time, and counts above 4000 become 4001.
// Otherwise the finest unit whose value is at most 4000 is used: 4'000'999 is still 4000
// milliseconds, while 4'001'000 becomes 400 hundredths. 75 seconds become 750 tenths, 4001 seconds
// 66 whole minutes, and 4001 minutes 66 hours. Hours are the last unit, so 4001 of them give the
// too-large code. A negative time is packed by its size.
TEST(OnboardCanPayloads, GapEntryUnits) {
    const GapCase cases[] = {
        {12, kNoTime, 0, 12},         {0, 1'234'567, 6, 1234},
        {0xFFFF, 75'000'000, 4, 750}, {0, 4'001'000, 5, 400},
        {0, 4'000'999, 6, 4000},      {0, 4'001'000'000, 2, 66},
        {0, 240'060'000'000, 1, 66},  {0, 14'403'600'000'000, 1, 4001},
        {0, -3'500'000, 6, 3500},     {5000, 1000, 0, 4001},
        {0, kNoTime, 0, 4095},        {0xFFFF, kNoTime, 0, 4095},
    };
    for (const GapCase& c : cases) {
        OnboardMessage message(0, OnboardMessage::kGap);
        // The middle entry is used, which starts at bit 19, so its unit lies at bit 20 and its
        // value at bit 23.
        message.gaps[1] = {0, c.count, c.time};
        const uint64_t word = Word(PackGaps(message));
        EXPECT_EQ(Bits(word, 20, 3), c.unit) << c.count << " " << c.time;
        EXPECT_EQ(Bits(word, 23, 12), c.value) << c.count << " " << c.time;
    }
}

struct GapReceiveCase {
    uint64_t unit;
    uint64_t value;
    uint16_t count;
    int64_t time;
};

// An entry yields either laps or a time, and the other one reads as none. Unit 1 with value 2 is
// two hours, 7'200'000'000 microseconds. A value above the limit reads as too large, 0xFFFE for
// laps and kTooLarge for times, whereas the unknown unit 7 gives neither laps nor time.
TEST(OnboardCanPayloads, GapEntryReceiving) {
    const GapReceiveCase cases[] = {
        {0, 4095, 0xFFFF, kNoTime},    {0, 12, 12, kNoTime},     {6, 1234, 0xFFFF, 1'234'000},
        {1, 2, 0xFFFF, 7'200'000'000}, {7, 10, 0xFFFF, kNoTime}, {0, 4001, 0xFFFE, kNoTime},
        {3, 4094, 0xFFFF, kTooLarge},
    };
    for (const GapReceiveCase& c : cases) {
        Bytes bytes{};
        // Kind 1, unit and value go into the first entry. The number behind is 1000, which must
        // read back as none.
        StorePayload((1ULL << 3) | (c.unit << 4) | (c.value << 7) | (1000ULL << 51), bytes.data(),
                     bytes.size());
        OnboardMessage message = Received(257, bytes);
        ASSERT_TRUE(UnpackGapsMessage(Frame(257, bytes), message));
        EXPECT_EQ(message.gaps[0].kind, 1);
        EXPECT_EQ(message.gaps[0].laps, c.count) << c.unit << " " << c.value;
        EXPECT_EQ(message.gaps[0].time, c.time) << c.unit << " " << c.value;
        EXPECT_EQ(message.numberBehind, 0xFFFF);
    }
}

TEST(OnboardCanPayloads, PositionEdgeCases) {
    OnboardMessage message(0, OnboardMessage::kLap);
    message.position = 200;
    message.laps = 0xFFFF;
    message.lapTime = 2'045'000'000;
    uint64_t word = Word(PackPosition(message));
    // 121 stands for a position too high for the field and comes back as 254; laps use 1000 in the
    // same way and come back as 0xFFFE.
    EXPECT_EQ(Bits(word, 11, 7), 121U);
    EXPECT_EQ(Bits(word, 41, 10), 1000U);
    EXPECT_EQ(Bits(word, 20, 11), 2045U);
    EXPECT_EQ(Bits(word, 31, 10), 0U);
    EXPECT_EQ(Bits(word, 3, 3), 1U);  // the version sent

    OnboardMessage received = Received(256, PackPosition(message));
    ASSERT_TRUE(UnpackPositionMessage(Frame(256, PackPosition(message)), received));
    EXPECT_EQ(received.position, 254);
    EXPECT_EQ(received.laps, 0xFFFE);
    EXPECT_EQ(received.lapTime, 2'045'000'000);
    EXPECT_EQ(received.displayVersion, 1);

    // 2045 seconds is the longest lap time that can be sent. A single microsecond more gives 2046
    // with zero milliseconds, and so does a negative time.
    message.lapTime = 2'045'000'001;
    word = Word(PackPosition(message));
    EXPECT_EQ(Bits(word, 20, 11), 2046U);
    EXPECT_EQ(Bits(word, 31, 10), 0U);
    message.lapTime = -1;
    EXPECT_EQ(Bits(Word(PackPosition(message)), 20, 11), 2046U);
    // No value has codes of its own, with all bits of the field set: 2047 and 1023 for the lap
    // time, 127 for the position.
    message.lapTime = kNoTime;
    message.position = 255;
    word = Word(PackPosition(message));
    EXPECT_EQ(Bits(word, 20, 11), 2047U);
    EXPECT_EQ(Bits(word, 31, 10), 1023U);
    EXPECT_EQ(Bits(word, 11, 7), 127U);
    received = Received(256, PackPosition(message));
    ASSERT_TRUE(UnpackPositionMessage(Frame(256, PackPosition(message)), received));
    EXPECT_EQ(received.position, 255);
    EXPECT_EQ(received.lapTime, kNoTime);

    // Both fields are 2 bits wide, but out-of-range values are not simply cut to them: 7 would
    // become 3 and 9 would become 1, while both must be sent as 2.
    message.runType = 7;
    message.positionSign = 9;
    word = Word(PackPosition(message));
    EXPECT_EQ(Bits(word, 6, 2), 2U);
    EXPECT_EQ(Bits(word, 9, 2), 2U);
}

// The count or time to pack, the unit and value expected in the payload, and what the receiver
// makes of them.
struct ToGoCase {
    uint16_t count;
    int64_t time;
    uint64_t unit;
    uint64_t value;
    uint16_t receivedCount;
    int64_t receivedTime;
};

// Units 3, 2 and 1 are seconds, minutes and hours, and a value may be at most 240. So 240'999'999
// is sent as 240 seconds, but 241'000'000 as 4 minutes, which reads back as 240'000'000: the
// receiver gets whole units only. 241 hours and negative times are sent as 241 hours, the
// too-large code. With neither count nor time the value is 255 in unit 3.
TEST(OnboardCanPayloads, ToGoUnits) {
    const ToGoCase cases[] = {
        {0xFFFF, kNoTime, 3, 255, 0xFFFF, kNoTime},
        {240, kNoTime, 0, 240, 240, kNoTime},
        {241, kNoTime, 0, 241, 0xFFFE, kNoTime},
        {0xFFFF, 240'999'999, 3, 240, 0xFFFF, 240'000'000},
        {0xFFFF, 241'000'000, 2, 4, 0xFFFF, 240'000'000},
        {0xFFFF, 14'459'999'999, 2, 240, 0xFFFF, 14'400'000'000},
        {0xFFFF, 14'460'000'000, 1, 4, 0xFFFF, 14'400'000'000},
        {0xFFFF, 867'600'000'000, 1, 241, 0xFFFF, kTooLarge},
        {0xFFFF, -5, 1, 241, 0xFFFF, kTooLarge},
    };
    for (const ToGoCase& c : cases) {
        OnboardMessage message(0, OnboardMessage::kLap);
        message.lapsToGo = c.count;
        message.timeToGo = c.time;
        const Bytes bytes = PackPosition(message);
        EXPECT_EQ(Bits(Word(bytes), 51, 2), c.unit) << c.count << " " << c.time;
        EXPECT_EQ(Bits(Word(bytes), 53, 8), c.value) << c.count << " " << c.time;
        OnboardMessage received = Received(256, bytes);
        ASSERT_TRUE(UnpackPositionMessage(Frame(256, bytes), received));
        EXPECT_EQ(received.lapsToGo, c.receivedCount) << c.count << " " << c.time;
        EXPECT_EQ(received.timeToGo, c.receivedTime) << c.count << " " << c.time;
    }
}

TEST(OnboardCanPayloads, DifferenceSignsAndLimits) {
    OnboardMessage message(0, OnboardMessage::kPersonal);
    message.lastLapSign = 0;
    message.lastLapDifference = -1'500'000;  // the sign comes from the sign field only
    message.bestSign = 1;
    message.bestDifference = 240'000'001;
    uint64_t word = Word(PackDifferences(message));
    // Each difference takes a sign bit, 8 bits of seconds and 10 of milliseconds; the last lap
    // starts at bit 3 and the best at bit 22. 240 seconds is the limit, so one microsecond more is
    // sent as 241 with zero milliseconds.
    EXPECT_EQ(Bits(word, 3, 1), 0U);
    EXPECT_EQ(Bits(word, 4, 8), 1U);
    EXPECT_EQ(Bits(word, 12, 10), 500U);
    EXPECT_EQ(Bits(word, 22, 1), 1U);
    EXPECT_EQ(Bits(word, 23, 8), 241U);
    EXPECT_EQ(Bits(word, 31, 10), 0U);

    OnboardMessage received = Received(258, PackDifferences(message));
    ASSERT_TRUE(UnpackDifferencesMessage(Frame(258, PackDifferences(message)), received));
    EXPECT_EQ(received.lastLapSign, 0);
    EXPECT_EQ(received.lastLapDifference, 1'500'000);
    EXPECT_EQ(received.bestSign, 1);
    EXPECT_EQ(received.bestDifference, kTooLarge);

    message.bestDifference = 240'000'000;
    EXPECT_EQ(Bits(Word(PackDifferences(message)), 23, 8), 240U);
}

// Seven bytes are one short of a payload. Each function must refuse before it writes anything,
// which the 0xAA pattern would reveal.
TEST(OnboardCanPayloads, SmallOutputIsLeftUntouched) {
    OnboardMessage message(0, OnboardMessage::kLap);
    std::vector<uint8_t> output(7, 0xAA);
    EXPECT_FALSE(PackPositionMessage(message, output.data(), output.size()));
    EXPECT_FALSE(PackGapsMessage(message, output.data(), output.size()));
    EXPECT_FALSE(PackDifferencesMessage(message, output.data(), output.size()));
    EXPECT_FALSE(StorePayload(1, output.data(), output.size()));
    EXPECT_EQ(output, std::vector<uint8_t>(7, 0xAA));
}

TEST(OnboardCanPayloads, FieldsBeyondTheirWidthStayInTheirBits) {
    OnboardMessage message(0, OnboardMessage::kGap);
    message.sequenceNumber = 255;  // the header's "none"
    // The kind has a single bit, directly below the unit. Unmasked, 255 would run into the unit
    // and the value, so the unit is checked to be 0.
    message.gaps[0] = {255, 0xFFFF, kNoTime};
    const uint64_t word = Word(PackGaps(message));
    EXPECT_EQ(Bits(word, 0, 3), 7U);
    EXPECT_EQ(Bits(word, 3, 1), 1U);
    EXPECT_EQ(Bits(word, 4, 3), 0U);
    EXPECT_EQ(Bits(word, 7, 12), 4095U);
}

TEST(OnboardCanPayloads, UnpackersRefuseOtherIdentifiers) {
    const Bytes bytes{1, 2, 3, 4, 5, 6, 7, 8};
    OnboardMessage message(0, OnboardMessage::kLap);
    // Compared after the refusals, to show that a refused frame does not alter the message.
    const OnboardMessage before = message;
    EXPECT_FALSE(UnpackPositionMessage(Frame(257, bytes), message));
    EXPECT_FALSE(UnpackGapsMessage(Frame(256, bytes), message));
    EXPECT_FALSE(UnpackDifferencesMessage(Frame(500, bytes), message));
    EXPECT_FALSE(UnpackAcknowledgement(Frame(258, bytes), message));
    uint16_t kind = 0;
    EXPECT_FALSE(ReadNotLicensedReply(Frame(500, bytes), kind));
    EXPECT_EQ(message.sequenceNumber, before.sequenceNumber);
    EXPECT_EQ(message.position, before.position);
    // 255 is the answer for a frame that carries no position message. In 0x2B, binary 00101011,
    // bits 3 to 5 are 101, so the version is 5.
    EXPECT_EQ(GetPositionMessageVersion(Frame(257, bytes)), 255);
    EXPECT_EQ(GetPositionMessageVersion(Frame(256, {0x2B})), 5);
}

TEST(OnboardCanPayloads, AcknowledgementAndNotLicensed) {
    Bytes bytes{};
    // The acknowledged kind takes the low 11 bits and the sequence number follows at bit 11.
    StorePayload(256 | (5 << 11), bytes.data(), bytes.size());
    OnboardMessage ack = Received(500, bytes);
    EXPECT_EQ(ack.status, 99);
    ASSERT_TRUE(UnpackAcknowledgement(Frame(500, bytes), ack));
    EXPECT_EQ(ack.kind, 256);
    EXPECT_EQ(ack.sequenceNumber, 5);

    uint16_t refused = 0;
    // The first byte must be 0xB0; the refused kind follows with its low byte first, so 0x02, 0x01
    // is 0x0102, the differences message.
    EXPECT_TRUE(ReadNotLicensedReply(Frame(1841, {0xB0, 0x02, 0x01}), refused));
    EXPECT_EQ(refused, 0x0102);
    EXPECT_FALSE(ReadNotLicensedReply(Frame(1841, {0xB1, 0x02, 0x01}), refused));

    SdkCanMessage record;
    const uint8_t notLicensed[] = {0xB0, 0, 1};
    // Identifier 1841 lies outside the onboard identifiers, so it is the first data byte that
    // decides whether the record counts as an onboard frame.
    WriteFrameRecord(record, 1841, false, 3, notLicensed);
    EXPECT_TRUE(IsOnboardFrame(record));
    record.data[0] = 0xB1;
    EXPECT_FALSE(IsOnboardFrame(record));
}

TEST(OnboardCanPayloads, FrameRecordHeaderBits) {
    SdkCanMessage record;
    // Old contents, so that bytes left unwritten would show up in the comparisons.
    record.data.fill(0xEE);
    const uint8_t bytes[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    WriteFrameRecord(record, 257, true, 12, bytes);
    // The first header byte holds identifier bits 3 to 10: 257 >> 3 is 0x20. The second has the
    // low three bits on top, 0x20, plus 0x10 for a remote request and the length, for which 12 is
    // cut to 8.
    EXPECT_EQ(record.header[0], 0x20);
    EXPECT_EQ(record.header[1], 0x38);  // identifier bits 0-2, remote request, length 8
    EXPECT_EQ(record.data, (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));

    WriteFrameRecord(record, 0x7FF, false, 3, bytes);
    EXPECT_EQ(record.header[0], 0xFF);
    EXPECT_EQ(record.header[1], 0xE3);
    // Bytes past the length are cleared, although the previous record had values there and the
    // source has more.
    EXPECT_EQ(record.data, (Bytes{1, 2, 3, 0, 0, 0, 0, 0}));
    EXPECT_EQ(GetFrameIdentifier(record), 0x7FF);

    // A length field above 8 from the appliance counts as 8.
    record.header[1] = 0x2F;
    EXPECT_EQ(GetFrameLength(record), 8);

    struct IdCase {
        uint16_t identifier;
        bool onboard;
        bool range;
    };
    // Both sides of each boundary are tried: 256 to 258 are onboard frames, 496 to 511 range
    // frames, and no identifier here is both.
    for (const IdCase& c :
         {IdCase{255, false, false}, IdCase{256, true, false}, IdCase{258, true, false},
          IdCase{259, false, false}, IdCase{495, false, false}, IdCase{496, false, true},
          IdCase{500, false, true}, IdCase{511, false, true}, IdCase{512, false, false}}) {
        WriteFrameRecord(record, c.identifier, false, 8, bytes);
        EXPECT_EQ(IsOnboardFrame(record), c.onboard) << c.identifier;
        EXPECT_EQ(IsRangeFrame(record), c.range) << c.identifier;
    }
}

TEST(OnboardCanPayloads, ReadFrameRecordCopiesWhatTheLengthSays) {
    SdkCanMessage record;
    record.time = 42;
    record.transponder = 777;
    record.delivery = 0xFFFFFFF1;  // only bits 0-1 are the state
    const uint8_t bytes[8] = {9, 8, 7, 6, 5, 4, 3, 2};
    WriteFrameRecord(record, 258, false, 4, bytes);
    record.data[6] = 0x55;  // beyond the length
    CanFrame frame;
    // The frame starts with old contents too: bytes past the length must be zeroed, neither kept
    // nor copied from the record.
    frame.data.fill(0xEE);
    ReadFrameRecord(record, frame);
    EXPECT_EQ(frame.time, 42);
    EXPECT_EQ(frame.identifier, 258);
    EXPECT_EQ(frame.transponder, 777U);
    EXPECT_EQ(frame.deliveryState, 1);
    EXPECT_EQ(frame.length, 4);
    EXPECT_EQ(frame.data, (Bytes{9, 8, 7, 6, 0, 0, 0, 0}));
}

// The status and the header value expected for a frame with this identifier and delivery state.
struct DeliveryCase {
    uint16_t identifier;
    uint8_t state;
    uint16_t status;
    uint32_t result;
};

// The delivery state becomes the status, except for an acknowledgement, which starts at 99
// whatever its state of 3 says. Only the not-licensed identifier 1841 sets the value, to 4.
TEST(OnboardCanPayloads, StatusFromFrame) {
    const DeliveryCase cases[] = {
        {256, 0, 0, 0}, {257, 1, 1, 0},  {258, 2, 2, 0},
        {256, 3, 3, 0}, {500, 3, 99, 0}, {1841, 3, 3, 4},
    };
    for (const DeliveryCase& c : cases) {
        OnboardMessage header;
        InitStatusFromFrame(header, Frame(c.identifier, {}, c.state, 4321));
        EXPECT_EQ(header.kind, c.identifier);
        EXPECT_EQ(header.transponder, 4321U);
        EXPECT_EQ(header.time, 1'700'000'000'000'000);
        EXPECT_EQ(header.status, c.status) << c.identifier << " " << int(c.state);
        EXPECT_EQ(header.value, c.result) << c.identifier;
    }

    OnboardMessage header;
    InitStatusFromFrame(header, Frame(256, {}, 0, 4321));
    // A delivery state applies only if both transponder and kind match. Either mismatch must leave
    // the status at 0, so that a report for one message cannot change another.
    EXPECT_FALSE(ApplyDeliveryState(header, Frame(256, {}, 3, 9999)));
    EXPECT_FALSE(ApplyDeliveryState(header, Frame(257, {}, 3, 4321)));
    EXPECT_EQ(header.status, 0);
    EXPECT_TRUE(ApplyDeliveryState(header, Frame(256, {}, 1, 4321)));
    EXPECT_EQ(header.status, 1);
}

// The values are chosen to survive packing: times are whole milliseconds or whole units, and
// position 120 and 999 laps lie just below the too-large codes.
TEST(OnboardCanPayloads, RoundTrips) {
    OnboardMessage lap(0, OnboardMessage::kLap);
    lap.sequenceNumber = 3;
    lap.runType = 1;
    lap.classBasedResults = 0;
    lap.positionSign = 2;
    lap.position = 120;
    lap.trend = 3;
    lap.lapTime = 61'234'000;
    lap.laps = 999;
    lap.timeToGo = 180'000'000;
    OnboardMessage back = Received(256, PackPosition(lap));
    ASSERT_TRUE(UnpackPositionMessage(Frame(256, PackPosition(lap)), back));
    EXPECT_EQ(back.sequenceNumber, lap.sequenceNumber);
    EXPECT_EQ(back.runType, lap.runType);
    EXPECT_EQ(back.classBasedResults, lap.classBasedResults);
    EXPECT_EQ(back.positionSign, lap.positionSign);
    EXPECT_EQ(back.position, lap.position);
    EXPECT_EQ(back.trend, lap.trend);
    EXPECT_EQ(back.lapTime, lap.lapTime);
    EXPECT_EQ(back.laps, lap.laps);
    EXPECT_EQ(back.lapsToGo, 0xFFFF);
    EXPECT_EQ(back.timeToGo, lap.timeToGo);

    OnboardMessage gaps(0, OnboardMessage::kGap);
    gaps.sequenceNumber = 7;
    // Zero laps with a time are sent as the time alone, so the count comes back as 0xFFFF. The 90
    // seconds of the third entry exceed 4000 in milliseconds and hundredths but are exactly 900
    // tenths, so nothing is lost.
    gaps.gaps[0] = {1, 0, 2'500'000};
    gaps.gaps[1] = {0, 2, kNoTime};
    gaps.gaps[2] = {1, 0xFFFF, 90'000'000};
    gaps.numberBehind = 999;
    back = Received(257, PackGaps(gaps));
    ASSERT_TRUE(UnpackGapsMessage(Frame(257, PackGaps(gaps)), back));
    EXPECT_EQ(back.sequenceNumber, 7);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.gaps[i].kind, gaps.gaps[i].kind) << i;
        EXPECT_EQ(back.gaps[i].time, gaps.gaps[i].time) << i;
    }
    EXPECT_EQ(back.gaps[0].laps, 0xFFFF);
    EXPECT_EQ(back.gaps[1].laps, 2);
    EXPECT_EQ(back.numberBehind, 999);

    OnboardMessage personal(0, OnboardMessage::kPersonal);
    personal.sequenceNumber = 0;
    personal.lastLapSign = 1;
    // Split into 12 seconds and 345 milliseconds, which join again without loss; the missing best
    // difference must come back as none, not as zero.
    personal.lastLapDifference = 12'345'000;
    personal.bestSign = 0;
    personal.bestDifference = kNoTime;
    back = Received(258, PackDifferences(personal));
    ASSERT_TRUE(UnpackDifferencesMessage(Frame(258, PackDifferences(personal)), back));
    EXPECT_EQ(back.lastLapSign, 1);
    EXPECT_EQ(back.lastLapDifference, 12'345'000);
    EXPECT_EQ(back.bestSign, 0);
    EXPECT_EQ(back.bestDifference, kNoTime);
}

}  // namespace
