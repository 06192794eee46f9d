#pragma once

#include "feeds/sorvane/ScoreboardFeed.h"

#include <cstdint>
#include <memory>

// The console's local app feed: the scoreboard records in UTF-8 for the phones at the venue,
// over TCP only. Its settings are only the stream's Enable and port.
//
// Threads: the host module's thread.
class CAppFeedLocal : public CScoreboardFeed {
public:
    using CScoreboardFeed::CScoreboardFeed;

    std::unique_ptr<CMessage> HandleMessage(uint16_t id, CMessage& message) override;
};

// The local app feed on "localAppFeed/Sorvane/", closed until its settings enable it.
std::unique_ptr<CDataFeed> CreateAppFeedLocalFeed(CBaseModule& host, CRMComm& rmComm);
