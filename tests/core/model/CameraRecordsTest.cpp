/*
 * Checks the camera records against byte sequences spelled out by hand, and their time arithmetic,
 * assignment and texts against small tables of cases. For box, status, day, block and event, one
 * function fills a record and a second spells the bytes expected for those values, so the two must
 * change together and keep the same field order. Written and ReadWhole drive the one Serialize
 * method in its two directions, and the tests then compare whole byte sequences. RecordCases puts
 * the six record types behind one interface, so the round-trip and truncation tests can loop over
 * them without knowing the type.
 */
#include "core/foundation/EnglishTexts.h"
#include "core/foundation/Languages.h"
#include "core/foundation/VxBuffer.h"
#include "core/model/BaseCameraBox.h"
#include "core/model/BaseCameraStatus.h"
#include "core/model/BaseDateData.h"
#include "core/model/BaseFrameData.h"
#include "core/model/BaseFrameDataEvent.h"
#include "core/model/BaseFrameHeaderInfo.h"
#include "core/model/CameraTimes.h"
#include "core/model/ModifyFrameData.h"
#include "tests/fakes/FrameRecordBuilder.h"
#include "tests/fakes/ScopedLocale.h"
#include "tests/fakes/WireBytes.h"
#include "tests/support/BufferContent.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// The marker for "no time" is the largest int64 value, the same number as kMaxTime. The two names
// keep the meanings apart: kNoTime stands for a missing time, kMaxTime is used to build sums that
// overflow. The largest real time is therefore kMaxTime - 1.
constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();
constexpr int64_t kMaxTime = std::numeric_limits<int64_t>::max();
constexpr int64_t kMinTime = std::numeric_limits<int64_t>::min();

// Takes the record by non-const reference because Serialize both reads and writes, with false for
// writing. The check on the buffer is not fatal, so the bytes are returned even after a failure
// and the caller's comparison fails as well.
template <typename Record>
Bytes Written(Record& record) {
    CVxBuffer buffer(64);
    record.Serialize(buffer, false);
    EXPECT_FALSE(buffer.Failed());
    return Content(buffer);
}

// Reads the record from the bytes; true when the read succeeded and used every byte.
template <typename Record>
bool ReadWhole(Record& record, const Bytes& bytes) {
    // Comparing the position with the length catches a reader that skips a trailing field: it
    // would not fail the buffer, but it would leave bytes over.
    CVxBuffer buffer = Received(bytes);
    record.Serialize(buffer, true);
    return !buffer.Failed() && buffer.GetPosition() == buffer.GetLength();
}

// Cuts off the leading key that some records write but do not read back. The count must not exceed
// the size, since the iterator is moved without a check.
Bytes Drop(const Bytes& bytes, size_t count) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(count), bytes.end());
}

// The built-in English texts installed for the scope.
class EnglishTexts {
public:
    // Loads the texts first and makes the set current last, so the current set is complete from
    // the moment it can be reached.
    EnglishTexts() {
        const auto english = GetEnglishTexts();
        m_languages.LoadLanguages(english.data(), english.size(), m_folder.Path().string());
        CLanguages::SetCurrent(&m_languages);
    }
    // Clears the pointer before the members are destroyed, so the current set does not dangle. It
    // resets to null and not to an earlier set, so two of these scopes must not be nested.
    ~EnglishTexts() { CLanguages::SetCurrent(nullptr); }

private:
    // Declared before m_languages, so the folder outlives the language set that was given its
    // path.
    TempDir m_folder;
    CLanguages m_languages;
};

// ---- Records with a value of its own in every field ----

CBaseCameraBox FilledBox() {
    // The id has eight different bytes, so a wrong byte order or a wrong width shows up in the
    // comparison. Neighbouring fields hold different numbers for the same reason: two swapped
    // fields would change the bytes.
    CBaseCameraBox box(0x0102030405060708);
    box.cameraNumber = 0x01000101;
    // The name has a letter outside ASCII, which takes two bytes in UTF-8, so counting letters
    // where bytes are meant would give a wrong length.
    box.name = "Ziellinie Süd";
    box.spareByteA = 0xA1;
    box.spareByteB = 0xA2;
    box.textA = "a";
    box.textB = "bb";
    box.flags = 3;
    box.imageWidth = 4;
    box.imageHeight = 5;
    box.secondWidth = 6;
    box.secondHeight = 7;
    box.scale = 2.5;
    box.lineRate = 8;
    box.spareValueB = 9;
    box.settings = {10, 11, 12, 13, 14, 15};
    box.spareValueC = -16;
    box.spareValueD = 17;
    box.spareValueE = 18;
    box.spareValueF = -19;
    box.spareValueG = 20;
    box.spareValuesHToJ = {-21, -22, -23};
    box.spareValueK = 24;
    box.spareValuesLToN = {-25, -26, -27};
    box.spareValueO = 28;
    box.finishLineOffset = -29;
    box.spareValueQ = 30;
    box.spareValueR = 31;
    box.spareValueS = 32;
    box.addressA = 0x0100007F;
    box.addressB = 0x0A01A8C0;
    box.spareValueT = 33;
    box.spareValueU = 34;
    box.spareShort = 0x2324;
    box.textC = "ccc";
    box.spareValueV = 35;
    box.spareTime = -36;
    box.dataBytes = {0xD0, 0xD1};
    box.spareValueW = 37;
    box.spareValueX = 38;
    box.textD = "dddd";
    return box;
}

// The box's write form, with the spare written as given.
WireBytes FilledBoxBytes(uint32_t spare) {
    // The calls follow the order of the wire form, and their widths are part of the check: I64 is
    // eight bytes, U32 and I32 four, U16 two and U8 one.
    WireBytes bytes;
    bytes.I64(0x0102030405060708).U32(0x01000101).Text("Ziellinie Süd").U8(0xA1).U8(0xA2);
    bytes.Text("a").Text("bb").U32(3).U32(4).U32(5).U32(6).U32(7).Double(2.5).U32(8).U32(9);
    for (uint32_t setting = 10; setting <= 15; ++setting) {
        bytes.U32(setting);
    }
    bytes.I32(-16).U32(17).U32(18).I32(-19).U32(20).I32(-21).I32(-22).I32(-23).U32(24);
    bytes.I32(-25).I32(-26).I32(-27).U32(28).I32(-29).U32(30).U32(31).U32(32);
    bytes.U32(0x0100007F).U32(0x0A01A8C0).U32(33).U32(34).U16(0x2324).Text("ccc").U32(35);
    // The 2 is the length of dataBytes, written as a four-byte count before its two bytes. The
    // spare at the end has no counterpart in FilledBox, which is why it is a parameter.
    bytes.I64(-36).U32(2).U8(0xD0).U8(0xD1).U32(37).U32(38).Text("dddd").U32(spare);
    return bytes;
}

// One running counter gives each element its own number, with a sign or an offset that depends on
// the group. It starts at 1, so valuesAToD gets -1 to -4, wordsEToG 5 to 7 and valuesHToR -8 to
// -18. The loops must stay in wire order, because FilledStatusBytes counts along in step.
CBaseCameraStatus FilledStatus() {
    CBaseCameraStatus status;
    int32_t next = 1;
    for (auto& value : status.valuesAToD)
        value = -next++;
    for (auto& value : status.wordsEToG)
        value = static_cast<uint32_t>(next++);
    for (auto& value : status.valuesHToR)
        value = -next++;
    for (auto& value : status.timesAToD)
        value = 1'000'000'000'000LL * next++;
    for (auto& value : status.valuesSToY)
        value = -next++;
    status.timeE = -1'000'000'000'000LL * next++;
    // The counter stands at 31 here, giving 0x8000001F and 0x80000020. The set top bit would
    // expose a reader or writer that treats these words as signed or widens them wrongly.
    for (auto& value : status.wordsZ1Z2)
        value = 0x80000000u + static_cast<uint32_t>(next++);
    status.text = "Kamera 1 — bereit";
    status.timeF = 0x7000000000000000LL + next++;
    status.wordZ3 = static_cast<uint32_t>(next++);
    status.statusByte = 0xFE;
    return status;
}

// Repeats the counter of FilledStatus with the group sizes written as plain numbers: 4, 3, 11, 4,
// 7 and 2. If an array in the record grows or shrinks, the comparison fails here, whereas a loop
// over the record's own arrays would hide the change.
Bytes FilledStatusBytes() {
    WireBytes bytes;
    int32_t next = 1;
    for (int i = 0; i < 4; ++i)
        bytes.I32(-next++);
    for (int i = 0; i < 3; ++i)
        bytes.U32(static_cast<uint32_t>(next++));
    for (int i = 0; i < 11; ++i)
        bytes.I32(-next++);
    for (int i = 0; i < 4; ++i)
        bytes.I64(1'000'000'000'000LL * next++);
    for (int i = 0; i < 7; ++i)
        bytes.I32(-next++);
    bytes.I64(-1'000'000'000'000LL * next++);
    for (int i = 0; i < 2; ++i)
        bytes.U32(0x80000000u + static_cast<uint32_t>(next++));
    bytes.Text("Kamera 1 — bereit").I64(0x7000000000000000LL + next++);
    bytes.U32(static_cast<uint32_t>(next++)).U8(0xFE);
    return bytes.Get();
}

// valueC is negative and needs more than 32 bits, so cutting it to four bytes or losing its sign
// would change the result.
CBaseDateData FilledDay() {
    CBaseDateData day(20'000);
    day.valueA = 0xA0A0A0A0;
    day.valueB = 0x0B;
    day.valueC = -0x0C0C0C0C0C0CLL;
    return day;
}

// Twenty bytes in total: the day number takes the first four, two words follow, and the signed
// 64-bit value takes the last eight.
Bytes FilledDayBytes() {
    return WireBytes().U32(20'000).U32(0xA0A0A0A0).U32(0x0B).I64(-0x0C0C0C0C0C0CLL).Get();
}

// One line header's 32 bytes.
WireBytes& HeaderBytes(WireBytes& bytes, int64_t frame, int64_t rtc, int64_t utc, uint8_t base) {
    // One base value yields the eight bytes after the three times. With base 10 the single bytes
    // are 10, 11, 12 and 13, the 16-bit value is 10 * 257 = 2570 (0x0A0A), and the last two are 14
    // and 15. The 16-bit value has two equal bytes and so does not test byte order; the header
    // case in RecordCases uses 0x0809 there.
    return bytes.I64(frame)
        .I64(rtc)
        .I64(utc)
        .U8(base)
        .U8(base + 1)
        .U8(base + 2)
        .U8(base + 3)
        .U16(static_cast<uint16_t>(base * 257))
        .U8(base + 4)
        .U8(base + 5);
}

// The start and end times match the clocks of the two headers built below. BuildLineHeaders is not
// called here, so a test that expects parsed headers relies on the operation it runs to create
// them.
CBaseFrameData FilledBlock() {
    CBaseFrameData block(0xB10C);
    block.exposureTime = -2;
    block.gain = 3;
    block.valueA = 4;
    block.lineRate = 1000;
    block.cameraNumber = 0x01000101;
    block.cameraName = "Caméra";
    block.valueB = 5;
    block.valueC = 6;
    block.rtcStart = 7'000;
    block.utcStart = 8'000;
    block.rtcEnd = 9'000;
    block.utcEnd = 10'000;
    block.spareTime = 11;
    block.rtcOffset = 12;
    block.utcOffset = -13;
    block.flags = CBaseFrameData::kTimesGrow;
    block.imageBytes = {0xFF, 0xD8, 0xFF};
    block.imageFormat = 3;
    block.valueD = 14;
    block.valueE = 15;
    block.valueF = 16;
    WireBytes headers;
    HeaderBytes(headers, 100, 7'000, 8'000, 10);
    HeaderBytes(headers, 101, 9'000, 10'000, 20);
    block.headerBytes = headers.Get();
    return block;
}

// The block's form with the spare byte vector and the spare value as given.
Bytes FilledBlockBytes(const Bytes& spareBytes, uint32_t spare) {
    // A filled vector is a four-byte count followed by its bytes. The 64 before the headers is
    // such a count too: two headers of 32 bytes each.
    WireBytes bytes;
    bytes.U32(0xB10C).I64(-2).U32(3).U32(4).U32(1000).U32(0x01000101).Text("Caméra");
    bytes.I64(5).I64(6).I64(7'000).I64(8'000).I64(9'000).I64(10'000).I64(11).I64(12).I64(-13);
    bytes.U32(static_cast<uint32_t>(spareBytes.size())).Append(spareBytes);
    bytes.U32(1).U32(3).U8(0xFF).U8(0xD8).U8(0xFF).U32(3).U32(0).U32(14).U32(15).U32(16);
    bytes.U32(64);
    HeaderBytes(bytes, 100, 7'000, 8'000, 10);
    HeaderBytes(bytes, 101, 9'000, 10'000, 20);
    bytes.U32(spare);
    return bytes.Get();
}

// The kind is given by its constant here but as the plain number 4 in FilledEventBytes, so
// renumbering the constant breaks the comparison instead of silently changing the stored form.
CBaseFrameDataEvent FilledEvent() {
    CBaseFrameDataEvent event(0xE1);
    event.rtc = 2;
    event.utc = 3;
    event.kind = CBaseFrameDataEvent::kPassing;
    event.valueA = 4;
    event.valueB = 5;
    event.frame = -6;
    event.valueC = -7;
    event.valueD = 8;
    event.level = 9;
    event.text = "Transponder ÄÖ 1234";
    return event;
}

Bytes FilledEventBytes() {
    return WireBytes()
        .U32(0xE1)
        .I64(2)
        .I64(3)
        .U8(4)
        .U32(4)
        .U32(5)
        .I64(-6)
        .I32(-7)
        .U32(8)
        .U32(9)
        .Text("Transponder ÄÖ 1234")
        .Get();
}

// ---- Wire forms ----

TEST(CameraRecordsTest, BoxWritesTheDocumentedBytesAndReadsThemFromAfterTheId) {
    CBaseCameraBox box = FilledBox();
    EXPECT_EQ(Written(box), FilledBoxBytes(0).Get());

    // The reader takes the id first; a spare that arrives non-zero is dropped.
    CBaseCameraBox read(0x0102030405060708);
    // Eight bytes are dropped because the id goes in through the constructor. Filling the spare
    // with ones and expecting zeros after rewriting proves that the value read is not kept.
    ASSERT_TRUE(ReadWhole(read, Drop(FilledBoxBytes(0xFFFFFFFF).Get(), 8)));
    EXPECT_EQ(Written(read), FilledBoxBytes(0).Get());
    EXPECT_EQ(read.name, "Ziellinie Süd");
    // The lowest byte of the word becomes the first number of the text: 0x0100007F has 0x7F at the
    // bottom, which shows as 127.
    EXPECT_EQ(read.AddressAText(), "127.0.0.1");
    EXPECT_EQ(read.AddressBText(), "192.168.1.10");
}

TEST(CameraRecordsTest, BoxDefaults) {
    // Installed before the box is made, so that texts looked up while it is built come from the
    // English set.
    EnglishTexts english;
    CBaseCameraBox box(-1);
    EXPECT_EQ(box.GetName(), "camera");
    WireBytes bytes;
    // GetName gives "camera", while the name field written here starts as "Finish"; the two are
    // separate things.
    bytes.I64(-1).U32(0x101).Text("Finish").U8(0).U8(1).Text("Unknown").Text("Unknown").U32(2);
    bytes.U32(493).U32(659).U32(493).U32(659).Double(1.0).U32(0).U32(10000);
    bytes.U32(0).U32(0).U32(16).U32(0).U32(0).U32(0xFFFFFFFF);
    bytes.I32(0).U32(0).U32(0).I32(0).U32(0).I32(0).I32(0).I32(0).U32(0).I32(0).I32(0).I32(0);
    bytes.U32(0).I32(0).U32(1).U32(0).U32(0).U32(0xFFFFFFFF).U32(0xFFFFFFFF);
    bytes.U32(0xFFFFFFFF).U32(0xFFFFFFFF).U16(0).Text("").U32(0).I64(0).U32(0);
    bytes.U32(20).U32(800).Text("").U32(0);
    EXPECT_EQ(Written(box), bytes.Get());
    EXPECT_EQ(box.AddressAText(), "255.255.255.255");
}

TEST(CameraRecordsTest, StatusWritesAndReadsTheDocumentedBytes) {
    CBaseCameraStatus status = FilledStatus();
    EXPECT_EQ(status.GetName(), "camerastatus");
    EXPECT_EQ(Written(status), FilledStatusBytes());
    CBaseCameraStatus read;
    ASSERT_TRUE(ReadWhole(read, FilledStatusBytes()));
    EXPECT_EQ(Written(read), FilledStatusBytes());
    EXPECT_EQ(read.text, "Kamera 1 — bereit");
    EXPECT_EQ(read.statusByte, 0xFE);
}

TEST(CameraRecordsTest, DayWritesItsNumberAndReadsFromAfterIt) {
    CBaseDateData day = FilledDay();
    EXPECT_EQ(Written(day), FilledDayBytes());
    CBaseDateData read(20'000);
    // Skips the four bytes of the day number, which the record already has from its constructor.
    ASSERT_TRUE(ReadWhole(read, Drop(FilledDayBytes(), 4)));
    EXPECT_EQ(Written(read), FilledDayBytes());
}

TEST(CameraRecordsTest, BlockWithTwoHeadersWritesAndReadsTheDocumentedBytes) {
    CBaseFrameData block = FilledBlock();
    EXPECT_EQ(Written(block), FilledBlockBytes({}, 0));

    // A spare byte vector and a spare value that arrive filled are dropped.
    CBaseFrameData read;
    ASSERT_TRUE(ReadWhole(read, FilledBlockBytes({1, 2, 3}, 77)));
    EXPECT_EQ(Written(read), FilledBlockBytes({}, 0));
    EXPECT_EQ(read.cameraName, "Caméra");
    EXPECT_EQ(read.spareTime, 11);

    // The headers are built from the bytes, with the block's offsets.
    EXPECT_TRUE(read.GetLineHeaders().empty());
    // Reading fills headerBytes but leaves the header list empty; the separate call parses it.
    // Code that needs the headers after a read must make this call first.
    read.BuildLineHeaders();
    ASSERT_EQ(read.GetLineHeaders().size(), 2u);
    const CBaseFrameHeaderInfo& second = read.GetLineHeaders()[1];
    EXPECT_EQ(second.GetIndex(), 1u);
    EXPECT_EQ(second.GetRtcOffset(), 12);
    EXPECT_EQ(second.GetUtcOffset(), -13);
    EXPECT_EQ(second.frame, 101);
    EXPECT_EQ(second.rtc, 9'000);
    EXPECT_EQ(second.utc, 10'000);
    EXPECT_EQ(second.noise, 20);
    EXPECT_EQ(second.status, 21);
    EXPECT_EQ(second.gateCountdown, 22);
    EXPECT_EQ(second.change, 23);
    EXPECT_EQ(second.exposure, 20 * 257);
    EXPECT_EQ(second.gain, 24);
    EXPECT_EQ(second.light, 25);
    // With a UTC time present, LineTime uses it with the UTC offset: 10'000 - 13 = 9'987. The RTC
    // clock would have given 9'000 + 12 = 9'012.
    EXPECT_EQ(second.LineTime(), 10'000 - 13);
}

TEST(CameraRecordsTest, BlockAndHeaderDefaults) {
    EnglishTexts english;
    CBaseFrameData block(5);
    // Checked by itself because sensorKind is not among the written bytes, so comparing those
    // would not notice a changed default.
    EXPECT_EQ(block.sensorKind, 1u);
    WireBytes bytes;
    bytes.U32(5).I64(0).U32(0).U32(0).U32(0xFFFFFFFF).U32(0x101).Text("Camera").I64(-1).I64(-1);
    // The five times are the two starts, the two ends and spareTime. They begin as "no time",
    // whereas the two offsets after them begin as 0.
    for (int time = 0; time < 5; ++time) {
        bytes.I64(kNoTime);
    }
    bytes.I64(0).I64(0).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
    EXPECT_EQ(Written(block), bytes.Get());
    EXPECT_TRUE(block.GetLineHeaders().empty());

    CBaseFrameHeaderInfo header(0, 0, 0);
    WireBytes headerBytes;
    // The index and the two offsets passed to the constructor do not appear in the 32 bytes; the
    // form holds the frame, the two clocks and the small values.
    headerBytes.I64(0).I64(kNoTime).I64(kNoTime).U8(0).U8(0).U8(0).U8(255).U16(0).U8(0).U8(255);
    EXPECT_EQ(Written(header), headerBytes.Get());
    EXPECT_EQ(headerBytes.Size(), CBaseFrameHeaderInfo::kSize);
}

TEST(CameraRecordsTest, EventWritesTheKindAsOneByte) {
    CBaseFrameDataEvent event = FilledEvent();
    EXPECT_EQ(Written(event), FilledEventBytes());
    CBaseFrameDataEvent read;
    ASSERT_TRUE(ReadWhole(read, FilledEventBytes()));
    EXPECT_EQ(Written(read), FilledEventBytes());
    EXPECT_EQ(read.kind, CBaseFrameDataEvent::kPassing);

    CBaseFrameDataEvent defaults;
    EXPECT_EQ(Written(defaults), WireBytes()
                                     .U32(0xFFFFFFFF)
                                     .I64(kNoTime)
                                     .I64(kNoTime)
                                     .U8(0)
                                     .U32(0xFFFFFFFF)
                                     .U32(0)
                                     .I64(0)
                                     .I32(0)
                                     .U32(0)
                                     .U32(0)
                                     .Text("")
                                     .Get());
}

// ---- Every class: round trip and truncation ----

struct RecordCase {
    // Passed to SCOPED_TRACE, so a failure inside the shared loops names the record type.
    const char* name;
    // Bytes the writer puts before what the reader reads (the key the caller reads first).
    size_t keyBytes;
    // Returns the full form with the key, so keyBytes has to be dropped before the result is
    // handed to readAndWrite.
    std::function<Bytes()> writeFilled;
    // Reads the bytes into a fresh record and writes that record again; false when the read
    // failed.
    std::function<bool(const Bytes&, Bytes&)> readAndWrite;
};

// Make is called on each run, so nothing from a failed read carries over into the next. It must
// build the record with the key that the filled record has: the reader does not restore the key,
// and rewriting would otherwise give different leading bytes.
template <typename Record, typename Make>
std::function<bool(const Bytes&, Bytes&)> ReadAndWrite(Make make) {
    return [make](const Bytes& bytes, Bytes& written) {
        Record record = make();
        CVxBuffer buffer = Received(bytes);
        record.Serialize(buffer, true);
        // Holds for failed reads too: the position must not run past the end of the bytes, even
        // when a field or a count asks for more. On failure the output stays untouched.
        EXPECT_LE(buffer.GetPosition(), buffer.GetLength());
        if (buffer.Failed()) {
            return false;
        }
        written = Written(record);
        return true;
    };
}

// A new record type joins the round-trip and truncation tests by one entry here. The key size is 8
// for the box's 64-bit id and 4 for the day's 32-bit number; it is 0 where the reader takes
// everything itself, as the event does with its leading word.
std::vector<RecordCase> RecordCases() {
    return {
        {"box", 8,
         [] {
             auto r = FilledBox();
             return Written(r);
         },
         ReadAndWrite<CBaseCameraBox>([] { return CBaseCameraBox(0x0102030405060708); })},
        {"status", 0,
         [] {
             auto r = FilledStatus();
             return Written(r);
         },
         ReadAndWrite<CBaseCameraStatus>([] { return CBaseCameraStatus(); })},
        {"day", 4,
         [] {
             auto r = FilledDay();
             return Written(r);
         },
         ReadAndWrite<CBaseDateData>([] { return CBaseDateData(20'000); })},
        {"block", 0,
         [] {
             auto r = FilledBlock();
             return Written(r);
         },
         ReadAndWrite<CBaseFrameData>([] { return CBaseFrameData(); })},
        {"header", 0,
         [] {
             CBaseFrameHeaderInfo r(0, 0, 0);
             r.frame = -1;
             r.rtc = 2;
             r.utc = 3;
             r.noise = 4;
             r.status = 5;
             r.gateCountdown = 6;
             r.change = 7;
             r.exposure = 0x0809;
             r.gain = 10;
             r.light = 11;
             return Written(r);
         },
         ReadAndWrite<CBaseFrameHeaderInfo>([] { return CBaseFrameHeaderInfo(0, 0, 0); })},
        {"event", 0,
         [] {
             auto r = FilledEvent();
             return Written(r);
         },
         ReadAndWrite<CBaseFrameDataEvent>([] { return CBaseFrameDataEvent(); })},
    };
}

TEST(CameraRecordsTest, EveryRecordReadsBackWhatItWrote) {
    for (const RecordCase& record : RecordCases()) {
        SCOPED_TRACE(record.name);
        const Bytes full = record.writeFilled();
        Bytes again;
        ASSERT_TRUE(record.readAndWrite(Drop(full, record.keyBytes), again));
        // Compared with the full form, key included, since the writer puts the key back in front.
        EXPECT_EQ(again, full);
    }
}

TEST(CameraRecordsTest, EveryRecordCutShortReadsAsFailed) {
    for (const RecordCase& record : RecordCases()) {
        SCOPED_TRACE(record.name);
        const Bytes form = Drop(record.writeFilled(), record.keyBytes);
        // Tries each shorter length, starting with no bytes at all, and stops before the full
        // length, which is valid. The day record has 16 bytes after its key, so lengths 0 to 15
        // must fail.
        for (size_t length = 0; length < form.size(); ++length) {
            SCOPED_TRACE(length);
            Bytes unused;
            EXPECT_FALSE(record.readAndWrite(
                Bytes(form.begin(), form.begin() + static_cast<std::ptrdiff_t>(length)), unused));
        }
    }
}

TEST(CameraRecordsTest, AByteVectorLongerThanTheBytesLeftFailsTheRead) {
    // The image's count claims 4 GiB; only three bytes follow.
    Bytes bytes = FilledBlockBytes({}, 0);
    // Adds up the bytes before the image count: block id 4, exposure time 8, four words 16, the
    // name's length 4 and its 7 UTF-8 bytes, nine 64-bit values 72, the empty spare vector's count
    // 4 and the flags 4, which makes 119. A field added before the image moves this offset.
    const size_t imageCount = 4 + 8 + 4 * 4 + 4 + 7 + 8 * 9 + 4 + 4;
    // The low byte comes first, so the count of 3 shows in the first of its four bytes. This stops
    // the test if the offset no longer points at the count.
    ASSERT_EQ(bytes[imageCount], 3);
    bytes[imageCount] = 0xFF;
    bytes[imageCount + 1] = 0xFF;
    bytes[imageCount + 2] = 0xFF;
    bytes[imageCount + 3] = 0xFF;
    CBaseFrameData block;
    EXPECT_FALSE(ReadWhole(block, bytes));
    EXPECT_TRUE(block.GetLineHeaders().empty());
}

// ---- Line headers ----

TEST(CameraRecordsTest, BuildLineHeadersTakesEveryWhole32Bytes) {
    struct Case {
        size_t headerBytes;
        size_t expected;
    };
    // 70 bytes hold two headers of 32 and six bytes left over, which must be ignored and not read
    // as a partial third header.
    const Case cases[] = {{0, 0}, {32, 1}, {70, 2}, {3'200, 100}};
    const FrameRecordBuilder lines(1'000'000, 1000, 100);
    const Bytes all = lines.HeaderBytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headerBytes);
        CBaseFrameData block;
        block.rtcOffset = 5;
        block.utcOffset = 6;
        // The minimum keeps the copy inside the builder's bytes; the resize below pads with 0xEE
        // if a case asks for more than the builder made.
        block.headerBytes.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                c.headerBytes, all.size())));
        block.headerBytes.resize(c.headerBytes, 0xEE);
        block.BuildLineHeaders();
        const auto& headers = block.GetLineHeaders();
        ASSERT_EQ(headers.size(), c.expected);
        for (size_t index = 0; index < headers.size(); ++index) {
            EXPECT_EQ(headers[index].GetIndex(), index);
            EXPECT_EQ(headers[index].frame, static_cast<int64_t>(index));
            EXPECT_EQ(headers[index].rtc, lines.LineRtc(static_cast<uint32_t>(index)));
            EXPECT_EQ(headers[index].GetRtcOffset(), 5);
            EXPECT_EQ(headers[index].GetUtcOffset(), 6);
        }
    }
}

TEST(CameraRecordsTest, AssignmentCopiesAllButTheSpareTimeAndRebuildsTheHeaders) {
    CBaseFrameData source = FilledBlock();
    source.sensorKind = 2;
    CBaseFrameData target(1);
    // A value unlike the source's 11, so that keeping it can be told from copying it.
    target.spareTime = 99;
    target = source;
    EXPECT_EQ(target.spareTime, 99);
    // Evened out by hand, because the written form contains spareTime and would otherwise differ
    // in that field alone.
    target.spareTime = source.spareTime;
    EXPECT_EQ(Written(target), Written(source));
    // Needs its own check, as sensorKind is missing from the written bytes compared above.
    EXPECT_EQ(target.sensorKind, 2u);
    ASSERT_EQ(target.GetLineHeaders().size(), 2u);
    EXPECT_EQ(target.GetLineHeaders()[0].GetRtcOffset(), 12);

    // A moved block is taken the same way.
    CBaseFrameData moved(2);
    moved.spareTime = 98;
    moved = CBaseFrameData(source);
    EXPECT_EQ(moved.spareTime, 98);
    EXPECT_EQ(moved.imageBytes, source.imageBytes);
    EXPECT_EQ(moved.GetLineHeaders().size(), 2u);
    EXPECT_EQ(moved.sensorKind, 2u);

    // A copy is whole.
    CBaseFrameData copy(source);
    EXPECT_EQ(Written(copy), Written(source));
    EXPECT_EQ(copy.sensorKind, 2u);
    EXPECT_EQ(copy.GetLineHeaders().size(), 2u);

    // Empty header bytes leave no headers.
    source.headerBytes.clear();
    // The target still holds two headers from the first assignment, so this also shows that old
    // headers are removed and not just left unreplaced.
    target = source;
    EXPECT_TRUE(target.GetLineHeaders().empty());
}

TEST(CameraRecordsTest, ModifyFrameDataTakesItsListOfFields) {
    CBaseFrameData source = FilledBlock();
    source.sensorKind = 3;
    source.secondBytes = {1, 2};
    const CModifyFrameData change(source);
    EXPECT_EQ(change.blockId, source.blockId);
    EXPECT_EQ(change.exposureTime, source.exposureTime);
    EXPECT_EQ(change.gain, source.gain);
    EXPECT_EQ(change.valueA, source.valueA);
    EXPECT_EQ(change.valueB, source.valueB);
    EXPECT_EQ(change.valueC, source.valueC);
    EXPECT_EQ(change.valueD, source.valueD);
    EXPECT_EQ(change.lineRate, source.lineRate);
    EXPECT_EQ(change.flags, source.flags);
    EXPECT_EQ(change.imageBytes, source.imageBytes);
    EXPECT_EQ(change.imageFormat, source.imageFormat);
    EXPECT_EQ(change.secondBytes, source.secondBytes);
    EXPECT_EQ(change.headerBytes, source.headerBytes);
    EXPECT_EQ(change.rtcOffset, source.rtcOffset);
    EXPECT_EQ(change.utcOffset, source.utcOffset);
    EXPECT_EQ(change.spareTime, source.spareTime);
    // Kept as made.
    const CBaseFrameData fresh(source.blockId);
    EXPECT_EQ(change.cameraNumber, fresh.cameraNumber);
    EXPECT_EQ(change.cameraName, fresh.cameraName);
    EXPECT_EQ(change.rtcStart, kNoTime);
    EXPECT_EQ(change.utcEnd, kNoTime);
    EXPECT_EQ(change.valueE, 0u);
    EXPECT_EQ(change.valueF, 0u);
    EXPECT_EQ(change.sensorKind, 1u);
}

// ---- Times ----

TEST(CameraRecordsTest, TimeFromOfHeadersAndEvents) {
    struct Case {
        const char* name;
        int64_t reference;
        int64_t rtcBase;
        int64_t utcBase;
        int64_t rtc;
        int64_t utc;
        int64_t header;  // with RTC offset 1000 and UTC offset 2000
        int64_t event;
    };
    // A usable UTC time and base are taken first: 1000 + 200 - 150 = 1050, where RTC would give
    // 1090. Otherwise RTC is shifted: 1000 + 100 - 40 = 1060. Offsets play no part in either. If
    // the reference is 0 or no time, both bases are 0, or the result is not above 0 or overflows,
    // the record's own time is returned; a header adds its offset to it (200 + 2000 = 2200), an
    // event does not.
    const Case cases[] = {
        {"reference 0", 0, 5, 6, 100, 200, 2200, 200},
        {"both bases 0", 50, 0, 0, 100, 200, 2200, 200},
        {"utc path", 1000, 10, 150, 100, 200, 1050, 1050},
        {"rtc path without utc", 1000, 40, 150, 100, kNoTime, 1060, 1060},
        {"rtc path with utc base 0", 1000, 40, 0, 100, 200, 1060, 1060},
        {"rtc base 0 still shifts", 1000, 0, 150, 100, kNoTime, 1100, 1100},
        {"utc 0 counts as none", 1000, 40, 150, 100, 0, 1060, 1060},
        {"shifted to 0", 100, 5, 300, 100, 200, 2200, 200},
        {"shifted below 0", 100, 5, 400, 100, 200, 2200, 200},
        {"shifted to 1", 101, 5, 300, 100, 200, 1, 1},
        {"own time without utc", 0, 0, 0, 100, kNoTime, 1100, 100},
        {"no rtc time", 1000, 40, 0, kNoTime, kNoTime, kNoTime, kNoTime},
        {"reference no time", kNoTime, 40, 0, 100, kNoTime, 1100, 100},
        {"base no time", 1000, kNoTime, 0, 100, kNoTime, 1100, 100},
        {"overflowing difference", kMaxTime - 1, kMinTime, 0, 100, kNoTime, 1100, 100},
        {"overflowing sum", kMaxTime - 1, 1, 0, kMaxTime - 1, kNoTime, kNoTime, kMaxTime - 1},
        {"underflowing sum", kMinTime + 1, 1, 0, kMinTime + 1, kNoTime, kMinTime + 1001,
         kMinTime + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBaseFrameHeaderInfo header(0, 1000, 2000);
        header.rtc = c.rtc;
        header.utc = c.utc;
        EXPECT_EQ(header.TimeFrom(c.reference, c.rtcBase, c.utcBase), c.header);
        CBaseFrameDataEvent event;
        event.rtc = c.rtc;
        event.utc = c.utc;
        EXPECT_EQ(event.TimeFrom(c.reference, c.rtcBase, c.utcBase), c.event);
    }
}

TEST(CameraRecordsTest, ClockTimesWithOffsets) {
    struct Case {
        const char* name;
        int64_t clock;
        int64_t offset;
        int64_t expected;
    };
    // The same rule is checked through headers and blocks and for both clocks. An overflow in
    // either direction gives "no time" instead of a wrapped value.
    const Case cases[] = {
        {"plain", 100, 20, 120},
        {"negative offset", 100, -200, -100},
        {"offset of no time counts as 0", 100, kNoTime, 100},
        {"no time stays no time", kNoTime, 5, kNoTime},
        {"overflow is no time", kMaxTime - 1, 5, kNoTime},
        {"underflow is no time", kMinTime, -1, kNoTime},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBaseFrameHeaderInfo header(0, c.offset, c.offset);
        header.rtc = c.clock;
        header.utc = c.clock;
        EXPECT_EQ(header.Time(false), c.expected);
        EXPECT_EQ(header.Time(true), c.expected);
        CBaseFrameData block;
        block.rtcStart = c.clock;
        block.utcStart = c.clock;
        block.rtcOffset = c.offset;
        block.utcOffset = c.offset;
        EXPECT_EQ(block.StartTime(false), c.expected);
        EXPECT_EQ(block.StartTime(true), c.expected);
    }
}

TEST(CameraRecordsTest, BlockClockChoiceAndRange) {
    // The RTC lines run from 1'000'000 to 1'999'000, and the UTC clock is 500 ahead, so its range
    // is 1'000'500 to 1'999'500.
    CBaseFrameData block =
        FrameRecordBuilder(1'000'000, 1000, 1000).SetClockDifference(500).Block(1);
    block.rtcOffset = 10;
    block.utcOffset = 20;
    EXPECT_TRUE(block.HasUtc());
    // The UTC start is preferred: 1'000'500 + 20.
    EXPECT_EQ(block.BlockTime(), 1'000'520);
    EXPECT_EQ(block.StartTime(false), 1'000'010);
    // Contains compares against the raw times and includes both ends. With the RTC offset of 10
    // applied, 1'000'000 would lie before the start.
    EXPECT_TRUE(block.Contains(false, 1'000'000));
    EXPECT_TRUE(block.Contains(false, 1'999'000));
    EXPECT_FALSE(block.Contains(false, 1'999'001));
    EXPECT_FALSE(block.Contains(false, 999'999));
    EXPECT_TRUE(block.Contains(true, 1'999'500));
    EXPECT_FALSE(block.Contains(true, 1'000'499));

    // Times that fall with the line index.
    std::swap(block.rtcStart, block.rtcEnd);
    EXPECT_TRUE(block.Contains(false, 1'000'000));
    EXPECT_TRUE(block.Contains(false, 1'999'000));
    block.rtcEnd = kNoTime;
    // The time asked for equals the start after the swap, so the answer is false purely because
    // the other end is missing.
    EXPECT_FALSE(block.Contains(false, 1'999'000));

    // A UTC start of 0 counts as missing, just like kNoTime, and BlockTime falls back to the RTC
    // start with its offset.
    block.utcStart = 0;
    EXPECT_FALSE(block.HasUtc());
    EXPECT_EQ(block.BlockTime(), OffsetCameraTime(block.rtcStart, 10));
    block.utcStart = kNoTime;
    EXPECT_FALSE(block.HasUtc());
}

// ---- Texts ----

TEST(CameraRecordsTest, EventDescriptionsByKind) {
    struct Case {
        uint8_t kind;
        const char* expected;
    };
    // Kinds 0 and 1 show the frame number and kinds 3 to 6 the RTC time, while the UTC time set
    // below would read 0:05.000. The clock counts microseconds: 83'456'789 is 1 minute and
    // 23.456789 seconds, and the rest is cut off, not rounded to .457.
    const Case cases[] = {
        {0, "Scene change at 1234567890123"},
        {1, "Scene change at 1234567890123"},
        {2, "Line interval"},
        {3, "External trigger at 1:23.456"},
        {4, "Passing at 1:23.456"},
        {5, "Photocell at 1:23.456"},
        {6, "Photocell at 1:23.456"},
        {7, "Manual"},
        {8, "Hit"},
        {9, "Unknown"},
        {200, "Unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        CBaseFrameDataEvent event;
        event.kind = c.kind;
        event.frame = 1234567890123;
        event.rtc = 83'456'789;
        event.utc = 5'000'000;
        EXPECT_EQ(event.GetDescription(), c.expected);
    }
    CBaseFrameDataEvent hourly;
    hourly.kind = CBaseFrameDataEvent::kPassing;
    // 3'723.4 seconds are 1 hour, 2 minutes and 3.4 seconds; from an hour on, the minutes are
    // padded to two digits.
    hourly.rtc = 3'723'400'000;
    EXPECT_EQ(hourly.GetDescription(), "Passing at 1:02:03.400");
}

TEST(CameraRecordsTest, DayTextIsTheLocaleDateOfTheUtcDay) {
    // The date format follows LC_TIME, so the locale is fixed to get month, day and two-digit year
    // on any machine.
    ScopedLocale locale(LC_TIME, "C");
    EXPECT_EQ(CBaseDateData(0).DayText(), "01/01/70");
    // 54 years of 365 days plus 13 leap days from 1972 to 2020 make 19'723, the first day of 2024.
    EXPECT_EQ(CBaseDateData(19'723).DayText(), "01/01/24");
}

}  // namespace
