#pragma once

#include <memory>
#include <string>

#include "feeds/vandrel/OutputStreamVDFeed.h"
#include "tests/feeds/FeedHostModule.h"
#include "tests/feeds/vandrel/VandrelClient.h"
#include "tests/server/views/RaceRun.h"

// A race case replayed on the server's views, mirrored by a feed host's result-manager client,
// and a multi-loop stream whose records a client reads on the stream's TCP port. The race's
// clock is the process's clock before the stream's thread starts and until it has stopped.
class VandrelRace {
public:
    // The case of the result engine's race cases folder by its name.
    explicit VandrelRace(const std::string& caseName);

    // Opens the stream on a port of the system's choice and connects the client; false when
    // the stream never listens.
    [[nodiscard]] bool Listen();

    RaceRun& Race() { return m_race; }
    ViewLoopback::Client& FeedHost() { return m_feedHost; }
    COutputStreamVDFeed& Stream() { return m_stream; }
    // Connected by Listen.
    VandrelClient& Client() { return *m_client; }

private:
    RaceRun m_race;
    ViewLoopback::Client& m_feedHost;
    FeedHostModule m_host;
    COutputStreamVDFeed m_stream{m_host, "DataFeed", "Vandrel", 0};
    std::unique_ptr<VandrelClient> m_client;
};
