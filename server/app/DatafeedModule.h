#pragma once

#include "core/comm/RMCommObserver.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/ModuleDefinition.h"
#include "core/model/RunsObserver.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class CClientList;
class CDataFeed;
class CPracticeFeed;
class CRMComm;
class CRun;

// Module 32, the data-feed module: hosts the server's output feeds and the practice feed,
// moves the feeds to a run when it starts (two runs running do not make them change back and
// forth), gives them their periodic step, passes the
// consoles' feed messages to them (every answer goes to every subscribed console) and sends
// each feed's status to all consoles every 2.2 seconds. Its data comes from its own
// result-manager client.
//
// Threads: the module's own message thread.
class CDatafeedModule : public CBaseModule, public CRMCommObserver, public CRunsObserver {
public:
    static constexpr uint16_t kModuleId = 32;
    static constexpr const char* kModuleName = "Sorvane feed";
    static constexpr int32_t kTimerIntervalMs = 200;
    // Status requests go out on the step after this many.
    static constexpr uint32_t kStatusSteps = 10;
    static constexpr uint32_t kRunningFlag = 0x2;
    static constexpr uint32_t kDeletedFlag = 0x1;

    // Makes the module's output feeds, in list order, for the module and its result-manager
    // client; an empty factory gives none.
    using FeedFactory =
        std::function<std::vector<std::unique_ptr<CDataFeed>>(CBaseModule&, CRMComm&)>;

    // practicePort: the practice feed's TCP port; below 0 its default.
    explicit CDatafeedModule(FeedFactory feedFactory = {}, int practicePort = -1);
    // The feeds, the practice feed, the client list and the result-manager client go, in this
    // order.
    ~CDatafeedModule() override;

    std::unique_ptr<CMessage> HandleMessage(CMessage& message) override;
    void NotifyClients(const CMessage& message, uint32_t flag) override;
    void OnStart() override;
    void OnModuleInfo(uint16_t moduleId, uint32_t processId, ComputerId computerId,
                      uint32_t active) override;
    void OnTimer() override;

    // CRMCommObserver
    void OnConnected() override;
    void OnDisconnected() override;
    // CRunsObserver
    void OnRunsChanged(int32_t kind, CBaseRun* run, int64_t requestNumber) override;

    void SendToAllClients(const CMessage& message);
    // Every feed in list order gets the message; each answer goes to every console.
    void PassToFeeds(CMessage& message);
    // FEED_Disconnect to every console.
    void SendDisconnectToAll();
    // Bit n set when COMn (1 to 31) exists, in use or not.
    void ProbeComPorts();

    CRMComm& GetResultManagerClient() { return *m_rmComm; }
    CPracticeFeed* GetPracticeFeed() { return m_practiceFeed.get(); }
    size_t GetFeedCount() const { return m_feeds.size(); }
    size_t GetClientCount() const;
    uint32_t GetComPortMask() const { return m_comPortMask; }

    // Whether the id belongs to a feed's block.
    static bool IsFeedMessage(uint16_t id);

private:
    std::unique_ptr<CMessage> OnConnect(CMessage& message);
    void FollowRun(CRun* run);
    // After a reload of the runs, whose records are new objects: a feed with a run takes up the
    // new record of its run, or leaves it when the run is gone.
    void FollowReloadedRuns();

    FeedFactory m_feedFactory;
    int m_practicePort;
    std::unique_ptr<CRMComm> m_rmComm;
    std::vector<std::unique_ptr<CDataFeed>> m_feeds;
    std::unique_ptr<CPracticeFeed> m_practiceFeed;
    std::unique_ptr<CClientList> m_clients;
    uint32_t m_stepCounter = 0;
    uint32_t m_comPortMask = 0;
    // Whether each run was running when last seen, by run id: a feed moves to a run only when
    // it starts.
    std::map<uint32_t, bool> m_runsRunning;
};

// The data-feed module's registration, with the feeds the factory makes.
ModuleDefinition GetDatafeedModuleInfo(CDatafeedModule::FeedFactory feedFactory = {});
