#pragma once

#include "console/setup/TrackRecordsFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CRMComm;
class CTrack;

// The track records editor's private copy of one track's records, one entry per competitor
// class, kept sorted by the class's bytes. Nothing reaches the server until Commit, which sends
// only what differs from the track: deletions of the classes no entry has, then the
// modifications and additions in one commit; an entry without lap time or class is dropped
// unsent.
//
// A class has one record: adding a second entry of a class, or giving an entry the class of
// another, is refused. Dates are local-time microseconds since 1970, as every time of this
// system: shown and typed as the calendar date they break down to without zone correction.
// Used on the user interface thread.
class CTrackRecords {
public:
    using Entry = CTrackRecordsFile::Entry;

    // What an import did with the file's records, for the operator.
    struct ImportResult {
        bool refused = false;  // the file was refused whole; nothing changed
        CTrackRecordsFile::Failure failure;
        size_t added = 0;
        size_t overwritten = 0;
        size_t kept = 0;  // the operator kept the existing record
    };

    CTrackRecords(CRMComm& comm, uint32_t trackId);
    ~CTrackRecords();
    CTrackRecords(const CTrackRecords&) = delete;
    CTrackRecords& operator=(const CTrackRecords&) = delete;

    uint32_t GetTrackId() const { return m_trackId; }
    // The track, or null when the store does not hold it.
    CTrack* FindTrack() const;

    // Takes one entry per record of the track (none when the track is missing), sorted.
    void LoadFromTrack();
    // Writes the entries back to the track; the number of records sent. Entries with lap time 0
    // or without class leave the list first. Nothing is sent for a missing track.
    size_t Commit();

    // Appends an entry without class or lap time, dated now; null (nothing added) while an entry
    // without class waits for its class.
    Entry* AddNew();
    // Removes the entry at the position; false past the end.
    bool Remove(size_t index);
    void Sort();
    Entry* FindByClass(const std::string& className);
    bool ContainsClass(const std::string& className) const;
    Entry* GetAt(size_t index);
    size_t GetCount() const { return m_entries.size(); }
    const std::vector<Entry>& GetEntries() const { return m_entries; }

    // Gives the entry at the position the class; false (unchanged) when another entry has it.
    bool SetClass(size_t index, const std::string& className);

    // The entries as a track records file; the system error, or 0.
    int SaveFile(const std::string& path) const;
    // Merges a track records file into the list, asking the operator before a record overwrites
    // the entry of its class (anything but Yes keeps the entry); a refused file changes nothing.
    // The list is sorted afterwards.
    ImportResult LoadFile(const std::string& path);
    ImportResult Merge(const std::vector<Entry>& records);

    // The date as the list shows it, the locale's short date ("%x") of its calendar date.
    static std::string FormatDate(int64_t date);
    // The date of a calendar date and time as typed, and back.
    static int64_t DateOf(int year, int month, int day, int hour, int minute, int second);
    static bool CalendarOf(int64_t date, int& year, int& month, int& day, int& hour, int& minute,
                           int& second);
    // The lap time as the list shows it: m:ss.fff, s.fff under a minute, h:mm:ss.fff from an
    // hour.
    static std::string FormatListTime(int64_t lapTime);

private:
    CRMComm& m_comm;
    uint32_t m_trackId;
    std::vector<Entry> m_entries;
};
