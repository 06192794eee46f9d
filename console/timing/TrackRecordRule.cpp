/*
 * Decides whether a lap beats a track record of its class, words the texts for it, and remembers
 * which announcement belongs to which class. An announcement gets its id in two steps:
 * ExpectAnnouncement stores class and text, then OnAnnouncementAdded recognises the text and files
 * the id, which FindAnnouncement returns until Forget. One announcement at most can be pending.
 */
#include "console/timing/TrackRecordRule.h"

#include "core/comm/RMLapViewRow.h"
#include "core/foundation/CurrentFormat.h"
#include "core/foundation/Languages.h"
#include "core/foundation/TimeSpan.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseTrack.h"

#include <algorithm>

namespace {

std::string ShortTime(int64_t time, int decimals) {
    char buffer[40] = {};
    // The decimals are clamped before the cast, because a negative count would become a huge
    // unsigned one.
    FormatTimeSpan(buffer, sizeof buffer, time, 1,
                   static_cast<unsigned>(std::clamp(decimals, 0, 4)), false);
    return buffer;
}

std::string Text(const char* key) {
    const CLanguages* languages = CLanguages::Current();
    return languages == nullptr ? std::string(key) : languages->GetText(key);
}

std::string Who(const CRMLapViewRow& row) {
    return "[" + row.GetCompetitorNumber() + "] " + row.GetName();
}

}  // namespace

bool TrackRecordRule::Beats(const CRMLapViewRow& row, uint8_t runType, CBaseTrack* track) {
    const int64_t lapTime = row.GetFields().lapTime;
    // The tests for a null track and a null competitor have to pass before the lines below
    // dereference either.
    if (runType != CBaseRun::kTypeRace || track == nullptr ||
        row.GetKind() != CRMLapViewRow::kKindTransponder || lapTime == RMLapRow::kNoTime ||
        row.GetCompetitor() == nullptr) {
        return false;
    }
    const std::string& className = row.GetCompetitor()->GetClass();
    CObjectVector<CBaseTrackRecord>& records = track->GetTrackRecords();
    for (size_t index = 0; index < records.GetCount(); ++index) {
        const CBaseTrackRecord* record = records.GetAt(index);
        if (record != nullptr && record->GetClass() == className &&
            lapTime < record->GetLapTime()) {
            return (row.GetFlags() & CRMLapViewRow::kFlagInvalid) == 0;
        }
    }
    return false;
}

std::string TrackRecordRule::Comment(const CRMLapViewRow& row) {
    std::string comment = Text("lgLabel_by") + " " + Who(row);
    if (comment.size() > kMaxComment) {
        // If byte 254 continues a two-byte character that starts at 253, end steps back to 253 and
        // bytes 0 to 252 remain. Reading comment[end] is within bounds since the text is longer
        // than kMaxComment.
        size_t end = kMaxComment;
        // Back to the first byte of a UTF-8 character, so the cut leaves no half of one.
        while (end > 0 && (static_cast<unsigned char>(comment[end]) & 0xC0) == 0x80) {
            --end;
        }
        comment.resize(end);
    }
    return comment;
}

std::string TrackRecordRule::ClassOf(const CRMLapViewRow& row) {
    return row.GetCompetitor() == nullptr ? std::string() : row.GetCompetitor()->GetClass();
}

std::string TrackRecordRule::Question(const CRMLapViewRow& row) {
    return CurrentFormat("lgLabel_Track_Record_Detected", ClassOf(row), Who(row));
}

std::string TrackRecordRule::LapTimeText(const CRMLapViewRow& row, int decimals) {
    return CurrentFormat("lgLabel_Track_Record_Is", ShortTime(row.GetFields().lapTime, decimals));
}

std::string TrackRecordRule::AnnouncementText(const CRMLapViewRow& row) {
    return CurrentFormat("lgLabel_Track_Record_Announcement", ShortTime(row.GetFields().lapTime, 3),
                         ClassOf(row), row.GetName());
}

uint32_t TrackRecordRule::FindAnnouncement(const std::string& className) const {
    const auto found = m_classAnnouncements.find(className);
    return found == m_classAnnouncements.end() ? kNoAnnouncement : found->second;
}

void TrackRecordRule::ExpectAnnouncement(const std::string& className, const std::string& text) {
    // Replaces an expectation that is still open, whose announcement will then no longer be
    // recognised.
    m_pendingClass = className;
    m_pendingText = text;
}

void TrackRecordRule::OnAnnouncementAdded(uint32_t id, const std::string& text) {
    // An empty pending text means that nothing is awaited. Without that test an added record with
    // an empty text would be filed under an empty class.
    if (m_pendingText.empty() || text != m_pendingText) {
        return;
    }
    m_classAnnouncements[m_pendingClass] = id;
    m_pendingText.clear();
    m_pendingClass.clear();
}

void TrackRecordRule::Forget() {
    // The pending pair goes too, so a record that arrives late for the previous run is not filed
    // for the new one.
    m_classAnnouncements.clear();
    m_pendingText.clear();
    m_pendingClass.clear();
}
