#pragma once

#include "core/kernel/ModuleDefinition.h"
#include "feeds/host/FeedHost.h"
#include "feeds/host/IAppFeedWindow.h"

#include <cstdint>
#include <memory>

class CDatafeedComm;
class CMessage;

// The console's local app-feed module: hosts the one local app feed, which publishes the run
// chosen on the console's app-feed page to the phones at the venue, and the page's own feed
// client, through which the page sees the feed. A console subscribes with an empty
// FEED_Connect (answered every time, listed once) and leaves with FEED_Disconnect. The page's
// settings, select-run and reset requests go to the feed; a change of settings is followed by
// the settings, and every answer goes to every subscriber. The status goes out every 2.2
// seconds while the result manager is connected. The module's own answers, coming back to it
// (a FEED_Connect with data, the status, the settings), go to its feed client. Its run changes
// only when the page selects one, so it does not pass the hold message on and does not follow
// the runs itself.
//
// Threads: the module's own message thread (the console's user interface thread).
class CAppFeed : public CFeedHost {
public:
    static constexpr uint16_t kModuleId = 67;
    static constexpr const char* kModuleName = "Local AppFeed Module";

    // The factory makes the feed at the module's start; by default the local app feed.
    explicit CAppFeed(FeedFactory feedFactory = MakeAppFeed);
    // The window goes first, then the feed, the client list, the result-manager client and the
    // page's feed client.
    ~CAppFeed() override;

    // The window the console gives the module, before it starts.
    void SetWindow(std::unique_ptr<IAppFeedWindow> window);

    std::unique_ptr<CMessage> HandleMessage(CMessage& message) override;
    void OnStart() override;
    void OnModuleInfo(uint16_t moduleId, uint32_t processId, ComputerId computerId,
                      uint32_t active) override;
    void OnLogItem(const CLogItem& item) override;
    void OnHotKey(uint32_t keyCode, int64_t timeUs) override;
    bool CanStop() override;

    // CRMCommObserver
    void OnConnected() override;
    void OnDisconnected() override;
    void OnDataReady() override;
    void OnCurrentRun(CRun* run) override;

    // Valid once started.
    CDatafeedComm& GetFeedClient() { return *m_feedComm; }

    // Whether a console's message goes to the feed.
    static bool IsForwarded(uint16_t id);
    // The local app feed, alone.
    static std::vector<std::unique_ptr<CDataFeed>> MakeAppFeed(CBaseModule& host, CRMComm& rmComm);

private:
    // The feed's answer to a settings request of the module's own, to every subscriber.
    void SendSettingsToClients();

    std::unique_ptr<IAppFeedWindow> m_window;
    std::unique_ptr<CDatafeedComm> m_feedComm;
};

// The local app-feed module's registration.
ModuleDefinition GetAppFeedModuleInfo();
