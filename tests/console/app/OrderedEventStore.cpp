/*
 * Keeps events in two structures: a list that owns them in insertion order, and the inherited
 * lookup by id. The walk follows the list and skips ids no longer in the lookup.
 */
#include "tests/console/app/OrderedEventStore.h"

CBaseEvent& OrderedEventStore::Add(uint32_t id, const std::string& name, uint32_t startDate,
                                   uint8_t flags, uint32_t parentId) {
    auto event = std::make_unique<CBaseEvent>();
    event->SetId(id);
    event->SetEventName(name);
    event->SetStartDate(startDate);
    event->SetFlags(flags);
    event->SetParentId(parentId);
    event->SetTrackId(7);
    m_events[id] = event.get();
    m_order.push_back(std::move(event));
    // The move emptied event, so the reference comes from the list.
    return *m_order.back();
}

CBaseEvent* OrderedEventStore::GetFirstEvent() {
    m_cursor = 0;
    return GetNextEvent();
}

CBaseEvent* OrderedEventStore::GetNextEvent() {
    while (m_cursor < m_order.size()) {
        CBaseEvent* event = m_order[m_cursor++].get();
        if (m_events.count(event->GetId())) {
            return event;
        }
    }
    return nullptr;
}
