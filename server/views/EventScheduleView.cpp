/*
 * Builds the time table of one event tree. DefineColumns resolves UniqueID to an event, makes a
 * row for each run whose group belongs to that event's tree, sorts the rows by start time and then
 * adds the day headings. The headings depend on the sorted order, so they come last.
 */
#include "server/views/EventScheduleView.h"

#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseRun.h"
#include "server/views/EventScheduleViewRow.h"

#include <algorithm>

namespace {

// An id with this bit set is looked up as a run, any other as an event.
constexpr uint32_t kRunBit = 0x40000000;
// Day headings take the odd keys from 3 up.
constexpr uint32_t kFirstHeadingKey = 1;
constexpr uint32_t kHeadingStep = 2;

}  // namespace

CEventScheduleView::CEventScheduleView(CBaseModule* owner, CBaseDataCommInterface* data)
    : CBaseView(owner, data) {}

CEventScheduleView::~CEventScheduleView() = default;

bool CEventScheduleView::DefineColumns() {
    int32_t uniqueId = 0;
    if (!GetParameters().GetLong("UniqueID", uniqueId) || GetData() == nullptr) {
        return false;
    }
    CBaseEvent* scheduled = FindScheduledEvent(uniqueId);
    if (scheduled == nullptr) {
        return false;
    }
    // The columns have to stay in the order in which CEventScheduleViewRow::FillCells puts its
    // cells, since the cells carry no column name.
    AddColumn(CBaseViewRow::kTypeString, "lgHeader_DateTime", 140, kAlignLeft, true);
    AddColumn(CBaseViewRow::kTypeString, "lgHeader_Group", 120, kAlignLeft, true);
    AddColumn(CBaseViewRow::kTypeString, "lgHeader_Name", 120, kAlignLeft, true);
    AddColumn(CBaseViewRow::kTypeString, "lgHeader_Type", 80, kAlignLeft, true);
    AddColumn(CBaseViewRow::kTypeString, "lgHeader_Start_Method", 120, kAlignLeft, false);
    AddColumn(CBaseViewRow::kTypeString, "lgHeader_Count_First_Passing", 80, kAlignRight, false);
    AddColumn(CBaseViewRow::kTypeString, "lgHeader_RaceDistance", 80, kAlignRight, false);
    AddColumn(CBaseViewRow::kTypeString, "lgHeader_RaceTime", 80, kAlignRight, false);
    AddColumn(CBaseViewRow::kTypeDateTime, "lgHeader_Date", 100, kAlignRight, false);
    AddColumn(CBaseViewRow::kTypeString, "lgHeader_Minimum_Laptime", 70, kAlignRight, false);
    AddColumn(CBaseViewRow::kTypeString, "lgHeader_Results", 60, kAlignLeft, false);
    AddColumn(CBaseViewRow::kTypeDWord, "lgHeader_UniqueID", 60, kAlignLeft, false);
    CBaseDataCommInterface* data = GetData();
    for (CBaseRun* run = data->GetFirstRun(); run != nullptr; run = data->GetNextRun()) {
        if (run->HasFlag(CBaseRun::kFlagDeleted) || run->GetRunName() == CBaseRun::kTemplateName) {
            continue;
        }
        CBaseEvent* group = data->FindEvent(run->GetEventId());
        // A run whose event is not found belongs to no tree. The null test comes first, so
        // GetTopEvent is asked only about an event that exists.
        if (group == nullptr || data->GetTopEvent(group) != scheduled) {
            continue;
        }
        auto row = std::make_unique<CEventScheduleViewRow>(run, GetParameters());
        row->FillCells(data);
        AddRow(std::move(row));
    }
    // AddDayHeadings opens a heading wherever the date differs from the row before, so unsorted
    // rows could give one day several headings.
    std::stable_sort(Rows().begin(), Rows().end(), [](const auto& first, const auto& second) {
        return CompareRuns(*first, *second);
    });
    AddDayHeadings();
    return true;
}

CBaseEvent* CEventScheduleView::FindScheduledEvent(int32_t uniqueId) const {
    CBaseDataCommInterface* data = GetData();
    const uint32_t id = static_cast<uint32_t>(uniqueId);
    // The sign is tested as well because a negative id has high bits set once it is unsigned: -1
    // becomes 0xFFFFFFFF, which contains the run bit, yet it is looked up as an event.
    if (uniqueId >= 0 && (id & kRunBit) != 0) {
        const CBaseRun* run = data->FindRun(id);
        CBaseEvent* group = run != nullptr ? data->FindEvent(run->GetEventId()) : nullptr;
        return group != nullptr ? data->GetTopEvent(group) : nullptr;
    }
    // An event is taken as it is: a child event gives an empty schedule.
    return data->FindEvent(id);
}

// Both rows are cast without a check, so this works only for rows of type CEventScheduleViewRow.
// Two rows with the same start and id compare as not less in either direction, as the sort
// requires.
bool CEventScheduleView::CompareRuns(const CBaseViewRow& first, const CBaseViewRow& second) {
    const CBaseRun* a = static_cast<const CEventScheduleViewRow&>(first).GetRun();
    const CBaseRun* b = static_cast<const CEventScheduleViewRow&>(second).GetRun();
    if (a->GetDateTime() != b->GetDateTime()) {
        return a->GetDateTime() < b->GetDateTime();
    }
    return a->GetId() > b->GetId();
}

void CEventScheduleView::AddDayHeadings() {
    std::string previous;
    uint32_t key = kFirstHeadingKey;
    for (CBaseViewRow* row : GetRowOrder()) {
        const std::string date = static_cast<CEventScheduleViewRow*>(row)->GetDateText();
        // The comparison is by date text, not by seconds: runs at 23:50 and 00:10 get separate
        // headings, while runs at 09:00 and 15:00 of one day share the first one's.
        if (date != previous) {
            // The step is added before the key is used, so the first day gets 1 + 2 = 3 and the
            // second 5.
            key += kHeadingStep;
            SetText(key, date);
            row->SetCaptionKey(key);
            previous = date;
        }
    }
}
