#pragma once

#include "core/comm/DataManagerPayloads.h"
#include "core/foundation/Parameters.h"
#include "core/model/BaseCompetitorContainer.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseRun.h"
#include "core/model/Track.h"
#include "server/data/DMPassing.h"
#include "server/data/PassingPlacement.h"
#include "server/replay/RaceCase.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CBaseTimeline;
class CMessage;
class CResultTable;

// What the engine wrote back during a replay, as the data manager stored it.
struct RaceReplayCommit {
    enum class Kind { Passing, Competitor, Run };
    int64_t at = 0;
    Kind kind = Kind::Passing;
    // Passing: the stored (placed) passing; competitor: its id, status and points; run: its flags.
    CDMPassing passing;
    uint32_t competitorId = 0;
    uint8_t status = 0;
    double points = 0;
    uint32_t runFlags = 0;
};

// The data manager's part in a replay of one run: the case's track, event, run record,
// competitors and server settings, and the run's passings as the data manager stores and places
// them (with its own placement code). It answers the result table's requests the way the data
// manager does - the competitor list and the passings on activation, the engine's new passings
// numbered with the next free id, its competitor and run changes applied - and hands the table
// the case's passings and changes as the data manager's messages. Every message goes to the
// table at once, in the calling thread: the replay decides when.
class CRaceReplayStore : public CBaseDataCommInterface, public CPassingPlacement::Run {
public:
    static constexpr uint32_t kEventId = 0x80000001;
    static constexpr uint16_t kDataManagerModule = 4;

    // The store refers to the case's passings for as long as it lives: the case outlives it.
    explicit CRaceReplayStore(const RaceCase& raceCase);
    ~CRaceReplayStore() override;

    // The engine's run, which hears of everything from now on; it takes the run record first.
    void Connect(CResultTable& table);
    // The time of day the commits are stamped with.
    void SetNow(int64_t now) { m_now = now; }

    // The case's passing at `index` reaches the data manager: stored, placed and, when the run
    // keeps it and deliver is set, sent to the run. Before activation nothing is sent: the run
    // asks.
    void StorePassing(size_t index, bool deliver);
    // The same of a passing the case does not hold, which the store keeps a copy of.
    void StorePassing(const RaceCasePassing& passing, bool deliver);
    // Passings that reach the data manager together: stored and placed, and those the run keeps
    // sent to it in one message, as one batch.
    void StorePassings(const std::vector<RaceCasePassing>& passings);
    // An operator's change of the case (passing, competitor or run); lap edits, recalculation
    // and reload go to the table elsewhere.
    void ApplyChange(const RaceCaseChange& change);
    // The run's passings dropped and loaded again, as after a restart of the data manager.
    void ReloadPassings();
    // A message the engine addressed to the data manager; the answers go to the run at once.
    void HandleRequest(CMessage& request);

    const std::vector<RaceReplayCommit>& GetCommits() const { return m_commits; }
    // The held competitor of the id; null when the run has none.
    const CBaseCompetitor* GetCompetitor(uint32_t id) const;

    // CBaseDataCommInterface: one track, one event, the settings of the case.
    CBaseTrack* GetFirstTrack() override { return m_track.get(); }
    CBaseTrack* GetNextTrack() override { return nullptr; }
    CBaseTrack* FindTrack(uint32_t trackId) override;
    CBaseEvent* GetFirstEvent() override { return &m_event; }
    CBaseEvent* GetNextEvent() override { return nullptr; }
    CBaseEvent* FindEvent(uint32_t eventId) override;
    CBaseEvent* GetTopEvent(CBaseEvent* event) override;
    CBaseRun* GetFirstRun() override { return nullptr; }
    CBaseRun* GetNextRun() override { return nullptr; }
    CBaseRun* FindRun(uint32_t runId) override;
    CBaseMerge* GetFirstMerge() override { return nullptr; }
    CBaseMerge* GetNextMerge() override { return nullptr; }
    CBaseMerge* FindMerge(uint32_t) override { return nullptr; }
    size_t GetFieldCount(uint32_t) override { return 0; }
    CBaseField* GetField(uint32_t, size_t) override { return nullptr; }
    CBaseTxTranslation* GetFirstTxTranslation() override { return nullptr; }
    CBaseTxTranslation* GetNextTxTranslation() override { return nullptr; }
    CBaseTxTranslation* FindTxTranslation(uint32_t) override { return nullptr; }
    int64_t GetSettingInt64(const std::string& key) override;
    std::unique_ptr<CMessage> NewMessage(uint16_t id) override;
    void SetCurrentRun(CBaseRun*) override {}
    void OnRunPassingsCleared(CBaseRun*) override {}

    // A text setting of the case; empty when absent.
    std::string GetSettingText(const std::string& key) const;

    // CPassingPlacement::Run: the case's track and competitors; nobody is added automatically.
    bool HasTrack() const override { return true; }
    const CBaseTimeline* FindTimeline(uint32_t id) const override;
    uint32_t FirstUsableTimeline(bool pit) const override;
    const CBaseCompetitor* FindCompetitor(uint32_t transponder, bool mayAdd) override;
    const CBaseCompetitor* FindHeldCompetitor(uint32_t transponder) const override;
    const CParameters* GetSettings() const override { return &m_settings; }

private:
    // The run's competitors, held and indexed by transponder as the data manager holds them.
    class Competitors : public CBaseCompetitorContainer {
    public:
        using CBaseCompetitorContainer::AddCompetitor;
        using CBaseCompetitorContainer::Index;
        using CBaseCompetitorContainer::Unindex;
    };

    // What the case gave itself of a passing, kept over every placement: the placement does not
    // override it. Nothing for the engine's own passings.
    struct Given {
        bool flag = false;
        std::optional<uint32_t> timeline;
        std::optional<std::optional<uint32_t>> competitor;
        std::optional<uint8_t> driver;
        std::optional<uint32_t> calculatedBits;
    };
    // One passing of the data manager in 24 bytes: where its stored form is, and what placement
    // made of it for the run (the values placement may change; the rest of the placed passing
    // is as stored). A day's race is two hundred thousand of them, nearly all stored as the case
    // gives them: those are the case's own passings, referred to, not copied.
    struct Held {
        // The case's passing of this index, or kOwn and the index of an Own record.
        uint32_t source = 0;
        uint32_t timeline = 0;
        uint32_t competitor = CBasePassing::kNoCompetitor;
        uint32_t transponder = 0;
        uint32_t calculatedBits = 0;
        uint8_t driver = CBasePassing::kNoDriver;
        uint8_t passingBits = 0;
        bool inRun = false;
    };
    static_assert(sizeof(Held) == 24);
    static constexpr uint32_t kOwn = 0x80000000;
    // A passing stored in a form the case does not hold: the engine's new passings, passings
    // stored from outside the case, and those an operator or the engine changed.
    struct Own {
        CDMPassing stored;
        Given given;
    };

    static Given GivenOf(const RaceCasePassing& passing);
    // The passing as the file stores it, what the case gave itself of it and the passing as
    // placed for the run.
    CDMPassing Stored(const Held& held) const;
    Given GivenOf(const Held& held) const;
    CDMPassing PlacedOf(const Held& held) const;
    static void SetPlaced(Held& held, const CDMPassing& placed);
    // The held passing's stored form becomes the store's own, to be changed.
    Own& MakeOwn(Held& held);
    // A passing now stored as `stored`, placed as stored until placement says otherwise.
    void SetStored(Held& held, const CDMPassing& stored);

    // Places a stored passing as it arrives, into `placed`; false when the run refuses it.
    bool Arrive(Held& held, const Given& given, CDMPassing& placed);
    // Stores and places a passing from outside the case, a copy of it the store's own.
    bool HoldOwn(const RaceCasePassing& given, CDMPassing& placed);
    // A newly stored passing to the run, once the run has its passings.
    void SendAdded(const CDMPassing& placed);
    // The record of the id, made empty when there is none; the held record of the id, or null.
    Held& HeldFor(uint32_t id);
    Held* FindHeld(uint32_t id);
    // The passing the data manager holds for a case's passing, before placement.
    static CDMPassing MakePassing(const RaceCasePassing& given);
    // Placement, then what the case gives itself. False when the run refuses the passing.
    bool Place(CDMPassing& passing, const Given& given, bool arriving);
    // A message to the run: id, the run id, then what write adds; delivered at once.
    template <typename Write>
    void ToRun(uint16_t id, int64_t requestTag, Write&& write);
    void SendPassings(uint16_t id, DMPassings& passings, int64_t requestTag);
    // Hands a message of the data manager to the run.
    void Deliver(CMessage& message);
    // After the competitors changed: the held passings' competitors and drivers anew.
    void ReassignPassings();

    void OnAddPassings(CMessage& request);
    void OnModifyPassings(CMessage& request);
    // Records a passing the engine's write left stored as it is now.
    void CommitPassing(const CDMPassing& passing);
    void OnCompetitorChanges(CMessage& request);
    void OnModifyRun(CMessage& request);

    static void ApplyCompetitor(CBaseCompetitor& competitor, const RaceCaseCompetitor& given,
                                const std::vector<std::string>* keys);
    static void ApplyRun(CBaseRun& run, const RaceCaseRun& given,
                         const std::vector<std::string>* keys);
    static void ApplyPassing(CDMPassing& passing, const RaceCasePassing& given,
                             const std::vector<std::string>& keys);

    // The track as the result manager's store holds it, built from the data manager's messages.
    std::unique_ptr<CTrack> m_track;
    // Lap timelines in the order the track lists them, off and in the pit lane.
    std::vector<uint32_t> m_startFinish;
    std::vector<uint32_t> m_pitStartFinish;
    CBaseEvent m_event;
    CBaseRun m_run;
    Competitors m_competitors;
    CParameters m_settings;
    // The case's passings, which most held passings refer to.
    const CRaceCasePassings& m_casePassings;
    // Every passing the data manager stored, by id: the ids in order and their records beside
    // them. A passing is never dropped.
    std::vector<uint32_t> m_ids;
    std::vector<Held> m_held;
    std::vector<Own> m_own;
    uint32_t m_nextId = 1;
    CResultTable* m_table = nullptr;
    int64_t m_now = 0;
    std::vector<RaceReplayCommit> m_commits;
};
