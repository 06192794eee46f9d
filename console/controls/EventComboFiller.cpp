#include "console/controls/EventComboFiller.h"

#include "console/controls/RecordStripImages.h"
#include "core/foundation/TextFunctions.h"
#include "core/foundation/TimeTexts.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseEvent.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr size_t kDateRoom = 128;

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
        if (first || year != previousYear) {
            lines.push_back({std::to_string(year), -1, -1, 0, kHeaderData});
            previousYear = year;
            first = false;
        }
        char date[kDateRoom];
        FormatTimeStamp(date, sizeof date, "%x", event->GetStartDate(), false);
        lines.push_back({event->GetEventName() + " [" + date + "]", RecordStripImages::kEvent,
                         RecordStripImages::kEventSelected, kEventIndent,
                         static_cast<int64_t>(event->GetId())});
    }
    return lines;
}

std::string EventComboFiller::FitLine(const std::string& line, int width,
                                      const std::function<int(const std::string&)>& measure) {
    const size_t date = line.rfind(" [");
    if (measure(line) <= width || date == std::string::npos || line.back() != ']') {
        return line;
    }
    static const std::string kEllipsis = "\xE2\x80\xA6";
    const std::string suffix = kEllipsis + line.substr(date);
    size_t kept = date;
    while (kept > 0) {
        // One character less of the name at a time, never half a character.
        kept = Utf8Prefix(line, kept - 1);
        const std::string fitted = line.substr(0, kept) + suffix;
        if (measure(fitted) <= width) {
            return fitted;
        }
    }
    return suffix;
}
