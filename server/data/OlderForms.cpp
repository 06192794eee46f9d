/*
 * Turns records stored by earlier releases into today's model objects. The record readers wrap the
 * buffer in an OlderReader, choose a layout by the version word and take the values strictly in
 * stored order; values without a use today are still read, since leaving one out would shift all
 * that follow. Failure is checked after a run of reads, except for passings, whose full size is
 * checked first. Then old numbering, units and ids are brought to today's form. Merge rows and
 * passings are filled in place, while the other records reach the caller's object after their
 * checks.
 */
#include "server/data/OlderForms.h"

#include "core/foundation/Parameters.h"
#include "core/foundation/TextFunctions.h"
#include "core/model/BaseAnnouncement.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseMerge.h"
#include "core/model/BaseMergeCell.h"
#include "core/model/BaseMergeRow.h"
#include "core/model/BaseRange.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrack.h"
#include "server/data/DMPassing.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <map>
#include <string>

namespace {

// The kind bit is or'ed into an id so that ids of different kinds cannot collide: event 5 becomes
// 0x80000005 and merge 5 becomes 0x20000005. Runs use 0x40000000, defined further down.
constexpr uint32_t kEventKind = 0x80000000;
constexpr uint32_t kMergeKind = 0x20000000;
// Marks a missing reference. It has all bits set, so or'ing a kind bit leaves it unchanged, but
// adding 1 wraps it to 0, which is a valid id. Code that raises old ids has to take this into
// account.
constexpr uint32_t kNoId = 0xFFFFFFFF;
constexpr uint64_t kNoBuild = std::numeric_limits<uint64_t>::max();

// Competitor layouts: the version words at which fields came or went.
constexpr uint32_t kCompetitorSecondLayout = 0x02000000;
// These words compare as plain numbers because the major version sits in the top byte: 0x02010187
// is 2.1 build 391 and sorts below 0x02020000. A threshold names the first word with the new form,
// so the readers test with "<" for the old form and ">=" for the new one.
constexpr uint32_t kCompetitorPointsDouble = 0x02010187;
constexpr uint32_t kCompetitorPairedList = 0x02020000;
constexpr uint32_t kCompetitorMinimumLap = 0x030101C5;
constexpr uint32_t kCompetitorCorrectionPosition = 0x030101C9;
constexpr uint32_t kCompetitorReservedTail = 0x0301021B;
constexpr uint32_t kCompetitorGridComment = 0x0302028C;
constexpr uint32_t kCompetitorThirdReserved = 0x0302028D;
constexpr uint32_t kCompetitorLongTail = 0x0302028F;
constexpr uint32_t kCompetitorTailWord = 0x03020292;
constexpr uint32_t kCompetitorSeparateLists = 0x03020293;
constexpr uint32_t kCompetitorShortCorrections = 0x04000000;
constexpr uint32_t kCompetitorNoTailSkips = 0x04020001;
// Events.
constexpr uint32_t kEventParent = 0x01050000;
// Taken from OlderLayout because the same release changed the order of the fields and began to
// store competitors inside the event. ReadOlderEvent uses this one word for both decisions.
constexpr uint32_t kEventSecondLayout = OlderLayout::kEventCompetitors;
constexpr uint32_t kEventThirdLayout = 0x03000000;
// Competitor database files.
constexpr uint32_t kDatabaseDrivers = 0x02000000;
// Differs from kCompetitorPointsDouble: the database files went to double points at build 400 of
// 2.1, the competitor records at build 391. Sharing one constant would misread the files written
// between the two.
constexpr uint32_t kDatabasePointsDouble = 0x02010190;
// Timelines, tracks, merges.
constexpr uint32_t kTrackFirst = 0x02000000;  // tracks of older releases cannot be read
constexpr uint32_t kTimelineWideReserved = 0x03000000;
constexpr uint32_t kTrackPhotocellMilliseconds = 0x03000000;
constexpr uint32_t kMergeAnnouncements = 0x03000193;
constexpr uint32_t kMergeFullParameters = 0x03020294;
constexpr uint32_t kMergeRowTimes = 0x030101CB;
constexpr uint32_t kMergeRowCellsFirst = 0x0302026C;
constexpr uint32_t kMergeRowStatus = 0x04020002;

// The last name that marked a class's own entry in the oldest releases.
constexpr const char* kClassEntryMark = "Gate$";
constexpr const char* kClassEntryName = "ClassCompetitor";

constexpr uint32_t kPitLaneKind = 3;
constexpr uint32_t kStartFinishId = 257;
constexpr uint32_t kPitStartFinishId = 1025;
constexpr uint8_t kTimelineLap = 0x04;
constexpr uint8_t kTimelineImpliesLap = 0x08 | 0x10;

// Reads the values of an older layout one by one; after a failure every value reads as zero
// and the buffer stays failed, so a reader runs to its end and checks once.
class OlderReader {
public:
    // Holds references only, so the buffer and the reading must outlive it. Because the buffer is
    // shared, functions such as ReadStoredList can read from it directly between two calls here
    // and the position stays in step.
    OlderReader(CVxBuffer& buffer, StoredReading& reading) : m_buffer(buffer), m_reading(reading) {}

    uint8_t U8() { return Value<uint8_t>(); }
    int16_t I16() { return Value<int16_t>(); }
    uint16_t U16() { return Value<uint16_t>(); }
    int32_t I32() { return Value<int32_t>(); }
    uint32_t U32() { return Value<uint32_t>(); }
    int64_t I64() { return Value<int64_t>(); }
    double Double() { return Value<double>(); }
    std::string Text() {
        std::string text;
        if (!m_buffer.Failed()) {
            ReadStoredText(m_buffer, m_reading, text);
        }
        return m_buffer.Failed() ? std::string() : text;
    }
    // A count of elements of at least minBytes each, capped by the bytes left.
    uint32_t Count(uint32_t minBytes) {
        // minBytes has to be a lower bound of an element's stored size. If it is set too high, a
        // valid list of short elements near the end of the buffer no longer fits its own count; if
        // it is very low, a damaged count can ask for far more elements than the data could hold.
        uint32_t count = 0;
        if (m_buffer.Failed() || !ReadStoredCount(m_buffer, count, minBytes)) {
            return 0;
        }
        return count;
    }
    // An empty text still takes its four-byte length, which bounds the vector before it is
    // allocated. After a failure part way the vector keeps its size and the remaining texts are
    // empty, so callers rely on the final check and not on the size.
    std::vector<std::string> Texts() {
        std::vector<std::string> texts(Count(sizeof(uint32_t)));
        for (std::string& text : texts) {
            text = Text();
        }
        return texts;
    }
    std::vector<uint32_t> Words() {
        std::vector<uint32_t> words(Count(sizeof(uint32_t)));
        for (uint32_t& word : words) {
            word = U32();
        }
        return words;
    }
    // Transponder codes; a zero is no transponder.
    std::vector<uint32_t> Codes() {
        std::vector<uint32_t> codes = Words();
        codes.erase(std::remove(codes.begin(), codes.end(), 0u), codes.end());
        return codes;
    }

    bool Failed() const { return m_buffer.Failed(); }
    // A part read by another reader failed: the record is refused, with that reader's reason
    // when it gave one.
    bool RefusePart(const char* record) {
        if (m_reading.refusal.empty()) {
            m_reading.refusal = std::string(record) + " stored by version " +
                                FormatVersion(m_reading.version, kNoBuild) +
                                " ends early or is damaged";
        }
        return false;
    }
    // Returns true when the record was read without failure, hence the callers' "if
    // (!in.Refuse(...)) return false". Unlike RefusePart it replaces a reason already present, so
    // it belongs after a reader's own fields and not after a nested reader that has just explained
    // its failure.
    bool Refuse(const char* record) {
        if (!m_buffer.Failed()) {
            return true;
        }
        m_reading.refusal = std::string(record) + " stored by version " +
                            FormatVersion(m_reading.version, kNoBuild) + " ends early or is damaged";
        return false;
    }
    CVxBuffer& Buffer() { return m_buffer; }
    StoredReading& Reading() { return m_reading; }

private:
    // The type picks both the stored width and the Get overload. The second test of Failed()
    // throws away whatever a read that ran out of data may have left in the value, so callers see
    // zero and not a half-read number.
    template <typename T>
    T Value() {
        T value{};
        if (!m_buffer.Failed()) {
            Get(value);
        }
        return m_buffer.Failed() ? T{} : value;
    }
    // One overload for each stored width. The argument is a non-const reference, so no conversion
    // can silently select another width; reading a new type needs its own overload here.
    void Get(uint8_t& value) { m_buffer.GetUInt8(value); }
    void Get(int16_t& value) { m_buffer.GetInt16(value); }
    void Get(uint16_t& value) { m_buffer.GetUInt16(value); }
    void Get(int32_t& value) { m_buffer.GetInt32(value); }
    void Get(uint32_t& value) { m_buffer.GetUInt32(value); }
    void Get(int64_t& value) { m_buffer.GetInt64(value); }
    void Get(double& value) { m_buffer.GetDouble(value); }

    CVxBuffer& m_buffer;
    StoredReading& m_reading;
};

// The pairs of transponder and driver name that competitors held before the two lists parted.
void ReadPairedList(OlderReader& in, CBaseCompetitor& competitor) {
    // Starts from the lists the competitor already has and appends. Codes are masked, and zeros
    // and repeats are dropped, while names are kept even when they repeat. The pairs (5, "A"), (5,
    // "B"), (0, "C") therefore give the code 5 once and the names A, B and C, so positions in the
    // two lists no longer correspond.
    std::vector<uint32_t> codes = competitor.GetTransponders();
    std::vector<std::string> names = competitor.GetDriverNames();
    const uint32_t count = in.Count(2 * sizeof(uint32_t));
    for (uint32_t i = 0; i < count && !in.Failed(); ++i) {
        const uint32_t code = in.U32() & CBaseCompetitor::kNumberMask;
        const std::string name = in.Text();
        if (code != 0 && std::find(codes.begin(), codes.end(), code) == codes.end()) {
            codes.push_back(code);
        }
        if (!name.empty()) {
            names.push_back(name);
        }
    }
    competitor.SetTransponders(codes);
    competitor.SetDriverNames(names);
}

// Compares the last name already set, so it has to be called after the names have been read.
void MarkClassEntry(CBaseCompetitor& competitor) {
    if (competitor.GetLastName() == kClassEntryMark) {
        competitor.SetLastName(kClassEntryName);
    }
}

// The oldest layout: a number that named the entry and a text list holding its names.
void ReadFirstLayout(OlderReader& in, CBaseCompetitor& competitor) {
    competitor.SetId(in.U32());
    competitor.SetHidden(in.U8() & 0x01);
    // Nine values without a place in today's competitor, read in their exact widths to reach the
    // entry number.
    in.I32();
    in.I32();
    in.I32();
    in.U32();
    in.U8();
    in.I16();
    in.Text();
    in.U32();
    in.U32();
    const uint32_t entry = in.U32();
    // One number named both the competitor and its driver then. The prefixes make two distinct
    // registrations from it: entry 12 becomes "C12" and "D12".
    competitor.SetRegistration("C" + std::to_string(entry));
    competitor.SetDriverRegistration("D" + std::to_string(entry));
    competitor.SetTransponders(in.Codes());
    // Its first four texts were the names, the others the field values.
    std::vector<std::string> texts = in.Texts();
    // Padding to four makes the indexes below valid for a short list. With two stored texts the
    // last name and the class are empty and no field values remain; with six, the last two become
    // the field values.
    texts.resize(std::max<size_t>(texts.size(), 4));
    competitor.SetNumber(texts[0]);
    competitor.SetFirstName(texts[1]);
    competitor.SetLastName(texts[2]);
    competitor.SetClass(texts[3]);
    texts.erase(texts.begin(), texts.begin() + 4);
    competitor.SetTexts(texts);
    MarkClassEntry(competitor);
}

// The status codes of 2.0 and 2.1 in the numbering of 2.2 to 4.x.
uint8_t SecondLayoutStatus(uint8_t code) {
    // The result is still an old numbering, which ReadOlderCompetitor passes on through
    // MigrateStoredStatus. Codes without a case move up by three, so 5 becomes 8.
    switch (code) {
        case 0:
        case 1:
            return 0;
        case 2:
            return 6;
        case 3:
            return 4;
        case 4:
            return 7;
        default:
            return static_cast<uint8_t>(code + 3);
    }
}

// 2.0 and 2.1: the id split in two halves, the driver's part in a list of its own.
void ReadSecondLayout(OlderReader& in, CBaseCompetitor& competitor) {
    // The cast to uint16_t stops sign extension: a stored -1 has to be the half 0xFFFF and not
    // 0xFFFFFFFF. A high half of 2 and a driver's low half of 3 make the id 0x00020003.
    const uint32_t high = static_cast<uint16_t>(in.I16());
    competitor.SetRegistration(in.Text());
    competitor.SetComment(in.Text());
    competitor.SetTransponders(in.Codes());
    const std::vector<std::string> values = in.Texts();
    competitor.SetTexts(values);
    competitor.SetHidden(in.U8());
    competitor.SetNumber(in.Text());
    competitor.SetClass(in.Text());
    competitor.SetStartPosition(static_cast<uint16_t>(in.I16()));
    competitor.SetStatus(SecondLayoutStatus(in.U8()));
    // Stands for an entry without drivers, whose low half is then 0. The loop below replaces it as
    // soon as a driver is read.
    competitor.SetId(high << 16);
    // Each driver is at least its id half, three texts, two lists and the points.
    const uint32_t drivers = in.Count(2 + 4 * 5 + 8);
    // Today's competitor has room for one driver, so each pass overwrites the one before and the
    // last driver's id, names and points remain.
    for (uint32_t i = 0; i < drivers && !in.Failed(); ++i) {
        const uint32_t low = static_cast<uint16_t>(in.I16());
        competitor.SetId((high << 16) | low);
        competitor.SetDriverRegistration(in.Text());
        in.Text();
        in.Words();
        // The driver's texts go in front of the competitor's own values. The list is built afresh
        // from "values" on each pass, so texts of an earlier driver do not pile up.
        std::vector<std::string> texts = in.Texts();
        texts.insert(texts.end(), values.begin(), values.end());
        competitor.SetTexts(texts);
        competitor.SetFirstName(in.Text());
        competitor.SetLastName(in.Text());
        if (in.Reading().version >= kCompetitorPointsDouble) {
            competitor.SetPoints(in.Double());
        } else {
            // The narrow points are followed by an unused word, so both forms take eight bytes.
            competitor.SetPoints(static_cast<double>(in.U32()));
            in.I32();
        }
    }
    MarkClassEntry(competitor);
}

// 2.2 to 5.7: the fields of today's layout in older orders and widths.
void ReadLaterLayout(OlderReader& in, CBaseCompetitor& competitor) {
    // Later releases mostly added fields at the end of the record, which is why the reader returns
    // early for older words. Fields behind such a return keep the values of the freshly built
    // competitor.
    const uint32_t v = in.Reading().version;
    competitor.SetId(in.U32());
    competitor.SetRegistration(in.Text());
    competitor.SetComment(in.Text());
    if (v < kCompetitorSeparateLists) {
        ReadPairedList(in, competitor);
    } else {
        competitor.SetTransponders(in.Codes());
        competitor.SetDriverNames(in.Texts());
    }
    competitor.SetTexts(in.Texts());
    competitor.SetHidden(in.U8());
    competitor.SetNumber(in.Text());
    competitor.SetClass(in.Text());
    competitor.SetStartPosition(static_cast<uint16_t>(in.I16()));
    if (v >= kCompetitorGridComment) {
        competitor.SetGridComment(in.Text());
    }
    competitor.SetStatus(in.U8());
    competitor.SetDriverRegistration(in.Text());
    competitor.SetFirstName(in.Text());
    competitor.SetLastName(in.Text());
    competitor.SetPoints(in.Double());
    competitor.SetCorrectionTotalTime(in.I64());
    // Laps and positions were 32-bit once; the record keeps their low 16 bits.
    const bool wide = v < kCompetitorShortCorrections;
    // Both forms end as a signed 16-bit value: a 32-bit 70000 keeps its low half, 4464, and a
    // 16-bit 0xFFFE is taken as -2.
    competitor.SetCorrectionLaps(static_cast<int16_t>(wide ? in.I32() : in.U16()));
    competitor.SetCorrectionBestLapTime(in.I64());
    competitor.SetCorrectionPoints(in.Double());
    if (v < kCompetitorMinimumLap) {
        return;
    }
    // For a short span of builds the minimum lap time came directly after the points correction.
    // From kCompetitorCorrectionPosition on, the position correction stands between them, so the
    // two forms cannot share one sequence of reads.
    if (v < kCompetitorCorrectionPosition) {
        competitor.SetMinimumLapTime(in.I64());
        return;
    }
    competitor.SetCorrectionPosition(static_cast<int16_t>(wide ? in.I32() : in.U16()));
    competitor.SetMinimumLapTime(in.I64());
    if (v < kCompetitorReservedTail) {
        return;
    }
    // What remains is unused, but it must be consumed exactly, since the next competitor of a list
    // starts right behind it. From 4.0 on it is 10 bytes, and nothing from kCompetitorNoTailSkips
    // on. Before 4.0 it is 12 bytes, then 20 from kCompetitorThirdReserved, 32 from
    // kCompetitorLongTail and 36 from kCompetitorTailWord.
    if (!wide) {
        if (v < kCompetitorNoTailSkips) {
            in.I16();
            in.I64();
        }
        return;
    }
    in.I32();
    in.I64();
    if (v < kCompetitorLongTail) {
        if (v >= kCompetitorThirdReserved) {
            in.I64();
        }
        return;
    }
    in.I64();
    in.I64();
    in.I32();
    if (v >= kCompetitorTailWord) {
        in.U32();
    }
}

// The texts of the cell list's cells that the row's total lacks.
void ReadListCellTail(OlderReader& in, CBaseMergeCell& cell) {
    // Of this tail only one value and one text are kept. The six texts before them and the two
    // lists after them are read to reach the end of the cell.
    for (int i = 0; i < 6; ++i) {
        in.Text();
    }
    cell.SetValueD(in.Double());
    cell.SetText(in.Text());
    in.Words();
    in.Texts();
}

// The competitor part of an older merge row.
void ReadRowCompetitor(OlderReader& in, CBaseMergeRow& row) {
    row.SetRegistration(in.Text());
    row.SetDriverRegistration(in.Text());
    row.SetNumber(in.Text());
    row.SetFirstName(in.Text());
    row.SetLastName(in.Text());
    row.SetClass(in.Text());
    row.SetPoints(in.Double());
    row.SetComment(in.Text());
    // Rows of earlier releases have no status byte. Reading one there would take the first byte of
    // the transponder count and shift the rest of the row.
    if (in.Reading().version >= kMergeRowStatus) {
        row.SetStatus(in.U8());
    }
    row.SetTransponders(in.Codes());
    row.SetTexts(in.Texts());
}

// The cells stay in unique pointers until the whole list has been read, then release() hands each
// to the row's collection, which owns it from there. The row's former cells are deleted first, so
// after a failure the row has none.
bool ReadRowCells(OlderReader& in, CBaseMergeRow& row) {
    row.GetCells().DeleteAll();
    std::vector<std::unique_ptr<CBaseMergeCell>> cells;
    if (in.Failed() || !ReadStoredList(in.Buffer(), in.Reading(), cells,
                                       [] { return std::make_unique<CBaseMergeCell>(); })) {
        return false;
    }
    for (auto& cell : cells) {
        row.GetCells().Add(cell.release());
    }
    return true;
}

// Cuts or pads a record's field values to the number of fields defined now: with a count of 2,
// three values lose the last, and with 4 they gain an empty one. A negative count leaves the list
// as stored.
std::vector<std::string> Fitted(std::vector<std::string> values, int count) {
    if (count >= 0) {
        values.resize(static_cast<size_t>(count));
    }
    return values;
}

}  // namespace

// Makes room for a code inserted into a numbering: with a threshold of 5, code 4 stays 4 and 5
// becomes 6. The highest value, 255, would wrap to 0.
uint8_t RaiseIfAtLeast(uint8_t value, uint8_t threshold) {
    return value >= threshold ? static_cast<uint8_t>(value + 1) : value;
}

// Reads into a competitor of its own and copies it over after the check, so a refused record
// leaves the caller's object as it was. Fitting, status migration and BuildFullName come after the
// layout readers, which hand over the texts, status and names in stored form.
bool ReadOlderCompetitor(CVxBuffer& buffer, StoredReading& reading, CBaseCompetitor& competitor) {
    OlderReader in(buffer, reading);
    CBaseCompetitor read;
    if (reading.version < kCompetitorSecondLayout) {
        ReadFirstLayout(in, read);
    } else if (reading.version < kCompetitorPairedList) {
        ReadSecondLayout(in, read);
    } else {
        ReadLaterLayout(in, read);
    }
    if (!in.Refuse("A competitor")) {
        return false;
    }
    read.SetTexts(Fitted(read.GetTexts(), reading.fieldCount));
    read.SetStatus(MigrateStoredStatus(read.GetStatus(), reading.version));
    read.BuildFullName();
    competitor = read;
    return true;
}

// The timeline's index is handed back separately from the timeline, and it too is set only when
// the read succeeds. The id is not stored in these layouts; it follows from the kind, where 3 is
// the pit lane and everything else the start/finish line.
bool ReadOlderTimeline(CVxBuffer& buffer, StoredReading& reading, CBaseTimeline& timeline,
                       uint8_t& index) {
    OlderReader in(buffer, reading);
    const uint8_t readIndex = in.U8();
    uint8_t flags = in.U8();
    const std::string name = in.Text();
    const bool second = reading.version >= kTimelineWideReserved;
    // The unused value grew from one byte to four at kTimelineWideReserved. The same test decides
    // below whether the stored name is replaced by the standard one.
    if (second) {
        in.U32();
    } else {
        in.U8();
    }
    const uint8_t kind = in.U8();
    const uint8_t order = in.U8();
    const double distance = in.Double();
    if (!in.Refuse("A timeline")) {
        return false;
    }
    const bool pitLane = kind == kPitLaneKind;
    timeline.SetId(pitLane ? kPitStartFinishId : kStartFinishId);
    timeline.SetName(name);
    timeline.SetOrder(order);
    timeline.SetDistanceFromSf(distance);
    if (second) {
        // These releases knew the two start/finish lines only, placed on the default picture.
        timeline.SetName(pitLane ? "Start/Finish Pits" : "Start/Finish");
        timeline.SetShortName(pitLane ? "S/F Pit" : "S/F");
        timeline.SetXPos(43.0);
        timeline.SetYPos(pitLane ? 54.0 : 74.0);
    }
    // Either of the bits 0x08 and 0x10 means that a passing counts as a lap, so the explicit lap
    // bit is added: 0x10 becomes 0x14, while 0x01 stays as it is.
    if ((flags & kTimelineImpliesLap) != 0) {
        flags |= kTimelineLap;
    }
    timeline.SetFlags(flags);
    index = readIndex;
    return true;
}

// Reads a track as far as its texts and leaves the buffer right behind them, for the caller to
// continue with what follows the head. Versions before 2.0 are refused before a byte is read.
bool ReadOlderTrackHead(CVxBuffer& buffer, StoredReading& reading, CBaseTrack& track) {
    if (reading.version < kTrackFirst) {
        reading.refusal = "A track stored by version " + FormatVersion(reading.version, kNoBuild) +
                          " is older than any layout this release reads";
        return false;
    }
    OlderReader in(buffer, reading);
    const uint32_t id = in.U32();
    in.U32();
    uint8_t flags = in.U8();
    const std::string name = in.Text();
    const std::string venue = in.Text();
    const double length = in.Double();
    const double remoteStart = in.Double();
    uint32_t separation = in.U32();
    uint32_t timeout = in.U32();
    in.I16();
    in.I16();
    const uint8_t decimals = in.U8();
    in.U32();
    std::vector<std::string> texts = in.Texts();
    if (!in.Refuse("A track")) {
        return false;
    }
    // The first text held the units.
    if (!texts.empty()) {
        // Any other unit text leaves the flags as stored. The text is removed in both cases, so
        // that the first field value moves to index 0 before the list is fitted to the field
        // count.
        if (texts.front() == "Miles") {
            flags |= CBaseTrack::kMiles;
        }
        texts.erase(texts.begin());
    }
    // The division is in whole numbers and drops the rest: a stored 1234 becomes 123.
    if (reading.version < kTrackPhotocellMilliseconds) {
        // Tenths of milliseconds then.
        separation /= 10;
        timeout /= 10;
    }
    track.SetId(id);
    track.SetFlags(flags);
    track.SetName(name);
    track.SetVenue(venue);
    track.SetLength(length);
    track.SetRemoteStartLength(remoteStart);
    track.SetPhotocellSeparation(separation);
    track.SetPhotocellTimeout(timeout);
    track.SetDecimals(decimals);
    track.SetTexts(Fitted(std::move(texts), reading.fieldCount));
    return true;
}

// listCell tells a cell of a row's list, which carries extra texts and values at its end, from the
// row's total, which has none. The buffer does not say which form it holds, so a wrong flag would
// put every later read out of step.
bool ReadOlderMergeCell(CVxBuffer& buffer, StoredReading& reading, CBaseMergeCell& cell,
                        bool listCell) {
    OlderReader in(buffer, reading);
    CBaseMergeCell read;
    read.SetRunId(in.U32());
    read.SetRank(in.I16());
    read.SetTimeA(in.I64());
    // Three counts were 32-bit then; the cell keeps their low 16 bits.
    read.SetCountA(static_cast<int16_t>(in.I32()));
    read.SetValueA(in.Double());
    read.SetTimeB(in.I64());
    read.SetCountB(static_cast<int16_t>(in.I32()));
    read.SetValueB(in.Double());
    read.SetCountC(static_cast<int16_t>(in.I32()));
    read.SetTimeC(in.I64());
    read.SetValueC(in.Double());
    if (listCell) {
        ReadListCellTail(in, read);
    }
    if (!in.Refuse("A merge cell")) {
        return false;
    }
    cell = read;
    return true;
}

// Fills the caller's row directly, so after a false return the row may be partly filled and should
// be dropped. Nested reads fail with RefusePart, which keeps the inner reason.
bool ReadOlderMergeRow(CVxBuffer& buffer, StoredReading& reading, CBaseMergeRow& row) {
    OlderReader in(buffer, reading);
    const uint32_t v = reading.version;
    row.SetRowKey(in.U32());
    row.SetPosition(in.I16());
    row.SetState(in.U8());
    if (v >= kMergeRowTimes) {
        row.SetTimeA(in.I64());
        row.SetTimeB(in.I64());
    }
    // Reads the row's total from the same buffer. Before kMergeCellLayout it is the older cell
    // without a tail, hence the false; from that word on ReadStored takes the cell.
    const bool mainRead = v < DataVersion::kMergeCellLayout
                              ? ReadOlderMergeCell(buffer, reading, row.GetMainCell(), false)
                              : ReadStored(buffer, reading, row.GetMainCell());
    if (in.Failed() || !mainRead) {
        return in.RefusePart("A merge row");
    }
    // The order turned round at this word: cells before the competitor part from here on, after it
    // in older rows. The two calls have to follow the stored order, as neither part has a mark
    // that would reveal a mix-up.
    if (v >= kMergeRowCellsFirst) {
        if (!ReadRowCells(in, row)) {
            return in.RefusePart("A merge row");
        }
        ReadRowCompetitor(in, row);
    } else {
        ReadRowCompetitor(in, row);
        if (!ReadRowCells(in, row)) {
            return in.RefusePart("A merge row");
        }
    }
    if (!in.Refuse("A merge row")) {
        return false;
    }
    row.SetTexts(Fitted(row.GetTexts(), reading.fieldCount));
    row.SetStatus(MigrateStoredStatus(row.GetStatus(), v));
    row.BuildFullName();
    return true;
}

// Announcements are returned beside the merge and not in it. For releases that stored none, the
// caller's list is replaced by an empty one. The merge and the list are first touched after all
// parts have been read.
bool ReadOlderMerge(CVxBuffer& buffer, StoredReading& reading, CBaseMerge& merge,
                    std::vector<std::unique_ptr<CBaseAnnouncement>>& announcements) {
    OlderReader in(buffer, reading);
    const uint32_t v = reading.version;
    const uint32_t id = in.U32();
    in.U32();
    const uint8_t flags = in.U8();
    const uint32_t eventId = in.U32();
    const std::string name = in.Text();
    const uint8_t type = in.U8();
    in.U32();
    const std::vector<uint32_t> runIds = in.Words();
    CParameters parameters;
    // The parameters read from the buffer themselves, without OlderReader's guard, so they must
    // not run once it has failed. From kMergeFullParameters on they are stored in the full form,
    // before that as values alone.
    if (!in.Failed()) {
        if (v >= kMergeFullParameters) {
            parameters.Serialize(buffer, true);
        } else {
            parameters.ReadValues(buffer);
        }
    }
    // The rows are computed again from the runs; they are read to reach what follows.
    std::vector<std::unique_ptr<CBaseMergeRow>> rows;
    if (in.Failed() ||
        !ReadStoredList(buffer, reading, rows, [] { return std::make_unique<CBaseMergeRow>(); })) {
        return in.RefusePart("A merge");
    }
    std::vector<std::unique_ptr<CBaseAnnouncement>> read;
    if (v >= kMergeAnnouncements &&
        !ReadStoredList(buffer, reading, read,
                        [] { return std::make_unique<CBaseAnnouncement>(); })) {
        return in.RefusePart("A merge");
    }
    if (!in.Refuse("A merge")) {
        return false;
    }
    merge.SetId(id | kMergeKind);
    merge.SetFlags(flags);
    // An existing event reference gains its kind bit, so 3 becomes 0x80000003 and matches the id
    // that ReadOlderEvent gives that event; a missing one stays missing.
    merge.SetEventId(eventId == kNoId ? kNoId : eventId | kEventKind);
    merge.SetName(name);
    merge.SetType(type);
    merge.SetRunIds(runIds);
    ConvertStoredParameters(parameters, reading);
    merge.GetParameters() = parameters;
    announcements = std::move(read);
    return true;
}

bool ReadOlderEvent(CVxBuffer& buffer, StoredReading& reading, int competitorFieldCount,
                    CBaseEvent& event, std::vector<std::unique_ptr<CBaseCompetitor>>& competitors) {
    OlderReader in(buffer, reading);
    const uint32_t v = reading.version;
    CBaseEvent read;
    uint32_t id = in.U32();
    in.U32();
    uint32_t trackId = kNoId;
    uint32_t parentId = kNoId;
    // The first layout stored a plain deleted byte in place of flags, put the names before the
    // references and knew one date, which therefore serves as both start and end. The parent came
    // in with kEventParent; before that it stays kNoId.
    if (v < kEventSecondLayout) {
        read.SetFlags(in.U8() != 0 ? CBaseEvent::kFlagDeleted : 0);
        read.SetEventName(in.Text());
        read.SetShortName(in.Text());
        read.SetStartDate(in.U32());
        read.SetEndDate(read.GetStartDate());
        in.U32();
        trackId = in.U32();
        if (v >= kEventParent) {
            parentId = in.U32();
        }
    } else {
        read.SetFlags(in.U8());
        trackId = in.U32();
        parentId = in.U32();
        read.SetEventName(in.Text());
        read.SetShortName(in.Text());
        if (v >= kEventThirdLayout) {
            read.SetDescription(in.Text());
            read.SetStartDate(in.U32());
            read.SetEndDate(in.U32());
        } else {
            read.SetStartDate(in.U32());
            read.SetEndDate(read.GetStartDate());
        }
        in.U32();
    }
    read.SetDetailLines(Fitted(in.Texts(), reading.fieldCount));
    if (!in.Refuse("An event")) {
        return false;
    }
    std::vector<std::unique_ptr<CBaseCompetitor>> held;
    if (v >= kEventSecondLayout) {
        // The competitors have their own number of fields, so they are read with a copy of the
        // reading. Changing the original would also alter the field count for the caller. The
        // reason for a failure lands in the copy and is carried over by hand.
        StoredReading competitorReading = reading;
        competitorReading.fieldCount = competitorFieldCount;
        if (!ReadStoredList(buffer, competitorReading, held,
                            [] { return std::make_unique<CBaseCompetitor>(); })) {
            reading.refusal = "An event stored by version " + FormatVersion(v, kNoBuild) +
                              " ends early or is damaged: " + competitorReading.refusal;
            return false;
        }
    }
    if (v < kEventThirdLayout) {
        // Ids counted from 0 then; 0 is the competitor database's now, and the default track's.
        id += 1;
        // Raised in step with the event's own id, so that parent and child still match: a stored
        // parent 4 becomes 0x80000005, and the event stored as 4 gets the same id through the
        // addition above and the kind bit below. A missing parent must not be raised.
        if (parentId != kNoId) {
            parentId = (parentId | kEventKind) + 1;
        }
        // No test for a missing track is made here: kNoId wraps to 0 and so selects the default
        // track, while a stored 0 becomes track 1.
        trackId += 1;
    } else if (parentId != kNoId) {
        parentId |= kEventKind;
    }
    read.SetId(id | kEventKind);
    read.SetParentId(parentId);
    read.SetTrackId(trackId);
    event = read;
    competitors = std::move(held);
    return true;
}

namespace {

// A driver of the database files of 2.0 and 2.1, which entries name by key.
struct DatabaseDriver {
    std::string firstName;
    std::string lastName;
    double points = 0.0;
    std::vector<std::string> texts;
};

void ReadFirstDatabase(OlderReader& in, std::vector<std::unique_ptr<CBaseCompetitor>>& read) {
    // Each entry is at least its number, flags, transponder and list count.
    const uint32_t count = in.Count(13);
    // The loop stops at the first failure, possibly after adding a half-read entry. That does no
    // harm, as ReadOlderCompetitorDatabase discards the whole list when the buffer has failed.
    for (uint32_t i = 0; i < count && !in.Failed(); ++i) {
        auto competitor = std::make_unique<CBaseCompetitor>();
        const uint32_t entry = in.U32();
        competitor->SetRegistration("C" + std::to_string(entry));
        competitor->SetDriverRegistration("D" + std::to_string(entry));
        competitor->SetHidden(in.U8());
        const uint32_t code = in.U32();
        if (code != 0) {
            competitor->SetTransponders({code});
        }
        std::vector<std::string> texts = in.Texts();
        // The same rule as in ReadFirstLayout: the first four texts are number, first name, last
        // name and class, and padding keeps the indexes valid for shorter lists.
        texts.resize(std::max<size_t>(texts.size(), 4));
        competitor->SetNumber(texts[0]);
        competitor->SetFirstName(texts[1]);
        competitor->SetLastName(texts[2]);
        competitor->SetClass(texts[3]);
        texts.erase(texts.begin(), texts.begin() + 4);
        competitor->SetTexts(texts);
        read.push_back(std::move(competitor));
    }
}

// Works in two stages because the file stores all drivers first and then competitors that name
// them by key. The map joins the two, and it lives only as long as this call.
void ReadSecondDatabase(OlderReader& in, std::vector<std::unique_ptr<CBaseCompetitor>>& read) {
    std::map<std::string, DatabaseDriver> drivers;
    // Each driver is at least a key, a word, two names, the points and two list counts.
    const uint32_t driverCount = in.Count(4 + 4 + 4 + 4 + 4 + 4 + 4);
    for (uint32_t i = 0; i < driverCount && !in.Failed(); ++i) {
        const std::string key = in.Text();
        in.U32();
        DatabaseDriver driver;
        driver.firstName = in.Text();
        driver.lastName = in.Text();
        // The minimum size used for the driver count allows four bytes for the points, which is
        // the narrow form; the eight-byte form is above that bound.
        driver.points = in.Reading().version >= kDatabasePointsDouble
                            ? in.Double()
                            : static_cast<double>(in.U32());
        in.Words();
        driver.texts = in.Texts();
        if (driver.lastName == kClassEntryMark) {
            driver.firstName.clear();
            driver.lastName = kClassEntryName;
        }
        // The first driver of a key is kept.
        drivers.emplace(key, std::move(driver));
    }
    // Each competitor is at least a registration, a word, a byte, two texts and three counts.
    const uint32_t count = in.Count(4 + 4 + 1 + 4 + 4 + 4 + 4 + 4);
    for (uint32_t i = 0; i < count && !in.Failed(); ++i) {
        auto competitor = std::make_unique<CBaseCompetitor>();
        competitor->SetRegistration(in.Text());
        in.U32();
        in.U8();
        competitor->SetNumber(in.Text());
        competitor->SetClass(in.Text());
        competitor->SetHidden(0);
        competitor->SetTransponders(in.Codes());
        std::vector<std::string> texts = in.Texts();
        // Keys without a driver are skipped. With several drivers, the last one found supplies
        // registration, names and points, but the texts of all of them are appended. They follow
        // the competitor's own texts here, whereas ReadSecondLayout puts the driver's texts first.
        for (const std::string& key : in.Texts()) {
            const auto it = drivers.find(key);
            if (it == drivers.end()) {
                continue;
            }
            competitor->SetDriverRegistration(key);
            competitor->SetFirstName(it->second.firstName);
            competitor->SetLastName(it->second.lastName);
            competitor->SetPoints(it->second.points);
            texts.insert(texts.end(), it->second.texts.begin(), it->second.texts.end());
        }
        competitor->SetTexts(texts);
        read.push_back(std::move(competitor));
    }
}

}  // namespace

bool ReadOlderCompetitorDatabase(CVxBuffer& buffer, StoredReading& reading,
                                 std::vector<std::unique_ptr<CBaseCompetitor>>& competitors) {
    OlderReader in(buffer, reading);
    std::vector<std::unique_ptr<CBaseCompetitor>> read;
    if (reading.version < kDatabaseDrivers) {
        ReadFirstDatabase(in, read);
    } else {
        ReadSecondDatabase(in, read);
    }
    if (!in.Refuse("The competitor database")) {
        return false;
    }
    // These files store no ids, so entries are numbered by position from 0. The order of the file
    // therefore decides the ids and must be kept up to this point.
    uint32_t id = 0;
    for (auto& competitor : read) {
        competitor->SetId(id++);
        competitor->SetTexts(Fitted(competitor->GetTexts(), reading.fieldCount));
        competitor->SetStatus(MigrateStoredStatus(competitor->GetStatus(), reading.version));
        competitor->BuildFullName();
    }
    competitors = std::move(read);
    return true;
}

namespace {

constexpr uint32_t kRunKind = 0x40000000;
// Run layouts: the version words at which fields came or went.
constexpr uint32_t kRunOptionsAfterName = 0x01050000;
constexpr uint32_t kRunSecondLayout = 0x02000000;
constexpr uint32_t kRunWideTimes = 0x02010000;
// Words from here up to, but not including, kRunParameters are refused by ReadOlderRun. The
// readers below therefore never see them, and kRunParameters doubles as the first layout after the
// gap.
constexpr uint32_t kRunUnknownLayout = DataVersion::kRunUnknownFrom;
constexpr uint32_t kRunParameters = DataVersion::kRunUnknownTo;
constexpr uint32_t kRunFinishMethod = 0x0302028C;
constexpr uint32_t kRunByteReserves = 0x03020291;
// One word for two changes: from here on the parameters are stored in the full form, and runs no
// longer hold announcements and competitors. ReadOlderRun also stops deriving the qualification
// from parameters here.
constexpr uint32_t kRunFullParameters = OlderLayout::kRunWithoutLists;
constexpr uint32_t kRunQualification = 0x04020000;
constexpr uint32_t kRunNoReserves = 0x05080000;

// The 32-bit mark has to be turned into kNoTime before times are scaled. Multiplied by kTimeUnit
// it would become 429,496,729,500, which looks like a real duration of almost five days.
constexpr uint32_t kNoTime32 = 0xFFFFFFFF;
constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();
constexpr int64_t kTimeUnit = 100;  // older releases counted 100-microsecond units
constexpr uint16_t kNoDistance = 0xFFFF;
// The first releases' option of counting laps under yellow, in the bit that later marks a
// record read from the file.
constexpr uint32_t kRunCountDuringYellow = 0x10;

// A penalty that older run records held; it sets a correction of the competitor it names.
struct OlderPenalty {
    // The kind decides what the value means: 0 is a total time correction, 1 a number of laps, 2 a
    // best lap time correction. ApplyPenalties ignores other kinds.
    uint32_t competitorId = 0;
    uint8_t kind = 0;
    int64_t value = 0;
};

// The qualification criterion of the runs of 2.0 and 2.1, kept as a parameter.
struct OlderCriterion {
    // "set" stays false when the record holds the mark for no value; the text in "value" is then
    // meaningless and is not stored as a parameter.
    uint8_t kind = 0;
    bool set = false;
    std::string value;
};

void SetFlag(uint32_t& flags, uint32_t bit, bool on) {
    flags = on ? flags | bit : flags & ~bit;
}

// The run state of the first releases: running (with data) or stopped with data.
void ApplyRunState(uint32_t& flags, uint8_t state) {
    if (state == 1) {
        flags |= CBaseRun::kFlagStarted | CBaseRun::kFlagStopped;
    } else if (state == 2) {
        flags |= CBaseRun::kFlagStopped;
    }
}

// The fields of the first releases' runs up to their texts.
void ReadFirstRunHead(OlderReader& in, CBaseRun& run) {
    // Begins with the flags the run already has, which ReadOlderRun copied from the caller's run,
    // so that flags these records do not store keep their state. They are collected locally and
    // written back at the end.
    uint32_t flags = run.GetFlags();
    // Run ids counted from 0 in these releases: a stored 0 becomes 1 and, with the kind bit added
    // in ReadOlderRun, 0x40000001.
    run.SetId(in.U32() + 1);
    in.U32();
    SetFlag(flags, CBaseRun::kFlagDeleted, in.U8() != 0);
    run.SetEventId(in.U32());
    run.SetRunName(in.Text());
    run.SetDateTime(in.U32());
    run.SetRaceDistance(static_cast<uint16_t>(in.I16()));
    // Widened before the multiplication, as the product soon exceeds 32 bits: two hours are
    // 72,000,000 units and 7,200,000,000 microseconds.
    run.SetRaceTime(static_cast<int64_t>(in.U32()) * kTimeUnit);
    run.SetMinimumLapTime(static_cast<int64_t>(in.U32()) * kTimeUnit);
    if (in.Reading().version < kRunOptionsAfterName) {
        SetFlag(flags, CBaseRun::kFlagFirstPassingIsLap, in.U8() != 0);
        SetFlag(flags, kRunCountDuringYellow, in.U8() != 0);
        ApplyRunState(flags, in.U8());
        const uint8_t kind = in.U8();
        // Kinds 0 and 1 are practice, 2 is qualifying, 3 and 4 are races, with 4 started on the
        // flag. A kind above 4 leaves type and flag alone here, while the later form below takes
        // it for practice.
        if (kind <= 4) {
            run.SetType(kind <= 1   ? CBaseRun::kTypePractice
                        : kind == 2 ? CBaseRun::kTypeQualifying
                                    : CBaseRun::kTypeRace);
            if (kind >= 3) {
                SetFlag(flags, CBaseRun::kFlagStartOnFlag, kind == 4);
            }
        }
        in.U8();
        run.SetShortName(in.Text());
    } else {
        in.U8();
        run.SetShortName(in.Text());
        ApplyRunState(flags, in.U8());
        const uint8_t kind = in.U8();
        run.SetType(kind == 2                ? CBaseRun::kTypeQualifying
                    : kind == 3 || kind == 4 ? CBaseRun::kTypeRace
                                             : CBaseRun::kTypePractice);
        if (kind == 4) {
            flags |= CBaseRun::kFlagStartOnFlag;
        }
        // The name was written twice; the second one holds.
        run.SetShortName(in.Text());
        const uint32_t options = in.U32();
        // The options are bits of one word here, and their positions differ from those of the
        // run's flags, so each is carried over singly. An option word of 0x11 sets the
        // first-passing and staggered-start flags and clears the yellow one.
        SetFlag(flags, CBaseRun::kFlagFirstPassingIsLap, (options & 0x01) != 0);
        SetFlag(flags, kRunCountDuringYellow, (options & 0x02) != 0);
        SetFlag(flags, CBaseRun::kFlagStartStaggered, (options & 0x10) != 0);
    }
    run.SetFlags(flags);
}

// The fields of the runs of 2.0 to 5.8 up to their texts.
void ReadLaterRunHead(OlderReader& in, CBaseRun& run, OlderCriterion& criterion) {
    const uint32_t v = in.Reading().version;
    run.SetId(in.U32());
    if (v < kRunNoReserves) {
        in.U32();
    }
    // The low half of the state word.
    run.SetFlags(in.U16());
    run.SetEventId(in.U32());
    run.SetRunName(in.Text());
    run.SetDateTime(in.U32());
    // Without this field the finish method keeps the value taken from the caller's run, unless
    // ReadOlderRun derives it from the time and distance.
    if (v >= kRunFinishMethod) {
        run.SetFinishMethod(in.U8());
    }
    run.SetRaceDistance(static_cast<uint16_t>(in.I16()));
    if (v < kRunWideTimes) {
        // Both words are read before either is converted, since their order in the record is
        // fixed. The mark for no time becomes kNoTime in both, but a zero means "none" only for
        // the minimum lap time; a race time of zero stays zero.
        const uint32_t raceTime = in.U32();
        const uint32_t minimumLapTime = in.U32();
        run.SetRaceTime(raceTime == kNoTime32 ? kNoTime
                                              : static_cast<int64_t>(raceTime) * kTimeUnit);
        run.SetMinimumLapTime(minimumLapTime == 0 || minimumLapTime == kNoTime32
                                  ? kNoTime
                                  : static_cast<int64_t>(minimumLapTime) * kTimeUnit);
    } else {
        run.SetRaceTime(in.I64());
        run.SetMinimumLapTime(in.I64());
    }
    run.SetType(in.U8());
    run.SetShortName(in.Text());
    if (v < kRunParameters) {
        // Runs of 2.0 and 2.1 name a single criterion. It is kept aside because the parameters it
        // belongs to are put together later, in ReadOlderRun. An unused word closes this part.
        criterion.kind = in.U8();
        if (v < kRunWideTimes) {
            const uint32_t value = in.U32();
            criterion.set = value != kNoTime32;
            criterion.value = std::to_string(value);
        } else {
            const int64_t value = in.I64();
            criterion.set = value != kNoTime;
            criterion.value = std::to_string(value);
        }
        in.U32();
    } else if (v < kRunFinishMethod) {
        // In this branch and the next two the values are unused, but their widths changed: 8 bytes
        // here, 13 from kRunFinishMethod and 10 from kRunByteReserves. From kRunQualification on
        // this place holds the qualification itself.
        in.U32();
        in.U32();
    } else if (v < kRunByteReserves) {
        in.U32();
        in.U8();
        in.I32();
        in.U32();
    } else if (v < kRunQualification) {
        in.U32();
        in.U8();
        in.U8();
        in.U32();
    } else {
        run.SetQualificationType(in.U8());
        run.SetQualificationValue(in.Double());
        run.SetOptionByte(in.U8());
        if (v < kRunNoReserves) {
            in.U32();
        }
    }
}

std::vector<OlderPenalty> ReadPenalties(OlderReader& in) {
    const bool wide = in.Reading().version >= kRunWideTimes;
    // Each is at least three words, its kind, a 32-bit value and a text's length.
    std::vector<OlderPenalty> penalties(in.Count(4 + 4 + 4 + 1 + 4 + 4));
    // The vector already has its final size, so after a failure the remaining penalties are read
    // as zeros. ReadOlderRun refuses the run in that case and they are not applied.
    for (OlderPenalty& penalty : penalties) {
        in.U32();
        penalty.competitorId = in.U32();
        in.U32();
        penalty.kind = in.U8();
        if (wide) {
            penalty.value = in.I64();
        } else {
            penalty.value = in.I32();
            // Times were in 100-microsecond units then; lap counts were not.
            if (penalty.kind == 0 || penalty.kind == 2) {
                penalty.value *= kTimeUnit;
            }
        }
        in.Text();
    }
    return penalties;
}

void ApplyPenalties(const std::vector<OlderPenalty>& penalties,
                    std::vector<std::unique_ptr<CBaseCompetitor>>& competitors) {
    // Penalties are matched by id with the competitors stored in the same run, so those must have
    // been read first. Corrections are set and not added up: two total time penalties of 5 and 10
    // seconds for one competitor leave 10. A penalty for an unknown id has no effect.
    for (const OlderPenalty& penalty : penalties) {
        for (auto& competitor : competitors) {
            if (competitor->GetId() != penalty.competitorId) {
                continue;
            }
            if (penalty.kind == 0) {
                competitor->SetCorrectionTotalTime(penalty.value);
            } else if (penalty.kind == 1) {
                // The record keeps the low 16 bits of lap corrections.
                competitor->SetCorrectionLaps(
                    static_cast<int16_t>(static_cast<uint32_t>(penalty.value)));
            } else if (penalty.kind == 2) {
                competitor->SetCorrectionBestLapTime(penalty.value);
            }
        }
    }
}

// The ranges of a run; the first releases wrote a word after each.
bool ReadRunRanges(OlderReader& in, std::vector<std::unique_ptr<CBaseRange>>& ranges) {
    if (in.Failed()) {
        return false;
    }
    // Later releases store the ranges as an ordinary list. The loop below is needed for the first
    // ones, whose extra word after each range would otherwise be read as the start of the next.
    if (in.Reading().version >= kRunSecondLayout) {
        return ReadStoredList(in.Buffer(), in.Reading(), ranges,
                              [] { return std::make_unique<CBaseRange>(); });
    }
    const uint32_t count = in.Count(4 * sizeof(uint32_t));
    for (uint32_t i = 0; i < count && !in.Failed(); ++i) {
        auto range = std::make_unique<CBaseRange>();
        if (!ReadStored(in.Buffer(), in.Reading(), *range)) {
            return false;
        }
        in.U32();
        ranges.push_back(std::move(range));
    }
    return !in.Failed();
}

// The announcements and competitors that runs before 3.3.0 held.
bool ReadRunLists(OlderReader& in, int competitorFieldCount, OlderRunLists& lists) {
    if (in.Failed() || !ReadStoredList(in.Buffer(), in.Reading(), lists.announcements,
                                       [] { return std::make_unique<CBaseAnnouncement>(); })) {
        return false;
    }
    // A copy, because competitors are fitted to their own field count while the run's texts use
    // the one in the original. The reason for a failure has to be carried back from it.
    StoredReading competitorReading = in.Reading();
    competitorReading.fieldCount = competitorFieldCount;
    if (!ReadStoredList(in.Buffer(), competitorReading, lists.competitors,
                        [] { return std::make_unique<CBaseCompetitor>(); })) {
        in.Reading().refusal = competitorReading.refusal;
        return false;
    }
    // Set after both lists are complete, so the caller can tell a run that stored empty lists from
    // one whose layout has none.
    lists.held = true;
    return true;
}

// The null for an unknown kind tells ReadOlderRun to leave the criterion out of the parameters.
const char* CriterionKey(uint8_t kind) {
    switch (kind) {
        case 0:
            return "BestLaptime";
        case 1:
            return "LeaderLaps";
        case 2:
            return "Position";
        default:
            return nullptr;
    }
}

}  // namespace

// Works on the run's extra settings, so ReadOlderRun stores them in the run before calling it. It
// rewrites the percentage, then turns the text naming the rule into a rule code and a single
// number whose meaning depends on that code.
void DeriveOlderQualification(CBaseRun& run) {
    CParameters& parameters = run.GetExtraSettings();
    if (parameters.HasKey("percentage")) {
        // Written as the integer of the double's bits.
        const auto bits = static_cast<uint64_t>(parameters.GetInt64Value("percentage"));
        parameters.SetDouble("percentage", std::bit_cast<double>(bits));
    }
    const std::string type = parameters.GetStringValue("type");
    double percentage = 0.0;
    parameters.GetDouble("percentage", percentage);
    // Keeps the low 16 bits as an unsigned number, so 65537 gives 1. The helper below keeps 32
    // bits with their sign, so 0xFFFFFFFF gives -1.
    const auto low16 = [&](const char* key) {
        return static_cast<uint16_t>(static_cast<uint64_t>(parameters.GetInt64Value(key)));
    };
    const auto low32 = [&](const char* key) {
        return static_cast<int32_t>(static_cast<uint32_t>(parameters.GetInt64Value(key)));
    };
    uint8_t rule = CBaseRun::kQualificationNone;
    double value = 0.0;
    if (type == "position") {
        rule = CBaseRun::kQualificationMaxPosition;
        value = low16("maxpos");
    } else if (type == "bestlaptime") {
        rule = CBaseRun::kQualificationMaxBestLapTime;
        value = percentage;
    } else if (type == "bestlaptime_topx") {
        // The count of best laps in the thousands, the percentage below them.
        rule = CBaseRun::kQualificationMaxAverageBestLapTime;
        // Two numbers share one value: the best 3 laps at 107 percent give 3107. They can be told
        // apart only while the percentage is below 1000. The count is widened first so that a
        // large one cannot overflow when multiplied.
        value = static_cast<double>(static_cast<int64_t>(low32("topx")) * 1000) + percentage;
    } else if (type == "minbestlaptime") {
        rule = CBaseRun::kQualificationMinLapTime;
        value = static_cast<double>(parameters.GetInt64Value("time"));
    } else if (type == "laps") {
        rule = CBaseRun::kQualificationMinLeaderLapsUp;
        value = percentage;
    } else if (type == "lapsdown") {
        rule = CBaseRun::kQualificationMinLeaderLapsDown;
        value = percentage;
    } else if (type == "minlaps") {
        rule = CBaseRun::kQualificationMinLaps;
        value = low32("minlaps");
    }
    // Written in every case: a missing or unknown type leaves no rule and a value of 0, replacing
    // what the run held.
    run.SetQualificationType(rule);
    run.SetQualificationValue(value);
}

// Follows the order of the record: head, texts, parameters, ranges, penalties, lists, ignored
// timelines, with each part read only for the versions that have it. Everything goes into local
// objects first, since the conversions below need several parts at once.
bool ReadOlderRun(CVxBuffer& buffer, StoredReading& reading, int competitorFieldCount,
                  CBaseRun& run, OlderRunLists& lists) {
    const uint32_t v = reading.version;
    if (v >= kRunUnknownLayout && v < kRunParameters) {
        reading.refusal = "A run stored by version " + FormatVersion(v, kNoBuild) +
                          " has a layout that this release does not know";
        return false;
    }
    OlderReader in(buffer, reading);
    CBaseRun read;
    // Old records lack some flags and, in part, the finish method. The caller's run supplies them,
    // so it should hold suitable defaults before the call.
    read.SetFlags(run.GetFlags());
    read.SetFinishMethod(run.GetFinishMethod());
    OlderCriterion criterion;
    if (v < kRunSecondLayout) {
        ReadFirstRunHead(in, read);
    } else {
        ReadLaterRunHead(in, read, criterion);
    }
    read.SetTextLines(Fitted(in.Texts(), reading.fieldCount));
    CParameters parameters;
    if (!in.Failed() && v >= kRunParameters) {
        if (v >= kRunFullParameters) {
            parameters.Serialize(buffer, true);
        } else {
            parameters.ReadValues(buffer);
        }
    }
    std::vector<std::unique_ptr<CBaseRange>> ranges;
    if (!ReadRunRanges(in, ranges)) {
        return in.RefusePart("A run");
    }
    std::vector<OlderPenalty> penalties;
    if (v >= kRunSecondLayout && v < kRunParameters) {
        penalties = ReadPenalties(in);
    }
    OlderRunLists held;
    if (v < kRunFullParameters && !ReadRunLists(in, competitorFieldCount, held)) {
        return in.RefusePart("A run");
    }
    std::vector<uint32_t> ignored;
    if (v >= kRunNoReserves) {
        ignored = in.Words();
    }
    if (!in.Refuse("A run")) {
        return false;
    }

    // Left out for the first releases, where ReadFirstRunHead may have used the same bit for
    // counting laps under yellow; setting it there would switch that option on for every run.
    if (v >= kRunSecondLayout) {
        read.SetFlags(read.GetFlags() | CBaseRun::kFlagRecord);
    }
    uint32_t eventId = read.GetEventId();
    // A missing event must be kept from this addition, which would wrap it to 0 and tie the run to
    // event 0. The kind bit below needs no such test, as it leaves kNoId unchanged.
    if (v < kRunParameters && eventId != kNoId) {
        // Events were counted from 0 then.
        eventId += 1;
    }
    read.SetEventId(eventId | kEventKind);
    read.SetId(read.GetId() | kRunKind);
    // These releases did not store how a run ends, so it follows from which limits are present: a
    // race time with distance 0xFFFF gives kFinishTime, both limits give kFinishTimeAndLaps,
    // neither gives kFinishNone.
    if (v >= kRunParameters && v < kRunFinishMethod) {
        const bool time = read.GetRaceTime() != kNoTime;
        const bool laps = read.GetRaceDistance() != kNoDistance;
        read.SetFinishMethod(time && laps ? CBaseRun::kFinishTimeAndLaps
                             : time       ? CBaseRun::kFinishTime
                             : laps       ? CBaseRun::kFinishLaps
                                          : CBaseRun::kFinishNone);
    }
    // Added before the conversion of the parameters, so the criterion goes through it together
    // with the stored ones.
    if (criterion.set) {
        if (const char* key = CriterionKey(criterion.kind)) {
            parameters.SetString(key, criterion.value);
        }
    }
    ConvertStoredParameters(parameters, reading);
    read.GetExtraSettings() = parameters;
    if (v < kRunFullParameters) {
        DeriveOlderQualification(read);
    }
    // The run's collection takes over each range from its unique pointer.
    for (auto& range : ranges) {
        read.GetRanges().Add(range.release());
    }
    read.SetIgnoredTimelines(ignored);
    // Has to come before the lists are moved to the caller, as it changes the competitors in them.
    ApplyPenalties(penalties, held.competitors);
    // The caller's run is unchanged until here, so all refusals above leave it intact. Its former
    // ranges are deleted before the new content is assigned.
    run.GetRanges().DeleteAll();
    run = read;
    lists = std::move(held);
    return true;
}

namespace {

// The units of the day times of the first passing files: 100 microseconds, in days of seconds.
constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kUnitsPerDay = 864'000'000;
constexpr int64_t kMicrosecondsPerSecond = 1'000'000;

// A passing file's time of the first releases: a date in seconds of which the whole days count,
// and the time of that day in 100-microsecond units.
int64_t DayTime(uint32_t date, uint32_t dayTime) {
    // Dividing and multiplying again cuts the date to whole days; otherwise its time of day would
    // count twice. A date of 90,000 seconds is day 1, and 10,000 units are one second, so the
    // result is 86,401,000,000 microseconds.
    return ((static_cast<int64_t>(date) / kSecondsPerDay) * kUnitsPerDay + dayTime) * kTimeUnit;
}

// The passing bits and kind bits of the oldest files' kind code.
void ApplyFirstKindCode(CDMPassing& passing, uint8_t code) {
    static constexpr uint8_t kPassingBits[] = {0x00, 0x01, 0x02, 0x04, 0x10,
                                               0x08, 0x20, 0x00, 0x00};
    // Codes 7 and above 8 have no passing bits of their own, so the bits read earlier stay, as
    // they do for code 0. The test also keeps the index inside the table. SetBits then replaces
    // the kind bits, so the flag byte has to be merged in afterwards.
    const bool known = code <= 8 && code != 7;
    if (known && code != 0) {
        passing.SetPassingBits(kPassingBits[code]);
    }
    passing.SetBits(code == 0 ? 0x00 : CDMPassing::kKindOther);
}

// The oldest files' flag byte adds to the kind bits.
uint8_t FirstFlagBits(uint8_t flags) {
    // The bits changed places between the two forms, and 0x10 stands for two of today's at once. A
    // flag byte of 0x12 therefore gives 0x01 and 0x0C together, 0x0D.
    uint8_t bits = 0;
    if ((flags & 0x02) != 0) {
        bits |= 0x01;
    }
    if ((flags & 0x04) != 0) {
        bits |= 0x04;
    }
    if ((flags & 0x08) != 0) {
        bits |= 0x08;
    }
    if ((flags & 0x10) != 0) {
        bits |= 0x0C;
    }
    if ((flags & 0x20) != 0) {
        bits |= 0x02;
    }
    return bits;
}

// The passing bits of the passing code of the files of 2.0.
uint8_t SecondPassingBits(uint8_t code) {
    switch (code) {
        case 3:
            return 0x04;
        case 4:
            return 0x08;
        case 8:
            return 0x10;
        case 12:
            return 0x18;
        default:
            return code;
    }
}

// Files without timelines: the pit lane's passings (both its bits) on the pit start/finish.
uint32_t TimelineOfBits(uint8_t bits) {
    // Both bits are required: 0x07 goes to the pit line, while 0x04 alone stays on the
    // start/finish line.
    return (bits & 0x06) == 0x06 ? kPitStartFinishId : kStartFinishId;
}

// The date is held back because the decoder and transponder lie between it and the time of day it
// is combined with. The kind code must come after SetPassingBits, which it may override, and
// before the flag byte, which is or'ed into the bits it sets.
void ReadFirstPassing(OlderReader& in, CDMPassing& passing) {
    passing.SetId(in.U32());
    const uint32_t date = in.U32();
    passing.SetDecoderId(in.U8());
    passing.SetTransponderCode(in.U32());
    passing.SetRtcTime(DayTime(date, in.U32()));
    passing.SetHits(in.U16());
    passing.SetStrength(in.U16());
    passing.SetPassingBits(in.U8());
    in.U8();
    ApplyFirstKindCode(passing, in.U8());
    passing.SetBits(static_cast<uint8_t>(passing.GetBits() | FirstFlagBits(in.U8())));
    passing.SetUtcTime(0);
    passing.SetOffsetTime(0);
}

void ReadSecondPassing(OlderReader& in, CDMPassing& passing) {
    passing.SetId(in.U32());
    // As in the first layout the date comes well before its time of day, but here the kind bits
    // are stored ready for use and need no translation.
    const uint32_t date = in.U32();
    passing.SetBits(in.U8());
    passing.SetDecoderId(in.U8());
    passing.SetTransponderCode(in.U32());
    passing.SetRtcTime(DayTime(date, in.U32()));
    passing.SetHits(in.U16());
    passing.SetStrength(in.U16());
    const uint8_t code = in.U8();
    passing.SetPassingBits(SecondPassingBits(code));
    passing.SetTimelineId(TimelineOfBits(code));
    passing.SetUtcTime(0);
    passing.SetOffsetTime(0);
}

void ReadThirdPassing(OlderReader& in, CDMPassing& passing) {
    passing.SetId(in.U32());
    passing.SetBits(in.U8());
    passing.SetDecoderId(in.U8());
    passing.SetTransponderCode(in.U32());
    passing.SetRtcTime(in.I64());
    passing.SetHits(in.U16());
    passing.SetStrength(in.U16());
    passing.SetPassingBits(in.U8());
    passing.SetTimelineId(TimelineOfBits(passing.GetPassingBits()));
    passing.SetUtcTime(0);
    passing.SetOffsetTime(0);
}

// Layouts 4 to 9: the decoder's own id of the passing from 5 on, the universal time from 6 on,
// the timeline from 7 on, the time's universal offset from 8 on and the trailing value in 9.
void ReadWidePassing(OlderReader& in, uint8_t layout, CDMPassing& passing) {
    passing.SetId(in.U32());
    passing.SetBits(in.U8());
    if (layout >= 5) {
        passing.SetDecoderPassingId(in.U32());
    }
    passing.SetDecoderId(in.U32());
    if (layout >= 7) {
        passing.SetTimelineId(in.U32());
        in.U32();
    }
    passing.SetTransponderCode(in.U32());
    passing.SetRtcTime(in.I64());
    passing.SetUtcTime(layout >= 6 ? in.I64() : 0);
    passing.SetOffsetTime(in.I64());
    if (layout >= 8) {
        passing.SetUtcOffsetTime(in.I64());
    }
    if (layout >= 9) {
        // Stored in 64 bits in this layout, of which the low 32 are kept with their sign.
        passing.SetReserved(static_cast<int32_t>(static_cast<uint32_t>(in.I64())));
    }
    passing.SetHits(in.U16());
    passing.SetStrength(in.U16());
    passing.SetPassingBits(in.U8());
    passing.SetNoise(in.U8());
    // Layouts without a stored timeline get theirs from the passing bits, which have to be read
    // first.
    if (layout <= 6) {
        passing.SetTimelineId(TimelineOfBits(passing.GetPassingBits()));
    }
    if (layout == 5) {
        passing.SetUtcOffsetTime(0);
    } else if (layout == 6 && passing.GetUtcTime() != 0) {
        // The offset to universal time was kept in the offset's low half then.
        passing.SetUtcOffsetTime(
            static_cast<int32_t>(static_cast<uint32_t>(passing.GetOffsetTime())));
    }
}

void ReadTenthPassing(OlderReader& in, CDMPassing& passing) {
    passing.SetId(in.U32());
    passing.SetBits(in.U8());
    passing.SetDecoderPassingId(in.U32());
    passing.SetDecoderId(in.U32());
    passing.SetTimelineId(in.U32());
    passing.SetTransponderCode(in.U32());
    passing.SetRtcTime(in.I64());
    passing.SetUtcTime(in.I64());
    passing.SetOffsetTime(in.I64());
    // This layout stores the offset in whole seconds: 3600 becomes 3,600,000,000 microseconds. The
    // value is widened first because that product does not fit in 32 bits.
    passing.SetUtcOffsetTime(static_cast<int64_t>(in.I32()) * kMicrosecondsPerSecond);
    passing.SetReserved(in.I32());
    passing.SetHits(in.U16());
    passing.SetStrength(in.U16());
    passing.SetPassingBits(in.U8());
    passing.SetNoise(in.U8());
}

}  // namespace

// Maps a passing file's version word to the layout number and record size. The size must equal the
// bytes the matching reader consumes, for instance 4+1+1+4+8+2+2+1 = 23 for layout 3, because
// ReadOlderPassing checks nothing else. The tests run upwards, so each relies on the ones before
// it.
OlderPassingLayout GetOlderPassingLayout(uint32_t v) {
    if (v < 0x02000000) {
        return {1, 25, 0};
    }
    if (v <= 0x0200FFFF) {
        return {2, 23, 4};
    }
    if (v <= 0x02FFFFFF) {
        return {3, 23, 4};
    }
    if (v <= 0x03000003) {
        // In these four versions the low two bits count the layouts: 0x03000002 gives layout 6
        // with records of 47 bytes.
        static constexpr uint32_t kSizes[] = {35, 39, 47, 55};
        return {static_cast<uint8_t>(4 + (v & 0x3)), kSizes[v & 0x3], 4};
    }
    if (v <= 0x0300FFFF) {
        return {8, 63, 4};
    }
    if (v <= 0x03FFFFFF) {
        return {9, 71, 4};
    }
    if (v < 0x04020002) {
        return {10, 59, 4};
    }
    // From this word on the file has today's layout, so no older one applies, and ReadOlderPassing
    // refuses such a result by its number 0.
    return {};
}

// Fills the caller's passing in place. Fields that a layout lacks are not all reset, such as the
// timeline in layout 1, so a fresh object should be passed for each record.
bool ReadOlderPassing(CVxBuffer& buffer, StoredReading& reading, const OlderPassingLayout& layout,
                      CDMPassing& passing) {
    if (layout.number == 0 || buffer.Failed() ||
        buffer.GetLength() - buffer.GetPosition() < layout.recordSize) {
        reading.refusal = "A passing stored by version " +
                          FormatVersion(reading.version, kNoBuild) + " ends early or is damaged";
        return false;
    }
    // The whole record is there: no read below can fail.
    OlderReader in(buffer, reading);
    // Layouts 4 to 9 share the default branch, as they differ only in which fields are present. A
    // new layout number needs a case here as well as its size in GetOlderPassingLayout.
    switch (layout.number) {
        case 1:
            ReadFirstPassing(in, passing);
            break;
        case 2:
            ReadSecondPassing(in, passing);
            break;
        case 3:
            ReadThirdPassing(in, passing);
            break;
        case 10:
            ReadTenthPassing(in, passing);
            break;
        default:
            ReadWidePassing(in, layout.number, passing);
            break;
    }
    return true;
}
