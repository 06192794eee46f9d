#pragma once

#include "core/model/ChampionshipsSubject.h"
#include "core/model/EventsSubject.h"
#include "core/model/MergesSubject.h"
#include "core/model/PassingsSubject.h"
#include "core/model/RunsSubject.h"
#include "core/model/SettingSubject.h"
#include "core/model/TimerSubject.h"
#include "core/model/TracksSubject.h"
#include "core/model/TxTranslationsSubject.h"

#include <cstdint>
#include <memory>

class CBaseEvent;
class CBaseRun;
class CBaseTrack;
class CMessage;

// What the records ask of the data store of a data-manager connection: the subjects through
// which its record sets are published, lookups by id, the messages it addresses to the data
// manager, and the run state changes it follows. The records keep a pointer to it, not owned.
// Its passings subject is that of all runs (run id CPassingsSubject::kNoRun).
//
// Used on the thread that owns the store.
class CBaseDataCommInterface : public CTracksSubject,
                               public CEventsSubject,
                               public CRunsSubject,
                               public CMergesSubject,
                               public CPassingsSubject,
                               public CTxTranslationsSubject,
                               public CChampionshipsSubject,
                               public CTimerSubject,
                               public CSettingSubject {
public:
    CBaseDataCommInterface() = default;
    ~CBaseDataCommInterface() override;

    // The record of that id, or null when the store has none.
    virtual CBaseTrack* FindTrack(uint32_t trackId) = 0;
    virtual CBaseEvent* FindEvent(uint32_t eventId) = 0;
    // The top-level event above the event (parent id -1), following the parent ids; null when
    // a parent is missing or the event is null.
    virtual CBaseEvent* GetRootEvent(CBaseEvent* event) = 0;

    // A new message with the id, addressed to the data manager the store is connected to. The
    // caller fills it and sends it through its module; null only when memory cannot be had.
    virtual std::unique_ptr<CMessage> NewMessage(uint16_t id) = 0;
    // Called by a run that applied a change of its started state: the run becomes the store's
    // current run while it is started, and stops being it when it stops.
    virtual void SetCurrentRun(CBaseRun* run) = 0;
    // Called by a run that dropped its passings.
    virtual void OnRunPassingsCleared(CBaseRun* run) = 0;
};
