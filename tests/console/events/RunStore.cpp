/*
 * Sets the store up in its constructor: it loads the data set, delivers the group, two timelines
 * and a changed default run as server messages, and clears the sent list last.
 */
#include "tests/console/events/RunStore.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/VxObject.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyRun.h"
#include "core/model/ModifyTimeline.h"
#include "core/model/Run.h"

#include <utility>

RunStore::RunStore() {
    Load();
    m_module.SetMaxLogPriority(255);
    CModifyEvent group;
    group.SetId(kGroup);
    group.SetEventName("Heats");
    group.SetParentId(kEvent);
    group.SetTrackId(kTrack);
    Deliver(DM_AddEvent, [&group](CVxBuffer& b) { WriteVxObject(b, group); });
    for (const auto& [id, name] : {std::pair{kSplit, "Split 1"}, std::pair{kPitIn, "Pit in"}}) {
        CModifyTimeline timeline;
        timeline.SetId(id);
        timeline.SetName(name);
        // The low byte of the id serves as the order: 0x0A02 gives 2 and 0x0503 gives 3.
        timeline.SetOrder(static_cast<uint8_t>(id & 0xFF));
        Deliver(DM_AddTimeline, [&timeline](CVxBuffer& b) {
            b.PutUInt32(kTrack);
            WriteVxObject(b, timeline);
        });
    }
    CModifyRun defaults;
    // Copying the stored run first keeps its id and the fields not set below.
    static_cast<CBaseRun&>(defaults) = *Comm().GetDefaultRun();
    defaults.SetFlags(0x10 | 0x40 | 0x8000);
    defaults.SetType(1);
    defaults.SetMinimumLapTime(30'000'000);
    defaults.SetIgnoredTimelines({kPitIn});
    Deliver(DM_ModifyRun, [&defaults](CVxBuffer& b) { WriteVxObject(b, defaults); });
    ClearSent();
}
