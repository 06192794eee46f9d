/*
 * Turns one announcement into the six cells of its row and tracks whether it is still recent.
 * FillCells refreshes that state itself before it picks the highlight, while UpdateRecent alone
 * lets the timer find out cheaply whether a row needs refilling. The row reads its announcement
 * through a plain pointer on each call, so the announcement must outlive those calls.
 */
#include "server/views/AnnouncementViewRow.h"

#include "core/foundation/Languages.h"
#include "core/foundation/TimeSpan.h"
#include "core/foundation/TimeTexts.h"
#include "core/model/BaseAnnouncement.h"

#include <string>

namespace {

constexpr uint8_t kOfficialBit = 0x1;
constexpr uint8_t kHighPriorityBit = 0x2;
constexpr uint8_t kNoTimestampBit = 0x4;
constexpr int32_t kHighPriority = 3;
constexpr int64_t kMicrosPerSecond = 1'000'000;
constexpr int64_t kMicrosPerDay = 86'400 * kMicrosPerSecond;
constexpr size_t kTextRoom = 64;
constexpr int kPlainForm = 0;

}  // namespace

CAnnouncementViewRow::CAnnouncementViewRow(const CParameters& parameters,
                                           CBaseAnnouncement* announcement)
    : CBaseViewRow(announcement->GetId(), parameters), m_announcement(announcement) {}

CAnnouncementViewRow::~CAnnouncementViewRow() = default;

bool CAnnouncementViewRow::UpdateRecent() {
    // The limit is exclusive: a timestamp of 100,000,000 is recent up to 159,999,999 and no longer
    // at 160,000,000. A timestamp in the future counts as recent.
    const bool recent = m_announcement->GetTimestamp() + kRecentUs > GetCurrentTimeUs();
    const bool changed = recent != m_recent;
    m_recent = recent;
    return changed;
}

void CAnnouncementViewRow::FillCells(CBaseDataCommInterface* /*data*/) {
    // Cells are appended, so they must follow the column order of
    // CAnnouncementView::DefineColumns: id, date, time, type, text, priority.
    ClearCells();
    UpdateRecent();
    const uint8_t attribute = m_recent ? kRecentAttribute : 0;
    const CBaseAnnouncement& announcement = *m_announcement;
    const uint8_t type = announcement.GetType();
    PutDWordCell(announcement.GetId());

    // Timestamps are local times, so they are broken down without a zone correction; the
    // locale's forms follow the time locale the process chose at its start.
    char date[kTextRoom] = "";
    char time[kTextRoom] = "";
    if ((type & kNoTimestampBit) == 0) {
        const int64_t timestamp = announcement.GetTimestamp();
        const int64_t seconds = timestamp / kMicrosPerSecond;
        if (GetUseStandardizedLocale()) {
            FormatTimeStamp(date, sizeof date, "%d-%m-%Y", seconds, true);
            int64_t timeOfDay = timestamp % kMicrosPerDay;
            // The remainder takes the sign of the timestamp, so a time before the epoch needs a
            // day added: -1,000,000 becomes 86,399,000,000, which is 23:59:59.
            if (timeOfDay < 0) {
                timeOfDay += kMicrosPerDay;
            }
            FormatTimeSpan(time, sizeof time, timeOfDay, kPlainForm, 0, false);
        } else {
            FormatTimeStamp(date, sizeof date, "%x", seconds, true);
            FormatTimeStamp(time, sizeof time, "%X", seconds, true);
        }
    }
    // Both cells carry the full timestamp as value and differ only in text; without a timestamp to
    // show, the texts stay empty.
    PutTimeCell(announcement.GetTimestamp(), attribute, 0, date);
    PutTimeCell(announcement.GetTimestamp(), attribute, 0, time);
    PutStringCell(CLanguages::CurrentText((type & kOfficialBit) != 0 ? "lgLabel_Official"
                                                                     : "lgLabel_RaceControl"),
                  attribute);
    PutStringCell(announcement.GetText(), attribute);
    PutIntegerCell((type & kHighPriorityBit) != 0 ? kHighPriority : 0, attribute);
    SetCaptionKey(0);
}
