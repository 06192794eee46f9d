#pragma once

#include "server/data/StoredForms.h"

#include <cstdint>
#include <memory>
#include <vector>

class CBaseAnnouncement;
class CBaseCompetitor;
class CBaseEvent;
class CBaseMerge;
class CBaseMergeCell;
class CBaseMergeRow;
class CBaseRun;
class CBaseTimeline;
class CBaseTrack;
class CDMPassing;

// The stored layouts of older releases, read once when a data folder of such a release is
// loaded; the next save writes the records in the current layout. Each reader reads the layout
// of the reading's version word and leaves the buffer after the record. The buffer's bounds are
// checked throughout: a record cut short or a count larger than the bytes left makes the reader
// return false with the reason in the reading, and the record is to be discarded.

namespace OlderLayout {
// Events from this release on held their competitors in the record.
constexpr uint32_t kEventCompetitors = 0x02000000;
// Competitor database files from this release on hold the database as an event record.
constexpr uint32_t kDatabaseAsEvent = 0x02020000;
// Runs before this release held their announcements and competitors in the record.
constexpr uint32_t kRunWithoutLists = 0x03030000;
}  // namespace OlderLayout

// The byte increased by one when it is at least the threshold: how status numbers move up when
// a status is inserted into the list before the threshold.
uint8_t RaiseIfAtLeast(uint8_t value, uint8_t threshold);

// A competitor of any layout before 5.8.0, with its status renumbered and its additional texts
// fitted to the reading's field count.
bool ReadOlderCompetitor(CVxBuffer& buffer, StoredReading& reading, CBaseCompetitor& competitor);

// A timeline of a track before 3.2.0; index is the number by which the track's older sections
// name it.
bool ReadOlderTimeline(CVxBuffer& buffer, StoredReading& reading, CBaseTimeline& timeline,
                       uint8_t& index);

// The head of a track of 2.0.0 to 3.1.x: its own fields up to and with its texts (fitted to the
// reading's field count). Its timelines, sections and track records follow.
bool ReadOlderTrackHead(CVxBuffer& buffer, StoredReading& reading, CBaseTrack& track);

// A merge cell before 3.2.619; a cell of a row's cell list carries more than the row's total.
bool ReadOlderMergeCell(CVxBuffer& buffer, StoredReading& reading, CBaseMergeCell& cell,
                        bool listCell);

// A merge row before 4.2.3, with its status renumbered.
bool ReadOlderMergeRow(CVxBuffer& buffer, StoredReading& reading, CBaseMergeRow& row);

// A merge before 3.3.0. Its rows are read and dropped (the merge computes them again); the
// announcements that such merges held in the record are handed back for the merge's stored
// object. The ids get their kind bits.
bool ReadOlderMerge(CVxBuffer& buffer, StoredReading& reading, CBaseMerge& merge,
                    std::vector<std::unique_ptr<CBaseAnnouncement>>& announcements);

// An event before 3.3.0, its texts fitted to the reading's field count and its ids given the
// event kind (and moved up by one where older releases counted from 0). The competitors that
// such events held in the record are handed back (read with the competitor field count) for
// the event's stored object.
bool ReadOlderEvent(CVxBuffer& buffer, StoredReading& reading, int competitorFieldCount,
                    CBaseEvent& event, std::vector<std::unique_ptr<CBaseCompetitor>>& competitors);

// The competitor database of the files of releases before 2.2.0 (a counted list of entries; from
// 2.0.0 on with the drivers in a list of their own that the entries name by key). The
// competitors are numbered from 0 in file order, their field values fitted to the reading's
// field count.
bool ReadOlderCompetitorDatabase(CVxBuffer& buffer, StoredReading& reading,
                                 std::vector<std::unique_ptr<CBaseCompetitor>>& competitors);

// What a run record of a release before 3.3.0 held besides the run: its competitors (with the
// penalties of the record applied to them) and its announcements, for the run's stored object.
struct OlderRunLists {
    bool held = false;
    std::vector<std::unique_ptr<CBaseCompetitor>> competitors;
    std::vector<std::unique_ptr<CBaseAnnouncement>> announcements;
};

// A run before 5.9.0 with its ranges, its texts fitted to the reading's field count, its ids
// given their kind bits (and the event's moved up by one where older releases counted events
// from 0), the record flag set, and the finish method and qualification rule that older
// releases kept elsewhere derived; its parameters converted from the code page before 5.0.0.
// The competitors are read with the competitor field count. Runs of 2.2.x are refused: their
// layout is not known.
bool ReadOlderRun(CVxBuffer& buffer, StoredReading& reading, int competitorFieldCount,
                  CBaseRun& run, OlderRunLists& lists);

// The qualification rule of a run before 3.3.0, which kept it in its parameters: the
// percentage (stored as the bits of a double written as an integer) is written back as a
// number, and the rule's type and value are set from "type" and the values it names.
void DeriveOlderQualification(CBaseRun& run);

// The record layouts of the passing files of older releases, chosen by the file's version word
// (the files before 2.0.0 have none: their first four bytes are the first record's id).
struct OlderPassingLayout {
    uint8_t number = 0;  // 1 (oldest) to 10; 0: the version has no older layout
    uint32_t recordSize = 0;
    uint32_t firstRecord = 0;  // offset of the first record in the file
};
OlderPassingLayout GetOlderPassingLayout(uint32_t version);

// One record of an older passing file read over the passing: what the layout does not hold
// keeps what the passing held (one passing serves a whole file), and times, kinds and timelines
// that older releases stored otherwise are derived. False, with the reason in the reading and
// the passing as it was, when the buffer holds less than a record.
bool ReadOlderPassing(CVxBuffer& buffer, StoredReading& reading, const OlderPassingLayout& layout,
                      CDMPassing& passing);
