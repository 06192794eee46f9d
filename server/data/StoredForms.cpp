/*
 * Turns model objects of competitions into their stored bytes and back. The writers put the newest
 * layout and no version of their own, so the readers go by the version in the caller's
 * StoredReading: older layouts are handled by version tests, passed to the older-form readers, or
 * refused with a reason in refusal. Reader and writer share field walks, which keeps order and
 * widths alike in both directions. A failed read is remembered by the buffer and checked after a
 * stretch of fields; after that, values are brought up to date with kind bits, fitted lists and
 * renumbered statuses.
 */
#include "server/data/StoredForms.h"

#include "server/data/OlderForms.h"

#include "core/foundation/Parameters.h"
#include "core/foundation/TextEncoding.h"
#include "core/model/BaseAnnouncement.h"
#include "core/model/BaseChampionship.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseField.h"
#include "core/model/BaseMerge.h"
#include "core/model/BaseMergeCell.h"
#include "core/model/BaseMergeRow.h"
#include "core/model/BaseRange.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseSection.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrack.h"
#include "core/model/BaseTrackRecord.h"
#include "core/model/BaseTxTranslation.h"

#include <algorithm>
#include <cstdio>
#include <type_traits>

namespace {

// Kind bits are ORed into ids after a read: run 5 becomes 0x40000005 and event 5 becomes
// 0x80000005. An id that already carries its bit is unchanged, so ids may be written with it and
// read again.
constexpr uint32_t kRunKind = 0x40000000;
constexpr uint32_t kEventKind = 0x80000000;
constexpr uint32_t kMergeKind = 0x20000000;
// Compared as a whole before a kind bit is added, so that this value keeps its meaning in merges
// and in the parents of events.
constexpr uint32_t kNoId = 0xFFFFFFFF;
constexpr int64_t kMicrosecondsPerSecond = 1000000;
constexpr uint8_t kAnnouncementOfficial = 0x01;
// Timeline flags: a start/finish or pit line (0x08, 0x10) is always a lap line (0x04) too.
constexpr uint8_t kTimelineLap = 0x04;
constexpr uint8_t kTimelineImpliesLap = 0x08 | 0x10;

// Unpacks one byte, one byte and two bytes: 0x05090003 gives "5.9.3". The longest result,
// "255.255.65535", fits the array easily.
std::string VersionText(uint32_t version) {
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u", version >> 24, (version >> 16) & 0xFF,
                  version & 0xFFFF);
    return text;
}

// Refuses a layout older than the first one read here.
bool RequireLayout(StoredReading& reading, uint32_t first, const char* record) {
    // A version equal to first is accepted. On refusal nothing has been taken from the buffer yet,
    // as the callers ask before their first read.
    if (reading.version >= first) {
        return true;
    }
    reading.refusal = std::string(record) + " stored by version " + VersionText(reading.version) +
                      " needs the conversion of older data, which this release does not have";
    return false;
}

// The single check behind a run of unchecked reads: the buffer keeps its failed state, so asking
// once at the end covers all reads before it. The record name starts the sentence in refusal.
bool EndOfRead(CVxBuffer& buffer, StoredReading& reading, const char* record) {
    if (buffer.Failed()) {
        reading.refusal = std::string(record) + " ends early or is damaged";
        return false;
    }
    return true;
}

// Writes the fields of a record as its walk lists them.
class StoredWriter {
public:
    explicit StoredWriter(CVxBuffer& buffer) : m_buffer(buffer) {}

    // The return type of the getter picks the Put overload and with it the width of the stored
    // field. Changing a getter from uint16_t to uint32_t would therefore change the stored layout
    // without any edit here.
    template <typename Record, typename Getter, typename Setter>
    void operator()(Record& record, Getter get, Setter /*set*/) {
        Put((record.*get)());
    }
    void Put(uint8_t value) { m_buffer.PutUInt8(value); }
    void Put(int16_t value) { m_buffer.PutInt16(value); }
    void Put(uint16_t value) { m_buffer.PutUInt16(value); }
    void Put(int32_t value) { m_buffer.PutInt32(value); }
    void Put(uint32_t value) { m_buffer.PutUInt32(value); }
    void Put(int64_t value) { m_buffer.PutInt64(value); }
    void Put(double value) { m_buffer.PutDouble(value); }
    void Put(const std::string& value) { m_buffer.PutString(value); }
    // A list is its 32-bit count followed by the entries; StoredReader's list overloads expect the
    // same order.
    void Put(const std::vector<uint32_t>& values) {
        m_buffer.PutUInt32(static_cast<uint32_t>(values.size()));
        for (uint32_t value : values) {
            m_buffer.PutUInt32(value);
        }
    }
    void Put(const std::vector<std::string>& values) {
        m_buffer.PutUInt32(static_cast<uint32_t>(values.size()));
        for (const std::string& value : values) {
            m_buffer.PutString(value);
        }
    }

private:
    CVxBuffer& m_buffer;
};

// Reads the fields of a record as its walk lists them; a field is set only when it was read.
// Texts of versions before UTF-8 are converted from the data code page.
class StoredReader {
public:
    StoredReader(CVxBuffer& buffer, const StoredReading& reading)
        : m_buffer(buffer), m_reading(reading) {}

    // Takes the setter that StoredWriter ignores. After a failure the rest of the walk still runs
    // but sets nothing more, while fields read earlier stay set, so a record whose read failed can
    // be partly filled.
    template <typename Record, typename Getter, typename Setter>
    void operator()(Record& record, Getter get, Setter set) {
        // The getter's type without const and reference gives a local of the type the writer put,
        // so both sides use the same width.
        std::decay_t<decltype((record.*get)())> value{};
        Get(value);
        if (!m_buffer.Failed()) {
            (record.*set)(value);
        }
    }
    void Get(uint8_t& value) { m_buffer.GetUInt8(value); }
    void Get(int16_t& value) { m_buffer.GetInt16(value); }
    void Get(uint16_t& value) { m_buffer.GetUInt16(value); }
    void Get(int32_t& value) { m_buffer.GetInt32(value); }
    void Get(uint32_t& value) { m_buffer.GetUInt32(value); }
    void Get(int64_t& value) { m_buffer.GetInt64(value); }
    void Get(double& value) { m_buffer.GetDouble(value); }
    // All texts of the walks come through here, including those in lists, so the code page
    // conversion needs no care in the walks.
    void Get(std::string& value) { ReadStoredText(m_buffer, m_reading, value); }
    // The count is checked against the bytes left before the list is sized, so a damaged count
    // cannot ask for a huge allocation: with 100 bytes left, at most 25 entries pass.
    void Get(std::vector<uint32_t>& values) {
        values.clear();
        uint32_t count = 0;
        if (!Count(count, sizeof(uint32_t))) {
            return;
        }
        values.resize(count);
        for (uint32_t& value : values) {
            m_buffer.GetUInt32(value);
        }
    }
    void Get(std::vector<std::string>& values) {
        values.clear();
        uint32_t count = 0;
        // The check takes each text to need at least four bytes, even an empty one.
        if (!Count(count, sizeof(uint32_t))) {
            return;
        }
        values.resize(count);
        for (std::string& value : values) {
            Get(value);
        }
    }

private:
    bool Count(uint32_t& count, uint32_t minBytes) {
        return ReadStoredCount(m_buffer, count, minBytes);
    }

    CVxBuffer& m_buffer;
    const StoredReading& m_reading;
};

// A value list fitted to the number of definitions: padded with empty texts or cut.
std::vector<std::string> Fitted(std::vector<std::string> values, int count) {
    // A negative count means the number of definitions is not applied and the list stays as
    // stored. With count 2, {"a","b","c"} becomes {"a","b"}; with count 4 it gains one empty text.
    if (count >= 0) {
        values.resize(static_cast<size_t>(count));
    }
    return values;
}

// The fields of the stored forms, each listed once for the writer and the reader. Fields whose
// presence or meaning depends on the version are handled around the walks.

template <typename F>
void CompetitorHead(F& f, CBaseCompetitor& c) {
    // The order of these lines is the stored order. A field inserted, removed or moved here shifts
    // everything behind it in data already stored, so a new field needs a version test outside the
    // walk. The same holds for the walks below.
    f(c, &CBaseCompetitor::GetId, &CBaseCompetitor::SetId);
    f(c, &CBaseCompetitor::GetRegistration, &CBaseCompetitor::SetRegistration);
    f(c, &CBaseCompetitor::GetComment, &CBaseCompetitor::SetComment);
    f(c, &CBaseCompetitor::GetTransponders, &CBaseCompetitor::SetTransponders);
    f(c, &CBaseCompetitor::GetDriverNames, &CBaseCompetitor::SetDriverNames);
    f(c, &CBaseCompetitor::GetTexts, &CBaseCompetitor::SetTexts);
    f(c, &CBaseCompetitor::GetHidden, &CBaseCompetitor::SetHidden);
    f(c, &CBaseCompetitor::GetNumber, &CBaseCompetitor::SetNumber);
    f(c, &CBaseCompetitor::GetClass, &CBaseCompetitor::SetClass);
    f(c, &CBaseCompetitor::GetStartPosition, &CBaseCompetitor::SetStartPosition);
    f(c, &CBaseCompetitor::GetGridComment, &CBaseCompetitor::SetGridComment);
    f(c, &CBaseCompetitor::GetStatus, &CBaseCompetitor::SetStatus);
    f(c, &CBaseCompetitor::GetDriverRegistration, &CBaseCompetitor::SetDriverRegistration);
    f(c, &CBaseCompetitor::GetFirstName, &CBaseCompetitor::SetFirstName);
    f(c, &CBaseCompetitor::GetLastName, &CBaseCompetitor::SetLastName);
    f(c, &CBaseCompetitor::GetPoints, &CBaseCompetitor::SetPoints);
    f(c, &CBaseCompetitor::GetSelectedTransponderIndex,
      &CBaseCompetitor::SetSelectedTransponderIndex);
    f(c, &CBaseCompetitor::GetCorrectionTotalTime, &CBaseCompetitor::SetCorrectionTotalTime);
    f(c, &CBaseCompetitor::GetCorrectionLaps, &CBaseCompetitor::SetCorrectionLaps);
    f(c, &CBaseCompetitor::GetCorrectionBestLapTime, &CBaseCompetitor::SetCorrectionBestLapTime);
    f(c, &CBaseCompetitor::GetCorrectionPoints, &CBaseCompetitor::SetCorrectionPoints);
    f(c, &CBaseCompetitor::GetCorrectionPosition, &CBaseCompetitor::SetCorrectionPosition);
    f(c, &CBaseCompetitor::GetMinimumLapTime, &CBaseCompetitor::SetMinimumLapTime);
}

template <typename F>
void RunFields(F& f, CBaseRun& r) {
    // Covers the plain fields at the front of a run; its settings, ranges and ignored timelines
    // follow and are handled by the ReadStored and WriteStored of the run.
    f(r, &CBaseRun::GetId, &CBaseRun::SetId);
    f(r, &CBaseRun::GetFlags, &CBaseRun::SetFlags);
    f(r, &CBaseRun::GetEventId, &CBaseRun::SetEventId);
    f(r, &CBaseRun::GetRunName, &CBaseRun::SetRunName);
    f(r, &CBaseRun::GetDateTime, &CBaseRun::SetDateTime);
    f(r, &CBaseRun::GetFinishMethod, &CBaseRun::SetFinishMethod);
    f(r, &CBaseRun::GetRaceDistance, &CBaseRun::SetRaceDistance);
    f(r, &CBaseRun::GetRaceTime, &CBaseRun::SetRaceTime);
    f(r, &CBaseRun::GetMinimumLapTime, &CBaseRun::SetMinimumLapTime);
    f(r, &CBaseRun::GetType, &CBaseRun::SetType);
    f(r, &CBaseRun::GetShortName, &CBaseRun::SetShortName);
    f(r, &CBaseRun::GetQualificationType, &CBaseRun::SetQualificationType);
    f(r, &CBaseRun::GetQualificationValue, &CBaseRun::SetQualificationValue);
    f(r, &CBaseRun::GetOptionByte, &CBaseRun::SetOptionByte);
    f(r, &CBaseRun::GetTextLines, &CBaseRun::SetTextLines);
}

template <typename F>
void MergeHead(F& f, CBaseMerge& m) {
    // Kept apart from MergeBody because a reserved 32-bit value lies between the id and the flags.
    f(m, &CBaseMerge::GetId, &CBaseMerge::SetId);
}

template <typename F>
void MergeBody(F& f, CBaseMerge& m) {
    f(m, &CBaseMerge::GetFlags, &CBaseMerge::SetFlags);
    f(m, &CBaseMerge::GetEventId, &CBaseMerge::SetEventId);
    f(m, &CBaseMerge::GetName, &CBaseMerge::SetName);
    f(m, &CBaseMerge::GetType, &CBaseMerge::SetType);
    f(m, &CBaseMerge::GetRunIds, &CBaseMerge::SetRunIds);
}

template <typename F>
void MergeRowHead(F& f, CBaseMergeRow& r) {
    // The front of a row. The main cell and the counted cell list come between this and
    // MergeRowTail, so the three pieces must be run in that order.
    f(r, &CBaseMergeRow::GetRowKey, &CBaseMergeRow::SetRowKey);
    f(r, &CBaseMergeRow::GetPosition, &CBaseMergeRow::SetPosition);
    f(r, &CBaseMergeRow::GetState, &CBaseMergeRow::SetState);
    f(r, &CBaseMergeRow::GetTimeA, &CBaseMergeRow::SetTimeA);
    f(r, &CBaseMergeRow::GetTimeB, &CBaseMergeRow::SetTimeB);
}

template <typename F>
void MergeRowTail(F& f, CBaseMergeRow& r) {
    // A row is itself a competitor, so these are the competitor's own accessors, but in an order
    // and selection that differ from CompetitorHead. The two walks cannot stand in for each other.
    f(r, &CBaseCompetitor::GetRegistration, &CBaseCompetitor::SetRegistration);
    f(r, &CBaseCompetitor::GetDriverRegistration, &CBaseCompetitor::SetDriverRegistration);
    f(r, &CBaseCompetitor::GetNumber, &CBaseCompetitor::SetNumber);
    f(r, &CBaseCompetitor::GetFirstName, &CBaseCompetitor::SetFirstName);
    f(r, &CBaseCompetitor::GetLastName, &CBaseCompetitor::SetLastName);
    f(r, &CBaseCompetitor::GetClass, &CBaseCompetitor::SetClass);
    f(r, &CBaseCompetitor::GetPoints, &CBaseCompetitor::SetPoints);
    f(r, &CBaseCompetitor::GetComment, &CBaseCompetitor::SetComment);
    f(r, &CBaseCompetitor::GetStatus, &CBaseCompetitor::SetStatus);
    f(r, &CBaseCompetitor::GetTransponders, &CBaseCompetitor::SetTransponders);
    f(r, &CBaseCompetitor::GetDriverNames, &CBaseCompetitor::SetDriverNames);
    f(r, &CBaseCompetitor::GetTexts, &CBaseCompetitor::SetTexts);
}

template <typename F>
void MergeCellFields(F& f, CBaseMergeCell& c) {
    f(c, &CBaseMergeCell::GetRunId, &CBaseMergeCell::SetRunId);
    f(c, &CBaseMergeCell::GetSecondId, &CBaseMergeCell::SetSecondId);
    f(c, &CBaseMergeCell::GetRank, &CBaseMergeCell::SetRank);
    f(c, &CBaseMergeCell::GetTimeA, &CBaseMergeCell::SetTimeA);
    f(c, &CBaseMergeCell::GetCountA, &CBaseMergeCell::SetCountA);
    f(c, &CBaseMergeCell::GetValueA, &CBaseMergeCell::SetValueA);
    f(c, &CBaseMergeCell::GetTimeB, &CBaseMergeCell::SetTimeB);
    f(c, &CBaseMergeCell::GetCountB, &CBaseMergeCell::SetCountB);
    f(c, &CBaseMergeCell::GetValueB, &CBaseMergeCell::SetValueB);
    f(c, &CBaseMergeCell::GetCountC, &CBaseMergeCell::SetCountC);
    f(c, &CBaseMergeCell::GetTimeC, &CBaseMergeCell::SetTimeC);
    f(c, &CBaseMergeCell::GetValueC, &CBaseMergeCell::SetValueC);
    f(c, &CBaseMergeCell::GetValueD, &CBaseMergeCell::SetValueD);
    f(c, &CBaseMergeCell::GetText, &CBaseMergeCell::SetText);
}

template <typename F>
void TimelineFields(F& f, CBaseTimeline& t) {
    f(t, &CBaseTimeline::GetId, &CBaseTimeline::SetId);
    f(t, &CBaseTimeline::GetFlags, &CBaseTimeline::SetFlags);
    f(t, &CBaseTimeline::GetName, &CBaseTimeline::SetName);
    f(t, &CBaseTimeline::GetShortName, &CBaseTimeline::SetShortName);
    f(t, &CBaseTimeline::GetOrder, &CBaseTimeline::SetOrder);
    f(t, &CBaseTimeline::GetDistanceFromSf, &CBaseTimeline::SetDistanceFromSf);
    f(t, &CBaseTimeline::GetXPos, &CBaseTimeline::SetXPos);
    f(t, &CBaseTimeline::GetYPos, &CBaseTimeline::SetYPos);
}

template <typename F>
void SectionHead(F& f, CBaseSection& s) {
    f(s, &CBaseSection::GetId, &CBaseSection::SetId);
    f(s, &CBaseSection::GetFlags, &CBaseSection::SetFlags);
    f(s, &CBaseSection::GetName, &CBaseSection::SetName);
    f(s, &CBaseSection::GetShortName, &CBaseSection::SetShortName);
    f(s, &CBaseSection::GetLength, &CBaseSection::SetLength);
}

template <typename F>
void SectionLinks(F& f, CBaseSection& s) {
    // Data before the track layout has these three values as single bytes, which is why they are
    // not part of SectionHead.
    f(s, &CBaseSection::GetEntryTimelineId, &CBaseSection::SetEntryTimelineId);
    f(s, &CBaseSection::GetExitTimelineId, &CBaseSection::SetExitTimelineId);
    f(s, &CBaseSection::GetOrder, &CBaseSection::SetOrder);
}

template <typename F>
void TrackRecordFields(F& f, CBaseTrackRecord& r) {
    f(r, &CBaseTrackRecord::GetId, &CBaseTrackRecord::SetId);
    f(r, &CBaseTrackRecord::GetFlags, &CBaseTrackRecord::SetFlags);
    f(r, &CBaseTrackRecord::GetClass, &CBaseTrackRecord::SetClass);
    f(r, &CBaseTrackRecord::GetLapTime, &CBaseTrackRecord::SetLapTime);
    f(r, &CBaseTrackRecord::GetDate, &CBaseTrackRecord::SetDate);
    f(r, &CBaseTrackRecord::GetComment, &CBaseTrackRecord::SetComment);
}

template <typename F>
void TxTranslationFields(F& f, CBaseTxTranslation& t) {
    f(t, &CBaseTxTranslation::GetId, &CBaseTxTranslation::SetId);
    f(t, &CBaseTxTranslation::GetText, &CBaseTxTranslation::SetText);
}

template <typename F>
void ChampionshipTexts(F& f, CBaseChampionship& c) {
    f(c, &CBaseChampionship::GetDefinition, &CBaseChampionship::SetDefinition);
    f(c, &CBaseChampionship::GetText2, &CBaseChampionship::SetText2);
    f(c, &CBaseChampionship::GetText3, &CBaseChampionship::SetText3);
}

}  // namespace

// Code page 0 stands for the ANSI code page of the system. An empty result for a text that was not
// empty counts as a failed conversion and leads to a second try with the ANSI code page.
std::string OlderTextToUtf8(const std::string& text, unsigned codePage) {
    std::string converted =
        CodePageStringToUtf8(text, codePage != 0 ? codePage : GetAnsiCodePage());
    if (converted.empty() && !text.empty()) {
        // A code page that cannot convert never empties a text.
        converted = CodePageStringToUtf8(text, GetAnsiCodePage());
    }
    return converted;
}

void ReadStoredText(CVxBuffer& buffer, const StoredReading& reading, std::string& text) {
    buffer.GetString(text);
    // The version test keeps UTF-8 from being converted a second time, which would garble every
    // character outside ASCII.
    if (!buffer.Failed() && reading.version < DataVersion::kUtf8Texts) {
        text = OlderTextToUtf8(text, reading.codePage);
    }
}

// Reads the count of a list and refuses one that the rest of the buffer cannot hold, given the
// fewest bytes an entry takes. An exact fit and a count of zero pass.
bool ReadStoredCount(CVxBuffer& buffer, uint32_t& count, uint32_t minBytes) {
    buffer.GetUInt32(count);
    if (buffer.Failed()) {
        return false;
    }
    // Multiplied in 64 bits, as a 32-bit product could wrap: 0x40000001 entries of 4 bytes would
    // come out as 4 and pass.
    if (static_cast<uint64_t>(count) * minBytes > buffer.GetLength() - buffer.GetPosition()) {
        // Moving to the end and reading one byte more puts the buffer into its failed state, so
        // callers that look just at Failed(), such as EndOfRead, notice the bad count as well.
        buffer.SetPosition(buffer.GetLength());
        uint8_t past = 0;
        buffer.GetUInt8(past);
        return false;
    }
    return true;
}

void ConvertStoredParameters(CParameters& parameters, const StoredReading& reading) {
    if (reading.version >= DataVersion::kUtf8Texts) {
        return;
    }
    // The values are converted and the keys stay as stored. Each value goes back under the key it
    // came from, so the walk adds no keys; it ends at an empty key.
    for (std::string key = parameters.GetFirstKey(); !key.empty(); key = parameters.GetNextKey()) {
        parameters.SetString(key,
                             OlderTextToUtf8(parameters.GetStringValue(key), reading.codePage));
    }
}

uint8_t MigrateStoredStatus(uint8_t status, uint32_t version) {
    // A status was inserted before 5 at 5.0.0 and one before 1 at 5.9.0.
    if (version < DataVersion::kUtf8Texts) {
        // The steps go from oldest to newest, since each threshold belongs to the numbering of its
        // time. An old 4 stays 4 here and becomes 5 below; in the reverse order it would become 5
        // first and then be raised again to 6.
        status = RaiseIfAtLeast(status, 5);
    }
    if (version < DataVersion::kRunLayout) {
        status = RaiseIfAtLeast(status, 1);
    }
    return status;
}

// Competitor

bool ReadStored(CVxBuffer& buffer, StoredReading& reading, CBaseCompetitor& competitor) {
    // The older reader does the whole job: its result is returned as it is, and the steps after
    // the walk below do not run for it.
    if (reading.version < DataVersion::kCompetitorLayout) {
        return ReadOlderCompetitor(buffer, reading, competitor);
    }
    StoredReader reader(buffer, reading);
    CompetitorHead(reader, competitor);
    if (!EndOfRead(buffer, reading, "A competitor")) {
        return false;
    }
    // Zero entries are dropped and the others keep their order: {7, 0, 9} becomes {7, 9}.
    std::vector<uint32_t> codes = competitor.GetTransponders();
    codes.erase(std::remove(codes.begin(), codes.end(), 0u), codes.end());
    competitor.SetTransponders(codes);
    competitor.SetTexts(Fitted(competitor.GetTexts(), reading.fieldCount));
    competitor.SetStatus(MigrateStoredStatus(competitor.GetStatus(), reading.version));
    // Comes last because it needs the first and last names that the walk has set.
    competitor.BuildFullName();
    return true;
}

// Writes the walk and nothing else, so the stored bytes end with the minimum lap time. The status
// goes out in the newest numbering, which is why the version kept with the data must be the
// current one.
void WriteStored(CVxBuffer& buffer, CBaseCompetitor& competitor) {
    StoredWriter writer(buffer);
    CompetitorHead(writer, competitor);
}

// Announcement

bool ReadStored(CVxBuffer& buffer, StoredReading& reading, CBaseAnnouncement& announcement) {
    uint32_t id = 0;
    int64_t stamp = 0;
    uint8_t flags = 0;
    std::string text;
    // The id comes first in both layouts. What follows is 9 bytes in the newer one, a 64-bit stamp
    // and the flags, and 5 bytes in the older one, so a wrong version would misplace the text.
    buffer.GetUInt32(id);
    if (reading.version >= DataVersion::kAnnouncementLayout) {
        buffer.GetInt64(stamp).GetUInt8(flags);
    } else {
        // Whole seconds and a byte of no meaning; such messages were all official.
        uint32_t seconds = 0;
        uint8_t ignored = 0;
        buffer.GetUInt32(seconds).GetUInt8(ignored);
        // Brings whole seconds to the microseconds of the newer layout: 2 becomes 2000000. Even
        // the largest 32-bit value stays far inside 64 bits.
        stamp = static_cast<int64_t>(seconds) * kMicrosecondsPerSecond;
        flags = kAnnouncementOfficial;
    }
    StoredReader(buffer, reading).Get(text);
    if (!EndOfRead(buffer, reading, "An announcement")) {
        return false;
    }
    // The announcement is touched after everything was read, so a failed read leaves it as it was.
    announcement.SetId(id);
    announcement.SetTimestamp(stamp);
    announcement.SetType(flags);
    announcement.SetText(text);
    return true;
}

void WriteStored(CVxBuffer& buffer, CBaseAnnouncement& announcement) {
    buffer.PutUInt32(announcement.GetId()).PutInt64(announcement.GetTimestamp());
    buffer.PutUInt8(announcement.GetType()).PutString(announcement.GetText());
}

// Range

bool ReadStored(CVxBuffer& buffer, StoredReading& reading, CBaseRange& range) {
    uint32_t first = 0;
    uint32_t last = 0;
    uint32_t created = 0;
    buffer.GetUInt32(first).GetUInt32(last).GetUInt32(created);
    // A record has 12 bytes before this version and 20 from it on. The two extra values are read
    // just to move past them; otherwise the next range of a list would start in the wrong place.
    if (reading.version >= DataVersion::kRangeReserved) {
        uint32_t reserved = 0;
        buffer.GetUInt32(reserved).GetUInt32(reserved);
    }
    if (!EndOfRead(buffer, reading, "A range")) {
        return false;
    }
    range.SetFirst(first);
    range.SetLast(last);
    range.SetCreated(created);
    return true;
}

void WriteStored(CVxBuffer& buffer, CBaseRange& range) {
    buffer.PutUInt32(range.GetFirst()).PutUInt32(range.GetLast()).PutUInt32(range.GetCreated());
    // Fills the two reserved places that ReadStored skips, so they have to stay even though they
    // carry nothing.
    buffer.PutUInt32(0).PutUInt32(0);
}

// Run

bool ReadStored(CVxBuffer& buffer, StoredReading& reading, CBaseRun& run) {
    if (!RequireLayout(reading, DataVersion::kRunLayout, "A run")) {
        return false;
    }
    StoredReader reader(buffer, reading);
    // The walk sets the run directly, while the settings, ranges and ignored timelines wait in
    // locals. A false result can therefore leave the run with some of its plain fields replaced.
    RunFields(reader, run);
    CParameters parameters;
    // With true, Serialize loads. It returns no result that is used here; trouble shows in the
    // state of the buffer, which is tested before the ranges are read.
    parameters.Serialize(buffer, true);
    // The unique_ptrs own the ranges until the whole run has been read, so an early return frees
    // them.
    std::vector<std::unique_ptr<CBaseRange>> ranges;
    if (!buffer.Failed() &&
        !ReadStoredList(buffer, reading, ranges, [] { return std::make_unique<CBaseRange>(); })) {
        return false;
    }
    std::vector<uint32_t> ignored;
    reader.Get(ignored);
    if (!EndOfRead(buffer, reading, "A run")) {
        return false;
    }
    // No text conversion is needed for these settings: a run older than kRunLayout was refused
    // above, and that layout came after the change to UTF-8.
    run.GetExtraSettings() = parameters;
    for (auto& range : ranges) {
        // Ownership passes from the unique_ptr to the run's own list here.
        run.GetRanges().Add(range.release());
    }
    run.SetIgnoredTimelines(ignored);
    // This flag is set on a run that was read, whatever its stored flags say.
    run.SetFlags(run.GetFlags() | CBaseRun::kFlagRecord);
    run.SetId(run.GetId() | kRunKind);
    run.SetEventId(run.GetEventId() | kEventKind);
    // Done after the read because the stored list may come from a time with more or fewer
    // definitions than there are now.
    run.SetTextLines(Fitted(run.GetTextLines(), reading.fieldCount));
    return true;
}

void WriteStored(CVxBuffer& buffer, CBaseRun& run) {
    StoredWriter writer(buffer);
    RunFields(writer, run);
    // With false, Serialize stores. Settings, ranges and ignored timelines must follow the walk in
    // just this order, as ReadStored takes them one after the other.
    run.GetExtraSettings().Serialize(buffer, false);
    CObjectVector<CBaseRange>& ranges = run.GetRanges();
    // The count goes first, then each range in its own stored form, which is what the list read in
    // ReadStored expects.
    buffer.PutUInt32(static_cast<uint32_t>(ranges.GetCount()));
    for (size_t i = 0; i < ranges.GetCount(); ++i) {
        WriteStored(buffer, *ranges.GetAt(i));
    }
    writer.Put(run.GetIgnoredTimelines());
}

// Merge

bool ReadStored(CVxBuffer& buffer, StoredReading& reading, CBaseMerge& merge) {
    // Merges of older layouts move their announcements: the merge record reads them.
    if (!RequireLayout(reading, DataVersion::kMergeLayout, "A merge")) {
        return false;
    }
    StoredReader reader(buffer, reading);
    MergeHead(reader, merge);
    uint32_t reserved = 0;
    // Steps over the reserved value between the id and the flags; without it the flags would be
    // taken from the wrong bytes.
    buffer.GetUInt32(reserved);
    MergeBody(reader, merge);
    CParameters parameters;
    parameters.Serialize(buffer, true);
    if (!EndOfRead(buffer, reading, "A merge")) {
        return false;
    }
    // Serialize does not go through StoredReader, so the texts among the parameters need this
    // separate conversion. The call changes nothing for data that is already UTF-8.
    ConvertStoredParameters(parameters, reading);
    merge.GetParameters() = parameters;
    merge.SetId(merge.GetId() | kMergeKind);
    // A merge without an event keeps 0xFFFFFFFF; event 7 becomes 0x80000007.
    if (merge.GetEventId() != kNoId) {
        merge.SetEventId(merge.GetEventId() | kEventKind);
    }
    return true;
}

void WriteStored(CVxBuffer& buffer, CBaseMerge& merge) {
    StoredWriter writer(buffer);
    MergeHead(writer, merge);
    // Holds the reserved place that ReadStored skips between the two walks.
    buffer.PutUInt32(0);
    MergeBody(writer, merge);
    merge.GetParameters().Serialize(buffer, false);
}

// Merge row and cell

bool ReadStored(CVxBuffer& buffer, StoredReading& reading, CBaseMergeCell& cell) {
    // Read alone, an older cell is one of a row's cell list; the row reads its total itself.
    if (reading.version < DataVersion::kMergeCellLayout) {
        return ReadOlderMergeCell(buffer, reading, cell, true);
    }
    StoredReader reader(buffer, reading);
    MergeCellFields(reader, cell);
    // Names the cell as the damaged record, also when the cell was read as part of a row.
    return EndOfRead(buffer, reading, "A merge cell");
}

void WriteStored(CVxBuffer& buffer, CBaseMergeCell& cell) {
    StoredWriter writer(buffer);
    MergeCellFields(writer, cell);
}

bool ReadStored(CVxBuffer& buffer, StoredReading& reading, CBaseMergeRow& row) {
    if (reading.version < DataVersion::kMergeRowLayout) {
        return ReadOlderMergeRow(buffer, reading, row);
    }
    StoredReader reader(buffer, reading);
    MergeRowHead(reader, row);
    // The main cell is stored in line without a count, ahead of the counted list of the other
    // cells. When it fails, the reason it has set in refusal is kept.
    if (!ReadStored(buffer, reading, row.GetMainCell())) {
        return false;
    }
    // The new cells wait here until the tail has been read as well, so a damaged row keeps its
    // earlier cell list, though its head and main cell may already have changed.
    std::vector<std::unique_ptr<CBaseMergeCell>> cells;
    if (!ReadStoredList(buffer, reading, cells,
                        [] { return std::make_unique<CBaseMergeCell>(); })) {
        return false;
    }
    MergeRowTail(reader, row);
    if (!EndOfRead(buffer, reading, "A merge row")) {
        return false;
    }
    // The old cells are removed first, so that reading into a row already in use replaces its list
    // instead of adding to it. Each release then gives a cell to the row.
    row.GetCells().DeleteAll();
    for (auto& cell : cells) {
        row.GetCells().Add(cell.release());
    }
    row.SetTexts(Fitted(row.GetTexts(), reading.fieldCount));
    // Rows store a competitor status too, so they need the same renumbering as competitors.
    row.SetStatus(MigrateStoredStatus(row.GetStatus(), reading.version));
    row.BuildFullName();
    return true;
}

void WriteStored(CVxBuffer& buffer, CBaseMergeRow& row) {
    StoredWriter writer(buffer);
    MergeRowHead(writer, row);
    // Main cell, count, cells and tail follow in the order in which ReadStored takes them; the
    // main cell is not part of the count.
    WriteStored(buffer, row.GetMainCell());
    CObjectVector<CBaseMergeCell>& cells = row.GetCells();
    buffer.PutUInt32(static_cast<uint32_t>(cells.GetCount()));
    for (size_t i = 0; i < cells.GetCount(); ++i) {
        WriteStored(buffer, *cells.GetAt(i));
    }
    MergeRowTail(writer, row);
}

// Track parts

bool ReadStored(CVxBuffer& buffer, StoredReading& reading, CBaseTimeline& timeline) {
    if (!RequireLayout(reading, DataVersion::kTrackLayout, "A timeline")) {
        return false;
    }
    StoredReader reader(buffer, reading);
    TimelineFields(reader, timeline);
    if (!EndOfRead(buffer, reading, "A timeline")) {
        return false;
    }
    // Stored flags may lack the lap bit: 0x08 becomes 0x0C and 0x10 becomes 0x14, while flags with
    // neither bit stay as they are. Code that asks for lap lines can then test the one bit.
    if ((timeline.GetFlags() & kTimelineImpliesLap) != 0) {
        timeline.SetFlags(timeline.GetFlags() | kTimelineLap);
    }
    return true;
}

void WriteStored(CVxBuffer& buffer, CBaseTimeline& timeline) {
    StoredWriter writer(buffer);
    // The flags go out as they are; the lap bit is added on reading, not here.
    TimelineFields(writer, timeline);
}

bool ReadStored(CVxBuffer& buffer, StoredReading& reading, CBaseSection& section) {
    StoredReader reader(buffer, reading);
    // The head is alike in all versions; the version decides about the part behind it.
    SectionHead(reader, section);
    if (reading.version >= DataVersion::kTrackLayout) {
        SectionLinks(reader, section);
        // Between the track layout and this version a section ends after its order. Its stop
        // time-out then keeps the value the object already had.
        if (reading.version >= DataVersion::kSectionStopTimeout) {
            reader(section, &CBaseSection::GetStopTimeout, &CBaseSection::SetStopTimeout);
        }
    } else {
        // Timeline ids of one byte then.
        uint8_t entry = 0;
        uint8_t exit = 0;
        uint8_t order = 0;
        buffer.GetUInt8(entry).GetUInt8(exit).GetUInt8(order);
        // These values do not pass through the reader, so the check it makes before setting a
        // field has to be made here by hand.
        if (!buffer.Failed()) {
            section.SetEntryTimelineId(entry);
            section.SetExitTimelineId(exit);
            section.SetOrder(order);
        }
    }
    return EndOfRead(buffer, reading, "A section");
}

void WriteStored(CVxBuffer& buffer, CBaseSection& section) {
    StoredWriter writer(buffer);
    SectionHead(writer, section);
    SectionLinks(writer, section);
    // Sits outside the walk because the reader needs a version test in front of it; it must remain
    // the last field.
    writer(section, &CBaseSection::GetStopTimeout, &CBaseSection::SetStopTimeout);
}

bool ReadStored(CVxBuffer& buffer, StoredReading& reading, CBaseTrackRecord& record) {
    StoredReader reader(buffer, reading);
    // This record has one layout for all versions; what the version still decides is whether the
    // texts are converted.
    TrackRecordFields(reader, record);
    return EndOfRead(buffer, reading, "A track record");
}

void WriteStored(CVxBuffer& buffer, CBaseTrackRecord& record) {
    StoredWriter writer(buffer);
    TrackRecordFields(writer, record);
}

// Translations and championships

bool ReadStored(CVxBuffer& buffer, StoredReading& reading, CBaseTxTranslation& translation) {
    StoredReader reader(buffer, reading);
    // As with track records, the field layout does not depend on the version, so no layout is
    // refused.
    TxTranslationFields(reader, translation);
    return EndOfRead(buffer, reading, "A transponder translation");
}

void WriteStored(CVxBuffer& buffer, CBaseTxTranslation& translation) {
    StoredWriter writer(buffer);
    TxTranslationFields(writer, translation);
}

bool ReadStored(CVxBuffer& buffer, StoredReading& reading, CBaseChampionship& championship) {
    StoredReader reader(buffer, reading);
    reader(championship, &CBaseChampionship::GetId, &CBaseChampionship::SetId);
    uint8_t ignored = 0;
    // One byte between the id and the texts is read and dropped; WriteStored puts a zero in its
    // place.
    buffer.GetUInt8(ignored);
    ChampionshipTexts(reader, championship);
    return EndOfRead(buffer, reading, "A championship");
}

void WriteStored(CVxBuffer& buffer, CBaseChampionship& championship) {
    StoredWriter writer(buffer);
    writer(championship, &CBaseChampionship::GetId, &CBaseChampionship::SetId);
    buffer.PutUInt8(0);
    ChampionshipTexts(writer, championship);
}

// Field definition

bool ReadStored(CVxBuffer& buffer, StoredReading& reading, CBaseField& field) {
    StoredReader reader(buffer, reading);
    uint32_t reserved = 0;
    // The record starts with a reserved 32-bit value, which is dropped.
    buffer.GetUInt32(reserved);
    reader(field, &CBaseField::GetFieldName, &CBaseField::SetFieldName);
    // Caption and first size came together, in the middle of the record. For older data both are
    // skipped without reading and the field keeps the values it had before the call.
    if (reading.version >= DataVersion::kFieldCaption) {
        reader(field, &CBaseField::GetCaption, &CBaseField::SetCaption);
        reader(field, &CBaseField::GetSize1, &CBaseField::SetSize1);
    }
    reader(field, &CBaseField::GetSize2, &CBaseField::SetSize2);
    reader(field, &CBaseField::GetChoice, &CBaseField::SetChoice);
    reader(field, &CBaseField::GetReserved, &CBaseField::SetReserved);
    // Tested separately from the caption, so data of a version between the two has the caption but
    // no flags.
    if (reading.version >= DataVersion::kFieldExtraFlag) {
        reader(field, &CBaseField::GetFlags, &CBaseField::SetFlags);
    }
    reader(field, &CBaseField::GetChoices, &CBaseField::SetChoices);
    return EndOfRead(buffer, reading, "A field definition");
}

void WriteStored(CVxBuffer& buffer, CBaseField& field) {
    StoredWriter writer(buffer);
    // Unlike ReadStored, the writer has no version tests: it puts the caption, both sizes and the
    // flags each time, and the order has to match the reader with all its tests true.
    buffer.PutUInt32(0);
    writer(field, &CBaseField::GetFieldName, &CBaseField::SetFieldName);
    writer(field, &CBaseField::GetCaption, &CBaseField::SetCaption);
    writer(field, &CBaseField::GetSize1, &CBaseField::SetSize1);
    writer(field, &CBaseField::GetSize2, &CBaseField::SetSize2);
    writer(field, &CBaseField::GetChoice, &CBaseField::SetChoice);
    writer(field, &CBaseField::GetReserved, &CBaseField::SetReserved);
    writer(field, &CBaseField::GetFlags, &CBaseField::SetFlags);
    writer(field, &CBaseField::GetChoices, &CBaseField::SetChoices);
}

// Track head

namespace {

// Shared by ReadStored and WriteStored for the stretch between the track name and the photocell
// values.
template <typename F>
void TrackMeasures(F& f, CBaseTrack& t) {
    f(t, &CBaseTrack::GetVenue, &CBaseTrack::SetVenue);
    f(t, &CBaseTrack::GetLength, &CBaseTrack::SetLength);
    f(t, &CBaseTrack::GetRemoteStartLength, &CBaseTrack::SetRemoteStartLength);
}

// The values as stored, whatever the model's setters would make of them.
struct TrackPhotocell {
    uint32_t separation = 0;
    uint32_t timeout = 0;
};

}  // namespace

bool ReadStored(CVxBuffer& buffer, StoredReading& reading, CBaseTrack& track) {
    if (!RequireLayout(reading, DataVersion::kTrackLayout, "A track")) {
        return false;
    }
    StoredReader reader(buffer, reading);
    uint32_t id = 0;
    uint32_t reserved = 0;
    uint16_t reserved16 = 0;
    uint8_t flags = 0;
    uint8_t decimals = 0;
    std::string name;
    std::string units;
    std::string picture;
    std::string setup;
    std::vector<std::string> values;
    TrackPhotocell photocell;
    buffer.GetUInt32(id).GetUInt32(reserved).GetUInt8(flags);
    reader.Get(name);
    // A scratch track lets the shared walk be used while the caller's track stays untouched until
    // the whole record has been read.
    CBaseTrack measures;
    TrackMeasures(reader, measures);
    buffer.GetUInt32(photocell.separation).GetUInt32(photocell.timeout);
    // Both reserved 16-bit values go into the same variable, as neither is used; they just keep
    // the position right for the decimals.
    buffer.GetUInt16(reserved16).GetUInt16(reserved16).GetUInt8(decimals);
    reader.Get(units);
    reader.Get(picture);
    reader.Get(setup);
    buffer.GetUInt32(reserved);
    reader.Get(values);
    if (!EndOfRead(buffer, reading, "A track")) {
        return false;
    }
    // Data that names its unit as text is brought to the flag used now. The comparison is exact,
    // and any other text leaves the stored flags alone.
    if (units == "Miles") {
        flags |= CBaseTrack::kMiles;
    }
    track.SetId(id);
    track.SetFlags(flags);
    track.SetName(name);
    track.SetVenue(measures.GetVenue());
    track.SetLength(measures.GetLength());
    track.SetRemoteStartLength(measures.GetRemoteStartLength());
    // The separation first, so that the time-out is not raised to the default separation.
    track.SetPhotocellSeparation(photocell.separation);
    track.SetPhotocellTimeout(photocell.timeout);
    track.SetDecimals(decimals);
    track.SetLayoutText(picture);
    track.SetLayoutFile(setup);
    // The list is moved in, as it is not needed again, and then padded or cut to the number of
    // definitions.
    track.SetTexts(Fitted(std::move(values), reading.fieldCount));
    return true;
}

void WriteStored(CVxBuffer& buffer, CBaseTrack& track) {
    StoredWriter writer(buffer);
    buffer.PutUInt32(track.GetId()).PutUInt32(0).PutUInt8(track.GetFlags());
    buffer.PutString(track.GetName());
    // The walk needs an object with setters, but the writer uses just the getters, so the track is
    // not changed.
    TrackMeasures(writer, track);
    buffer.PutUInt32(track.GetPhotocellSeparation()).PutUInt32(track.GetPhotocellTimeout());
    buffer.PutUInt16(0).PutUInt16(0).PutUInt8(track.GetDecimals());
    // The miles setting travels in the flags; the units text stays empty.
    buffer.PutString(std::string());
    // The zero at the end is the reserved value that ReadStored takes between the setup text and
    // the list.
    buffer.PutString(track.GetLayoutText()).PutString(track.GetLayoutFile()).PutUInt32(0);
    writer.Put(track.GetTexts());
}

// Event

namespace {

template <typename F>
void EventTexts(F& f, CBaseEvent& e) {
    f(e, &CBaseEvent::GetEventName, &CBaseEvent::SetEventName);
    f(e, &CBaseEvent::GetShortName, &CBaseEvent::SetShortName);
    f(e, &CBaseEvent::GetDescription, &CBaseEvent::SetDescription);
    f(e, &CBaseEvent::GetStartDate, &CBaseEvent::SetStartDate);
    f(e, &CBaseEvent::GetEndDate, &CBaseEvent::SetEndDate);
}

// The sport numbers of older releases in the sport field.
std::string MigrateSport(const std::string& sport) {
    // "1" becomes "996" and "13" becomes "999"; every other text passes through. The results are
    // not themselves mapped, so running a migrated value through again changes nothing.
    if (sport == "1") {
        return "996";
    }
    if (sport == "13") {
        return "999";
    }
    return sport;
}

}  // namespace

bool ReadStored(CVxBuffer& buffer, StoredReading& reading, CBaseEvent& event) {
    if (!RequireLayout(reading, DataVersion::kEventLayout, "An event")) {
        return false;
    }
    StoredReader reader(buffer, reading);
    uint32_t id = 0;
    uint32_t reserved = 0;
    uint8_t flags = 0;
    uint32_t trackId = 0;
    uint32_t parentId = 0;
    std::vector<std::string> values;
    // Id, reserved value, flags and track id take 13 bytes, followed by the parent id. They are
    // read into locals so that a damaged event leaves the caller's object unchanged.
    buffer.GetUInt32(id).GetUInt32(reserved).GetUInt8(flags).GetUInt32(trackId);
    buffer.GetUInt32(parentId);
    // A scratch event receives the shared walk of texts and dates, whose values are copied over
    // after the check.
    CBaseEvent texts;
    EventTexts(reader, texts);
    buffer.GetUInt32(reserved);
    reader.Get(values);
    if (!EndOfRead(buffer, reading, "An event")) {
        return false;
    }
    // The size test is needed because the stored list may be shorter than this index. The
    // migration runs before the list is fitted and does not depend on the version.
    if (values.size() > CBaseEvent::kNumberLine) {
        values[CBaseEvent::kNumberLine] = MigrateSport(values[CBaseEvent::kNumberLine]);
    }
    event.SetId(id | kEventKind);
    event.SetFlags(flags);
    event.SetTrackId(trackId);
    // Parent 3 becomes 0x80000003 and "no parent" stays 0xFFFFFFFF. The track id above gets no
    // kind bit.
    event.SetParentId(parentId == kNoId ? kNoId : parentId | kEventKind);
    event.SetEventName(texts.GetEventName());
    event.SetShortName(texts.GetShortName());
    event.SetDescription(texts.GetDescription());
    event.SetStartDate(texts.GetStartDate());
    event.SetEndDate(texts.GetEndDate());
    event.SetDetailLines(Fitted(std::move(values), reading.fieldCount));
    return true;
}

void WriteStored(CVxBuffer& buffer, CBaseEvent& event) {
    StoredWriter writer(buffer);
    // Ids go out with their kind bits, which the reader's OR leaves as they are.
    buffer.PutUInt32(event.GetId()).PutUInt32(0).PutUInt8(event.GetFlags());
    buffer.PutUInt32(event.GetTrackId()).PutUInt32(event.GetParentId());
    EventTexts(writer, event);
    // Reserved place between the dates and the detail lines; the count of the lines would be
    // misread without it.
    buffer.PutUInt32(0);
    writer.Put(event.GetDetailLines());
}
