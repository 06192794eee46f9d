#pragma once

#include "core/foundation/ObjectMap.h"
#include "core/foundation/ObjectVector.h"
#include "core/foundation/Parameters.h"
#include "core/model/BaseChampionship.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseField.h"
#include "core/model/BaseTxTranslation.h"
#include "core/model/Merge.h"
#include "core/model/Run.h"
#include "core/model/Track.h"
#include "core/model/event.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CVxLogWriter;
class CVxObject;

// The record sets of a data store: tracks, events, runs, merges, transponder translations and
// championships by id (each map owns its records and keeps one walking cursor), the four field
// lists, the server settings and the current run. It answers the read interface; the
// connection that fills it is CData.
//
// Records leave the sets in two steps: they are taken out of their map at once and destroyed
// only when the message that removed them has been handled (EndOfMessage), after every observer
// heard of the change, so that no observer is told of a record that no longer exists.
//
// Used on the thread of the module that owns the store; nothing here is locked.
class CBaseDataComm : public CBaseDataCommInterface {
public:
    static constexpr uint32_t kFieldListCount = 4;

    // The log writer (not owned, may be null) hears of broken event trees.
    explicit CBaseDataComm(CVxLogWriter* log = nullptr);
    ~CBaseDataComm() override;
    CBaseDataComm(const CBaseDataComm&) = delete;
    CBaseDataComm& operator=(const CBaseDataComm&) = delete;

    CTrack* GetFirstTrack() override { return m_tracks.GetFirst(); }
    CTrack* GetNextTrack() override { return m_tracks.GetNext(); }
    CTrack* FindTrack(uint32_t trackId) override { return m_tracks.Lookup(trackId); }
    Cevent* GetFirstEvent() override { return m_events.GetFirst(); }
    Cevent* GetNextEvent() override { return m_events.GetNext(); }
    Cevent* FindEvent(uint32_t eventId) override { return m_events.Lookup(eventId); }
    // Parents that lead round in a loop end the walk as a missing parent does; each loop is
    // logged once, named by its events from the lowest id.
    CBaseEvent* GetTopEvent(CBaseEvent* event) override;
    CRun* GetFirstRun() override { return m_runs.GetFirst(); }
    CRun* GetNextRun() override { return m_runs.GetNext(); }
    CRun* FindRun(uint32_t runId) override { return m_runs.Lookup(runId); }
    CMerge* GetFirstMerge() override { return m_merges.GetFirst(); }
    CMerge* GetNextMerge() override { return m_merges.GetNext(); }
    CMerge* FindMerge(uint32_t mergeId) override { return m_merges.Lookup(mergeId); }
    size_t GetFieldCount(uint32_t kind) override;
    CBaseField* GetField(uint32_t kind, size_t index) override;
    CBaseTxTranslation* GetFirstTxTranslation() override { return m_txTranslations.GetFirst(); }
    CBaseTxTranslation* GetNextTxTranslation() override { return m_txTranslations.GetNext(); }
    CBaseTxTranslation* FindTxTranslation(uint32_t id) override {
        return m_txTranslations.Lookup(id);
    }
    // A setting whose text is no whole decimal number counts as absent.
    int64_t GetSettingInt64(const std::string& key) override;

    CBaseChampionship* GetFirstChampionship() { return m_championships.GetFirst(); }
    CBaseChampionship* GetNextChampionship() { return m_championships.GetNext(); }
    CBaseChampionship* FindChampionship(uint32_t id) { return m_championships.Lookup(id); }
    // The first translation, in id order, whose text is exactly the text; null when none.
    CBaseTxTranslation* FindTxTranslationByText(const std::string& text);

    const std::string& GetHostName() const { return m_hostName; }
    CRun* GetCurrentRun() const { return m_currentRun; }
    size_t GetTrackCount() const { return m_tracks.GetCount(); }
    size_t GetEventCount() const { return m_events.GetCount(); }
    size_t GetRunCount() const { return m_runs.GetCount(); }
    size_t GetMergeCount() const { return m_merges.GetCount(); }
    size_t GetTxTranslationCount() const { return m_txTranslations.GetCount(); }
    size_t GetChampionshipCount() const { return m_championships.GetCount(); }
    // Copies every server setting into the set.
    void GetSettings(CParameters& parameters) const;
    // Whether the store holds the key, and its text.
    bool GetSetting(const std::string& key, std::string& value) const;

    // The records that the message being handled added or changed, per kind; emptied by
    // EndOfMessage.
    CObjectVector<CTrack>& GetChangedTracks() { return m_changedTracks; }
    CObjectVector<Cevent>& GetChangedEvents() { return m_changedEvents; }
    CObjectVector<CRun>& GetChangedRuns() { return m_changedRuns; }
    CObjectVector<CMerge>& GetChangedMerges() { return m_changedMerges; }
    CObjectVector<CBaseTxTranslation>& GetChangedTxTranslations() { return m_changedTxTranslations; }
    CObjectVector<CBaseTxTranslation>& GetRemovedTxTranslations() { return m_removedTxTranslations; }
    CObjectVector<CBaseChampionship>& GetChangedChampionships() { return m_changedChampionships; }

    // Takes every record of one kind out of its map; they are destroyed at EndOfMessage.
    void ClearTracks();
    void ClearEvents();
    void ClearRuns();
    void ClearMerges();
    void ClearTxTranslations();
    void ClearChampionships();
    void ClearFieldLists();
    // All of the above, in that order.
    void ClearAllRecords();

    // Empties the changed-record lists and destroys the records taken out of the sets.
    void EndOfMessage();

protected:
    // Hands a record taken out of its set to the store until EndOfMessage.
    void Retire(std::unique_ptr<CVxObject> record);
    template <typename T>
    void Retire(CObjectMap<uint32_t, T>& map, uint32_t id);

    std::string m_hostName;
    CObjectMap<uint32_t, CTrack> m_tracks;                          // owned
    CObjectMap<uint32_t, Cevent> m_events;                          // owned
    CObjectMap<uint32_t, CRun> m_runs;                              // owned
    CObjectMap<uint32_t, CMerge> m_merges;                          // owned
    CObjectMap<uint32_t, CBaseTxTranslation> m_txTranslations;      // owned
    CObjectMap<uint32_t, CBaseChampionship> m_championships;        // owned
    std::array<std::vector<std::unique_ptr<CBaseField>>, kFieldListCount> m_fields;
    CObjectVector<CTrack> m_changedTracks;
    CObjectVector<Cevent> m_changedEvents;
    CObjectVector<CRun> m_changedRuns;
    CObjectVector<CMerge> m_changedMerges;
    CObjectVector<CBaseTxTranslation> m_changedTxTranslations;
    CObjectVector<CBaseTxTranslation> m_removedTxTranslations;
    CObjectVector<CBaseChampionship> m_changedChampionships;
    CParameters m_settings;
    CRun* m_currentRun = nullptr;  // a run of m_runs, or null
    CTrack* m_defaultTrack = nullptr;
    CRun* m_defaultRun = nullptr;

private:
    template <typename T>
    void RetireAll(CObjectMap<uint32_t, T>& map);
    // The loop of parents that the event lies on, logged when it was not before.
    void ReportEventLoop(CBaseEvent* event);

    CVxLogWriter* m_log;                       // not owned, may be null
    std::set<uint32_t> m_reportedEventLoops;   // the lowest event id of each loop logged

    std::vector<std::unique_ptr<CVxObject>> m_retired;
};
