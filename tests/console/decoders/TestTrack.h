#pragma once

#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrack.h"

#include <cstdint>
#include <string>

// A track whose timelines the test gives.
class TestTrack : public CBaseTrack {
public:
    void AddTimeline(uint32_t id, const std::string& shortName, const std::string& name,
                     uint8_t order = 0) {
        auto* timeline = new CBaseTimeline;
        timeline->SetId(id);
        timeline->SetShortName(shortName);
        timeline->SetName(name);
        timeline->SetOrder(order);
        m_timelineMap.SetAt(id, timeline);
        m_timelines.Add(timeline);
    }
    // Takes the timeline out of the track and frees it, as a removal by the server does.
    void DeleteTimeline(uint32_t id) {
        CBaseTimeline* timeline = m_timelineMap.Lookup(id);
        m_timelines.Remove(timeline);
        m_timelineMap.RemoveKey(id);
        delete timeline;
    }
};
