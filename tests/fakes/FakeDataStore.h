#pragma once

#include "core/model/BaseDataCommInterface.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// A data store for tests of records: it addresses its messages to module 4 of a made-up
// server, answers lookups from maps that the test fills, and records the run state calls.
class FakeDataStore : public CBaseDataCommInterface {
public:
    static constexpr uint16_t kDataManagerModule = 4;
    static constexpr uint32_t kServerProcess = 4242;
    static constexpr uint64_t kServerComputer = 0x00112233445566;

    CBaseTrack* FindTrack(uint32_t trackId) override;
    CBaseEvent* FindEvent(uint32_t eventId) override;
    CBaseEvent* GetRootEvent(CBaseEvent* event) override;
    std::unique_ptr<CMessage> NewMessage(uint16_t id) override;
    void SetCurrentRun(CBaseRun* run) override;
    void OnRunPassingsCleared(CBaseRun* run) override;

    std::map<uint32_t, CBaseTrack*> m_tracks;
    std::map<uint32_t, CBaseEvent*> m_events;
    std::map<CBaseEvent*, CBaseEvent*> m_rootEvents;
    std::vector<uint16_t> m_newMessageIds;
    std::vector<CBaseRun*> m_currentRunCalls;
    std::vector<CBaseRun*> m_passingsClearedCalls;
};
