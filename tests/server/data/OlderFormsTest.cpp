// The layouts of older releases, each written here field by field from its layout table and
// read: competitors of every layout, timelines, track heads, merge cells and rows, and merges;
// their edge values, the text conversion of releases before UTF-8, and every record cut short
// refused. Older track and merge files go through the real data manager and are saved in the
// current layout.
#include "server/data/OlderForms.h"

#include "core/model/BaseAnnouncement.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseMerge.h"
#include "core/model/BaseMergeCell.h"
#include "core/model/BaseMergeRow.h"
#include "core/model/BaseSection.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrack.h"
#include "server/data/DMAnnouncementContainer.h"
#include "server/data/DMCompetitorContainer.h"
#include "server/data/DMEvent.h"
#include "server/data/DMEventList.h"
#include "server/data/DMMerge.h"
#include "server/data/DMMergeList.h"
#include "server/data/DMTrack.h"
#include "server/data/DMTrackList.h"
#include "tests/server/data/DataManagerHarness.h"
#include "tests/server/data/LayoutBytes.h"
#include "tests/server/data/OlderLayoutFixtures.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The cases sit on the versions where the stored form changes, with some on the last version of a
// layout, so an off-by-one in a version check shows up. A version packs major and minor into one
// byte each and the build into the low 16 bits: 0x030101C5 is 3.1.453 and 0x0302028F is 3.2.655.
TEST(OlderFormsTest, CompetitorsOfEveryLaterLayout) {
    struct Case {
        const char* layout;
        uint32_t version;
        uint8_t status;  // the stored 5 in this release's numbering
    };
    // The stored status is 5 in each case. Below 5.0.0 it has to climb past two inserted codes and
    // reads 7; from 5.0.0 up to 0x0507FFFF it climbs past one and reads 6.
    const Case cases[] = {
        {"C3", 0x02020000, 7},     {"C3 last", 0x0300FFFF, 7}, {"C4", 0x03010000, 7},
        {"C5", 0x030101C5, 7},     {"C6", 0x030101C9, 7},      {"C7", 0x0301021B, 7},
        {"C7 grid", 0x0302028C, 7}, {"C7 tail", 0x0302028D, 7}, {"C8", 0x0302028F, 7},
        {"C9", 0x03020292, 7},     {"C10", 0x03020293, 7},     {"C11", 0x04000000, 7},
        {"C11 last", 0x04020000, 7}, {"C12", 0x04020001, 7},   {"C12 5.0", 0x05000000, 6},
        {"C12 last", 0x0507FFFF, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        const std::string bytes = LaterCompetitor(c.version);
        CBaseCompetitor read;
        // The last argument is the number of texts the reader must deliver. The record holds one,
        // "Team A", so asking for 3 pads the list with two empty strings; without the argument the
        // list keeps its stored length, as the tests further down rely on.
        ASSERT_TRUE(ReadAt(bytes, c.version, read, 3));
        EXPECT_EQ(read.GetId(), 0x17u);
        EXPECT_EQ(read.GetRegistration(), "REG-1");
        EXPECT_EQ(read.GetComment(), "fast");
        // From 3.2.659 on the second number is expected with bit 0x20000000 set; before that it
        // reads as plain 0x42. The first number, 1234567, is the same in both ranges.
        const uint32_t second = c.version < 0x03020293 ? 0x42 : 0x20000042;
        EXPECT_EQ(read.GetTransponders(), (std::vector<uint32_t>{1234567, second}));
        EXPECT_EQ(read.GetDriverNames(), (std::vector<std::string>{"Ann", "Bo"}));
        EXPECT_EQ(read.GetTexts(), (std::vector<std::string>{"Team A", "", ""}));
        EXPECT_EQ(read.GetHidden(), 1);
        EXPECT_EQ(read.GetNumber(), "42");
        EXPECT_EQ(read.GetClass(), "MX2");
        EXPECT_EQ(read.GetStartPosition(), 3);
        // Fields that a layout does not store must keep their empty value instead of picking up
        // neighbouring bytes: the grid comment arrives with 3.2.652, the position correction with
        // 3.1.457 and the minimum lap time with 3.1.453.
        EXPECT_EQ(read.GetGridComment(), c.version >= 0x0302028C ? "row 2" : "");
        EXPECT_EQ(read.GetStatus(), c.status);
        EXPECT_EQ(read.GetDriverRegistration(), "DR-9");
        EXPECT_EQ(read.GetFullName(), "Eva Lind");
        EXPECT_EQ(read.GetPoints(), 12.5);
        EXPECT_EQ(read.GetCorrectionTotalTime(), -2'000'000);
        EXPECT_EQ(read.GetCorrectionLaps(), 2);
        EXPECT_EQ(read.GetCorrectionBestLapTime(), 500'000);
        EXPECT_EQ(read.GetCorrectionPoints(), 1.5);
        EXPECT_EQ(read.GetCorrectionPosition(), c.version >= 0x030101C9 ? 4 : 0);
        EXPECT_EQ(read.GetMinimumLapTime(), c.version >= 0x030101C5 ? 60'000'000 : 0);
        // The helper is generic over the record type, so it gets a factory for a blank object and
        // the reader to run on it. The other tests pass the same pair for their own types.
        ExpectEveryCutRefused(
            bytes, c.version, [] { return std::make_unique<CBaseCompetitor>(); },
            [](CVxBuffer& b, StoredReading& r, CBaseCompetitor& x) { return ReadStored(b, r, x); });
    }
}

// Releases of 1.x stored a plain number where later ones have registration texts. The number 17
// becomes "C17" for the competitor and "D17" for the driver, so the two registrations stay
// distinct though they come from one value.
TEST(OlderFormsTest, TheOldestCompetitorTakesItsRegistrationsFromItsNumber) {
    // Near the end stand the number 17, a count of 2 with transponders 77 and 0, and a count of 6
    // with the texts. The first four texts are number, first name, last name and class; what
    // follows them is the free texts. The string "skipped" must be stepped over by its stored
    // length, or the fields behind it shift.
    const std::string bytes = LayoutBytes()
                                  .U32(5)
                                  .U8(1)
                                  .I32(0)
                                  .I32(0)
                                  .I32(0)
                                  .U32(0)
                                  .U8(0)
                                  .I16(0)
                                  .S("skipped")
                                  .U32(0)
                                  .U32(0)
                                  .U32(17)
                                  .U32(2)
                                  .U32(77)
                                  .U32(0)
                                  .U32(6)
                                  .S("9")
                                  .S("Tom")
                                  .S("Gate$")
                                  .S("Open")
                                  .S("x1")
                                  .S("x2")
                                  .Get();
    CBaseCompetitor read;
    ASSERT_TRUE(ReadAt(bytes, 0x01050000, read));
    EXPECT_EQ(read.GetId(), 5u);
    EXPECT_EQ(read.GetHidden(), 1);
    EXPECT_EQ(read.GetRegistration(), "C17");
    EXPECT_EQ(read.GetDriverRegistration(), "D17");
    // Two transponders are stored, 77 and 0. A zero means an empty slot and is dropped, so one
    // number is left.
    EXPECT_EQ(read.GetTransponders(), (std::vector<uint32_t>{77}));
    EXPECT_EQ(read.GetNumber(), "9");
    EXPECT_EQ(read.GetFirstName(), "Tom");
    // The stored last name "Gate$" is a special value that the reader replaces with
    // "ClassCompetitor"; the first name "Tom" beside it is kept.
    EXPECT_EQ(read.GetLastName(), "ClassCompetitor");
    EXPECT_EQ(read.GetClass(), "Open");
    // Six stored texts less the four taken for number, names and class leave "x1" and "x2". No
    // text count was asked for, so nothing is padded.
    EXPECT_EQ(read.GetTexts(), (std::vector<std::string>{"x1", "x2"}));
    ExpectEveryCutRefused(
        bytes, 0x01050000, [] { return std::make_unique<CBaseCompetitor>(); },
        [](CVxBuffer& b, StoredReading& r, CBaseCompetitor& x) { return ReadStored(b, r, x); });
}

// The status codes of this layout are not a shifted form of today's but need a table: 0 and 1 both
// become 0, 3 becomes 5, and 2 becomes 8. A reader that applied the later "raise past the inserted
// ones" rule here would give wrong results.
TEST(OlderFormsTest, SecondLayoutCompetitorsTakeTheirLastDriverAndRenumberTheStatus) {
    // The stored status code, then in this release's numbering.
    const std::pair<uint8_t, uint8_t> statuses[] = {{0, 0}, {1, 0}, {2, 8}, {3, 5},
                                                    {4, 9}, {5, 10}, {6, 11}};
    // Both versions share the layout except for the points: 2.0.0 yields 9.0, while 2.1.391
    // (0x02010187) also yields the fraction, 9.5.
    for (const uint32_t version : {0x02000000u, 0x02010187u}) {
        for (const auto& [code, status] : statuses) {
            // The version is printed in decimal when a case fails: 33554432 is 2.0.0 and 33620359
            // is 2.1.391.
            SCOPED_TRACE(std::to_string(version) + " code " + std::to_string(code));
            const std::string bytes = SecondLayoutCompetitor(version, code);
            CBaseCompetitor read;
            ASSERT_TRUE(ReadAt(bytes, version, read));
            // An id above 0xFFFF shows that the full 32 bits are read and kept, not just the low
            // half.
            EXPECT_EQ(read.GetId(), 0x10002u);
            EXPECT_EQ(read.GetRegistration(), "REG");
            EXPECT_EQ(read.GetComment(), "note");
            EXPECT_EQ(read.GetTransponders(), (std::vector<uint32_t>{88}));
            EXPECT_EQ(read.GetNumber(), "7");
            EXPECT_EQ(read.GetClass(), "Pro");
            EXPECT_EQ(read.GetStartPosition(), 4);
            EXPECT_EQ(read.GetStatus(), status);
            EXPECT_EQ(read.GetDriverRegistration(), "D-B");
            EXPECT_EQ(read.GetFirstName(), "B");
            EXPECT_EQ(read.GetLastName(), "Two");
            EXPECT_EQ(read.GetTexts(), (std::vector<std::string>{"t2", "t3", "v1"}));
            EXPECT_EQ(read.GetPoints(), 9.0 + (version >= 0x02010187 ? 0.5 : 0.0));
        }
    }
    ExpectEveryCutRefused(
        SecondLayoutCompetitor(0x02000000, 2), 0x02000000,
        [] { return std::make_unique<CBaseCompetitor>(); },
        [](CVxBuffer& b, StoredReading& r, CBaseCompetitor& x) { return ReadStored(b, r, x); });
}

// Codes were inserted into the status list twice, so a stored code must be raised once for each
// insertion at or below it. The helper does one such step; the rest of the test checks the steps
// combined, with codes from before and after 5.0.0.
TEST(OlderFormsTest, StatusesMoveUpPastTheInsertedOnes) {
    EXPECT_EQ(RaiseIfAtLeast(4, 5), 4);
    EXPECT_EQ(RaiseIfAtLeast(5, 5), 6);
    // The sum is kept in 8 bits, so 255 + 1 wraps to 0. The wrap is the agreed result for a byte
    // that holds no valid code.
    EXPECT_EQ(RaiseIfAtLeast(255, 5), 0);
    // Status 4 of 5.3.0 is 5 today; status 5 of 4.9.0 is 7.
    LayoutBytes c12;
    std::string bytes = LaterCompetitor(0x05030000);
    // The status byte stands right before the driver registration. Searching finds the first
    // letter of "DR-9"; going back 4 bytes for its length prefix and 1 more for the status itself
    // gives the offset 5.
    const size_t statusAt = LaterCompetitor(0x05030000).find("DR-9") - 5;
    bytes[statusAt] = 4;
    CBaseCompetitor read;
    ASSERT_TRUE(ReadAt(bytes, 0x05030000, read));
    EXPECT_EQ(read.GetStatus(), 5);
    // The same object is read into again, so a second read must overwrite the earlier status 5
    // rather than leave it or build on it.
    ASSERT_TRUE(ReadAt(LaterCompetitor(0x04090000), 0x04090000, read));
    EXPECT_EQ(read.GetStatus(), 7);
}

// A text byte such as 0xE9 has a meaning only together with a code page. Records before 5.0.0 are
// converted to UTF-8 from the page given to the reader, while later records hold UTF-8 already and
// must pass through unchanged; converting them again would turn one accented letter into two wrong
// ones.
TEST(OlderFormsTest, TextsBeforeUtf8AreConvertedFromTheDataCodePage) {
    std::string bytes = LaterCompetitor(0x04020001);
    const size_t at = bytes.find("Lind");
    // The replacement starts 4 bytes before the text, so that the length prefix changes along with
    // it: 4 prefix bytes and the 4 letters of "Lind" give way to a prefix of 1 and one letter, 5
    // bytes in all. Replacing just the letters would leave a length of 4 and shift what follows.
    bytes.replace(at - 4, 8, LayoutBytes().S("\xE9").Get());
    CBaseCompetitor read;
    // The -1 leaves the number of texts as stored; 1252 is the code page in which 0xE9 is the
    // letter that UTF-8 writes as C3 A9.
    ASSERT_TRUE(ReadAt(bytes, 0x04020001, read, -1, 1252));
    EXPECT_EQ(read.GetLastName(), "\xC3\xA9");
    std::string current = LaterCompetitor(0x05000000);
    current.replace(current.find("Lind") - 4, 8, LayoutBytes().S("\xC3\xA9").Get());
    // The code page is passed here as well, to show that the version decides about conversion and
    // not the presence of a page.
    ASSERT_TRUE(ReadAt(current, 0x05000000, read, -1, 1252));
    EXPECT_EQ(read.GetLastName(), "\xC3\xA9");
}

// Older timelines carry a kind where newer ones have an id. Kind 3, the pit lane, becomes id 1025,
// and kinds 0 and 1 become 257. From 3.0.0 on the line also gets a fixed name, short name and
// drawing position; 2.x lines keep their stored name and stay at position 0.
TEST(OlderFormsTest, TimelinesOfOlderTracksBecomeTheStartFinishLines) {
    struct Case {
        const char* name;
        uint32_t version;
        uint8_t kind;
        uint32_t id;
        const char* expectedName;
        const char* shortName;
        double y;
    };
    const Case cases[] = {
        {"T2 pit lane", 0x03010000, 3, 1025, "Start/Finish Pits", "S/F Pit", 54.0},
        {"T2 track", 0x03010000, 1, 257, "Start/Finish", "S/F", 74.0},
        {"T1 pit lane", 0x02010000, 3, 1025, "Line", "", 0.0},
        {"T1 track", 0x02010000, 0, 257, "Line", "", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutBytes b;
        b.U8(6).U8(0x08).S("Line");
        // The field between the name and the kind is 4 bytes wide from 3.0.0 on and 1 byte before.
        // Reading the wrong width would take the kind from the wrong place, and with it the id.
        if (c.version >= 0x03000000) {
            b.U32(0);
        } else {
            b.U8(0);
        }
        b.U8(c.kind).U8(2).D(150.0);
        const std::string bytes = b.Get();
        CVxBuffer buffer = Buffer(bytes);
        // The reading holds the record's version, the code page for its texts, the number of texts
        // to deliver (-1 for as many as stored) and the refusal message, which starts empty.
        StoredReading reading{c.version, 1252, -1, {}};
        CBaseTimeline timeline;
        // The stored index comes back beside the timeline because the timeline's own id is derived
        // from its kind. Sections of the same track name their timelines by this index, so the
        // caller needs it to translate them.
        uint8_t index = 0;
        ASSERT_TRUE(ReadOlderTimeline(buffer, reading, timeline, index));
        EXPECT_EQ(buffer.GetPosition(), bytes.size());
        EXPECT_EQ(index, 6);
        EXPECT_EQ(timeline.GetId(), c.id);
        EXPECT_EQ(timeline.GetName(), c.expectedName);
        EXPECT_EQ(timeline.GetShortName(), c.shortName);
        EXPECT_EQ(timeline.GetXPos(), c.version >= 0x03000000 ? 43.0 : 0.0);
        EXPECT_EQ(timeline.GetYPos(), c.y);
        // A pit line is a lap line too.
        EXPECT_EQ(timeline.GetFlags(), 0x08 | 0x04);
        EXPECT_EQ(timeline.GetOrder(), 2);
        EXPECT_EQ(timeline.GetDistanceFromSf(), 150.0);
        ExpectEveryCutRefused(
            bytes, c.version, [] { return std::make_unique<CBaseTimeline>(); },
            [](CVxBuffer& b, StoredReading& r, CBaseTimeline& t) {
                // The index is of no interest to this check, yet the reader needs somewhere to put
                // it.
                uint8_t i = 0;
                return ReadOlderTimeline(b, r, t, i);
            });
    }
}

// A track head of 2.0.0 to 3.1.x.
std::string OlderTrackHead(uint32_t id, const std::vector<std::string>& texts,
                           uint32_t separation, uint32_t timeout) {
    LayoutBytes b;
    b.U32(id).U32(0).U8(0).S("Ring").S("Town").D(2500.0).D(12.0).U32(separation).U32(timeout);
    // The 3 is the number of decimals. The count of texts comes directly before the texts, so an
    // empty list is stored as a bare 0.
    b.I16(0).I16(0).U8(3).U32(0).U32(static_cast<uint32_t>(texts.size()));
    for (const std::string& text : texts) {
        b.S(text);
    }
    return b.Get();
}

// The unit of length has no field of its own in these heads: it is the first text. The reader
// takes it off the list to set the miles flag, and what remains are the real texts.
TEST(OlderFormsTest, OlderTrackHeadsTakeMilesFromTheFirstTextAndPhotocellsInTenths) {
    const std::string bytes = OlderTrackHead(4, {"Miles", "North"}, 2500, 50000);
    CVxBuffer buffer = Buffer(bytes);
    StoredReading reading{0x02010000, 1252, 2, {}};
    CBaseTrack track;
    ASSERT_TRUE(ReadOlderTrackHead(buffer, reading, track));
    EXPECT_EQ(buffer.GetPosition(), bytes.size());
    EXPECT_EQ(track.GetId(), 4u);
    EXPECT_TRUE(track.IsMiles());
    EXPECT_EQ(track.GetName(), "Ring");
    EXPECT_EQ(track.GetVenue(), "Town");
    EXPECT_EQ(track.GetLength(), 2500.0);
    EXPECT_EQ(track.GetRemoteStartLength(), 12.0);
    // The stored 2500 and 50000 are tenths before 3.0.0 and are divided by ten, to 250 and 5000.
    EXPECT_EQ(track.GetPhotocellSeparation(), 250u);
    EXPECT_EQ(track.GetPhotocellTimeout(), 5000u);
    EXPECT_EQ(track.GetDecimals(), 3);
    // Of the stored "Miles" and "North" the first is used up as the unit; the second moves to the
    // front, and one empty text fills the list to the 2 asked for.
    EXPECT_EQ(track.GetTexts(), (std::vector<std::string>{"North", ""}));

    // From 3.0.0 on the photocell values are milliseconds already; other units keep metres.
    const std::string later = OlderTrackHead(4, {"Meters"}, 250, 5000);
    CVxBuffer laterBuffer = Buffer(later);
    StoredReading laterReading{0x03000000, 1252, -1, {}};
    CBaseTrack laterTrack;
    ASSERT_TRUE(ReadOlderTrackHead(laterBuffer, laterReading, laterTrack));
    EXPECT_FALSE(laterTrack.IsMiles());
    EXPECT_EQ(laterTrack.GetPhotocellSeparation(), 250u);
    // "Meters" is taken off the list too, though it leaves the miles flag unset. Keeping it would
    // show the unit as a text of the track.
    EXPECT_TRUE(laterTrack.GetTexts().empty());

    // Tracks of releases before 2.0.0 cannot be read.
    CVxBuffer oldest = Buffer(bytes);
    // This is the highest version number below 2.0.0, so the check sits exactly on the boundary.
    // The bytes themselves are a valid 2.x head, which shows that the version alone causes the
    // refusal.
    StoredReading oldestReading{0x01FFFFFF, 1252, -1, {}};
    CBaseTrack untouched;
    EXPECT_FALSE(ReadOlderTrackHead(oldest, oldestReading, untouched));
    EXPECT_NE(oldestReading.refusal.find("older than any layout"), std::string::npos);
    // A refused read must leave the object as it was made; the name is compared with that of a
    // fresh track because the default is not spelled out here.
    EXPECT_EQ(untouched.GetName(), CBaseTrack().GetName());
    ExpectEveryCutRefused(
        bytes, 0x02010000, [] { return std::make_unique<CBaseTrack>(); },
        [](CVxBuffer& b, StoredReading& r, CBaseTrack& t) { return ReadOlderTrackHead(b, r, t); });
}

// A merge cell before 3.2.619: the row's total, or with the list cell's tail.
std::string OlderCell(uint32_t runId, bool listCell, const std::string& text = "note") {
    // Both forms begin alike, with the counts stored in 32 bits. The first count is 0x10003 so
    // that its upper half is not empty, which lets the test tell a cut to 16 bits from a plain
    // copy.
    LayoutBytes b;
    b.U32(runId).I16(2).I64(1000).I32(0x10003).D(1.5).I64(2000).I32(4).D(2.5).I32(5).I64(3000);
    b.D(3.5);
    if (listCell) {
        // These six texts have no place in today's cell. They still have to be read by their
        // lengths, as the value 4.5 and the cell's own text come after them.
        for (int i = 0; i < 6; ++i) {
            b.S("skip");
        }
        // Past the text come further numbers and a string that the reader must consume without
        // keeping. If they were left in the buffer, the next cell of the row would start in the
        // wrong place.
        b.D(4.5).S(text).U32(2).U32(1).U32(2).U32(1).S("skip");
    }
    return b.Get();
}

// The current cell layout, which merge rows from 3.2.620 on hold.
std::string CurrentCell(uint32_t runId) {
    // Compared with the older cell, this one has a second id after the run id, stores its counts
    // in 16 bits and ends with the text, with nothing to skip.
    return LayoutBytes()
        .U32(runId)
        .U32(0)
        .I16(1)
        .I64(10)
        .I16(2)
        .D(0.5)
        .I64(20)
        .I16(3)
        .D(1.5)
        .I16(4)
        .I64(30)
        .D(2.5)
        .D(3.5)
        .S("cell")
        .Get();
}

TEST(OlderFormsTest, OlderMergeCellsKeepTheLowHalfOfTheirCounts) {
    CBaseMergeCell cell;
    // 0x0302026A is 3.2.618, the last version for which the fixtures here write the older cell.
    ASSERT_TRUE(ReadAt(OlderCell(0x40000001, true, "\xE9"), 0x0302026A, cell));
    EXPECT_EQ(cell.GetRunId(), 0x40000001u);
    // The older cell has no second id, so the field must keep the value of a new cell. It is
    // compared with a fresh object instead of a number, so that the default may change.
    EXPECT_EQ(cell.GetSecondId(), CBaseMergeCell().GetSecondId());
    EXPECT_EQ(cell.GetRank(), 2);
    EXPECT_EQ(cell.GetTimeA(), 1000);
    // The stored 0x10003 keeps its low 16 bits, which gives 3.
    EXPECT_EQ(cell.GetCountA(), 3);
    EXPECT_EQ(cell.GetValueA(), 1.5);
    EXPECT_EQ(cell.GetTimeB(), 2000);
    EXPECT_EQ(cell.GetCountB(), 4);
    EXPECT_EQ(cell.GetValueB(), 2.5);
    EXPECT_EQ(cell.GetCountC(), 5);
    EXPECT_EQ(cell.GetTimeC(), 3000);
    EXPECT_EQ(cell.GetValueC(), 3.5);
    EXPECT_EQ(cell.GetValueD(), 4.5);
    EXPECT_EQ(cell.GetText(), "\xC3\xA9");
    ExpectEveryCutRefused(
        OlderCell(1, true), 0x030101C5, [] { return std::make_unique<CBaseMergeCell>(); },
        [](CVxBuffer& b, StoredReading& r, CBaseMergeCell& c) { return ReadStored(b, r, c); });
}

// The competitor part of an older merge row.
std::string RowCompetitor(uint32_t v) {
    LayoutBytes b;
    b.S("REG").S("DREG").S("12").S("Ida").S("Berg").S("Open").D(25.0).S("ok");
    // The status byte exists from 4.2.2 on and sits between the comment and the transponder count.
    // If it were read for an earlier row, it would take the first byte of that count.
    if (v >= 0x04020002) {
        b.U8(5);
    }
    // Two counted lists close the part: one transponder, 4321, and one text, "club".
    b.U32(1).U32(4321).U32(1).S("club");
    return b.Get();
}

// Three changes fall on different versions: the two times come with 3.1.459, the current cells
// with 3.2.619, and the move of the cell list ahead of the competitor with 3.2.620. Version
// 3.2.619 is therefore a mixture, with new cells in the old order.
std::string OlderRow(uint32_t v) {
    LayoutBytes b;
    b.U32(3).I16(2).U8(1);
    if (v >= 0x030101CB) {
        b.I64(100).I64(200);
    }
    const bool olderCells = v <= 0x0302026A;
    // The cell of the row's total has its fixed place before both the list and the competitor. In
    // the older form it is the short one, without the tail that list cells carry.
    b.Raw(olderCells ? OlderCell(0, false) : CurrentCell(0));
    const std::string cells =
        LayoutBytes()
            .U32(2)
            .Raw(olderCells ? OlderCell(0x40000001, true) : CurrentCell(0x40000001))
            .Raw(olderCells ? OlderCell(0x40000002, true) : CurrentCell(0x40000002))
            .Get();
    // Both orders hold the same bytes in a different sequence, so a reader with the wrong boundary
    // takes a cell count for a text length or the reverse.
    if (v >= 0x0302026C) {
        b.Raw(cells).Raw(RowCompetitor(v));
    } else {
        b.Raw(RowCompetitor(v)).Raw(cells);
    }
    return b.Get();
}

TEST(OlderFormsTest, MergeRowsOfEveryOlderLayout) {
    struct Case {
        const char* layout;
        uint32_t version;
    };
    // The cases cover each boundary used in the row fixture. "MR2 newer cells" is the one version
    // in which the new cells still follow the competitor.
    const Case cases[] = {{"MR1", 0x03010000},     {"MR2", 0x030101CB},
                          {"MR2 newer cells", 0x0302026B}, {"MR3", 0x0302026C},
                          {"MR3 last", 0x04020001}, {"MR4", 0x04020002}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        const std::string bytes = OlderRow(c.version);
        CBaseMergeRow row;
        ASSERT_TRUE(ReadAt(bytes, c.version, row, 2));
        EXPECT_EQ(row.GetRowKey(), 3u);
        EXPECT_EQ(row.GetPosition(), 2);
        EXPECT_EQ(row.GetState(), 1);
        // Rows before 3.1.459 have no times. They must read as the "no time" constant and not as
        // 0, which would pass for a real time.
        EXPECT_EQ(row.GetTimeA(), c.version >= 0x030101CB ? 100 : CBaseMergeRow::kNoTime);
        EXPECT_EQ(row.GetTimeB(), c.version >= 0x030101CB ? 200 : CBaseMergeRow::kNoTime);
        ASSERT_EQ(row.GetCells().GetCount(), 2u);
        // The second cell is checked, since its run id is right only if the first one was consumed
        // to its exact end.
        EXPECT_EQ(row.GetCells().GetAt(1)->GetRunId(), 0x40000002u);
        EXPECT_EQ(row.GetRegistration(), "REG");
        EXPECT_EQ(row.GetDriverRegistration(), "DREG");
        EXPECT_EQ(row.GetNumber(), "12");
        EXPECT_EQ(row.GetFullName(), "Ida Berg");
        EXPECT_EQ(row.GetClass(), "Open");
        EXPECT_EQ(row.GetPoints(), 25.0);
        EXPECT_EQ(row.GetComment(), "ok");
        // 5 of 4.2.2 is 7 today; rows before it had no status.
        EXPECT_EQ(row.GetStatus(), c.version >= 0x04020002 ? 7 : 0);
        EXPECT_EQ(row.GetTransponders(), (std::vector<uint32_t>{4321}));
        EXPECT_EQ(row.GetTexts(), (std::vector<std::string>{"club", ""}));
        ExpectEveryCutRefused(
            bytes, c.version, [] { return std::make_unique<CBaseMergeRow>(); },
            [](CVxBuffer& b, StoredReading& r, CBaseMergeRow& x) { return ReadStored(b, r, x); });
    }
}

// A merge before 3.3.0 with one row and, from 3.0.403 on, one announcement.
std::string OlderMerge(uint32_t v, uint32_t id, uint32_t eventId) {
    LayoutBytes b;
    b.U32(id).U32(0).U8(0x02).U32(eventId).S("Final \xE9").U8(4).U32(0);
    // The list of merged runs: a count of 2 and the ids, whose high bits are already part of the
    // stored value.
    b.U32(2).U32(0x40000001).U32(0x40000002);
    // From 3.2.660 on the parameters are stored in the form CParameters writes itself; before that
    // they are a count followed by pairs of name and value. In both, the value has a byte outside
    // ASCII, so the conversion of texts is tested inside the parameters too.
    if (v >= 0x03020294) {
        CParameters parameters;
        parameters.SetString("title", "Gesamt \xE9");
        CVxBuffer buffer(64);
        parameters.Serialize(buffer, false);
        b.Raw(std::string(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetLength()));
    } else {
        b.U32(1).S("title").S("Gesamt \xE9");
    }
    b.U32(1).Raw(OlderRow(v));
    // The announcement's time grew from 32 to 64 bits with 3.2.653. Announcements themselves begin
    // with 3.0.403; an earlier merge ends after its rows without even a count.
    if (v >= 0x0302028D) {
        b.U32(1).U32(0).I64(1'000'000'000).U8(1).S("Protest \xE9");
    } else if (v >= 0x03000193) {
        b.U32(1).U32(0).U32(1000).U8(0).S("Protest \xE9");
    }
    return b.Get();
}

// Ids in these files are plain numbers. The reader adds the kind bits that today's ids carry, to
// the merge and to the event it belongs to, and returns the announcements in a list of their own
// because they are no longer kept in the merge record.
TEST(OlderFormsTest, OlderMergesGetTheirKindBitsAndHandBackTheirAnnouncements) {
    for (const uint32_t version : {0x03000000u, 0x03000193u, 0x03020294u, 0x0302FFFFu}) {
        SCOPED_TRACE(version);
        // The two event ids are "no event" and a real one. 0xFFFFFFFF has to stay as it is, while
        // 3 becomes 0x80000003.
        for (const uint32_t eventId : {0xFFFFFFFFu, 3u}) {
            const std::string bytes = OlderMerge(version, 5, eventId);
            CVxBuffer buffer = Buffer(bytes);
            StoredReading reading{version, 1252, -1, {}};
            CBaseMerge merge;
            std::vector<std::unique_ptr<CBaseAnnouncement>> announcements;
            ASSERT_TRUE(ReadOlderMerge(buffer, reading, merge, announcements));
            EXPECT_EQ(buffer.GetPosition(), bytes.size());
            // The stored 5 gets the merge bit 0x20000000. It is not counted up, unlike the ids of
            // early events.
            EXPECT_EQ(merge.GetId(), 0x20000005u);
            EXPECT_EQ(merge.GetEventId(), eventId == 3 ? 0x80000003u : 0xFFFFFFFFu);
            EXPECT_EQ(merge.GetFlags(), 0x02);
            EXPECT_EQ(merge.GetName(), "Final \xC3\xA9");
            EXPECT_EQ(merge.GetType(), 4);
            EXPECT_EQ(merge.GetRunIds(), (std::vector<uint32_t>{0x40000001, 0x40000002}));
            EXPECT_EQ(merge.GetParameters().GetStringValue("title"), "Gesamt \xC3\xA9");
            // An earlier merge must yield an empty list, and the read must still end exactly at
            // the last byte, as checked above.
            ASSERT_EQ(announcements.size(), version >= 0x03000193 ? 1u : 0u);
            if (!announcements.empty()) {
                EXPECT_EQ(announcements[0]->GetText(), "Protest \xC3\xA9");
            }
        }
    }
    ExpectEveryCutRefused(
        OlderMerge(0x03020294, 5, 3), 0x03020294, [] { return std::make_unique<CBaseMerge>(); },
        [](CVxBuffer& b, StoredReading& r, CBaseMerge& m) {
            std::vector<std::unique_ptr<CBaseAnnouncement>> announcements;
            return ReadOlderMerge(b, r, m, announcements);
        });
}

// An event of the older layouts; from 2.0.0 on it holds one competitor.
std::string OlderEvent(uint32_t v, uint32_t id, uint32_t track, uint32_t parent,
                       const std::string& name = "Cup") {
    LayoutBytes b;
    b.U32(id).U32(0);
    // Releases of 1.x put the flag byte directly before the names and the track after the date;
    // the parent comes last, and just from 1.5.0 on. From 2.0.0 on the track and the parent stand
    // ahead of the names.
    if (v < 0x02000000) {
        b.U8(1).S(name).S("C").U32(1'000'000).U32(0).U32(track);
        if (v >= 0x01050000) {
            b.U32(parent);
        }
    } else {
        b.U8(0x04).U32(track).U32(parent).S(name).S("C");
        // From 3.0.0 on a description and an end date are stored as well. Version 2.x has a single
        // date.
        if (v >= 0x03000000) {
            b.S("about").U32(1'000'000).U32(2'000'000);
        } else {
            b.U32(1'000'000);
        }
        b.U32(0);
    }
    b.U32(2).S("first").S("second");
    if (v >= 0x02000000) {
        // The competitors inside an event follow the event's version: from 2.2.0 on the later
        // competitor layout, before that the second one. The event layout does not change at that
        // point, so the two boundaries have to be checked apart.
        b.U32(1).Raw(v >= 0x02020000 ? LaterCompetitor(v) : SecondLayoutCompetitor(v, 2));
    }
    return b.Get();
}

TEST(OlderFormsTest, OlderEventsTakeTheEventKindAndHandBackTheirCompetitors) {
    struct Case {
        const char* layout;
        uint32_t version;
        uint32_t id;
        uint32_t parent;
        uint32_t expectedId;
        uint32_t expectedParent;
        uint32_t expectedTrack;
    };
    // Before 3.0.0 ids are raised by one as well as marked: event 4 becomes 0x80000005, parent 1
    // becomes 0x80000002 and track 2 becomes 3. From 3.0.0 on event 4 becomes 0x80000004 and the
    // track stays 2. A parent of 0xFFFFFFFF means none and is neither raised nor marked.
    const Case cases[] = {
        {"E1 before parents", 0x01000000, 4, 1, 0x80000005, 0xFFFFFFFF, 3},
        {"E1", 0x01050000, 4, 1, 0x80000005, 0x80000002, 3},
        {"E1 without parent", 0x01050000, 4, 0xFFFFFFFF, 0x80000005, 0xFFFFFFFF, 3},
        {"E2", 0x02010187, 4, 1, 0x80000005, 0x80000002, 3},
        {"E2 later competitors", 0x02020000, 4, 0xFFFFFFFF, 0x80000005, 0xFFFFFFFF, 3},
        {"E3", 0x03000000, 4, 1, 0x80000004, 0x80000001, 2},
        {"E3 last", 0x0302FFFF, 4, 0xFFFFFFFF, 0x80000004, 0xFFFFFFFF, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        const std::string bytes = OlderEvent(c.version, c.id, 2, c.parent);
        CVxBuffer buffer = Buffer(bytes);
        StoredReading reading{c.version, 1252, 3, {}};
        CBaseEvent event;
        std::vector<std::unique_ptr<CBaseCompetitor>> competitors;
        // Two text counts are at work: the 3 in the reading is for the event's detail lines, and
        // the 2 passed here is for the texts of its competitors.
        ASSERT_TRUE(ReadOlderEvent(buffer, reading, 2, event, competitors)) << reading.refusal;
        EXPECT_EQ(buffer.GetPosition(), bytes.size());
        EXPECT_EQ(event.GetId(), c.expectedId);
        EXPECT_EQ(event.GetParentId(), c.expectedParent);
        EXPECT_EQ(event.GetTrackId(), c.expectedTrack);
        EXPECT_EQ(event.GetEventName(), "Cup");
        EXPECT_EQ(event.GetShortName(), "C");
        EXPECT_EQ(event.GetDescription(), c.version >= 0x03000000 ? "about" : "");
        EXPECT_EQ(event.GetStartDate(), 1'000'000u);
        // Where one date is stored it serves as start and end alike, so the event lasts one day
        // instead of ending at 0.
        EXPECT_EQ(event.GetEndDate(), c.version >= 0x03000000 ? 2'000'000u : 1'000'000u);
        // The 1.x byte is not a set of flags: its value 1 stands for the deleted flag. From 2.0.0
        // on the byte is taken over unchanged, here 0x04.
        EXPECT_EQ(event.GetFlags(), c.version < 0x02000000 ? CBaseEvent::kFlagDeleted : 0x04);
        EXPECT_EQ(event.GetDetailLines(), (std::vector<std::string>{"first", "second", ""}));
        ASSERT_EQ(competitors.size(), c.version >= 0x02000000 ? 1u : 0u);
        if (!competitors.empty()) {
            EXPECT_EQ(competitors[0]->GetTexts().size(), 2u);
        }
        ExpectEveryCutRefused(
            bytes, c.version, [] { return std::make_unique<CBaseEvent>(); },
            [](CVxBuffer& b, StoredReading& r, CBaseEvent& e) {
                std::vector<std::unique_ptr<CBaseCompetitor>> held;
                return ReadOlderEvent(b, r, -1, e, held);
            });
    }
}

// A competitor database of 1.x: two entries.
std::string FirstDatabase() {
    // An entry is its key, the hidden byte, one transponder, a count of texts and the texts in the
    // order number, first name, last name, class, free texts. The second entry stops after the
    // first name, to show that missing texts are allowed.
    return LayoutBytes()
        .U32(2)
        .U32(17)
        .U8(0)
        .U32(501)
        .U32(5)
        .S("9")
        .S("Tom")
        .S("Lind")
        .S("Open")
        .S("x1")
        .U32(18)
        .U8(1)
        .U32(0)
        .U32(2)
        .S("10")
        .S("Eva")
        .Get();
}

// A competitor database of 2.0 and 2.1: drivers by key, then the entries naming them.
std::string SecondDatabase(uint32_t v) {
    LayoutBytes b;
    // Points are whole numbers in 32 bits before 2.1.400 and doubles from then on. The widths
    // differ by 4 bytes, so the driver's lists behind them are found just when the version check
    // is right.
    const auto points = [&](double value) {
        if (v >= 0x02010190) {
            b.D(value);
        } else {
            b.U32(static_cast<uint32_t>(value));
        }
    };
    b.U32(3);
    b.S("k1").U32(0).S("Ann").S("Berg");
    points(4.0);
    // The first driver has a transponder, 7, and a text, "d1". The text ends up in the
    // competitor's list; the 7 does not appear among the transponders expected for R1.
    b.U32(1).U32(7).U32(1).S("d1");
    // A second driver with the key "k1": its names and points would show up in the result if a
    // later driver replaced an earlier one.
    b.S("k1").U32(0).S("Dup").S("Dup");
    points(1.0);
    b.U32(0).U32(0);
    b.S("k2").U32(0).S("Class").S("Gate$");
    points(0.0);
    b.U32(0).U32(0);
    b.U32(2);
    // R1 has three transponder slots with an empty one in the middle, one text of its own and two
    // driver keys, of which "zz" belongs to no driver in the list above.
    b.S("R1").U32(0).U8(1).S("5").S("Pro").U32(3).U32(11).U32(0).U32(12).U32(1).S("v1");
    b.U32(2).S("k1").S("zz");
    b.S("R2").U32(0).U8(0).S("6").S("Pro").U32(0).U32(0).U32(1).S("k2");
    return b.Get();
}

TEST(OlderFormsTest, OlderCompetitorDatabasesInBothLayouts) {
    {
        const std::string bytes = FirstDatabase();
        CVxBuffer buffer = Buffer(bytes);
        StoredReading reading{0x01050000, 1252, 2, {}};
        std::vector<std::unique_ptr<CBaseCompetitor>> read;
        ASSERT_TRUE(ReadOlderCompetitorDatabase(buffer, reading, read)) << reading.refusal;
        EXPECT_EQ(buffer.GetPosition(), bytes.size());
        ASSERT_EQ(read.size(), 2u);
        // The ids are the positions in the file, from 0, and not the stored keys. The keys 17 and
        // 18 live on in the registrations.
        EXPECT_EQ(read[0]->GetId(), 0u);
        EXPECT_EQ(read[0]->GetRegistration(), "C17");
        EXPECT_EQ(read[0]->GetDriverRegistration(), "D17");
        EXPECT_EQ(read[0]->GetTransponders(), (std::vector<uint32_t>{501}));
        EXPECT_EQ(read[0]->GetNumber(), "9");
        EXPECT_EQ(read[0]->GetFullName(), "Tom Lind");
        EXPECT_EQ(read[0]->GetClass(), "Open");
        EXPECT_EQ(read[0]->GetTexts(), (std::vector<std::string>{"x1", ""}));
        EXPECT_EQ(read[1]->GetId(), 1u);
        EXPECT_EQ(read[1]->GetHidden(), 1);
        // The one transponder slot of this entry holds 0, which means none, so the list is empty
        // rather than holding a zero.
        EXPECT_TRUE(read[1]->GetTransponders().empty());
        EXPECT_EQ(read[1]->GetFirstName(), "Eva");
        // Both stored texts went into number and first name. The list is still filled up to the 2
        // asked for.
        EXPECT_EQ(read[1]->GetTexts(), (std::vector<std::string>{"", ""}));
        ExpectEveryCutRefused(
            bytes, 0x01050000, [] { return std::make_unique<CBaseCompetitor>(); },
            [](CVxBuffer& b, StoredReading& r, CBaseCompetitor&) {
                std::vector<std::unique_ptr<CBaseCompetitor>> held;
                return ReadOlderCompetitorDatabase(b, r, held);
            });
    }
    // The two versions lie on either side of the change in how points are stored, at 2.1.400.
    for (const uint32_t version : {0x02000000u, 0x02010190u}) {
        SCOPED_TRACE(version);
        const std::string bytes = SecondDatabase(version);
        CVxBuffer buffer = Buffer(bytes);
        StoredReading reading{version, 1252, 3, {}};
        std::vector<std::unique_ptr<CBaseCompetitor>> read;
        ASSERT_TRUE(ReadOlderCompetitorDatabase(buffer, reading, read)) << reading.refusal;
        EXPECT_EQ(buffer.GetPosition(), bytes.size());
        ASSERT_EQ(read.size(), 2u);
        EXPECT_EQ(read[0]->GetRegistration(), "R1");
        // The byte stored for R1 is 1, yet the competitor is not hidden, so this byte must not be
        // copied over as the hidden value.
        EXPECT_EQ(read[0]->GetHidden(), 0);
        EXPECT_EQ(read[0]->GetNumber(), "5");
        // The 0 between 11 and 12 is dropped and the order of the others is kept.
        EXPECT_EQ(read[0]->GetTransponders(), (std::vector<uint32_t>{11, 12}));
        // The first driver of a key is kept; keys of no driver are passed over.
        EXPECT_EQ(read[0]->GetDriverRegistration(), "k1");
        EXPECT_EQ(read[0]->GetFullName(), "Ann Berg");
        EXPECT_EQ(read[0]->GetPoints(), 4.0);
        // The competitor's own text comes first, then the driver's, then an empty one to reach the
        // 3 asked for.
        EXPECT_EQ(read[0]->GetTexts(), (std::vector<std::string>{"v1", "d1", ""}));
        // The pair "Class" and "Gate$" stands for no person: the first name is emptied and the
        // last name becomes "ClassCompetitor".
        EXPECT_EQ(read[1]->GetFirstName(), "");
        EXPECT_EQ(read[1]->GetLastName(), "ClassCompetitor");
        ExpectEveryCutRefused(
            bytes, version, [] { return std::make_unique<CBaseCompetitor>(); },
            [](CVxBuffer& b, StoredReading& r, CBaseCompetitor&) {
                std::vector<std::unique_ptr<CBaseCompetitor>> held;
                return ReadOlderCompetitorDatabase(b, r, held);
            });
    }
}

// Older track and merge files loaded by the data manager and written in the current layout.
class OlderDataFolderTest : public DataManagerHarness {
protected:
    // The running manager goes first, then the file is written, then a new manager starts and
    // loads it. A manager still alive while the file is written could put its own data in its
    // place, and a file written after the start would not be loaded by it.
    void RestartWithFile(const std::string& name, const std::string& content) {
        m_manager.reset();
        m_sent.clear();
        WriteFile(DataFile(name), content);
        Start();
    }
    // The list belongs to the current manager. Pointers found through it do not outlive a restart,
    // which is why the tests look their objects up again afterwards.
    CDMTrackList& Tracks() {
        return *static_cast<CDMTrackList*>(m_manager->GetList(CDataManager::ListSlot::Tracks));
    }
    CDMEventList& Events() {
        return *static_cast<CDMEventList*>(m_manager->GetList(CDataManager::ListSlot::Events));
    }
    CDMMergeList& Merges() {
        return *static_cast<CDMMergeList*>(m_manager->GetList(CDataManager::ListSlot::Merges));
    }
};

TEST_F(OlderDataFolderTest, AnOlderTrackFileIsReadWithItsSectionsOnTimelineIds) {
    LayoutBytes file;
    file.U32(0x03010000).U32(1).Raw(OlderTrackHead(4, {"Miles", "North"}, 250, 5000));
    // Two timelines by their indexes, a section from the one to the other, no track records.
    file.U32(2);
    // The fields are index, flags, name, a 32-bit field, kind, order and distance. Index 1 has
    // kind 1 and becomes timeline 257; index 2 below has kind 3 and becomes 1025.
    file.U8(1).U8(0x02).S("Line").U32(0).U8(1).U8(0).D(0.0);
    file.U8(2).U8(0x10).S("Pit").U32(0).U8(3).U8(1).D(80.0);
    // One section, whose last bytes name its entry and exit by timeline index, 1 and 2. Its name
    // holds a byte outside ASCII, so the conversion reaches the sections too.
    file.U32(1).U8(0).U8(0).S("Lap \xE9").S("L").D(2500.0).U8(1).U8(2).U8(0);
    // The count of track records is needed even when it is 0; without it the file would count as
    // cut short.
    file.U32(0);
    RestartWithFile("Tracks.data", file.Get());
    EXPECT_TRUE(Logged("Track data (V3.1.0) will be converted to Unicode"));
    CDMTrack* track = Tracks().Find(4);
    ASSERT_NE(track, nullptr);
    EXPECT_TRUE(track->IsMiles());
    // The older head has no layout files, so the manager fills in the defaults.
    EXPECT_EQ(track->GetLayoutFile(), "Tracks\\defaultsetup.xml");
    EXPECT_EQ(track->GetLayoutText(), "Tracks\\defaulttrackpit.jpg");
    ASSERT_NE(track->FindTimeline(257), nullptr);
    ASSERT_NE(track->FindTimeline(1025), nullptr);
    EXPECT_EQ(track->FindTimeline(1025)->GetShortName(), "S/F Pit");
    CBaseSection* section = track->FindSection(0);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->GetName(), "Lap \xC3\xA9");
    // The stored indexes 1 and 2 have been replaced by the ids their timelines received. Left as
    // they were, they would match no timeline of the track.
    EXPECT_EQ(section->GetEntryTimelineId(), 257u);
    EXPECT_EQ(section->GetExitTimelineId(), 1025u);

    // Saved in the current layout and read back the same.
    ASSERT_TRUE(m_manager->SaveAllLists());
    const std::string saved = ReadFile(DataFile("Tracks.data"));
    // The file starts with its version, so these 4 bytes tell which layout the rest is in.
    // 0x05090000 is 5.9.0.
    EXPECT_EQ(saved.substr(0, 4), U32(0x05090000));
    Restart();
    // The saved texts are UTF-8 and the version says so, so the second start has nothing to
    // convert.
    EXPECT_FALSE(Logged("will be converted to Unicode"));
    track = Tracks().Find(4);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->FindSection(0)->GetExitTimelineId(), 1025u);
    EXPECT_EQ(track->GetLayoutFile(), "Tracks\\defaultsetup.xml");
    ASSERT_TRUE(m_manager->SaveAllLists());
    // Saving what was just loaded must give the same bytes, which shows that nothing is lost or
    // added on the way through the current layout.
    EXPECT_EQ(ReadFile(DataFile("Tracks.data")), saved);
}

TEST_F(OlderDataFolderTest, AnOlderTrackFileCutShortIsRefusedAndKept) {
    LayoutBytes file;
    // The head is complete and announces one timeline, but the file ends after that timeline's
    // index and flags, where its name should start.
    file.U32(0x03010000).U32(1).Raw(OlderTrackHead(4, {}, 250, 5000)).U32(1).U8(1).U8(0);
    RestartWithFile("Tracks.data", file.Get());
    EXPECT_TRUE(Logged("A timeline stored by version 3.1.0 ends early or is damaged"));
    // The track's head could be read, but a track without its timelines must not appear, so the
    // whole record is dropped.
    EXPECT_EQ(Tracks().Find(4), nullptr);
    ASSERT_TRUE(m_manager->SaveAllLists());
    // Saving must not replace a file that could not be loaded: the list in memory is empty, and
    // writing it would destroy the data still on disk.
    EXPECT_EQ(ReadFile(DataFile("Tracks.data")), file.Get());
}

TEST_F(OlderDataFolderTest, AnOlderMergeFileMovesTheAnnouncementsIntoTheStore) {
    const std::string file =
        LayoutBytes().U32(0x03020294).U32(1).Raw(OlderMerge(0x03020294, 5, 0xFFFFFFFF)).Get();
    RestartWithFile("Merges.data", file);
    EXPECT_TRUE(Logged("Merge data (V3.2.660) will be converted to Unicode"));
    CDMMerge* merge = Merges().Find(0x20000005);
    ASSERT_NE(merge, nullptr);
    EXPECT_EQ(merge->GetEventId(), 0xFFFFFFFFu);
    // The merge in the list is just the head; its rows went to the store and are loaded when a
    // client opens the merge.
    EXPECT_EQ(merge->GetRowCount(), 0u);
    ASSERT_TRUE(m_manager->SaveAllLists());
    EXPECT_EQ(ReadFile(DataFile("Merges.data")).substr(0, 4), U32(0x05090000));

    // After a restart the merge opens with the moved announcement.
    Restart();
    Greet(kConsole);
    // Opening the merge is what loads its stored part, so the announcement container can be
    // checked from here on.
    auto reply = Handle(DM_OpenMerge, kConsole, [](CVxBuffer& b) { b.PutUInt32(0x20000005); });
    ASSERT_TRUE(reply);
    merge = Merges().Find(0x20000005);
    ASSERT_NE(merge, nullptr);
    ASSERT_NE(merge->GetAnnouncementContainer(), nullptr);
    ASSERT_EQ(merge->GetAnnouncementContainer()->GetCount(), 1u);
    EXPECT_EQ(merge->GetAnnouncementContainer()->GetFirst()->GetText(), "Protest \xC3\xA9");
}

TEST_F(OlderDataFolderTest, AnOlderEventFileMovesTheCompetitorsIntoTheStore) {
    // The track is 0 and there is no parent. The version is past 3.0.0, so id 4 gets the event bit
    // without being raised.
    const std::string file =
        LayoutBytes().U32(0x03020000).U32(1).Raw(OlderEvent(0x03020000, 4, 0, 0xFFFFFFFF,
                                                            "Coupe \xE9t\xE9")).Get();
    RestartWithFile("Events.data", file);
    EXPECT_TRUE(Logged("Event data (V3.2.0) will be converted to Unicode"));
    CDMEvent* event = Events().Find(0x80000004);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->GetEventName(), "Coupe \xC3\xA9t\xC3\xA9");
    ASSERT_TRUE(m_manager->SaveAllLists());
    EXPECT_EQ(ReadFile(DataFile("Events.data")).substr(0, 4), U32(0x05090000));

    // After a restart the event opens with the moved competitor, in this release's numbering.
    Restart();
    EXPECT_FALSE(Logged("will be converted to Unicode"));
    Greet(kConsole);
    Handle(DM_OpenEvent, kConsole, [](CVxBuffer& b) { b.PutUInt32(0x80000004); });
    event = Events().Find(0x80000004);
    ASSERT_NE(event, nullptr);
    ASSERT_NE(event->GetCompetitorContainer(), nullptr);
    auto& competitors = event->GetCompetitorContainer()->GetCompetitors();
    ASSERT_EQ(competitors.GetCount(), 1u);
    CBaseCompetitor* competitor = competitors.GetFirst();
    EXPECT_EQ(competitor->GetRegistration(), "REG-1");
    // The fixture stores status 5, which is 7 today. A second renumbering on the way through the
    // store would change it again.
    EXPECT_EQ(competitor->GetStatus(), 7);
}

TEST_F(OlderDataFolderTest, StoredCompetitorsOfEventsBeforeUtf8AreStoredAgainInTheCurrentForm) {
    // Events of 3.3 to 4.x kept their competitors in the store already.
    const uint32_t v = 0x04000000;
    CVxBuffer stored(256);
    // The stored object has the form of the list files: the version, a count and the records. It
    // keeps its own version, so it can be older than the file that names its event.
    const std::string value = LayoutBytes().U32(v).U32(1).Raw(LaterCompetitor(v)).Get();
    stored.PutBytes(value.data(), value.size());
    // The key is the word "event" and the id in hexadecimal with its kind bit. The object must be
    // stored before the restart, so that the new manager finds it when it loads event 4.
    ASSERT_TRUE(m_manager->StoreObject("event80000004", stored));
    // In this layout the event record ends without competitors, so they can come from nowhere but
    // the store.
    const std::string event = LayoutBytes()
                                  .U32(4)
                                  .U32(0)
                                  .U8(0)
                                  .U32(0)
                                  .U32(0xFFFFFFFF)
                                  .S("Cup")
                                  .S("C")
                                  .S("")
                                  .U32(1'000'000)
                                  .U32(1'000'000)
                                  .U32(0)
                                  .U32(0)
                                  .Get();
    RestartWithFile("Events.data", LayoutBytes().U32(v).U32(1).Raw(event).Get());
    ASSERT_NE(Events().Find(0x80000004), nullptr);
    ASSERT_TRUE(m_manager->SaveAllLists());
    CVxBuffer again(256);
    ASSERT_EQ(m_manager->LoadStoredObject("event80000004", again),
              CDataManager::StoredObject::Read);
    // The event was not opened in between: loading the older event file and saving is enough to
    // rewrite its stored object under the current version.
    EXPECT_EQ(Bytes(again).substr(0, 4), U32(0x05090000));
    Restart();
    Greet(kConsole);
    Handle(DM_OpenEvent, kConsole, [](CVxBuffer& b) { b.PutUInt32(0x80000004); });
    CDMEvent* opened = Events().Find(0x80000004);
    ASSERT_NE(opened, nullptr);
    ASSERT_NE(opened->GetCompetitorContainer(), nullptr);
    // The rewritten object must still hold the competitor, with status 5 renumbered to 7 exactly
    // once.
    auto& competitors = opened->GetCompetitorContainer()->GetCompetitors();
    ASSERT_EQ(competitors.GetCount(), 1u);
    EXPECT_EQ(competitors.GetFirst()->GetRegistration(), "REG-1");
    EXPECT_EQ(competitors.GetFirst()->GetStatus(), 7);
}

TEST_F(OlderDataFolderTest, StoredRowsAndAnnouncementsOfMergesBeforeUtf8AreStoredAgain) {
    // Merges of 3.3 to 4.x kept their rows and announcements in the store already.
    const uint32_t v = 0x04000000;
    CVxBuffer stored(256);
    const std::string value =
        LayoutBytes().U32(v).U32(0).U32(1).U32(3).I64(5'000'000).U8(0).S("Protest \xE9").Get();
    stored.PutBytes(value.data(), value.size());
    ASSERT_TRUE(m_manager->StoreObject("merge20000005", stored));
    CBaseMerge merge;
    merge.SetId(5);
    merge.SetEventId(0xFFFFFFFF);
    merge.SetName("Series");
    CVxBuffer record(256);
    // The record comes from the current writer but is placed under a 4.0.0 header. That holds as
    // long as the merge record itself has the same layout in both versions.
    WriteStored(record, merge);
    RestartWithFile("Merges.data", LayoutBytes().U32(v).U32(1).Get() + Bytes(record));
    ASSERT_NE(Merges().Find(0x20000005), nullptr);
    ASSERT_TRUE(m_manager->SaveAllLists());
    CVxBuffer again(256);
    ASSERT_EQ(m_manager->LoadStoredObject("merge20000005", again),
              CDataManager::StoredObject::Read);
    const std::string rewritten = Bytes(again);
    EXPECT_EQ(rewritten.substr(0, 4), U32(0x05090000));
    // The version alone would not show that the texts were converted as well, so the UTF-8 form of
    // the announcement is looked for in the rewritten bytes.
    EXPECT_NE(rewritten.find("Protest \xC3\xA9"), std::string::npos);
}

// Between loading and saving, the competitors taken out of an older event file must already be
// available to a client that opens the event. The event is 2.1.391, so its id 4 is raised to
// 0x80000005.
TEST_F(OlderDataFolderTest, AnOlderEventOpenedBeforeTheSaveShowsItsCompetitors) {
    const std::string file =
        LayoutBytes().U32(0x02010187).U32(1).Raw(OlderEvent(0x02010187, 4, 0, 0xFFFFFFFF)).Get();
    RestartWithFile("Events.data", file);
    Greet(kConsole);
    Handle(DM_OpenEvent, kConsole, [](CVxBuffer& b) { b.PutUInt32(0x80000005); });
    CDMEvent* event = Events().Find(0x80000005);
    ASSERT_NE(event, nullptr);
    ASSERT_NE(event->GetCompetitorContainer(), nullptr);
    ASSERT_EQ(event->GetCompetitorContainer()->GetCompetitors().GetCount(), 1u);
    EXPECT_EQ(event->GetCompetitorContainer()->GetCompetitors().GetFirst()->GetLastName(), "Two");
    Handle(DM_CloseEvent, kConsole, [](CVxBuffer& b) { b.PutUInt32(0x80000005); });
    // There is no explicit save before this restart, so closing the event or shutting down must
    // have brought the competitors into the store.
    Restart();
    Greet(kConsole);
    Handle(DM_OpenEvent, kConsole, [](CVxBuffer& b) { b.PutUInt32(0x80000005); });
    event = Events().Find(0x80000005);
    ASSERT_NE(event, nullptr);
    ASSERT_EQ(event->GetCompetitorContainer()->GetCompetitors().GetCount(), 1u);
}

TEST_F(OlderDataFolderTest, AnOlderCompetitorFileBecomesTheStoredDatabaseAndIsKept) {
    const std::string file = LayoutBytes().U32(0x01050000).Raw(FirstDatabase()).Get();
    RestartWithFile("CompetitorSetup.dat", file);
    EXPECT_TRUE(Logged("CompetitorSetup.dat file converted from version: 1.5.0"));
    // A converted file is moved to the backup folder with its bytes unchanged, so it is not
    // converted again at the next start and the original is still at hand.
    EXPECT_FALSE(std::filesystem::exists(DataFile("CompetitorSetup.dat")));
    EXPECT_EQ(ReadFile(DataFile("Backup/CompetitorSetup.dat")), file);
    // The first pass opens the database right after the conversion, the second after a restart,
    // when it has to come from the store.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        Greet(kConsole);
        // The competitor database is kept like the competitors of an event, under the id
        // 0x80000000, which is the event bit with number 0.
        Handle(DM_OpenEvent, kConsole, [](CVxBuffer& b) { b.PutUInt32(0x80000000); });
        CDMEvent* database = Events().Find(0x80000000);
        ASSERT_NE(database, nullptr);
        ASSERT_NE(database->GetCompetitorContainer(), nullptr);
        auto& competitors = database->GetCompetitorContainer()->GetCompetitors();
        ASSERT_EQ(competitors.GetCount(), 2u);
        EXPECT_EQ(competitors.Lookup(0)->GetRegistration(), "C17");
        Handle(DM_CloseEvent, kConsole, [](CVxBuffer& b) { b.PutUInt32(0x80000000); });
        Restart();
    }
}

TEST_F(OlderDataFolderTest, AnOlderCompetitorFileThatFailsStaysAndAStoredDatabaseWins) {
    const std::string cut = LayoutBytes().U32(0x02010190).Raw(SecondDatabase(0x02010190)).Get();
    // The last text is "k2", 4 length bytes and 2 letters. Dropping 3 bytes leaves 3 of the length
    // bytes, so the reader fails at the very last field, after everything else could be read.
    const std::string damaged = cut.substr(0, cut.size() - 3);
    RestartWithFile("Competitors.data", damaged);
    EXPECT_TRUE(Logged("Error loading event data. The competitor database stored by version "
                       "2.1.400 ends early or is damaged"));
    // A file that failed stays where it is and does not go to the backup folder, so a later start
    // can try it again and nothing is lost.
    EXPECT_EQ(ReadFile(DataFile("Competitors.data")), damaged);
    EXPECT_FALSE(std::filesystem::exists(DataFile("Backup/Competitors.data")));

    // Once the database is stored, an older file is kept unread.
    RestartWithFile("Competitors.data", cut);
    // The complete file is converted and moved away, which shows that the failed attempt left no
    // stored database that would have blocked it.
    EXPECT_FALSE(std::filesystem::exists(DataFile("Competitors.data")));
    RestartWithFile("CompetitorSetup.dat", LayoutBytes().U32(0x01050000).Raw(FirstDatabase()).Get());
    EXPECT_TRUE(Logged("is not read: the current file holds the data"));
    EXPECT_TRUE(std::filesystem::exists(DataFile("Backup/CompetitorSetup.dat")));
    Greet(kConsole);
    Handle(DM_OpenEvent, kConsole, [](CVxBuffer& b) { b.PutUInt32(0x80000000); });
    CDMEvent* database = Events().Find(0x80000000);
    ASSERT_NE(database->GetCompetitorContainer(), nullptr);
    // The first competitor is "R1" from the 2.1.400 file. Had the 1.5.0 file been read over it,
    // this would be "C17".
    EXPECT_EQ(database->GetCompetitorContainer()->GetCompetitors().Lookup(0)->GetRegistration(),
              "R1");
}

}  // namespace
