/*
 * Edits a track's records as a list of plain entries and works out what has to be sent when the
 * editing is done. LoadFromTrack fills the list, the editing and import methods change it, and
 * Commit compares it with the track's records as they are at that moment. The class name is the
 * key throughout: it pairs an entry with the track's record and with an imported one. The track is
 * looked up by id at each use rather than held as a pointer.
 */
#include "console/setup/TrackRecords.h"

#include "core/comm/Data.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/foundation/TimeSpan.h"
#include "core/foundation/TimeTexts.h"
#include "core/model/ModifyTrackRecord.h"
#include "core/model/Track.h"
#include "core/model/TrackRecord.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

#include <algorithm>
#include <ctime>
#include <set>

namespace {

constexpr int64_t kMicrosPerSecond = 1'000'000;

// The class is not compared, because the caller has already found the record by it.
bool SameValues(const CBaseTrackRecord& record, const CTrackRecords::Entry& entry) {
    return record.GetLapTime() == entry.lapTime && record.GetDate() == entry.date &&
           record.GetComment() == entry.comment;
}

}  // namespace

CTrackRecords::CTrackRecords(CRMComm& comm, uint32_t trackId) : m_comm(comm), m_trackId(trackId) {}

CTrackRecords::~CTrackRecords() = default;

CTrack* CTrackRecords::FindTrack() const {
    return m_comm.FindTrack(m_trackId);
}

// The list is emptied before the lookup, so a missing track leaves no entries of an earlier load
// behind.
void CTrackRecords::LoadFromTrack() {
    m_entries.clear();
    CTrack* track = FindTrack();
    if (track == nullptr) {
        return;
    }
    CObjectVector<CBaseTrackRecord>& records = track->GetTrackRecords();
    for (size_t i = 0; i < records.GetCount(); ++i) {
        const CBaseTrackRecord& record = *records.GetAt(i);
        m_entries.push_back(
            {record.GetClass(), record.GetLapTime(), record.GetDate(), record.GetComment()});
    }
    Sort();
}

// Because records are matched by class, an entry whose class was changed from A to B deletes A and
// adds B. Example: the track has A, B and C; the list has A unchanged, B with a new time and a new
// D. C is deleted, A skipped, B modified and D created, so sent is 1, queued is 2 and the result
// is 3.
size_t CTrackRecords::Commit() {
    CTrack* track = FindTrack();
    if (track == nullptr) {
        return 0;
    }
    // Without a lap time there is no record; without a class no competitor could match it.
    std::erase_if(m_entries,
                  [](const Entry& entry) { return entry.lapTime == 0 || entry.className.empty(); });
    // Built after the incomplete entries were dropped, so a record whose entry was set to lap time
    // 0 counts as gone and is deleted.
    std::set<std::string> classes;
    for (const Entry& entry : m_entries) {
        classes.insert(entry.className);
    }
    size_t sent = 0;
    // Deletions leave at once; collected first, since each changes the track's list.
    CObjectVector<CBaseTrackRecord>& records = track->GetTrackRecords();
    std::vector<const CBaseTrackRecord*> gone;
    for (size_t i = 0; i < records.GetCount(); ++i) {
        if (classes.count(records.GetAt(i)->GetClass()) == 0) {
            gone.push_back(records.GetAt(i));
        }
    }
    for (const CBaseTrackRecord* record : gone) {
        track->DeleteTrackRecord(*record);
        ++sent;
    }
    size_t queued = 0;
    for (const Entry& entry : m_entries) {
        CModifyTrackRecord* change = nullptr;
        if (CTrackRecord* existing = track->FindTrackRecord(entry.className)) {
            const CBaseTrackRecord& record = *existing;
            // An equal record is skipped before a change is created, so opening and closing the
            // editor without edits queues nothing.
            if (SameValues(record, entry)) {
                continue;
            }
            change = track->CreateModifyTrackRecord(record);
        } else {
            change = track->CreateNewTrackRecord();
        }
        change->SetClass(entry.className);
        change->SetComment(entry.comment);
        change->SetLapTime(entry.lapTime);
        change->SetDate(entry.date);
        ++queued;
    }
    // All queued modifications and additions go out in this one commit; with none queued there is
    // nothing to commit.
    if (queued > 0) {
        m_comm.GetStore().CommitChanges(0, 0);
    }
    return sent + queued;
}

// The new entry goes to the end, unsorted. The returned pointer is into the vector, so it holds
// only until entries are added, removed or sorted.
CTrackRecords::Entry* CTrackRecords::AddNew() {
    if (ContainsClass(std::string())) {
        return nullptr;
    }
    m_entries.push_back({std::string(), 0, GetCurrentTimeUs(), std::string()});
    return &m_entries.back();
}

bool CTrackRecords::Remove(size_t index) {
    if (index >= m_entries.size()) {
        return false;
    }
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

void CTrackRecords::Sort() {
    // Byte order: upper case before lower case, "10" before "9".
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const Entry& a, const Entry& b) { return a.className < b.className; });
}

CTrackRecords::Entry* CTrackRecords::FindByClass(const std::string& className) {
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& entry) {
        return entry.className == className;
    });
    return found != m_entries.end() ? &*found : nullptr;
}

bool CTrackRecords::ContainsClass(const std::string& className) const {
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const Entry& entry) { return entry.className == className; });
}

CTrackRecords::Entry* CTrackRecords::GetAt(size_t index) {
    return index < m_entries.size() ? &m_entries[index] : nullptr;
}

// The entry itself is left out of the comparison, so giving it the class it already has succeeds.
// An empty name is compared like any other: a second entry cannot be set to no class while one is
// without. The list is not sorted here, so positions stay valid.
bool CTrackRecords::SetClass(size_t index, const std::string& className) {
    if (index >= m_entries.size()) {
        return false;
    }
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (i != index && m_entries[i].className == className) {
            return false;
        }
    }
    m_entries[index].className = className;
    return true;
}

int CTrackRecords::SaveFile(const std::string& path) const {
    return CTrackRecordsFile::Save(path, m_entries);
}

// The file is read into a separate list first, so a file refused partway leaves the entries
// untouched.
CTrackRecords::ImportResult CTrackRecords::LoadFile(const std::string& path) {
    std::vector<Entry> records;
    ImportResult result;
    if (!CTrackRecordsFile::Load(path, records, result.failure)) {
        result.refused = true;
        return result;
    }
    return Merge(records);
}

// Appended records are found by the next lookups, so a file that holds a class twice raises the
// question for its second record, even if the class was new to the list.
CTrackRecords::ImportResult CTrackRecords::Merge(const std::vector<Entry>& records) {
    ImportResult result;
    for (const Entry& record : records) {
        Entry* existing = FindByClass(record.className);
        if (existing == nullptr) {
            m_entries.push_back(record);
            ++result.added;
            continue;
        }
        // Both times go into the question so that the operator can compare them; without a current
        // language the class name alone is asked about.
        const CLanguages* languages = CLanguages::Current();
        const std::string existingTime = CTrackRecordsFile::FormatLapTime(existing->lapTime);
        const std::string importedTime = CTrackRecordsFile::FormatLapTime(record.lapTime);
        const std::string question =
            languages != nullptr
                ? languages->FormatText("lgMsgGeneral_Overwrite_Record", record.className,
                                        existingTime, importedTime)
                : record.className;
        if (ZServices::MessageBox().Show(nullptr, question,
                                         CLanguages::CurrentText("lgTitle_Overwrite_Record"),
                                         MB_YESNO | MB_ICONQUESTION) == IDYES) {
            *existing = record;
            ++result.overwritten;
        } else {
            ++result.kept;
        }
    }
    // Sorting waits until the loop is done. It moves entries, so positions and pointers taken
    // before the merge no longer hold.
    Sort();
    return result;
}

std::string CTrackRecords::FormatDate(int64_t date) {
    char text[64];
    return FormatTimeStamp(text, sizeof text, "%x", date / kMicrosPerSecond, true);
}

// Takes the year and month as people write them, while tm counts years from 1900 and months from
// 0. 2 January 1970, 00:00:01 becomes year 70, month 0, day 2, which is 86,401 seconds or
// 86,401,000,000 microseconds.
int64_t CTrackRecords::DateOf(int year, int month, int day, int hour, int minute, int second) {
    tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    // The calendar date of a local time, without any zone correction: as universal time.
    return static_cast<int64_t>(timegm(&parts)) * kMicrosPerSecond;
}

// The reverse of DateOf to the whole second; the fraction is dropped by the division. On false the
// output arguments are left as they were.
bool CTrackRecords::CalendarOf(int64_t date, int& year, int& month, int& day, int& hour,
                               int& minute, int& second) {
    const time_t seconds = static_cast<time_t>(date / kMicrosPerSecond);
    tm parts{};
    if (gmtime_r(&seconds, &parts) == nullptr) {
        return false;
    }
    year = parts.tm_year + 1900;
    month = parts.tm_mon + 1;
    day = parts.tm_mday;
    hour = parts.tm_hour;
    minute = parts.tm_min;
    second = parts.tm_sec;
    return true;
}

std::string CTrackRecords::FormatListTime(int64_t lapTime) {
    if (lapTime == CTrackRecordsFile::kNoTime) {
        return {};
    }
    char text[48];
    if (lapTime < 0) {
        // INT64_MIN has no positive counterpart in int64_t, so negating it would overflow; a value
        // near the maximum stands in. An ordinary -1,500,000 gives the magnitude 1,500,000 and the
        // text "-1.500".
        const int64_t magnitude = lapTime == INT64_MIN ? INT64_MAX - 1 : -lapTime;
        FormatTimeSpan(text, sizeof text, magnitude, 1, 3, false);
        return std::string("-") + text;
    }
    FormatTimeSpan(text, sizeof text, lapTime, 1, 3, false);
    return text;
}
