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
#include <cstddef>
#include <memory>
#include <string>

class CBaseEvent;
class CBaseField;
class CBaseMerge;
class CBaseRun;
class CBaseTrack;
class CBaseTxTranslation;
class CMessage;

// The read side of the data store of a data-manager connection: the subjects through which its
// record sets are published, walks and lookups by id, the messages it addresses to its server,
// and the run state changes it follows. The records keep a pointer to it, not owned.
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

    // The setting of a key that the store does not hold.
    static constexpr int64_t kNoSetting = 0x7FFFFFFFFFFFFFFF;

    // Walks in ascending id (unsigned): the first record sets the kind's one cursor, the next
    // moves it on; null at the end. One walk per kind at a time.
    virtual CBaseTrack* GetFirstTrack() = 0;
    virtual CBaseTrack* GetNextTrack() = 0;
    // The record of that id, or null when the store has none.
    virtual CBaseTrack* FindTrack(uint32_t trackId) = 0;
    virtual CBaseEvent* GetFirstEvent() = 0;
    virtual CBaseEvent* GetNextEvent() = 0;
    virtual CBaseEvent* FindEvent(uint32_t eventId) = 0;
    // The top-level event above the event (parent id -1), following the parent ids; null when
    // a parent is missing, the parents run round a loop, or the event is null.
    virtual CBaseEvent* GetTopEvent(CBaseEvent* event) = 0;
    virtual CBaseRun* GetFirstRun() = 0;
    virtual CBaseRun* GetNextRun() = 0;
    virtual CBaseRun* FindRun(uint32_t runId) = 0;
    virtual CBaseMerge* GetFirstMerge() = 0;
    virtual CBaseMerge* GetNextMerge() = 0;
    virtual CBaseMerge* FindMerge(uint32_t mergeId) = 0;
    // The field lists: 0 track, 1 event, 2 run, 3 competitor fields. The count is 0 and the
    // field null for a kind or position outside the lists.
    virtual size_t GetFieldCount(uint32_t kind) = 0;
    virtual CBaseField* GetField(uint32_t kind, size_t index) = 0;
    virtual CBaseTxTranslation* GetFirstTxTranslation() = 0;
    virtual CBaseTxTranslation* GetNextTxTranslation() = 0;
    virtual CBaseTxTranslation* FindTxTranslation(uint32_t id) = 0;
    // The server setting as a signed 64-bit number; kNoSetting when absent.
    virtual int64_t GetSettingInt64(const std::string& key) = 0;

    // A new message with the id, addressed to the data manager the store is connected to. The
    // caller fills it and sends it through its module; null only when memory cannot be had.
    virtual std::unique_ptr<CMessage> NewMessage(uint16_t id) = 0;
    // Called by a run that applied a change of its started state: the run becomes the store's
    // current run while it is started, and stops being it when it stops.
    virtual void SetCurrentRun(CBaseRun* run) = 0;
    // Called by a run that dropped its passings.
    virtual void OnRunPassingsCleared(CBaseRun* run) = 0;
};
