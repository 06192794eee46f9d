#pragma once

#include "core/kernel/ModuleDefinition.h"
#include "feeds/host/FeedHost.h"

#include <cstdint>
#include <memory>

class CMessage;

// The console's local app-feed module: hosts the one local app feed, which publishes the run
// chosen on the console's app-feed page to the phones at the venue. It passes the page's
// settings, select-run and reset requests to the feed and answers with its status every 2.2
// seconds while the result manager is connected. Its run changes only when the page selects
// one, so it does not pass the hold message on and does not follow the runs itself.
//
// Threads: the module's own message thread.
class CAppFeed : public CFeedHost {
public:
    static constexpr uint16_t kModuleId = 67;
    static constexpr const char* kModuleName = "Local AppFeed Module";

    // The factory makes the feed at the module's start; by default the local app feed.
    explicit CAppFeed(FeedFactory feedFactory = MakeAppFeed);

    std::unique_ptr<CMessage> HandleMessage(CMessage& message) override;
    void OnStart() override;

    // Whether a console's message goes to the feed.
    static bool IsForwarded(uint16_t id);
    // The local app feed, alone.
    static std::vector<std::unique_ptr<CDataFeed>> MakeAppFeed(CBaseModule& host, CRMComm& rmComm);
};

// The local app-feed module's registration.
ModuleDefinition GetAppFeedModuleInfo();
