#pragma once

#include "core/comm/FeedComm.h"

// The console's mirror of the local app feed: only Enabled and the TCP port travel.
class CAppFeedLocalComm : public CFeedComm {
public:
    static constexpr int32_t kDefaultTcpPort = 60000;

    explicit CAppFeedLocalComm(CDatafeedComm* owner) : CFeedComm(owner, kDefaultTcpPort) {}

    bool ReadSettings(CMessage& message) override;
    bool ReadExtraSettings(CMessage&) override { return true; }
    bool SendSettings() override;
    bool RequestSettings() override;
    bool Refresh();
    bool AttachRun(uint32_t runId);
};
