/*
 * Turns one run into the cells of a schedule row. FillCells looks up labels in the current
 * language and formats the times, while GetDateText supplies the day text by which the view groups
 * its rows. The run is read again at each call, so it has to outlive the row.
 */
#include "server/views/EventScheduleViewRow.h"

#include "core/foundation/Languages.h"
#include "core/foundation/TimeSpan.h"
#include "core/foundation/TimeTexts.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseRun.h"
#include "core/foundation/UsesTwelveHourClock.h"

namespace {

constexpr int kCompactForm = 1;
constexpr size_t kTextRoom = 256;
// These bits are tested against the run's flags with HasFlag.
constexpr uint32_t kHasDataBit = 0x04;
constexpr uint32_t kCountFirstPassingBit = 0x08;
constexpr uint32_t kStartOnFlagBit = 0x20;

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

std::string YesNo(bool yes) {
    return Text(yes ? "lgLabel_Yes" : "lgLabel_No");
}

std::string TimeText(int64_t time) {
    char text[kTextRoom];
    FormatTimeSpan(text, sizeof text, time, kCompactForm, 0, false);
    return text;
}

}  // namespace

CEventScheduleViewRow::CEventScheduleViewRow(CBaseRun* run, const CParameters& parameters)
    : CBaseViewRow(run->GetId(), parameters), m_run(run) {}

CEventScheduleViewRow::~CEventScheduleViewRow() = default;

void CEventScheduleViewRow::FillCells(CBaseDataCommInterface* data) {
    ClearCells();
    // This cell holds only the time of day; the day itself is in the heading, and the full start
    // is put again further down as a date and time cell.
    PutStringCell(GetTimeText(m_run->GetDateTime()));
    // Without a store or a matching event the group cell is empty but still put, so that the cells
    // after it stay under their columns.
    const CBaseEvent* group = data != nullptr ? data->FindEvent(m_run->GetEventId()) : nullptr;
    PutStringCell(group != nullptr ? group->GetEventName() : std::string());
    PutStringCell(m_run->GetRunName());
    const uint8_t type = m_run->GetType();
    // Any type other than qualifying and race is shown as practice.
    PutStringCell(Text(type == CBaseRun::kTypeQualifying ? "lgLabel_Qualify"
                       : type == CBaseRun::kTypeRace     ? "lgLabel_Race"
                                                         : "lgLabel_Practice"));
    PutStringCell(
        Text(m_run->HasFlag(kStartOnFlagBit) ? "lgLabel_First_Flag" : "lgLabel_First_Passing"));
    PutStringCell(YesNo(m_run->HasFlag(kCountFirstPassingBit)));
    const uint16_t distance = m_run->GetRaceDistance();
    // A run without a lap limit shows a dash. Otherwise the number decides the word: 1 takes the
    // singular label, 2 and more the plural, and 0 the singular too.
    PutStringCell(distance == CBaseRun::kNoDistance
                      ? std::string("-")
                      : std::to_string(distance) + " " +
                            Text(distance < 2 ? "lgHeader_Lap" : "lgHeader_Laps"));
    PutStringCell(TimeText(m_run->GetRaceTime()));
    PutDateTimeCell(m_run->GetDateTime());
    PutStringCell(TimeText(m_run->GetMinimumLapTime()));
    PutStringCell(YesNo(m_run->HasFlag(kHasDataBit)));
    PutDWordCell(m_run->GetId());
}

// The text depends on the date alone, so all runs of one day give the same string, which the day
// headings rely on.
std::string CEventScheduleViewRow::GetDateText() const {
    char text[kTextRoom];
    FormatTimeStamp(text, sizeof text, "%x", m_run->GetDateTime(), false);
    return text;
}

std::string CEventScheduleViewRow::GetTimeText(uint32_t dateTime) {
    char text[kTextRoom];
    // Five past two in the afternoon becomes 02:05 with the day-half marker on a twelve-hour
    // clock, and 14:05 otherwise.
    FormatTimeStamp(text, sizeof text, UsesTwelveHourClock() ? "%I:%M %p" : "%H:%M", dateTime,
                    false);
    return text;
}
