#pragma once

#include "feeds/module/DataFeed.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A feed for the feed-host tests: it answers the ids of one block (with the id and its name)
// and writes down, in one list shared by all feeds of a test, what its host asks of it:
// "<name> message <id>", "<name> timer <ms>", "<name> open <run id>", "<name> close <run id>"
// and "<name> detach" (a detach without a run).
class RecordingFeed : public CDataFeed {
public:
    RecordingFeed(CBaseModule& host, CRMComm& rmComm, std::string name, uint16_t first,
                  uint16_t last, std::vector<std::string>& calls);

    std::unique_ptr<CMessage> HandleMessage(uint16_t id, CMessage& message) override;
    void OnTimer(int32_t intervalMs) override;
    void AttachRun(CRun* run, uint32_t runId) override;
    void DetachRun() override;
    void Refresh() override {}
    void SendInitRecords() override {}

private:
    std::string m_name;
    uint16_t m_first;
    uint16_t m_last;
    std::vector<std::string>& m_calls;
};
