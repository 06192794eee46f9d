// The passing files of older releases: each record layout written here field by field from its
// table and read, the derived kinds, times and timelines, the time repair, and every record cut
// short refused; whole files converted by the data manager's passing list at its start, with the
// older file kept, and every failing step leaving the older file as it was.
#include "server/data/DMPassing.h"
#include "server/data/DMPassingList.h"
#include "server/data/OlderForms.h"
#include "tests/server/data/DataManagerHarness.h"
#include "tests/server/data/LayoutBytes.h"
#include "tests/server/data/OlderLayoutFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

// The largest value a time can hold marks that no earlier passing has been seen. Both the repair
// and its caller must agree on it, because 0 is a time that a real passing can carry.
constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();

// The rows sit on both edges of each range of version words, so a comparison that is off by one
// picks a wrong layout here. For example 0x04020001 still reads as layout 10 while 0x04020002, the
// word a converted file starts with, gives number 0 and size 0, meaning that there is no older
// layout to read.
TEST(PassingFileConversionTest, TheVersionWordChoosesTheLayout) {
    struct Case {
        uint32_t version;
        uint8_t layout;
        uint32_t size;
        // The byte where records begin: 0 for layout 1, whose files carry no version word, and 4
        // for the layouts that follow one.
        uint32_t first;
    };
    const Case cases[] = {
        {0x00000000, 1, 25, 0},  {0x01FFFFFF, 1, 25, 0}, {0x02000000, 2, 23, 4},
        {0x0200FFFF, 2, 23, 4},  {0x02010000, 3, 23, 4}, {0x02FFFFFF, 3, 23, 4},
        {0x03000000, 4, 35, 4},  {0x03000001, 5, 39, 4}, {0x03000002, 6, 47, 4},
        {0x03000003, 7, 55, 4},  {0x03000004, 8, 63, 4}, {0x0300FFFF, 8, 63, 4},
        {0x03010000, 9, 71, 4},  {0x03FFFFFF, 9, 71, 4}, {0x04000000, 10, 59, 4},
        {0x04020001, 10, 59, 4}, {0x04020002, 0, 0, 0},  {0xFFFFFFFF, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const OlderPassingLayout layout = GetOlderPassingLayout(c.version);
        EXPECT_EQ(layout.number, c.layout) << std::hex << c.version;
        EXPECT_EQ(layout.recordSize, c.size) << std::hex << c.version;
        EXPECT_EQ(layout.firstRecord, c.first) << std::hex << c.version;
    }
}

// One record of each layout with distinct values, as its table lists the fields.
std::string Record(uint8_t layout) {
    LayoutBytes b;
    switch (layout) {
        // 25 bytes. The passing bits are read as 0x01 but kind code 4 replaces them with 0x10, and
        // the flags 0x30 together with a nonzero kind give the bits 0x1E. No expected value holds
        // the byte 0xEE, which shows that it is stepped over and does not land in the noise.
        case 1:
            return b.U32(7)
                .U32(1'000'000'000)
                .U8(3)
                .U32(4711)
                .U32(36'000'000)
                .U16(20)
                .U16(90)
                .U8(0x01)
                .U8(0xEE)
                .U8(4)
                .U8(0x30)
                .Get();
        // 23 bytes, with the same date and day time as layout 1. The closing 6 is a code and not a
        // bit set: it has to become the passing bits 0x06 and the timeline 1025.
        case 2:
            return b.U32(7)
                .U32(1'000'000'000)
                .U8(0x10)
                .U8(3)
                .U32(4711)
                .U32(36'000'000)
                .U16(20)
                .U16(90)
                .U8(6)
                .Get();
        // Also 23 bytes, although the fields differ: one 64-bit time in microseconds stands where
        // layout 2 has a date and a day time. The size alone can't tell the two layouts apart,
        // only the version word can.
        case 3:
            return b.U32(7).U8(0x04).U8(3).U32(4711).I64(5'000'001).U16(20).U16(90).U8(0x06).Get();
        // 59 bytes. The universal time offset is a 32-bit count of seconds here, so -3600 has to
        // come out as -3,600,000,000 microseconds, and the reserved word is 32 bits wide.
        case 10:
            return b.U32(7)
                .U8(0x04)
                .U32(88)
                .U32(3)
                .U32(1025)
                .U32(4711)
                .I64(5'000'001)
                .I64(9'000'001)
                .I64(-250)
                .I32(-3600)
                .U32(0xCAFE)
                .U16(20)
                .U16(90)
                .U8(0x02)
                .U8(5)
                .Get();
        default:
            break;
    }
    // Layouts 4 to 9.
    b.U32(7).U8(0x04);
    // Layouts 4 to 9 grow by inserting fields and not by appending them, so each condition must
    // stay at its place in the sequence. The sizes run 35, 39, 47, 55, 63 and 71 bytes.
    if (layout >= 5) {
        b.U32(88);
    }
    b.U32(3);
    // Before layout 7 no timeline is stored, and the passing bits 0x06 are expected to lead to the
    // same 1025. The word 0xDDDD appears in no expected value and must be skipped.
    if (layout >= 7) {
        b.U32(1025).U32(0xDDDD);
    }
    b.U32(4711).I64(5'000'001);
    if (layout >= 6) {
        b.I64(9'000'001);
    }
    b.I64(-250);
    // Eight bytes of microseconds, unlike the four bytes of seconds in layout 10. Both forms are
    // expected to give the same offset.
    if (layout >= 8) {
        b.I64(-3'600'000'000);
    }
    // Only the low half of this 64-bit word is kept: 0x0000CAFE is what the reserved field must
    // show, and the upper half 0x12345678 is dropped.
    if (layout >= 9) {
        b.U64(0x1234'5678'0000'CAFEull);
    }
    return b.U16(20).U16(90).U8(0x06).U8(5).Get();
}

// The first version word of each layout.
constexpr uint32_t kLayoutVersion[] = {0,          0x01000000, 0x02000000, 0x02010000,
                                       0x03000000, 0x03000001, 0x03000002, 0x03000003,
                                       0x03000004, 0x03010000, 0x04000000};

// The passing that every record is read over, holding values no layout gives.
CDMPassing Held() {
    // A field that a record lacks has to come through with the value set here, so the expected
    // rows can tell "not stored" from "stored as zero". Noise 9, for instance, survives layouts 1
    // to 3 and is replaced by 5 from layout 4 on.
    CDMPassing passing(0);
    passing.SetDecoderPassingId(0x99);
    passing.SetTimelineId(0x77);
    passing.SetUtcOffsetTime(-42);
    passing.SetReserved(0x55);
    passing.SetNoise(9);
    return passing;
}

// The expected day time shows how a date is split: 1,000,000,000 seconds are 11,574 whole days and
// 6,400 seconds, and that rest is dropped. The time within the day comes from the second word,
// where 36,000,000 units of 100 microseconds make one hour.
TEST(PassingFileConversionTest, EveryLayoutIsReadFieldByField) {
    // The day of the date 1,000,000,000 and the day time 36,000,000 in 100-microsecond units.
    const int64_t dayTime = 11'574LL * 86'400'000'000LL + 3'600'000'000LL;
    struct Expected {
        uint8_t bits;
        uint8_t passingBits;
        uint32_t decoderPassingId;
        uint32_t timeline;
        int64_t rtc;
        int64_t utc;
        int64_t offset;
        int64_t utcOffset;
        int32_t reserved;
        uint8_t noise;
    };
    // The row index is the layout number, so row 0 is only a filler. The universal time offset is
    // the least regular column: the held -42 stays in layouts 1 to 4 and 7, layout 5 sets it to 0,
    // layout 6 takes over the offset -250, and from layout 8 on it is read from the record.
    const Expected expected[] = {
        {},
        {0x1E, 0x10, 0x99, 0x77, dayTime, 0, 0, -42, 0x55, 9},
        {0x10, 0x06, 0x99, 1025, dayTime, 0, 0, -42, 0x55, 9},
        {0x04, 0x06, 0x99, 1025, 5'000'001, 0, 0, -42, 0x55, 9},
        {0x04, 0x06, 0x99, 1025, 5'000'001, 0, -250, -42, 0x55, 5},
        {0x04, 0x06, 88, 1025, 5'000'001, 0, -250, 0, 0x55, 5},
        {0x04, 0x06, 88, 1025, 5'000'001, 9'000'001, -250, -250, 0x55, 5},
        {0x04, 0x06, 88, 1025, 5'000'001, 9'000'001, -250, -42, 0x55, 5},
        {0x04, 0x06, 88, 1025, 5'000'001, 9'000'001, -250, -3'600'000'000, 0x55, 5},
        {0x04, 0x06, 88, 1025, 5'000'001, 9'000'001, -250, -3'600'000'000, 0xCAFE, 5},
        {0x04, 0x02, 88, 1025, 5'000'001, 9'000'001, -250, -3'600'000'000, 0xCAFE, 5},
    };
    for (uint8_t layout = 1; layout <= 10; ++layout) {
        SCOPED_TRACE(static_cast<int>(layout));
        const uint32_t version = kLayoutVersion[layout];
        const OlderPassingLayout form = GetOlderPassingLayout(version);
        const std::string bytes = Record(layout);
        ASSERT_EQ(bytes.size(), form.recordSize);
        // The sentinel follows the record directly. It can be read back correctly only if the
        // reader took exactly the record's size, since one byte more or less would shift it.
        CVxBuffer buffer = Buffer(bytes + LayoutBytes().U32(kSentinel).Get());
        StoredReading reading{version, 1252, -1, {}};
        CDMPassing passing = Held();
        ASSERT_TRUE(ReadOlderPassing(buffer, reading, form, passing)) << reading.refusal;
        uint32_t sentinel = 0;
        buffer.GetUInt32(sentinel);
        EXPECT_EQ(sentinel, kSentinel);
        const Expected& e = expected[layout];
        EXPECT_EQ(passing.GetId(), 7u);
        EXPECT_EQ(passing.GetBits(), e.bits);
        EXPECT_EQ(passing.GetPassingBits(), e.passingBits);
        EXPECT_EQ(passing.GetDecoderPassingId(), e.decoderPassingId);
        EXPECT_EQ(passing.GetDecoderId(), 3u);
        EXPECT_EQ(passing.GetTimelineId(), e.timeline);
        EXPECT_EQ(passing.GetTransponderCode(), 4711u);
        EXPECT_EQ(passing.GetRtcTime(), e.rtc);
        EXPECT_EQ(passing.GetUtcTime(), e.utc);
        EXPECT_EQ(passing.GetOffsetTime(), e.offset);
        EXPECT_EQ(passing.GetUtcOffsetTime(), e.utcOffset);
        EXPECT_EQ(passing.GetReserved(), e.reserved);
        EXPECT_EQ(passing.GetHits(), 20);
        EXPECT_EQ(passing.GetStrength(), 90);
        EXPECT_EQ(passing.GetNoise(), e.noise);
        // A record cut short is refused with a reason and leaves the passing as it was.
        for (size_t length = 0; length < bytes.size(); ++length) {
            // The lengths run from 0 to one byte less than the record, so the cut falls inside
            // each field and on each border between two. A reader that stored values while still
            // reading would show here as a changed time, because each full record gives a time
            // other than 0.
            CVxBuffer cut = Buffer(bytes.substr(0, length));
            StoredReading cutReading{version, 1252, -1, {}};
            CDMPassing untouched = Held();
            EXPECT_FALSE(ReadOlderPassing(cut, cutReading, form, untouched)) << length;
            EXPECT_FALSE(cutReading.refusal.empty()) << length;
            EXPECT_EQ(untouched.GetRtcTime(), 0) << length;
            EXPECT_EQ(untouched.GetTimelineId(), 0x77u) << length;
        }
    }
}

TEST(PassingFileConversionTest, TheOldestKindCodesAndFlagsGiveTheKindAndPassingBits) {
    struct Case {
        uint8_t code;
        uint8_t flags;
        uint8_t passingBits;  // read: 0xA5
        uint8_t bits;
    };
    // A kind code of 1 to 6 or 8 replaces the passing bits, while 0, 7, 9 and 255 keep the 0xA5
    // that was read. Any nonzero code in the table also sets 0x10 in the bits. The flags are moved
    // and not copied: 0x02 becomes 0x01, 0x20 becomes 0x02, 0x10 becomes 0x0C, and 0xC1 has no
    // effect. So code 4 with flags 0x30 gives 0x10, 0x0C and 0x02 together, which is 0x1E.
    const Case cases[] = {
        {0, 0, 0xA5, 0x00},    {1, 0, 0x01, 0x10},    {2, 0, 0x02, 0x10},    {3, 0, 0x04, 0x10},
        {4, 0, 0x10, 0x10},    {5, 0, 0x08, 0x10},    {6, 0, 0x20, 0x10},    {7, 0, 0xA5, 0x10},
        {8, 0, 0x00, 0x10},    {9, 0, 0xA5, 0x10},    {255, 0, 0xA5, 0x10},  {4, 0x30, 0x10, 0x1E},
        {0, 0x02, 0xA5, 0x01}, {0, 0x04, 0xA5, 0x04}, {0, 0x08, 0xA5, 0x08}, {0, 0x10, 0xA5, 0x0C},
        {0, 0x20, 0xA5, 0x02}, {0, 0xC1, 0xA5, 0x00},
    };
    const OlderPassingLayout form = GetOlderPassingLayout(0);
    for (const Case& c : cases) {
        const std::string bytes = LayoutBytes()
                                      .U32(1)
                                      .U32(0)
                                      .U8(0)
                                      .U32(1)
                                      .U32(0)
                                      .U16(0)
                                      .U16(0)
                                      .U8(0xA5)
                                      .U8(0)
                                      .U8(c.code)
                                      .U8(c.flags)
                                      .Get();
        CVxBuffer buffer = Buffer(bytes);
        StoredReading reading{0, 1252, -1, {}};
        CDMPassing passing = Held();
        ASSERT_TRUE(ReadOlderPassing(buffer, reading, form, passing));
        EXPECT_EQ(passing.GetPassingBits(), c.passingBits) << int(c.code) << " " << int(c.flags);
        EXPECT_EQ(passing.GetBits(), c.bits) << int(c.code) << " " << int(c.flags);
        // These files knew no timelines: the passing keeps the one it had.
        EXPECT_EQ(passing.GetTimelineId(), 0x77u);
    }
}

TEST(PassingFileConversionTest, TheSecondLayoutsPassingCodesGiveBitsAndTimelines) {
    // The timeline follows from the bits that the code gives. Rows whose bits hold both 0x02 and
    // 0x04 (0x06, 0x07 and 0x0E) go to timeline 1025, and the other rows go to 257. The codes are
    // not the bits themselves: 4 stands for 0x08 and 8 for 0x10.
    const std::pair<uint8_t, std::pair<uint8_t, uint32_t>> cases[] = {
        {0, {0x00, 257}},  {1, {0x01, 257}},   {2, {0x02, 257}},  {3, {0x04, 257}},
        {4, {0x08, 257}},  {6, {0x06, 1025}},  {7, {0x07, 1025}}, {8, {0x10, 257}},
        {12, {0x18, 257}}, {14, {0x0E, 1025}},
    };
    const OlderPassingLayout form = GetOlderPassingLayout(0x02000000);
    for (const auto& [code, result] : cases) {
        const std::string bytes =
            LayoutBytes().U32(1).U32(0).U8(0).U8(0).U32(1).U32(0).U16(0).U16(0).U8(code).Get();
        CVxBuffer buffer = Buffer(bytes);
        StoredReading reading{0x02000000, 1252, -1, {}};
        CDMPassing passing = Held();
        ASSERT_TRUE(ReadOlderPassing(buffer, reading, form, passing));
        EXPECT_EQ(passing.GetPassingBits(), result.first) << int(code);
        EXPECT_EQ(passing.GetTimelineId(), result.second) << int(code);
    }
}

TEST(PassingFileConversionTest, TheTimeRepairMovesHandMadePassingsAndCutsTheOthers) {
    int64_t previous = kNoTime;
    // A decoder passing at 12.34567 s is cut to 12.3456 s and becomes the previous time.
    CDMPassing decoder(0);
    // Cutting works on steps of 100 microseconds and goes toward zero, which the negative
    // universal time shows: -12,345,670 becomes -12,345,600 and not -12,345,700.
    decoder.SetRtcTime(12'345'670);
    decoder.SetUtcTime(-12'345'670);
    decoder.TruncateTimes(previous);
    EXPECT_EQ(decoder.GetRtcTime(), 12'345'600);
    EXPECT_EQ(decoder.GetUtcTime(), -12'345'600);
    EXPECT_EQ(previous, 12'345'600);

    struct Case {
        int64_t rtc;
        int64_t offset;
        uint8_t passingBits;
        int64_t repaired;
    };
    // The time compared with the previous one is the passing's own time plus its offset:
    // 12,345,000 and 590 make 12,345,590, a match at 10 microseconds before. The result is built
    // from the previous time alone, 12,345,600 less 1,000, and the offset is not taken off again.
    // The distance must match exactly, so 20 microseconds before is left as it is.
    const Case cases[] = {
        // 10 and 100 microseconds before it, made by hand: a millisecond before it.
        {12'345'590, 0, 0x10, 12'344'600},
        {12'345'500, 0, 0x10, 12'344'600},
        {12'345'000, 590, 0x10, 12'344'600},
        // 10 microseconds after it with no passing bits: a millisecond after it.
        {12'345'610, 0, 0x00, 12'346'600},
        // Anything else stays, uncut.
        {12'345'590, 0, 0x00, 12'345'590},
        {12'345'610, 0, 0x10, 12'345'610},
        {12'345'580, 0, 0x10, 12'345'580},
    };
    for (const Case& c : cases) {
        CDMPassing manual(0);
        manual.SetBits(CDMPassing::kKindOther);
        manual.SetRtcTime(c.rtc);
        manual.SetOffsetTime(c.offset);
        manual.SetPassingBits(c.passingBits);
        manual.AdjustManualTime(previous);
        EXPECT_EQ(manual.GetRtcTime(), c.repaired) << c.rtc;
    }
    // Without a previous time nothing matches, even at the largest times.
    CDMPassing late(0);
    // This lies 10 microseconds before the marker, a distance that would match if the marker were
    // taken for a real time.
    late.SetRtcTime(kNoTime - 10);
    late.SetPassingBits(0x10);
    late.AdjustManualTime(kNoTime);
    EXPECT_EQ(late.GetRtcTime(), kNoTime - 10);
}

// Older passing files converted by the data manager at its start.
class PassingFileConversionFolderTest : public DataManagerHarness {
protected:
    // Usable only while a manager exists, that is between a start and the next reset.
    CDMPassingList& List() { return *m_manager->GetPassingList(); }
    std::string FileBytes(const std::string& name) const {
        // A file that does not exist reads as an empty string, so the tests ask Exists when
        // absence is what matters.
        std::ifstream in(DataFile(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void RestartWith(const std::string& name, const std::string& bytes) {
        // The old manager goes first, so it no longer works on the files being replaced. The
        // current name is then removed, which leaves a file written under another name to be found
        // alone. The inner block closes the stream, so the bytes are on their way to the file
        // before the new manager starts and reads it.
        m_manager.reset();
        std::filesystem::remove(DataFile(CDMPassingList::kFileName));
        {
            std::ofstream out(DataFile(name), std::ios::binary | std::ios::trunc);
            out << bytes;
        }
        m_sent.clear();
        Start();
    }
    std::vector<CDMPassing> Converted() {
        std::vector<CDMPassing> passings;
        // The range includes its last index, and with an empty list the count less one would wrap
        // around to a huge number.
        if (List().GetCount() > 0) {
            EXPECT_TRUE(List().ReadPassingRange(0, List().GetCount() - 1, passings));
        }
        return passings;
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(DataFile(name)); }
};

TEST_F(PassingFileConversionFolderTest, AFileOfTheLastOlderLayoutDropsAnUnfinishedRecord) {
    const std::string file = LayoutBytes()
                                 .U32(0x04000000)
                                 .Raw(Record(10))
                                 .Raw(Record(10))
                                 .Raw(Record(10))
                                 .Raw(std::string(20, '\x7F'))
                                 .Get();
    // The 20 trailing bytes are fewer than the 59 of a record, so they can't be taken for a fourth
    // one.
    ASSERT_EQ(file.size(), 4u + 59 * 3 + 20);
    RestartWith(CDMPassingList::kFileName, file);
    ASSERT_TRUE(List().IsOpen());
    EXPECT_TRUE(Logged("Passings.dat file converted from version: 4.0.0", 100));
    EXPECT_TRUE(Logged("ended in 20 bytes of an unfinished record"));
    EXPECT_EQ(List().GetCount(), 3u);
    const std::string converted = FileBytes(CDMPassingList::kFileName);
    // Each record grows from 59 to 60 bytes. The older layouts have no driver, and a converted
    // passing shows 255 for it.
    ASSERT_EQ(converted.size(), 4u + 60 * 3);
    EXPECT_EQ(converted.substr(0, 4), U32(0x04020002));
    for (const CDMPassing& passing : Converted()) {
        EXPECT_EQ(passing.GetDriver(), 255);
        EXPECT_EQ(passing.GetTimelineId(), 1025u);
        EXPECT_EQ(passing.GetUtcOffsetTime(), -3'600'000'000);
        EXPECT_EQ(passing.GetReserved(), 0xCAFE);
    }
    // The older file is kept whole in the backup folder; nothing is left beside the new one.
    EXPECT_EQ(FileBytes("Backup/Passings.dat"), file);
    EXPECT_FALSE(Exists(CDMPassingList::kOlderFileName));
    EXPECT_FALSE(Exists(CDMPassingList::kConvertedFileName));
    // Converted once: the next start reads the current file as it is.
    Restart();
    EXPECT_FALSE(Logged("Passings.dat file converted"));
    EXPECT_EQ(List().GetCount(), 3u);
    EXPECT_EQ(FileBytes(CDMPassingList::kFileName), converted);
}

TEST_F(PassingFileConversionFolderTest, TheOldestFileAloneIsReadFromItsFirstByte) {
    // The first record's id 0 reads as a version word of 0.
    const std::string first = Record(1);
    // Layout 1 begins at byte 0, so the same four zero bytes serve twice: first they choose the
    // layout, then they are read again as the first passing's id. A converter that skipped a
    // version word here would shift all the fields that follow.
    std::string zeroId = first;
    zeroId.replace(0, 4, std::string(4, '\0'));
    const std::string file = zeroId + first;
    RestartWith(CDMPassingList::kOlderFileName, file);
    ASSERT_TRUE(List().IsOpen());
    EXPECT_TRUE(Logged("Passings.dat file converted from version: 0.0.0"));
    const std::vector<CDMPassing> passings = Converted();
    ASSERT_EQ(passings.size(), 2u);
    EXPECT_EQ(passings[0].GetId(), 0u);
    EXPECT_EQ(passings[1].GetId(), 7u);
    EXPECT_EQ(passings[1].GetBits(), 0x1E);
    EXPECT_EQ(passings[1].GetPassingBits(), 0x10);
    EXPECT_EQ(passings[1].GetDriver(), 255);
    EXPECT_EQ(FileBytes("Backup/Passings.dat"), file);
    EXPECT_FALSE(Exists(CDMPassingList::kOlderFileName));
}

TEST_F(PassingFileConversionFolderTest, TheTimesOfAThreeZeroFourFileAreRepaired) {
    LayoutBytes file;
    file.U32(0x03000004);
    // A decoder passing at 12.34567 s, a hand-made one 10 microseconds before it, and a file of
    // no universal times: their offsets stay unset.
    const auto record = [&file](uint8_t bits, int64_t rtc, uint8_t passingBits) {
        // The fields follow layout 8 and add up to 63 bytes. The fourth word is the decoder, the
        // fifth the timeline, and the sixth is the one that the reader skips.
        file.U32(1).U8(bits).U32(0).U32(1).U32(257).U32(0).U32(4711).I64(rtc).I64(0).I64(0);
        file.I64(0).U16(1).U16(1).U8(passingBits).U8(0);
    };
    record(0x00, 12'345'670, 0x00);
    record(0x10, 12'345'590, 0x10);
    RestartWith(CDMPassingList::kFileName, file.Get());
    const std::vector<CDMPassing> passings = Converted();
    ASSERT_EQ(passings.size(), 2u);
    // The order of the two steps matters. The first passing is cut to 12,345,600 and only then
    // serves as the previous time, so the second one lies 10 microseconds before it and moves to
    // 12,344,600. Measured against the uncut 12,345,670 it would be 80 microseconds away and stay.
    EXPECT_EQ(passings[0].GetRtcTime(), 12'345'600);
    EXPECT_EQ(passings[1].GetRtcTime(), 12'344'600);
}

TEST_F(PassingFileConversionFolderTest, ASixthLayoutFileWithoutUniversalTimesHasNoOffsets) {
    LayoutBytes file;
    file.U32(0x03000002);
    for (int i = 0; i < 3; ++i) {
        // The universal time is 0 in each record. A single layout 6 record with a universal time
        // takes its offset -250 as the universal time offset too, but here that must end as 0
        // while the ordinary offset of -7,200 is kept.
        file.U32(i).U8(0).U32(0).U32(1).U32(4711).I64(1'000'000 * (i + 1)).I64(0).I64(-7'200);
        file.U16(1).U16(1).U8(0).U8(0);
    }
    RestartWith(CDMPassingList::kFileName, file.Get());
    const std::vector<CDMPassing> passings = Converted();
    ASSERT_EQ(passings.size(), 3u);
    for (const CDMPassing& passing : passings) {
        EXPECT_EQ(passing.GetUtcOffsetTime(), 0);
        EXPECT_EQ(passing.GetOffsetTime(), -7'200);
    }
}

TEST_F(PassingFileConversionFolderTest, EveryFailingStepLeavesTheOlderFileAsItWas) {
    // Two records of 71 bytes after the version word, 146 bytes in all, which would convert to 4 +
    // 2 * 60 = 124 bytes.
    const std::string file = LayoutBytes().U32(0x03010000).Raw(Record(9)).Raw(Record(9)).Get();
    struct Case {
        const char* what;
        std::function<void(FaultyFileOperations&)> fail;
        const char* logged;
    };
    const Case cases[] = {
        {"the new file cannot be made",
         [](FaultyFileOperations& o) { o.failOpenSuffix = CDMPassingList::kConvertedFileName; },
         "Passings.new ] cannot be made"},
        {"the disk fills",
         [](FaultyFileOperations& o) {
             // The limit of 70 bytes falls inside the second converted record, so the failure
             // comes after part of the new file has been written. That part must be gone
             // afterwards.
             o.failWritesSuffix = CDMPassingList::kConvertedFileName;
             o.failWritesAfterBytes = 70;
         },
         "could not be written"},
        {"the sync fails", [](FaultyFileOperations& o) { o.failSync = true; },
         "could not be written"},
        {"the older file cannot step aside",
         [](FaultyFileOperations& o) {
             o.failRenameIf = [](const std::string& from, const std::string&) {
                 return from.ends_with(CDMPassingList::kFileName);
             };
         },
         "could not be renamed"},
        {"the new file cannot take its name",
         [](FaultyFileOperations& o) {
             // By this step the older file has already given up its name. The checks below
             // therefore also show that it gets the name back and that nothing stays under the
             // older name.
             o.failRenameIf = [](const std::string& from, const std::string&) {
                 return from.ends_with(CDMPassingList::kConvertedFileName);
             };
         },
         "could not take the name Passings.data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The manager is gone before its file operations are exchanged, so the fault set up here
        // meets only the start that follows.
        m_manager.reset();
        m_operations = FaultyFileOperations();
        c.fail(m_operations);
        RestartWith(CDMPassingList::kFileName, file);
        EXPECT_FALSE(List().IsOpen());
        EXPECT_TRUE(Logged(c.logged, CDataManager::kLevelError));
        EXPECT_TRUE(Logged("The older file is kept as it was"));
        EXPECT_FALSE(Logged("Passings.dat file converted"));
        EXPECT_EQ(FileBytes(CDMPassingList::kFileName), file);
        EXPECT_FALSE(Exists(CDMPassingList::kConvertedFileName));
        EXPECT_FALSE(Exists(CDMPassingList::kOlderFileName));
        // With the conversion failed the list stays closed and refuses new passings, so nothing
        // can be written into the older file.
        EXPECT_FALSE(List().StorePassings({CBasePassing(0)}));
    }
    // Once the folder works again the file converts.
    m_manager.reset();
    m_operations = FaultyFileOperations();
    RestartWith(CDMPassingList::kFileName, file);
    ASSERT_TRUE(List().IsOpen());
    EXPECT_EQ(List().GetCount(), 2u);
}

TEST_F(PassingFileConversionFolderTest, AnOlderNameInTheWayKeepsBothFiles) {
    // An older Passings.data whose older-name file could not be moved aside before.
    const std::string file = LayoutBytes().U32(0x04000000).Raw(Record(10)).Get();
    m_manager.reset();
    m_operations = FaultyFileOperations();
    // The fault hits only renames that start from the older name, which keeps that name occupied.
    // Both files are written by hand because the helper puts down just one.
    m_operations.failRenameIf = [](const std::string& from, const std::string&) {
        return from.ends_with(CDMPassingList::kOlderFileName);
    };
    {
        std::ofstream out(DataFile(CDMPassingList::kOlderFileName), std::ios::binary);
        out << "older";
    }
    {
        std::ofstream out(DataFile(CDMPassingList::kFileName), std::ios::binary | std::ios::trunc);
        out << file;
    }
    m_sent.clear();
    Start();
    // The conversion needs the older name free to move the file aside. It gives up and does not
    // overwrite what is there, so both contents survive.
    EXPECT_FALSE(List().IsOpen());
    EXPECT_TRUE(Logged("is in the way"));
    EXPECT_EQ(FileBytes(CDMPassingList::kFileName), file);
    EXPECT_EQ(FileBytes(CDMPassingList::kOlderFileName), "older");
}

}  // namespace
