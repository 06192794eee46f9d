/*
 * Turns the store's events into flat, display-ready rows: it collects the eligible events, sorts
 * them, then walks them once and puts in a header wherever the local year changes. The headers
 * depend on the sort, since a year whose events were not adjacent would get several.
 */
#include "console/setup/PreviousEvents.h"

#include "core/comm/RMComm.h"
#include "core/model/Track.h"
#include "core/model/event.h"

#include <algorithm>
#include <ctime>

namespace {

std::tm Local(uint32_t seconds) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&time, &local);
    return local;
}

}  // namespace

std::vector<PreviousEvents::Item> PreviousEvents::Build(CRMComm& comm) {
    std::vector<Cevent*> events;
    for (Cevent* event = comm.GetFirstEvent(); event != nullptr; event = comm.GetNextEvent()) {
        if (event->GetParentId() == CBaseEvent::kNoId && !event->IsDeleted() &&
            event->GetId() != CBaseEvent::kCompetitorDatabaseId) {
            events.push_back(event);
        }
    }
    // The id as last key gives events with equal date and name a fixed order, which std::sort
    // alone does not promise.
    std::sort(events.begin(), events.end(), [](const Cevent* a, const Cevent* b) {
        if (a->GetStartDate() != b->GetStartDate()) {
            return a->GetStartDate() > b->GetStartDate();
        }
        // Byte order of the UTF-8 names, as unsigned bytes.
        const int byName = a->GetEventName().compare(b->GetEventName());
        if (byName != 0) {
            return byName < 0;
        }
        return a->GetId() < b->GetId();
    });

    std::vector<Item> items;
    int year = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        const Cevent& event = *events[i];
        const std::tm start = Local(event.GetStartDate());
        // tm_year counts from 1900, so 124 becomes the header "2024". Two events in 2024 and one
        // in 2023 give five rows: header, two events, header, one event.
        if (i == 0 || start.tm_year != year) {
            year = start.tm_year;
            Item header;
            header.text = std::to_string(1900 + year);
            header.header = true;
            items.push_back(header);
        }
        const CTrack* track = comm.FindTrack(event.GetTrackId());
        char date[64] = {};
        std::strftime(date, sizeof(date), "%x", &start);
        Item item;
        item.text = (track != nullptr ? track->GetName() : std::string("??")) + " - " +
                    event.GetEventName() + " [" + date + "]";
        item.indent = 2;
        item.image = kEventImage;
        item.trackId = track != nullptr ? static_cast<int32_t>(track->GetId()) : kNotChoosable;
        items.push_back(item);
    }
    return items;
}
