/*
 * Collects the selectable events of the store, sorts them and turns them into combo lines. Fill
 * depends on the order NewerFirst gives: with the newest date first, events of one year lie side
 * by side, so a change of year against the previous event is enough to place a header. The store's
 * first/next walk ends before the sorting starts.
 */
#include "console/controls/EventComboFiller.h"

#include "console/controls/RecordStripImages.h"
#include "core/foundation/TimeTexts.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseEvent.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr size_t kDateRoom = 128;

// The year is that of the local time zone, so a start shortly before midnight UTC on 31 December
// can fall under the next year.
int YearOf(uint32_t date) {
    const time_t seconds = static_cast<time_t>(date);
    tm broken{};
    localtime_r(&seconds, &broken);
    return broken.tm_year + 1900;
}

bool NewerFirst(const CBaseEvent* a, const CBaseEvent* b) {
    if (a->GetStartDate() != b->GetStartDate()) {
        return a->GetStartDate() > b->GetStartDate();
    }
    // Name and then id break ties. Events with different ids therefore never compare equal, and
    // std::sort, which is not stable, still gives a repeatable order.
    const int names = std::strcmp(a->GetEventName().c_str(), b->GetEventName().c_str());
    return names != 0 ? names < 0 : a->GetId() < b->GetId();
}

}  // namespace

std::vector<RecordComboLine> EventComboFiller::Fill(CBaseDataCommInterface& store) {
    std::vector<const CBaseEvent*> events;
    for (CBaseEvent* event = store.GetFirstEvent(); event != nullptr;
         event = store.GetNextEvent()) {
        if (event->GetParentId() == CBaseEvent::kNoId && !event->IsDeleted() &&
            event->GetId() != CBaseEvent::kCompetitorDatabaseId) {
            events.push_back(event);
        }
    }
    std::sort(events.begin(), events.end(), NewerFirst);

    std::vector<RecordComboLine> lines;
    bool first = true;
    int previousYear = 0;
    for (const CBaseEvent* event : events) {
        const int year = YearOf(event->GetStartDate());
        // The flag opens the first group whatever its year, so the starting value of previousYear
        // does not matter.
        if (first || year != previousYear) {
            lines.push_back({std::to_string(year), -1, -1, 0, kHeaderData});
            previousYear = year;
            first = false;
        }
        char date[kDateRoom];
        FormatTimeStamp(date, sizeof date, "%x", event->GetStartDate(), false);
        const std::string& name = event->GetEventName();
        // The last value is the length of the name in bytes, which marks where the date part
        // begins: "Cup [date]" passes 3.
        lines.push_back({name + " [" + date + "]", RecordStripImages::kEvent,
                         RecordStripImages::kEventSelected, kEventIndent,
                         static_cast<int64_t>(event->GetId()), 0, name.size()});
    }
    return lines;
}
