#pragma once

#include "core/comm/RMCommObserver.h"
#include "core/kernel/BaseModule.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CClientList;
class CDataFeed;
class CMessage;
class CRMComm;

// What every feed host does, the server's data-feed module and the console's local app feed
// alike: it keeps a result-manager client and the feeds made for it, gives the feeds their
// periodic step while the result manager is connected, sends its own status requests to them on
// every eleventh step, passes the consoles' feed messages to them and sends every answer to all
// subscribed consoles, and stops the feeds when the result manager goes away.
//
// A console subscribes with FEED_Connect and leaves with FEED_Disconnect or by going away.
//
// Threads: the module's own message thread.
class CFeedHost : public CBaseModule, public CRMCommObserver {
public:
    static constexpr int32_t kTimerIntervalMs = 200;
    // Status requests go out on the step after this many.
    static constexpr uint32_t kStatusSteps = 10;

    // Makes the host's feeds, in list order, for the host and its result-manager client; an
    // empty factory gives none.
    using FeedFactory =
        std::function<std::vector<std::unique_ptr<CDataFeed>>(CBaseModule&, CRMComm&)>;

    // statusIds: the status requests of the host's own cycle, in the order they go out.
    CFeedHost(FeedFactory feedFactory, std::vector<uint16_t> statusIds);
    // The feeds (each saves its settings), the client list and the result-manager client go,
    // in this order.
    ~CFeedHost() override;

    void NotifyClients(const CMessage& message, uint32_t flag) override;
    void OnModuleInfo(uint16_t moduleId, uint32_t processId, ComputerId computerId,
                      uint32_t active) override;
    void OnTimer() override;

    // CRMCommObserver: every feed stops.
    void OnDisconnected() override;

    void SendToAllClients(const CMessage& message);
    // Every feed in list order gets the message; each answer goes to every console.
    void PassToFeeds(CMessage& message);

    // Valid once started.
    CRMComm& GetResultManagerClient() { return *m_rmComm; }
    size_t GetFeedCount() const { return m_feeds.size(); }
    size_t GetClientCount() const;
    // Bit n set when COMn exists; told to consoles when they connect.
    uint32_t GetComPortMask() const { return m_comPortMask; }

protected:
    // Makes the result-manager client (a full client, as a console's) and the feeds, and starts
    // the periodic step. Called from OnStart, once the module is bound: the client asks for the
    // topology as it is made, and a request of an unbound module is lost.
    void StartFeeds();
    // A message of the result manager, for its client.
    void PassToResultManagerClient(CMessage& message);
    // A console's message: FEED_Connect subscribes the console (once) and answers with the
    // host's name, COM ports and addresses; FEED_Disconnect lets it go; the ids for which
    // `forwarded` is true go to the feeds; any other is reported as not handled.
    std::unique_ptr<CMessage> HandleConsoleMessage(CMessage& message,
                                                   bool (*forwarded)(uint16_t id));
    void SetComPortMask(uint32_t mask) { m_comPortMask = mask; }
    CClientList& GetClientList() { return *m_clients; }
    const std::vector<std::unique_ptr<CDataFeed>>& GetFeeds() const { return m_feeds; }

private:
    std::unique_ptr<CMessage> OnConnect(CMessage& message);

    FeedFactory m_feedFactory;
    std::vector<uint16_t> m_statusIds;
    std::unique_ptr<CRMComm> m_rmComm;
    std::vector<std::unique_ptr<CDataFeed>> m_feeds;
    std::unique_ptr<CClientList> m_clients;
    uint32_t m_stepCounter = 0;
    uint32_t m_comPortMask = 0;
};
