#pragma once

#include "core/kernel/ModuleDefinition.h"
#include "core/model/RunsObserver.h"
#include "feeds/host/FeedHost.h"

#include <cstdint>
#include <map>
#include <memory>

class CPracticeFeed;
class CRun;

// Module 32, the data-feed module: hosts the server's output feeds and the practice feed,
// moves the feeds to a run when it starts (two runs running do not make them change back and
// forth), gives them their periodic step, passes the consoles' feed messages to them (every
// answer goes to every subscribed console) and sends each feed's status to all consoles every
// 2.2 seconds. Its data comes from its own result-manager client.
//
// Threads: the module's own message thread.
class CDatafeedModule : public CFeedHost, public CRunsObserver {
public:
    static constexpr uint16_t kModuleId = 32;
    static constexpr const char* kModuleName = "Sorvane feed";
    static constexpr uint32_t kRunningFlag = 0x2;
    static constexpr uint32_t kDeletedFlag = 0x1;

    // The factory makes the module's output feeds; practicePort: the practice feed's TCP port;
    // below 0 its default.
    explicit CDatafeedModule(FeedFactory feedFactory = {}, int practicePort = -1);
    // The practice feed goes before the feeds, the client list and the result-manager client.
    ~CDatafeedModule() override;

    std::unique_ptr<CMessage> HandleMessage(CMessage& message) override;
    void OnStart() override;

    // CRMCommObserver
    void OnConnected() override;
    void OnDisconnected() override;
    // CRunsObserver
    void OnRunsChanged(int32_t kind, CBaseRun* run, int64_t requestNumber) override;

    // FEED_Disconnect to every console.
    void SendDisconnectToAll();
    // Bit n set when COMn (1 to 31) exists, in use or not.
    void ProbeComPorts();

    CPracticeFeed* GetPracticeFeed() { return m_practiceFeed.get(); }

    // Whether the id belongs to a feed's block.
    static bool IsFeedMessage(uint16_t id);

private:
    void FollowRun(CRun* run);
    // After a reload of the runs, whose records are new objects: a feed with a run takes up the
    // new record of its run, or leaves it when the run is gone.
    void FollowReloadedRuns();

    int m_practicePort;
    std::unique_ptr<CPracticeFeed> m_practiceFeed;
    // Whether each run was running when last seen, by run id: a feed moves to a run only when
    // it starts.
    std::map<uint32_t, bool> m_runsRunning;
};

// The data-feed module's registration, with the feeds the factory makes.
ModuleDefinition GetDatafeedModuleInfo(CDatafeedModule::FeedFactory feedFactory = {});
