#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "server/appliance/LapGenerator.h"
#include "server/appliance/SimulatorDelivery.h"
#include "server/appliance/SimulatorScenario.h"

class CClock;
class CSimulatorMailbox;

// One simulated J6 appliance in this process: its object store, event log, clock and traffic
// generators, shared by any number of sessions (CSimulatedSdk, one per server), so that two
// servers can work with one appliance. Sessions hear of everything through their mailboxes.
//
// Time: the appliance's UTC is the clock's universal time plus the scenario's offset; it reads
// no other clock. Traffic is reported when RunUntil reaches its time: call it directly, or let the
// generator thread call it.
//
// Threads: every public method may be called from any thread; the state is guarded by m_mutex.
// Posts to mailboxes happen under it, so each session receives deliveries in the order they
// happened (its queue callback must do nothing but ask for processing).
class CSimulatedAppliance {
public:
    using SessionId = uint32_t;

    CSimulatedAppliance(SimulatorScenario scenario, CClock& clock);
    ~CSimulatedAppliance();
    CSimulatedAppliance(const CSimulatedAppliance&) = delete;
    CSimulatedAppliance& operator=(const CSimulatedAppliance&) = delete;

    SessionId AddSession(std::shared_ptr<CSimulatorMailbox> mailbox);
    // Ends the session's connection; nothing is posted to it afterwards.
    void RemoveSession(SessionId session);

    const SdkAppliance& GetApplianceRecord() const { return m_scenario.appliance; }
    uint32_t GetVersion() const { return m_scenario.version; }
    uint32_t GetMacAddress() const { return m_scenario.macAddress; }
    // Sends the appliance list (change 0) to the session.
    void AnnounceAppliance(SessionId session);

    // Connection: state 2 when the appliance is unreachable, 4 for a wrong login, else state 5,
    // connect(true) and every subscribed list whole.
    void Connect(SessionId session, const std::string& user, const std::string& password);
    void Disconnect(SessionId session);
    void Subscribe(SessionId session, SdkList list);
    // Every connection drops: state 7 or 8, then connect(false).
    void Drop(int state);

    // A new id for an inserted record of the list.
    int64_t ReserveId(SdkList list);
    // Applies a session's writes; every connected session hears of them (1 added, 2 changed,
    // 3 removed). False, nothing applied, when the session is not connected. The deliveries made
    // go to the committing session in `applied` too, so that it sees its writes at once.
    bool Commit(SessionId session, const std::vector<simulator::PendingWrite>& writes,
                std::vector<simulator::ObjectsDelivery>& applied);
    // Assigns a device (found by id, or by address when the id is 0) to a loop and base station.
    bool ConnectDevice(uint64_t deviceId, uint32_t address, int32_t loopId, int32_t baseStationId);

    // Event data of a session: the events since startUtc resent (change 0, resent bit), then
    // live ones (change 1) until CloseEvents.
    void OpenEvents(SessionId session, uint32_t events, int64_t startUtc);
    void CloseEvents(SessionId session);
    // Frames a session sends: each is reported back with its delivery state going 0, 1, 3 and
    // acknowledged (500), or refused by the radio link (1841) for an unlicensed transponder.
    void SendCanMessages(const std::vector<SdkCanMessage>& frames);
    std::vector<SdkEvent> GetDriverInfos();
    // The assignment of the transponder in force now.
    std::optional<SdkDriverInfo> FindCurrentDriver(uint32_t transponder);

    int64_t GetUtc();
    int64_t GetZoneCorrectionUs(int64_t utc);
    int GetSyncSource();
    bool IsSynced();
    void SetSync(int source, bool synced);

    // Reports the scripted traffic and generated laps due at or before the time.
    void RunUntil(int64_t utc);
    // The instant at which the next scripted traffic or generated lap falls due; nothing when
    // none is left.
    std::optional<int64_t> NextDueUtc();
    // Reports one event now (its times set to now unless given).
    void Emit(SdkEvent event);
    // Starts the thread that runs the traffic as the clock moves: at the instant it falls due,
    // and at least every period (the clock may be moved); stopped by StopGenerator or
    // destruction.
    void StartGenerator(std::chrono::milliseconds period);
    void StopGenerator();

private:
    struct Session {
        std::shared_ptr<CSimulatorMailbox> mailbox;
        bool connected = false;
        uint32_t events = 0;
        std::vector<SdkList> subscribed;  // in the order subscribed
    };
    using Store = std::map<int64_t, simulator::StoredObject>;

    int64_t UtcLocked();
    int64_t ZoneLocked(int64_t utc);
    void EmitLocked(SdkEvent event, int change, bool log);
    void PostWholeList(Session& session, SdkList list);
    void PostToConnected(const simulator::Delivery& delivery);
    void PostEvents(const simulator::EventsDelivery& delivery);
    void DropLocked(int state);
    // The device taken off the appliance's list, its loop reported not present, or (plugged)
    // both back, to every connected session; a device that is not there to take off or put
    // back reports nothing.
    void PlugLocked(uint64_t deviceId, bool plugged);
    // The loop's present state, reported when it changes.
    void SetLoopPresentLocked(int32_t loopId, bool present);
    void RunUntilLocked(int64_t utc);

    CClock& m_clock;
    std::mutex m_mutex;
    SimulatorScenario m_scenario;                            // guarded by m_mutex (sync fields)
    std::array<Store, kSdkListCount> m_store;                // guarded by m_mutex
    std::array<int64_t, kSdkListCount> m_nextId{};           // guarded by m_mutex
    uint64_t m_revision = 0;                                 // guarded by m_mutex
    std::map<int64_t, simulator::StoredObject> m_unplugged;  // devices; guarded by m_mutex
    std::map<SessionId, Session> m_sessions;                 // guarded by m_mutex
    SessionId m_nextSession = 1;                             // guarded by m_mutex
    std::deque<SdkEvent> m_log;                              // guarded by m_mutex
    int64_t m_startUtc = 0;                                  // set at construction
    size_t m_nextTraffic = 0;                                // guarded by m_mutex
    std::optional<CLapGenerator> m_laps;                     // guarded by m_mutex
    uint32_t m_nextPassingId = 1;                            // guarded by m_mutex
    // The id of the last passing of each transponder over each loop.
    std::map<std::pair<int32_t, uint32_t>, uint32_t> m_lastPassingIds;  // guarded by m_mutex
    // Last: stopped and joined before the state it uses goes.
    std::jthread m_generator;
};
