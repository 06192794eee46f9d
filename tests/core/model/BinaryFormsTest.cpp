// Every binary form against a fixture written from its field table: a record reads the fixture
// and writes it back byte for byte, and refuses each short copy of it without changing.
#include "core/model/Base2WayPassing.h"
#include "core/model/BaseAnnouncement.h"
#include "core/model/BaseChampionship.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseField.h"
#include "core/model/BaseMerge.h"
#include "core/model/BaseMergeCell.h"
#include "core/model/BaseMergeRow.h"
#include "core/model/BasePassing.h"
#include "core/model/BaseRange.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseTrack.h"
#include "core/model/BaseTxTranslation.h"
#include "core/model/DMLoopTrigger.h"
#include "core/model/DMPort.h"
#include "core/model/DMTimingRecordA.h"
#include "core/model/DMTimingRecordB.h"
#include "core/model/IOTerminal.h"
#include "core/model/KTXAppliance.h"
#include "core/model/Section.h"
#include "core/model/Timeline.h"
#include "core/model/TrackRecord.h"

#include "core/foundation/VxBuffer.h"
#include "tests/fakes/WireBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A record under test, reached through its reader and writer.
struct Form {
    // Both functions work on the same record, so what write puts out shows what read has changed.
    // They share its ownership, and the record lives as long as the form does.
    std::function<void(CVxBuffer&)> read;
    std::function<void(CVxBuffer&)> write;
};

// Serves records that have one Serialize for both directions, with true to read and false to
// write. The shared pointer is captured by value in both functions, because the factory's own
// pointer is gone once the factory returns.
template <typename T>
Form VxForm(std::shared_ptr<T> record) {
    return Form{[record](CVxBuffer& buffer) { record->Serialize(buffer, true); },
                [record](CVxBuffer& buffer) { record->Serialize(buffer, false); }};
}

// A plain record, with Read and Write.
template <typename T>
Form PlainForm(std::shared_ptr<T> record) {
    return Form{[record](CVxBuffer& buffer) { record->Read(buffer); },
                [record](CVxBuffer& buffer) { record->Write(buffer); }};
}

// One row of the table that drives both tests. The bytes are copied from the fixture constants
// when the table is initialised, and such constants are initialised from top to bottom within a
// source file, so a fixture has to stand above the table.
struct FormCase {
    const char* name;
    Bytes written;   // what the record writes
    // 4 for a track with its 32-bit id, 1 for a section with its one-byte id, 8 for an appliance,
    // and 0 where the record reads its form from the first byte. A wrong number would shift the
    // fields that follow: an id left in would be read as the first of them.
    size_t idBytes;  // how much of it the reader of a message takes before the record reads
    // A record whose id (where it has one) is already the fixture's and whose other fields all
    // differ from the fixture's.
    std::function<Form()> make;
};

Bytes Written(const Form& form) {
    // 64 is less than some fixtures need: the passing takes 80 bytes and still has to come out
    // whole, so the buffer must grow while the record writes.
    CVxBuffer buffer(64);
    form.write(buffer);
    return Content(buffer);
}

// What the record itself reads.
Bytes Body(const FormCase& c) {
    // Drops the id, which the record does not read itself. idBytes must not exceed the length of
    // the fixture, or the range would start behind its end.
    return Bytes(c.written.begin() + c.idBytes, c.written.end());
}

class BinaryFormTest : public ::testing::TestWithParam<FormCase> {};

TEST_P(BinaryFormTest, ReadsTheFixtureAndWritesItBack) {
    const FormCase& c = GetParam();
    const Form form = c.make();
    CVxBuffer buffer = Received(Body(c));
    form.read(buffer);
    ASSERT_FALSE(buffer.Failed());
    // A reader that skipped the last field would not fail, but it would leave bytes behind, and
    // this check would show them.
    EXPECT_EQ(buffer.GetPosition(), buffer.GetLength());
    EXPECT_EQ(Written(form), c.written);
}

// Cuts the form at each possible length, in the middle of numbers and texts as well as between
// them. The 12 bytes of the range give 12 copies, from 0 to 11 bytes, and even the empty one must
// fail. To pass, a record has to hold back or undo what it has read until the whole form has
// proved complete; one that simply stored its fields as they came would differ from its earlier
// bytes.
TEST_P(BinaryFormTest, RefusesEveryShortCopyAndStaysUnchanged) {
    const FormCase& c = GetParam();
    const Bytes body = Body(c);
    for (size_t n = 0; n < body.size(); ++n) {
        // A new record for each length, so a change made by one failed read cannot pass into the
        // snapshot of the next.
        const Form form = c.make();
        const Bytes before = Written(form);
        CVxBuffer buffer = Received(Bytes(body.begin(), body.begin() + n));
        form.read(buffer);
        EXPECT_TRUE(buffer.Failed()) << n << " bytes";
        EXPECT_EQ(Written(form), before) << n << " bytes";
    }
}

const Bytes kRange = WireBytes().U32(100).U32(200).U32(0x5F000001).Get();

// The number of choices comes ahead of the choices themselves and takes 32 bits, though the choice
// and flags fields take one byte. A copy cut inside the third choice must lose the first two as
// well: the field keeps the choices it had.
const Bytes kField = WireBytes()
                         .Text("Weather")    // name
                         .Text("lgWeather")  // caption
                         .I32(60)            // size 1
                         .U8(20)             // size 2
                         .U8(1)              // choice
                         .I32(0x11223344)    // reserved
                         .U8(0x81)           // flags
                         .I32(3)             // number of choices
                         .Text("None")
                         .Text("Sunny")
                         .Text("Rainy")
                         .Get();

const Bytes kTxTranslation = WireBytes().U32(7).Text("Car 7").Get();

const Bytes kChampionship =
    WireBytes().U32(42).Text("<championship/>").Text("second").Text("third").Get();

// Id 0x0A01 comes back as the entry timeline of kSection and the timelineid of kPassing. The
// records are read one at a time, so no test depends on the match.
const Bytes kTimeline = WireBytes()
                            .U32(0x0A01)      // id
                            .U8(0x21)         // flags
                            .Text("Split 1")  // name
                            .Text("S1")       // shortname
                            .U8(3)            // order
                            .Double(1.25)     // distancefromsf
                            .Double(-4.5)     // xpos
                            .Double(100.0)    // ypos
                            .Get();

// The section's own id takes one byte, where the two timeline ids further down take four, so its
// row in the table gives 1 for idBytes.
const Bytes kSection = WireBytes()
                           .U8(7)                  // id
                           .U8(0x06)               // flags
                           .Text("Back straight")  // name
                           .Text("BS")             // shortname
                           .Double(0.75)           // length
                           .U32(0x0A01)            // entrytimelineid
                           .U32(0x0101)            // exittimelineid
                           .U8(2)                  // order
                           .I64(30'000'000)        // stoptimeout
                           .Get();

const Bytes kTrackRecord = WireBytes()
                               .U32(12)                     // id
                               .U8(0x80)                    // flags
                               .Text("Junior")              // class
                               .I64(61'234'500)             // laptime
                               .I64(1'700'000'000'000'000)  // date
                               .Text("Anna, spring cup")    // comment
                               .Get();

// Separation 30 and timeout 450 respect the track's limits: at least 20, at least 400, and a
// timeout not below the separation. A value under them could come back raised if reading applies
// the limits. The first text is empty and still counts, which keeps "b" at index 1.
const Bytes kTrack = WireBytes()
                         .U32(3)               // id
                         .U8(0x02)             // flags
                         .Text("Ring")         // name
                         .Text("Hill")         // venue
                         .Double(1.5)          // length
                         .Double(0.25)         // remotestartlength
                         .U32(30)              // photocellseparation
                         .U32(450)             // photocelltimeout
                         .U8(4)                // decimals
                         .Text("ring.trk")     // layout file
                         .Text("Ring layout")  // layout text
                         .I32(2)               // number of texts
                         .Text("")
                         .Text("b")
                         .Get();

// Value C is written before value D, against the field order.
const Bytes kMergeCell = WireBytes()
                             .U32(0x40000002)  // run id
                             .U32(9)           // second id
                             .I16(3)           // rank
                             .I64(61'000'000)  // time A
                             .I16(12)          // count A
                             .Double(1.5)      // value A
                             .I64(62'500'000)  // time B
                             .I16(-2)          // count B
                             .Double(2.25)     // value B
                             .I16(7)           // count C
                             .I64(-1)          // time C
                             .Double(3.5)      // value C
                             .Double(-0.5)     // value D
                             .Text("DNF")      // text
                             .Get();

// The parameters take two counts: the first for single values, stored as key and text, the second
// for lists. The second is written even when it is 0; without it a reader would take the -7 that
// follows for the number of lists.
const Bytes kMerge = WireBytes()
                         .U32(0x20000005)  // id
                         .U8(0x02)         // flags
                         .U32(0x80000003)  // eventid
                         .Text("Heats")    // name
                         .U8(2)            // type
                         .U32(2)           // number of run ids
                         .U32(0x40000001)
                         .U32(0x40000002)
                         .I32(1)  // parameters: one value
                         .Text("XML")
                         .Text("<merge/>")
                         .I32(0)   // and no list
                         .I32(-7)  // value
                         .Get();

// Includes the complete bytes of kMergeCell twice, as the main cell and as the only member of the
// list, so a change to the cell's form reaches this one too. The nested cell has no length in
// front of it; the row finds its next field only if the cell reads exactly its own bytes.
// kMergeCell has to be defined above, since its bytes are copied during initialisation.
const Bytes kMergeRow = WireBytes()
                            .U32(3)              // row key
                            .I16(2)              // position
                            .U8(4)               // state
                            .I64(120'000'000)    // time A
                            .I64(-1)             // time B
                            .Append(kMergeCell)  // main cell
                            .U32(1)              // number of cells
                            .Append(kMergeCell)
                            .Text("REG")   // registration
                            .Text("DREG")  // driver registration
                            .Text("12")    // number
                            .Text("Anna")  // first name
                            .Text("Berg")  // last name
                            .Text("A")     // class
                            .U8(3)         // status
                            .Double(17.5)  // points
                            .Text("fast")  // comment
                            .I32(2)        // transponders
                            .U32(0x20001234)
                            .U32(77)
                            .I32(1)  // driver names
                            .Text("Carl")
                            .I32(2)  // additional texts
                            .Text("x")
                            .Text("y")
                            .Get();

// Serial settings and network address stand side by side in one layout, with the kind ahead of
// them. Both groups carry values here and must come back, although the form has a single kind.
const Bytes kPort = WireBytes()
                        .U32(41)           // id
                        .U8(1)             // kind
                        .I32(-3)           // port value A
                        .I32(9)            // port value B
                        .U8(4)             // serial port number
                        .I32(115200)       // baud rate
                        .U8(7)             // data bits
                        .U8(2)             // parity
                        .U8(1)             // stop bits
                        .Text("10.0.0.5")  // host
                        .I32(5403)         // TCP port
                        .Text("loop A")    // text 2
                        .Text("pit")       // text 3
                        .I32(17)           // port value C
                        .I32(-1)           // port value D
                        .Get();

// The id needs more than 32 bits, so a writer that cut it to 32 would be found out when the whole
// form is compared.
const Bytes kAppliance = WireBytes()
                             .I64(0x0123456789AB)  // id
                             .Text("J6 finish")    // name
                             .U32(0xC0A80001)      // value
                             .U8(2)                // state
                             .Get();
// The selected transponder is an index, not a code: 1 picks the second of the two, whose code
// includes 0x20000000. The empty second text has to survive as an entry, or "t3" would move down
// to its place. The negative corrections need signed fields to come back right.
const Bytes kCompetitor = WireBytes()
                              .U32(17)       // id
                              .Text("R-17")  // registration
                              .Text("fast")  // comment
                              .I32(2)        // transponders
                              .U32(1234)     //
                              .U32(0x20000000 | 5678)
                              .I32(2)  // driver names
                              .Text("Anna")
                              .Text("Ben")
                              .I32(0)  // reserved
                              .I32(3)  // texts
                              .Text("t1")
                              .Text("")
                              .Text("t3")
                              .U8(1)           // hidden
                              .Text("17")      // number
                              .Text("Senior")  // class
                              .U16(4)          // start position
                              .Text("pole")    // grid comment
                              .U8(2)           // status
                              .U8(1)           // selected transponder index
                              .Text("DR-1")    // driver registration
                              .Text("Anna")    // first name
                              .Text("Berg")    // last name
                              .Double(12.5)    // points
                              .Text("BER")     // short name
                              .I64(-1500000)   // correction total time
                              .I16(-1)         // correction laps
                              .I64(250000)     // correction best lap time
                              .Double(1.25)    // correction points
                              .I16(2)          // correction position
                              .I64(30000000)   // minimum lap time
                              .Get();

// Byte data is stored as key, 32-bit length and bytes. Block "b" has length 0 and must still be
// kept, as an empty block is not the same as an absent one. The blocks are written sorted by key,
// so the fixture has to list "a" before "b"; the other way round, the written form would not match
// what was read.
const Bytes kRun = WireBytes()
                       .U32(0x40000005)  // id
                       .U32(0x0001A235)  // flags, 0x10 among them
                       .U32(0x80000003)  // event id
                       .Text("Final")    // name
                       .U32(1700000000)  // date-time
                       .U16(20)          // race distance
                       .I64(600000000)   // race time
                       .U8(4)            // finish method
                       .I64(25000000)    // minimum lap time
                       .U8(2)            // type
                       .Text("F")        // short name
                       .U8(2)            // qualification type
                       .Double(1.5)      // qualification value
                       .U8(7)            // option byte
                       .I32(2)           // text lines
                       .Text("line 1")
                       .Text("line 2")
                       .I32(1)  // extra settings: values
                       .Text("grid")
                       .Text("reverse")
                       .I32(1)  // extra settings: lists
                       .Text("blob")
                       .U32(3)
                       .U8(1)
                       .U8(2)
                       .U8(3)
                       .I32(2)  // data blocks, in key order
                       .Text("a")
                       .U32(2)
                       .U8(0xAA)
                       .U8(0xBB)
                       .Text("b")
                       .U32(0)
                       .I32(2)  // ignored timelines
                       .U32(0x101)
                       .U32(0x205)
                       .Get();

// The bits 0x0D are 1101 in binary: the lowest marks deletion and the two at 0x0C hold the type,
// 3. The time of day has to be taken as stored. Working it out again from the clocks would give
// 8'600'000'000 from UTC and its offset, or a negative time from rtctime and its offset, not
// 1'000'000'100.
const Bytes kPassing = WireBytes()
                           .U32(0x01020304)      // id
                           .U8(0x0D)             // bits: deleted, type 3
                           .U32(0x2000007B)      // transponder
                           .U8(2)                // driver
                           .I64(1'000'000'100)   // timeofday
                           .U16(12)              // hits
                           .U16(345)             // strength
                           .U8(7)                // noise
                           .U8(0x40)             // passingbits
                           .U32(0x0A01)          // timelineid
                           .U32(99)              // competitorid
                           .U32(0x00040001)      // calculatedbits
                           .U32(555)             // decoderpassingid
                           .U32(0x10)            // decoderid
                           .I64(1'000'000'123)   // rtctime
                           .I64(5'000'000'050)   // utctime
                           .I64(-3'600'000'000)  // offsettime
                           .I64(3'600'000'000)   // utcoffsettime
                           .I32(0x7EADBEEF)      // reserved
                           .Get();

const Bytes kAnnouncement = WireBytes()
                                .U32(17)                       // id
                                .I64(1'700'000'000'123'456)    // timestamp
                                .U8(1)                         // type: race control
                                .Text("Yellow flag sector 2")  // text
                                .Get();

// Value B stands before value A in the form. The time of day is one microsecond more than 24 hours
// and must come back without being wrapped.
const Bytes k2WayPassing = WireBytes()
                               .U32(9)               // id
                               .U8(0x01)             // bits
                               .U32(0x2000ABCD)      // transponder
                               .I64(86'400'000'001)  // timeofday
                               .U16(15)              // signal 1
                               .U16(100)             // signal 2
                               .U16(120)             // strength
                               .U16(235)             // temperature
                               .U8(20)               // signal 3
                               .U8(0x80)             // flags
                               .U32(0xB0B0B0B0)      // value B
                               .U32(0xA0A0A0A0)      // value A
                               .I64(11)              // rtctime
                               .I64(22)              // utctime
                               .I64(33)              // offsettime
                               .I64(44)              // utcoffsettime
                               .Get();

const Bytes kLoopTrigger = WireBytes()
                               .I64(1'700'000'000'000'000)  // utctime
                               .I64(43'200'000'000)         // timeofday
                               .U32(4)                      // number
                               .U32(0xAAAA)                 // value A
                               .U32(0x6000123)              // code
                               .U32(0xBBBB)                 // value B
                               .Double(-61.5)               // strength
                               .Double(23.5)                // temperature
                               .U16(0xCCCC)                 // value C
                               .U32(3)                      // decoderid
                               .Get();

const Bytes kIOTerminal = WireBytes().U32(5).Text("Gate").Text("North gate").Get();

// Time B comes before time A. Their values differ, 2000 and 1000, so a reader and a writer that
// disagreed on the order would swap them in the written bytes.
const Bytes kTimingRecordA = WireBytes()
                                 .I16(-2)    // first 16-bit value
                                 .I64(2000)  // time B
                                 .I64(1000)  // time A
                                 .I16(3)     // second 16-bit value
                                 .I64(-1)    // 64-bit value
                                 .U32(1)     // the four 32-bit values
                                 .U32(2)
                                 .U32(3)
                                 .U32(4)
                                 .Get();

// Each number occurs once, so two fields exchanged between reading and writing would show in the
// bytes. The 7 given to the constructor in the table is not among them: the form starts at the 8.
const Bytes kTimingRecordB = WireBytes()
                                 .U32(8)  // second 32-bit value
                                 .I16(-1)
                                 .U8(9)
                                 .I16(10)
                                 .U32(11)  // six 32-bit values
                                 .U32(12)
                                 .U32(13)
                                 .U32(14)
                                 .U32(15)
                                 .U32(16)
                                 .I64(17)
                                 .I64(18)
                                 .I16(19)
                                 .I64(20)
                                 .Get();

// The passing's constant counts its id and comes to 80 bytes. The two-way passing's does not: it
// covers 63 bytes of fields, to which the 4 of the id are added. A loop trigger takes 54, and a
// range is three 32-bit values, 12 bytes. A field added to one of these forms has to change both
// the constant and the fixture.
TEST(BinaryFormSizeTest, FixedFormsHaveTheirDocumentedSizes) {
    EXPECT_EQ(kPassing.size(), CBasePassing::kPackedSize);
    EXPECT_EQ(k2WayPassing.size(), 4 + CBase2WayPassing::kPackedSize);
    EXPECT_EQ(kLoopTrigger.size(), CDMLoopTrigger::kPackedSize);
    EXPECT_EQ(kRange.size(), 12u);
}
// Five detail lines, the second of them empty. The record starts with a single line, so reading
// has to lengthen the list, and the empty line must keep its place for "club" to stay third.
const Bytes kEvent = WireBytes()
                         .U32(0x80000005)  // id
                         .U8(0x01)         // flags
                         .U32(3)           // track id
                         .U32(0x80000001)  // parent id
                         .Text("Heat 2")   // name
                         .Text("H2")       // short name
                         .Text("Juniors")  // description
                         .U32(1700000000)  // start date
                         .U32(1700086400)  // end date
                         .I32(5)           // detail lines
                         .Text("organiser")
                         .Text("")
                         .Text("club")
                         .Text("4")
                         .Text("notes")
                         .Get();

// Rows pair a fixture with a factory instead of a finished record, because the tests need a fresh
// one for each read. The old values that factories put in serve both tests: after a complete read
// none may be left, and after a short one all must still be there. Where only an id is set, the
// record's initial values play that part.
const FormCase kCases[] = {
    {"Range", kRange, 0, [] { return VxForm(std::make_shared<CBaseRange>()); }},
    {"Field", kField, 0,
     [] {
         auto field = std::make_shared<CBaseField>();
         // Five choices against three in the fixture: reading has to shorten the list, not just
         // overwrite its start.
         field->SetChoices({"a", "b", "c", "d", "e"});
         return VxForm(field);
     }},
    {"TxTranslation", kTxTranslation, 4,
     [] {
         auto translation = std::make_shared<CBaseTxTranslation>();
         translation->SetId(7);
         translation->SetText("old");
         return VxForm(translation);
     }},
    {"Championship", kChampionship, 4,
     [] {
         auto championship = std::make_shared<CBaseChampionship>();
         championship->SetId(42);
         championship->SetText2("old");
         return VxForm(championship);
     }},
    {"Timeline", kTimeline, 4,
     [] {
         auto timeline = std::make_shared<CTimeline>();
         timeline->SetId(0x0A01);
         return VxForm(timeline);
     }},
    {"Section", kSection, 1,
     [] {
         auto section = std::make_shared<CSection>();
         section->SetId(7);
         return VxForm(section);
     }},
    {"TrackRecord", kTrackRecord, 4,
     [] {
         auto record = std::make_shared<CTrackRecord>();
         record->SetId(12);
         return VxForm(record);
     }},
    {"Track", kTrack, 4,
     [] {
         auto track = std::make_shared<CBaseTrack>();
         track->SetId(3);
         // Index 4 lies beyond the two texts of the fixture, so reading has to drop the surplus.
         track->SetTextAt(4, "old");
         return VxForm(track);
     }},
    {"MergeCell", kMergeCell, 0, [] { return VxForm(std::make_shared<CBaseMergeCell>()); }},
    {"Merge", kMerge, 4,
     [] {
         auto merge = std::make_shared<CBaseMerge>();
         merge->SetId(0x20000005);
         merge->SetRunIds({9});
         // A leftover key would raise the count of values from 1 to 2 and show up in the written
         // form.
         merge->GetParameters().SetString("old", "1");
         return VxForm(merge);
     }},
    {"MergeRow", kMergeRow, 4,
     [] {
         auto row = std::make_shared<CBaseMergeRow>();
         row->SetRowKey(3);
         row->SetTextAt(3, "old");
         row->SetComment("old");
         return VxForm(row);
     }},
    {"Port", kPort, 4,
     [] {
         auto port = std::make_shared<CDMPort>();
         port->SetId(41);
         return Form{[port](CVxBuffer& buffer) { port->Read(buffer); },
                     [port](CVxBuffer& buffer) { port->Write(buffer); }};
     }},
    {"Appliance", kAppliance, 8,
     [] {
         // The id goes to the constructor, and since the reader does not deliver it, it has to be
         // the fixture's own.
         auto appliance = std::make_shared<CKTXAppliance>(0x0123456789AB);
         return Form{[appliance](CVxBuffer& buffer) { appliance->Read(buffer); },
                     [appliance](CVxBuffer& buffer) { appliance->Write(buffer); }};
     }},
    {"Competitor", kCompetitor, 4,
     [] {
         auto competitor = std::make_shared<CBaseCompetitor>();
         competitor->SetId(17);
         competitor->SetRegistration("old");
         // The lists start at other lengths than the fixture's: text 5 lies beyond its three,
         // while one transponder and one driver are fewer than its two. Reading has to shorten one
         // list and lengthen the others.
         competitor->SetTransponderAt(0, 99);
         competitor->SetTextAt(5, "old");
         competitor->SetDriverAt(0, "old");
         competitor->SetLastName("old");
         competitor->SetMinimumLapTime(1);
         return VxForm(competitor);
     }},
    {"Event", kEvent, 4,
     [] {
         auto event = std::make_shared<CBaseEvent>();
         event->SetId(0x80000005);
         event->SetEventName("old");
         event->SetDetailLines({"old"});
         return VxForm(event);
     }},
    {"Run", kRun, 4,
     [] {
         auto run = std::make_shared<CBaseRun>();
         run->SetId(0x40000005);
         run->SetFlags(0);
         run->SetRunName("old");
         run->SetTextLine(0, "old");
         run->GetExtraSettings().SetString("old", "old");
         // Neither this block nor the setting above has a counterpart in the fixture. Merging the
         // read data into the old would keep them, so reading has to replace both collections.
         run->SetDataBlock("z", {1});
         run->SetIgnoredTimelines({7});
         return VxForm(run);
     }},
    {"Passing", kPassing, 4, [] { return VxForm(std::make_shared<CBasePassing>(0x01020304)); }},
    {"Announcement", kAnnouncement, 4,
     [] {
         auto announcement = std::make_shared<CBaseAnnouncement>();
         announcement->SetId(17);
         return VxForm(announcement);
     }},
    {"TwoWayPassing", k2WayPassing, 4,
     [] { return VxForm(std::make_shared<CBase2WayPassing>(9)); }},
    {"LoopTrigger", kLoopTrigger, 0, [] { return VxForm(std::make_shared<CDMLoopTrigger>()); }},
    {"IOTerminal", kIOTerminal, 4,
     [] {
         auto terminal = std::make_shared<CIOTerminal>();
         terminal->SetId(5);
         return PlainForm(terminal);
     }},
    {"TimingRecordA", kTimingRecordA, 0,
     [] { return PlainForm(std::make_shared<CDMTimingRecordA>(1, 2)); }},
    {"TimingRecordB", kTimingRecordB, 0,
     [] { return PlainForm(std::make_shared<CDMTimingRecordB>(7)); }},
};

// Runs both tests once per row and names each after its record, so a failure reads, for example,
// Records/BinaryFormTest.ReadsTheFixtureAndWritesItBack/Port. The test library needs these names
// to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Records, BinaryFormTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
