// The stored forms byte for byte, from the layout tables: each record written in the current
// layout, read back, and read from the older layouts this release reads; the status migration;
// refusals of layouts that need the conversion of older data.
#include "server/data/StoredForms.h"

#include "core/model/BaseAnnouncement.h"
#include "core/model/BaseChampionship.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseMerge.h"
#include "core/model/BaseMergeCell.h"
#include "core/model/BaseMergeRow.h"
#include "core/model/BaseRange.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseSection.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrackRecord.h"
#include "core/model/BaseTxTranslation.h"
#include "server/data/DMField.h"
#include "tests/server/data/LayoutBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = LayoutBytes;

// Takes the length from the buffer instead of looking for a terminator, because stored forms are
// full of zero bytes: a string built from the pointer alone would end inside the first small
// 32-bit number.
std::string Content(const CVxBuffer& buffer) {
    return std::string(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetLength());
}

// One more than the byte count is asked for, so the size is not 0 even for an empty string. The
// rewind puts the position back at the first byte; without it a reader would start behind the data
// just put in.
CVxBuffer Buffer(const std::string& bytes) {
    CVxBuffer buffer(static_cast<uint32_t>(bytes.size() + 1));
    buffer.PutBytes(bytes.data(), bytes.size());
    buffer.Rewind();
    return buffer;
}

// The comparisons in these tests rest on this function and Content. The 64 is just a starting
// size: the numbers of the sample competitor alone take 73 bytes, so the buffer has to grow while
// it is written.
template <typename Record>
std::string Written(Record& record) {
    CVxBuffer buffer(64);
    WriteStored(buffer, record);
    return Content(buffer);
}

// Reads the record from the bytes at the version; also checks that every byte was taken.
template <typename Record>
bool ReadFrom(const std::string& bytes, uint32_t version, Record& record,
              std::string* refusal = nullptr, int fieldCount = -1) {
    CVxBuffer buffer = Buffer(bytes);
    // A new reading for each call, so a refusal or field count from an earlier read cannot reach
    // this one.
    StoredReading reading;
    reading.version = version;
    // With -1 the text lists come back as stored; a count of 0 or more is passed by the tests that
    // want a list cut or padded to that many texts.
    reading.fieldCount = fieldCount;
    const bool read = ReadStored(buffer, reading, record);
    if (refusal != nullptr) {
        *refusal = reading.refusal;
    }
    // A refused read may stop anywhere, so the position counts only after success. This makes each
    // successful ReadFrom a test of the layout's length too: a reader that skips a trailing field
    // fails here even if the values compared later are right.
    EXPECT_TRUE(!read || buffer.GetPosition() == bytes.size());
    return read;
}

// Has to agree value for value with SampleCompetitorBytes. Most values differ from each other, so
// two fields written in the wrong order show up as different bytes. The two negative corrections
// check that signed values keep their sign through the unsigned stored words.
CBaseCompetitor SampleCompetitor() {
    CBaseCompetitor c;
    c.SetId(0x17);
    c.SetRegistration("REG-1");
    c.SetComment("fast");
    c.SetTransponders({1234567, 0x20000042});
    c.SetDriverNames({"Ann", "Bo"});
    c.SetTexts({"Team A"});
    c.SetHidden(1);
    c.SetNumber("42");
    c.SetClass("MX2");
    c.SetStartPosition(3);
    c.SetGridComment("row 2");
    c.SetStatus(6);
    c.SetDriverRegistration("DR-9");
    c.SetFirstName("Ann");
    c.SetLastName("Lee");
    c.SetPoints(12.5);
    c.SetSelectedTransponderIndex(1);
    c.SetCorrectionTotalTime(-5000000);
    c.SetCorrectionLaps(-1);
    c.SetCorrectionBestLapTime(250000);
    c.SetCorrectionPoints(2.0);
    c.SetCorrectionPosition(4);
    c.SetMinimumLapTime(30000000);
    return c;
}

// The expected form of SampleCompetitor, put together by hand and not by the writer under test.
// Lists are a 32-bit count followed by the items. Negative values appear as two's complement, so
// -1 lap in 16 bits is 0xFFFF. The status is a parameter so that a form with an older release's
// number can be made from the same bytes.
std::string SampleCompetitorBytes(uint8_t status = 6) {
    return Bytes()
        .U32(0x17)
        .S("REG-1")
        .S("fast")
        .U32(2)
        .U32(1234567)
        .U32(0x20000042)
        .U32(2)
        .S("Ann")
        .S("Bo")
        .U32(1)
        .S("Team A")
        .U8(1)
        .S("42")
        .S("MX2")
        .U16(3)
        .S("row 2")
        .U8(status)
        .S("DR-9")
        .S("Ann")
        .S("Lee")
        .D(12.5)
        .U8(1)
        .U64(static_cast<uint64_t>(-5000000))
        .U16(0xFFFF)
        .U64(250000)
        .D(2.0)
        .U16(4)
        .U64(30000000)
        .Get();
}

TEST(StoredFormsTest, ACompetitorHasItsTwentyThreeFieldsInTableOrder) {
    CBaseCompetitor competitor = SampleCompetitor();
    EXPECT_EQ(Written(competitor), SampleCompetitorBytes());

    CBaseCompetitor read;
    ASSERT_TRUE(ReadFrom(SampleCompetitorBytes(), kDataVersion, read));
    // Writing was compared with the table just above, so writing the record again checks all
    // stored fields of the read at once, without a getter for each.
    EXPECT_EQ(Written(read), SampleCompetitorBytes());
    // The full name has no field of its own in the bytes; it comes from the first and last names,
    // joined by a space.
    EXPECT_EQ(read.GetFullName(), "Ann Lee");
}

TEST(StoredFormsTest, ACompetitorDropsTransponderZeroAndFitsItsTexts) {
    // Two transponders are stored, 0 and 0xA0000007, then no driver names and three texts. The
    // count of 2 still covers the zero: the reader has to take its four bytes and then leave it
    // out, or all later fields would shift.
    const std::string bytes = Bytes()
                                  .U32(1)
                                  .S("")
                                  .S("")
                                  .U32(2)
                                  .U32(0)
                                  .U32(0xA0000007)
                                  .U32(0)
                                  .U32(3)
                                  .S("a")
                                  .S("b")
                                  .S("c")
                                  .U8(0)
                                  .S("")
                                  .S("")
                                  .U16(0)
                                  .S("")
                                  .U8(0)
                                  .S("")
                                  .S("")
                                  .S("")
                                  .D(0)
                                  .U8(0)
                                  .U64(0)
                                  .U16(0)
                                  .U64(0)
                                  .D(0)
                                  .U16(0)
                                  .U64(0)
                                  .Get();
    CBaseCompetitor competitor;
    // A field count of 2 cuts the three stored texts to "a" and "b". The third is still taken from
    // the buffer, since ReadFrom wants every byte used.
    ASSERT_TRUE(ReadFrom(bytes, kDataVersion, competitor, nullptr, 2));
    EXPECT_EQ(competitor.GetTransponders(), std::vector<uint32_t>{0xA0000007});
    EXPECT_EQ(competitor.GetTexts(), (std::vector<std::string>{"a", "b"}));
    // The same competitor is read again on purpose. Four fields pad the three texts with an empty
    // one, and the list has to replace the "a", "b" of the first read instead of growing behind
    // them.
    ASSERT_TRUE(ReadFrom(bytes, kDataVersion, competitor, nullptr, 4));
    EXPECT_EQ(competitor.GetTexts(), (std::vector<std::string>{"a", "b", "c", ""}));
}

TEST(StoredFormsTest, StatusesOfOlderReleasesAreRenumbered) {
    // Versions pack the major number in the top byte, the minor in the next and the build in the
    // low 16 bits, so 0x05080000 is 5.8.0.
    struct Case {
        uint8_t status;
        uint32_t version;
        uint8_t expected;
    };
    // The cases sit on both sides of two borders. Below 5.0.0 a 1 becomes 2 and a 5 becomes 7;
    // from 5.0.0 up to the last 5.8 build a 2 becomes 3; from 5.9.0 on the number stays as it is.
    // A status of 0 stays 0 in both older ranges.
    const Case cases[] = {
        {5, 0x04FFFFFF, 7}, {0, 0x04FFFFFF, 0}, {1, 0x04FFFFFF, 2}, {4, 0x04FFFFFF, 5},
        {6, 0x04FFFFFF, 8}, {2, 0x05000000, 3}, {0, 0x05080000, 0}, {2, 0x0508FFFF, 3},
        {2, 0x05090000, 2}, {1, 0x05090000, 1},
    };
    for (const Case& c : cases) {
        // The status is cast to int because a uint8_t would be printed as a character. The switch
        // to hex comes after it, so just the version is printed in hex.
        EXPECT_EQ(MigrateStoredStatus(c.status, c.version), c.expected)
            << int(c.status) << " at " << std::hex << c.version;
    }
    // A competitor of 5.8.0 with status 2 reads as 3.
    CBaseCompetitor competitor;
    // Apart from the status, the 5.8.0 form has the length of the current one: the same sample
    // bytes are taken to the end. This also shows that the record reader really calls the
    // migration.
    ASSERT_TRUE(ReadFrom(SampleCompetitorBytes(2), 0x05080000, competitor));
    EXPECT_EQ(competitor.GetStatus(), 3);
}

TEST(StoredFormsTest, LayoutsThatNoReaderKnowsAreRefusedWithTheVersion) {
    std::string refusal;
    CBaseRun run;
    // The 64 zero bytes give the reader something to read, so the exact message below shows that
    // the version is the reason and not an empty buffer. Competitors of this same 5.8.0 are
    // readable; the limits differ for each record type.
    EXPECT_FALSE(ReadFrom(std::string(64, '\0'), 0x05080000, run, &refusal));
    EXPECT_EQ(refusal,
              "A run stored by version 5.8.0 needs the conversion of older data, "
              "which this release does not have");
    // Merges and timelines of older layouts are read by their merge and track records, which
    // place what those layouts held elsewhere.
    CBaseMerge merge;
    EXPECT_FALSE(ReadFrom(std::string(64, '\0'), 0x0302FFFF, merge, &refusal));
    EXPECT_NE(refusal.find("A merge stored by version 3.2.65535"), std::string::npos);
    CBaseTimeline timeline;
    // 0x0301FFFF is the last version before 3.2.0, the version at which the timeline test below
    // reads successfully, so the two tests together fix the border.
    EXPECT_FALSE(ReadFrom(std::string(64, '\0'), 0x0301FFFF, timeline, &refusal));
    EXPECT_NE(refusal.find("A timeline stored by version 3.1.65535"), std::string::npos);
}

TEST(StoredFormsTest, AnnouncementsInBothLayouts) {
    CBaseAnnouncement announcement;
    announcement.SetId(3);
    announcement.SetTimestamp(1'500'000);
    announcement.SetType(0x05);
    announcement.SetText("Yellow at turn 3");
    const std::string current = Bytes().U32(3).U64(1'500'000).U8(0x05).S("Yellow at turn 3").Get();
    EXPECT_EQ(Written(announcement), current);

    CBaseAnnouncement old;
    // The older layout holds the time in 32 bits, and reading multiplies it by 1,000,000: 1000
    // becomes 1,000,000,000. The type byte is not carried over as it stands either, as 0x77 reads
    // as 0x01, while the current layout keeps its 0x05.
    ASSERT_TRUE(ReadFrom(Bytes().U32(9).U32(1000).U8(0x77).S("Start").Get(), 0x0302028C, old));
    EXPECT_EQ(old.GetId(), 9u);
    EXPECT_EQ(old.GetTimestamp(), 1'000'000'000);
    EXPECT_EQ(old.GetType(), 0x01);
    EXPECT_EQ(old.GetText(), "Start");
    CBaseAnnouncement read;
    // 0x0302028D is the very next version after the one read above, so an off-by-one in the
    // version comparison fails one of the two reads.
    ASSERT_TRUE(ReadFrom(current, 0x0302028D, read));
    EXPECT_EQ(Written(read), current);
}

TEST(StoredFormsTest, RangesGainTwoReservedWordsFromTwoZero) {
    CBaseRange range;
    range.SetFirst(10);
    range.SetLast(20);
    range.SetCreated(1700000000);
    // The last two words are written as 0; the record has no setter call here that would fill
    // them.
    EXPECT_EQ(Written(range), Bytes().U32(10).U32(20).U32(1700000000).U32(0).U32(0).Get());
    CBaseRange old;
    ASSERT_TRUE(ReadFrom(Bytes().U32(1).U32(2).U32(3).Get(), 0x01FFFFFF, old));
    EXPECT_EQ(old.GetLast(), 2u);
    // The sevens stand in the reserved words and show that their content does not matter. They
    // still have to be taken, or the position check in ReadFrom fails.
    ASSERT_TRUE(ReadFrom(Bytes().U32(1).U32(2).U32(3).U32(7).U32(7).Get(), 0x02000000, old));
    EXPECT_EQ(old.GetCreated(), 3u);
}

TEST(StoredFormsTest, ARunRecordReadsBackUnchangedButForTheRecordFlag) {
    CBaseRun run;
    run.SetId(0x40000003);
    // Together 0x22, the value expected in the second word of the bytes.
    run.SetFlags(0x2 | 0x20);
    run.SetEventId(0x80000001);
    run.SetRunName("Final");
    run.SetDateTime(1700000000);
    run.SetFinishMethod(2);
    run.SetRaceDistance(12);
    run.SetRaceTime(600000000);
    run.SetMinimumLapTime(20000000);
    run.SetType(2);
    run.SetShortName("F");
    run.SetQualificationType(1);
    run.SetQualificationValue(10.0);
    run.SetOptionByte(9);
    run.SetTextLines({"sunny"});
    run.GetExtraSettings().SetString("points", "fim");
    // Only the first number is set, so the 0xFFFFFFFF and the 0 that follow 100 in the expected
    // bytes are the last number and creation time of a new range.
    auto* range = new CBaseRange;
    range->SetFirst(100);
    run.GetRanges().Add(range);
    run.SetIgnoredTimelines({0x0102});
    const std::string bytes = Bytes()
                                  .U32(0x40000003)
                                  .U32(0x22)
                                  .U32(0x80000001)
                                  .S("Final")
                                  .U32(1700000000)
                                  .U8(2)
                                  .U16(12)
                                  .U64(600000000)
                                  .U64(20000000)
                                  .U8(2)
                                  .S("F")
                                  .U8(1)
                                  .D(10.0)
                                  .U8(9)
                                  .U32(1)
                                  .S("sunny")
                                  .U32(1)
                                  .S("points")
                                  .S("fim")
                                  .U32(0)
                                  .U32(1)
                                  .U32(100)
                                  .U32(0xFFFFFFFF)
                                  .U32(0)
                                  .U32(0)
                                  .U32(0)
                                  .U32(1)
                                  .U32(0x0102)
                                  .Get();
    EXPECT_EQ(Written(run), bytes);

    CBaseRun read;
    ASSERT_TRUE(ReadFrom(bytes, kDataVersion, read));
    EXPECT_EQ(read.GetFlags(), 0x22u | CBaseRun::kFlagRecord);
    // Reading added kFlagRecord to the stored 0x22. Setting the flags back leaves that one
    // difference out, so the comparison that follows covers all the other fields.
    read.SetFlags(0x22);
    EXPECT_EQ(Written(read), bytes);
}

TEST(StoredFormsTest, ARunRecordTakesItsKindBitsAndFittedFieldValues) {
    CBaseRun run;
    // Plain numbers without kind bits. After writing and reading, the run id 3 has gained
    // 0x40000000 and the event id 1 has gained 0x80000000.
    run.SetId(3);
    run.SetEventId(1);
    run.SetTextLines({"a", "b", "c"});
    CVxBuffer buffer(64);
    WriteStored(buffer, run);
    CBaseRun read;
    // A field count of 1 keeps just the first of the three stored text lines.
    ASSERT_TRUE(ReadFrom(Content(buffer), kDataVersion, read, nullptr, 1));
    EXPECT_EQ(read.GetId(), 0x40000003u);
    EXPECT_EQ(read.GetEventId(), 0x80000001u);
    EXPECT_EQ(read.GetTextLines(), std::vector<std::string>{"a"});
}

TEST(StoredFormsTest, AMergeRecordHasEightFieldsAndNoLiveValue) {
    CBaseMerge merge;
    merge.SetId(0x20000002);
    merge.SetFlags(0x04);
    merge.SetEventId(0xFFFFFFFF);
    merge.SetName("Overall");
    merge.SetType(3);
    merge.SetRunIds({0x40000001, 0x40000002});
    // 77 appears nowhere in the expected bytes; the word after the id is 0. A writer that let this
    // value through would make the stored form depend on a running state.
    merge.SetValue(77);
    const std::string bytes = Bytes()
                                  .U32(0x20000002)
                                  .U32(0)
                                  .U8(0x04)
                                  .U32(0xFFFFFFFF)
                                  .S("Overall")
                                  .U8(3)
                                  .U32(2)
                                  .U32(0x40000001)
                                  .U32(0x40000002)
                                  .U32(0)
                                  .U32(0)
                                  .Get();
    EXPECT_EQ(Written(merge), bytes);
    CBaseMerge read;
    // The word after the id is 5 here and is accepted on reading. Ids without kind bits gain them:
    // 2 becomes 0x20000002 for the merge and 1 becomes 0x80000001 for the event.
    ASSERT_TRUE(ReadFrom(Bytes().U32(2).U32(5).U8(0).U32(1).S("M").U8(1).U32(0).U32(0).U32(0).Get(),
                         kDataVersion, read));
    EXPECT_EQ(read.GetId(), 0x20000002u);
    EXPECT_EQ(read.GetEventId(), 0x80000001u);
    ASSERT_TRUE(ReadFrom(bytes, 0x05000000, read));
    // 0xFFFFFFFF already has the event bit set, so adding the bit leaves it unchanged.
    EXPECT_EQ(read.GetEventId(), 0xFFFFFFFFu);
}

TEST(StoredFormsTest, AMergeRowWithItsCellsAndItsOwnFieldOrder) {
    CBaseMergeRow row;
    row.SetRowKey(5);
    row.SetPosition(2);
    row.SetState(1);
    row.SetTimeA(1000);
    row.SetTimeB(200);
    // The main cell gets just a run id and a text. Its other values in the expected bytes, such as
    // competitor 0xFFFFFFFF and position 0xFFFF, are therefore the defaults of a new cell.
    row.GetMainCell().SetRunId(0x20000001);
    row.GetMainCell().SetText("total");
    auto* cell = new CBaseMergeCell;
    cell->SetRunId(0x40000001);
    cell->SetSecondId(0x17);
    cell->SetRank(3);
    cell->SetText("heat");
    row.GetCells().Add(cell);
    row.SetRegistration("R");
    row.SetNumber("7");
    row.SetClass("C");
    row.SetPoints(25.0);
    row.SetComment("x");
    row.SetStatus(0);
    row.SetTransponders({0, 5});
    // Builds the form of one cell, used for the main cell and for the listed one. The parameters
    // are the values in which the two differ; the rest are defaults, and a changed default in the
    // cell has to be changed here too.
    const auto cellBytes = [](uint32_t source, uint32_t competitor, uint16_t position,
                              const std::string& text) {
        // The largest signed 64-bit value, which a new cell holds in its three 64-bit fields. It
        // tells an unset value from a real 0.
        const uint64_t none = 0x7FFFFFFFFFFFFFFF;
        return Bytes()
            .U32(source)
            .U32(competitor)
            .U16(position)
            .U64(none)
            .U16(0)
            .D(0)
            .U64(none)
            .U16(0)
            .D(0)
            .U16(0)
            .U64(none)
            .D(0)
            .D(0)
            .S(text)
            .Get();
    };
    // The main cell stands directly in the row without a count, while the other cells follow as a
    // counted list. Registration, number and class come after the cells, in an order unlike the
    // competitor's.
    const std::string bytes = Bytes()
                                  .U32(5)
                                  .U16(2)
                                  .U8(1)
                                  .U64(1000)
                                  .U64(200)
                                  .Raw(cellBytes(0x20000001, 0xFFFFFFFF, 0xFFFF, "total"))
                                  .U32(1)
                                  .Raw(cellBytes(0x40000001, 0x17, 3, "heat"))
                                  .S("R")
                                  .S("")
                                  .S("7")
                                  .S("")
                                  .S("")
                                  .S("C")
                                  .D(25.0)
                                  .S("x")
                                  .U8(0)
                                  .U32(2)
                                  .U32(0)
                                  .U32(5)
                                  .U32(0)
                                  .U32(0)
                                  .Get();
    EXPECT_EQ(Written(row), bytes);
    CBaseMergeRow read;
    // Two cells are held before a form with one is read: appending would give 3 and filling in
    // place would leave 2, so a count of 1 proves replacement.
    read.GetCells().Add(new CBaseMergeCell);
    read.GetCells().Add(new CBaseMergeCell);
    ASSERT_TRUE(ReadFrom(bytes, kDataVersion, read));
    // The cells read replace those held; the transponder 0 stays in a row.
    EXPECT_EQ(read.GetCells().GetCount(), 1u);
    EXPECT_EQ(read.GetTransponders(), (std::vector<uint32_t>{0, 5}));
    EXPECT_EQ(Written(read), bytes);
    // Read again at a version whose statuses are renumbered, to check that 0 also stays 0 in a row
    // and that the row layout is the same there.
    ASSERT_TRUE(ReadFrom(bytes, 0x05080000, read));
    EXPECT_EQ(read.GetStatus(), 0);
}

TEST(StoredFormsTest, TimelinesSectionsAndTrackRecords) {
    CBaseTimeline timeline;
    timeline.SetId(0x0101);
    timeline.SetFlags(0x08);
    timeline.SetName("Finish");
    timeline.SetShortName("FL");
    timeline.SetOrder(1);
    timeline.SetDistanceFromSf(0.5);
    const std::string timelineBytes =
        Bytes().U32(0x0101).U8(0x08).S("Finish").S("FL").U8(1).D(0.5).D(0).D(0).Get();
    EXPECT_EQ(Written(timeline), timelineBytes);
    CBaseTimeline readTimeline;
    ASSERT_TRUE(ReadFrom(timelineBytes, 0x03020000, readTimeline));
    // Stored as 0x08, read at 3.2.0 as 0x08 | 0x04 = 0x0C: the reader sets a bit that the older
    // form did not have.
    EXPECT_EQ(readTimeline.GetFlags(), 0x0C);

    CBaseSection section;
    section.SetId(2);
    section.SetFlags(1);
    section.SetName("S1");
    section.SetLength(850.0);
    section.SetEntryTimelineId(0x0101);
    section.SetExitTimelineId(0x0102);
    section.SetOrder(1);
    section.SetStopTimeout(5000000);
    // The fields shared by the three section layouts tried below. They differ in what follows: the
    // width of the timeline ids and whether a stop timeout is stored.
    const std::string head = Bytes().U8(2).U8(1).S("S1").S("").D(850.0).Get();
    const std::string sectionBytes =
        Bytes().Raw(head).U32(0x0101).U32(0x0102).U8(1).U64(5000000).Get();
    EXPECT_EQ(Written(section), sectionBytes);
    CBaseSection older;
    ASSERT_TRUE(ReadFrom(Bytes().Raw(head).U32(0x0101).U32(0x0102).U8(1).Get(), 0x0302028A, older));
    // This layout ends before the timeout, so the section keeps its default. Comparing with a new
    // section instead of a number keeps the test valid if the default changes.
    EXPECT_EQ(older.GetStopTimeout(), CBaseSection().GetStopTimeout());
    ASSERT_TRUE(ReadFrom(sectionBytes, 0x0302028B, older));
    EXPECT_EQ(older.GetStopTimeout(), 5000000);
    CBaseSection oldest;
    // Before 3.2.0 the timeline ids take one byte each, here 3 and 4, followed by the order 2.
    // Reading them as 32-bit words would run past the end of these bytes.
    ASSERT_TRUE(ReadFrom(Bytes().Raw(head).U8(3).U8(4).U8(2).Get(), 0x0301FFFF, oldest));
    EXPECT_EQ(oldest.GetEntryTimelineId(), 3u);
    EXPECT_EQ(oldest.GetExitTimelineId(), 4u);

    CBaseTrackRecord record;
    record.SetId(1);
    record.SetFlags(2);
    record.SetClass("MX1");
    record.SetLapTime(61000000);
    // The date is a 64-bit value here; this number would not fit the 32-bit word that holds a
    // run's date.
    record.SetDate(1700000000000000);
    record.SetComment("new");
    EXPECT_EQ(Written(record),
              Bytes().U32(1).U8(2).S("MX1").U64(61000000).U64(1700000000000000).S("new").Get());
}

TEST(StoredFormsTest, TranslationsAndChampionshipsWithOlderTextsConverted) {
    CBaseTxTranslation translation;
    translation.SetId(12);
    translation.SetText("Car 12");
    EXPECT_EQ(Written(translation), Bytes().U32(12).S("Car 12").Get());
    CBaseTxTranslation old;
    // "Müller" in windows-1252, written before texts were UTF-8.
    ASSERT_TRUE(ReadFrom(Bytes().U32(3).S("M\xFCller").Get(), 0x04FFFFFF, old));
    EXPECT_EQ(old.GetText(), "M\xC3\xBCller");

    CBaseChampionship championship;
    championship.SetId(4);
    championship.SetDefinition("<c/>");
    championship.SetText2("a");
    championship.SetText3("b");
    const std::string bytes = Bytes().U32(4).U8(0).S("<c/>").S("a").S("b").Get();
    EXPECT_EQ(Written(championship), bytes);
    CBaseChampionship read;
    // The byte after the id is 9 here but is written as 0 again, so its stored value is taken and
    // dropped.
    ASSERT_TRUE(ReadFrom(Bytes().U32(4).U8(9).S("<c/>").S("a").S("b").Get(), kDataVersion, read));
    EXPECT_EQ(Written(read), bytes);
}

TEST(StoredFormsTest, AFieldDefinitionInItsFileForms) {
    CDMField field("Weather", "lgHeader_Weather", 80, 20, 1, 7);
    field.AddChoice("Dry");
    field.AddChoice("Wet");
    field.SetFlags(1);
    const std::string bytes = Bytes()
                                  .U32(0)
                                  .S("Weather")
                                  .S("lgHeader_Weather")
                                  .U32(80)
                                  .U8(20)
                                  .U8(1)
                                  .U32(7)
                                  .U8(1)
                                  .U32(2)
                                  .S("Dry")
                                  .S("Wet")
                                  .Get();
    CVxBuffer buffer(64);
    field.WriteToFile(buffer);
    EXPECT_EQ(Content(buffer), bytes);

    // Before 1.0.0: no caption key and no width; they keep their defaults.
    CDMField oldest;
    // With just one size byte in this layout, the 10 goes to the second size and the first keeps
    // its default of 50.
    CVxBuffer old = Buffer(Bytes().U32(5).S("Class").U8(10).U8(0).U32(0).U32(0).Get());
    ASSERT_TRUE(oldest.ReadFromFile(old, 0x00FFFFFF));
    EXPECT_EQ(oldest.GetFieldName(), "Class");
    EXPECT_EQ(oldest.GetCaption(), "");
    EXPECT_EQ(oldest.GetSize1(), 50);
    EXPECT_EQ(oldest.GetSize2(), 10);

    // The same layout without the flags byte between the 7 and the choice count. A reader that
    // took a flag here would have three bytes left for the four-byte count.
    const std::string withoutFlag =
        Bytes().U32(0).S("W").S("c").U32(80).U8(20).U8(1).U32(7).U32(0).Get();
    CDMField before;
    CVxBuffer b1 = Buffer(withoutFlag);
    ASSERT_TRUE(before.ReadFromFile(b1, 0x03000192));
    EXPECT_EQ(before.GetFlags(), 0);
    // ReadFromFile is called directly, without the position check of ReadFrom, so the end is
    // checked by hand.
    EXPECT_EQ(b1.GetPosition(), withoutFlag.size());
    CDMField after;
    CVxBuffer b2 = Buffer(bytes);
    ASSERT_TRUE(after.ReadFromFile(b2, 0x03000193));
    EXPECT_EQ(after.GetFlags(), 1);
    EXPECT_EQ(after.GetChoices(), (std::vector<std::string>{"Dry", "Wet"}));

    // A cut form is refused.
    CDMField cut;
    // Two bytes less cut into the last choice, "Wet", while the count still promises two choices.
    // The refusal has to come from the text itself running out.
    CVxBuffer b3 = Buffer(bytes.substr(0, bytes.size() - 2));
    EXPECT_FALSE(cut.ReadFromFile(b3, kDataVersion));
}

TEST(StoredFormsTest, ChoiceTextsAreEditedOnlyInsideTheList) {
    CDMField field;
    EXPECT_EQ(field.GetSize1(), 50);
    EXPECT_EQ(field.GetSize2(), 30);
    field.AddChoice("Dry");
    // With one choice held, index 1 is the first one outside the list. It is ignored and does not
    // append, so choices are added through AddChoice.
    field.SetChoice(size_t{1}, "Wet");
    EXPECT_EQ(field.GetChoices(), std::vector<std::string>{"Dry"});
    field.SetChoice(size_t{0}, "Damp");
    EXPECT_EQ(field.GetChoices(), std::vector<std::string>{"Damp"});
}

TEST(StoredFormsTest, AListCountLargerThanTheDataIsRefusedBeforeAnythingIsMade) {
    // The count claims 2,147,483,647 competitors with four bytes of data behind it. Trusting it
    // would mean reserving or looping for all of them before the end of the data is noticed.
    CVxBuffer buffer = Buffer(Bytes().U32(0x7FFFFFFF).U32(1).Get());
    StoredReading reading;
    std::vector<std::unique_ptr<CBaseCompetitor>> competitors;
    size_t made = 0;
    // The factory counts its calls, so the test can tell a refusal before the first record from
    // one that comes after a record was made and failed to read.
    EXPECT_FALSE(ReadStoredList(buffer, reading, competitors, [&made] {
        ++made;
        return std::make_unique<CBaseCompetitor>();
    }));
    EXPECT_EQ(made, 0u);
    EXPECT_FALSE(reading.refusal.empty());
}

}  // namespace
