#pragma once

#include "core/foundation/VxBuffer.h"
#include "server/data/DataVersion.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBaseAnnouncement;
class CParameters;
class CBaseChampionship;
class CBaseCompetitor;
class CBaseEvent;
class CBaseField;
class CBaseMerge;
class CBaseMergeCell;
class CBaseMergeRow;
class CBaseRange;
class CBaseRun;
class CBaseSection;
class CBaseTimeline;
class CBaseTrack;
class CBaseTrackRecord;
class CBaseTxTranslation;

// The stored forms of the records that the data manager keeps in its data files and in the
// key-value store: byte layouts of their own, apart from the records' message forms. Every
// writer writes the current layout; every reader reads the layout of the version word of the
// file or object that holds the record, with the adjustments older data needs (texts in the
// data code page before UTF-8, competitor statuses renumbered, kind bits on ids).
//
// The layouts of older releases are read by the older readers (OlderForms.h): competitors,
// merges, merge rows and cells through these readers; tracks and their timelines, merges, events
// and runs by their records, which place what those layouts held elsewhere (the run record reads
// runs before 5.9.0 and moves their competitors and announcements into its stored object).
// Layouts that no reader knows are refused with a reason that names the version; nothing of
// such a record is taken.
//
// A reader reads into the record it is given; when it refuses or the bytes end early it returns
// false and the record is to be discarded (the lists read into new records only).

// How stored records are read: the version word of their file or object, the code page of texts
// written before UTF-8 (0: the ANSI code page), the number of field definitions that field
// values and additional texts are fitted to (-1: as stored), and why the last read was refused.
struct StoredReading {
    uint32_t version = kDataVersion;
    unsigned codePage = 0;
    int fieldCount = -1;
    std::string refusal;
};

bool ReadStored(CVxBuffer& buffer, StoredReading& reading, CBaseCompetitor& competitor);
void WriteStored(CVxBuffer& buffer, CBaseCompetitor& competitor);
bool ReadStored(CVxBuffer& buffer, StoredReading& reading, CBaseAnnouncement& announcement);
void WriteStored(CVxBuffer& buffer, CBaseAnnouncement& announcement);
bool ReadStored(CVxBuffer& buffer, StoredReading& reading, CBaseRange& range);
void WriteStored(CVxBuffer& buffer, CBaseRange& range);
// The run record of Runs.data with its ranges; read, it carries the record flag and its id and
// event id their kind bits. Field values are fitted to the run field definitions.
bool ReadStored(CVxBuffer& buffer, StoredReading& reading, CBaseRun& run);
void WriteStored(CVxBuffer& buffer, CBaseRun& run);
// The merge record of Merges.data; the live value is not stored.
bool ReadStored(CVxBuffer& buffer, StoredReading& reading, CBaseMerge& merge);
void WriteStored(CVxBuffer& buffer, CBaseMerge& merge);
// A merge row replaces its cells by those read.
bool ReadStored(CVxBuffer& buffer, StoredReading& reading, CBaseMergeRow& row);
void WriteStored(CVxBuffer& buffer, CBaseMergeRow& row);
bool ReadStored(CVxBuffer& buffer, StoredReading& reading, CBaseMergeCell& cell);
void WriteStored(CVxBuffer& buffer, CBaseMergeCell& cell);
bool ReadStored(CVxBuffer& buffer, StoredReading& reading, CBaseTimeline& timeline);
void WriteStored(CVxBuffer& buffer, CBaseTimeline& timeline);
bool ReadStored(CVxBuffer& buffer, StoredReading& reading, CBaseSection& section);
void WriteStored(CVxBuffer& buffer, CBaseSection& section);
bool ReadStored(CVxBuffer& buffer, StoredReading& reading, CBaseTrackRecord& record);
void WriteStored(CVxBuffer& buffer, CBaseTrackRecord& record);
bool ReadStored(CVxBuffer& buffer, StoredReading& reading, CBaseTxTranslation& translation);
void WriteStored(CVxBuffer& buffer, CBaseTxTranslation& translation);
bool ReadStored(CVxBuffer& buffer, StoredReading& reading, CBaseChampionship& championship);
void WriteStored(CVxBuffer& buffer, CBaseChampionship& championship);
// The head of a track in the track file: its fields and field values (fitted to the track
// field definitions), without its timelines, sections and track records, which follow it. The
// units text of older files sets the miles flag; it is written empty.
bool ReadStored(CVxBuffer& buffer, StoredReading& reading, CBaseTrack& track);
void WriteStored(CVxBuffer& buffer, CBaseTrack& track);
// An event in the event file; read, its id and parent id carry the event kind bit, its sport
// field the numbers of this release, its field values fitted to the event field definitions.
bool ReadStored(CVxBuffer& buffer, StoredReading& reading, CBaseEvent& event);
void WriteStored(CVxBuffer& buffer, CBaseEvent& event);
// A field definition in the field definition file.
bool ReadStored(CVxBuffer& buffer, StoredReading& reading, CBaseField& field);
void WriteStored(CVxBuffer& buffer, CBaseField& field);

// A text of a release before UTF-8 in UTF-8, from the code page (0: the ANSI code page). A code
// page that cannot convert gives the ANSI code page's reading, never an empty text.
std::string OlderTextToUtf8(const std::string& text, unsigned codePage);
// A text of a stored form; one written before UTF-8 is converted from the reading's code page.
void ReadStoredText(CVxBuffer& buffer, const StoredReading& reading, std::string& text);
// A 32-bit count of elements of at least minBytes each; a count that the bytes left cannot hold
// fails the buffer as a read past its end would, so that no reader allocates for it.
bool ReadStoredCount(CVxBuffer& buffer, uint32_t& count, uint32_t minBytes);

// The values of a parameter set stored before UTF-8, converted from the reading's code page;
// later sets are left as they are.
void ConvertStoredParameters(CParameters& parameters, const StoredReading& reading);

// A competitor status stored by an older release in this release's numbering: before 5.0.0
// statuses from 5 up move one up, then those from 1 up; before 5.9.0 those from 1 up.
uint8_t MigrateStoredStatus(uint8_t status, uint32_t version);

// Every stored list is a 32-bit count and the records. The count is capped by the bytes left
// before anything is made; each record is made with make and read by its reader.
template <typename Record, typename Make>
bool ReadStoredList(CVxBuffer& buffer, StoredReading& reading,
                    std::vector<std::unique_ptr<Record>>& records, Make make) {
    uint32_t count = 0;
    buffer.GetUInt32(count);
    if (buffer.Failed() || count > buffer.GetLength() - buffer.GetPosition()) {
        reading.refusal = "The record count is larger than the data";
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        std::unique_ptr<Record> record = make();
        if (!ReadStored(buffer, reading, *record)) {
            return false;
        }
        records.push_back(std::move(record));
    }
    return true;
}

template <typename Record>
void WriteStoredList(CVxBuffer& buffer, const std::vector<std::unique_ptr<Record>>& records) {
    buffer.PutUInt32(static_cast<uint32_t>(records.size()));
    for (const auto& record : records) {
        WriteStored(buffer, *record);
    }
}
