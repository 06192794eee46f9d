#pragma once

#include "core/model/BaseEvent.h"
#include "tests/fakes/FakeDataStore.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A data store that holds the events a test adds and walks them in the order they were added.
class OrderedEventStore : public FakeDataStore {
public:
    // The event, top-level unless a parent is given, on track 7.
    CBaseEvent& Add(uint32_t id, const std::string& name, uint32_t startDate, uint8_t flags = 0,
                    uint32_t parentId = CBaseEvent::kNoId);
    // Takes the event out of the lookups and the walk; the record itself lives on.
    void Remove(uint32_t id) { m_events.erase(id); }
    void NotifyEvents(int32_t kind, CBaseEvent* event) { CEventsSubject::Notify(kind, event, 0); }

    CBaseEvent* GetFirstEvent() override;
    CBaseEvent* GetNextEvent() override;

private:
    std::vector<std::unique_ptr<CBaseEvent>> m_order;
    size_t m_cursor = 0;
};
