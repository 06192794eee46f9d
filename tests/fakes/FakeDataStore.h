#pragma once

#include "core/model/BaseDataCommInterface.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// A data store for tests of records: it holds no record sets of its own, addresses its messages to module 4 of a made-up
// server, answers lookups from maps that the test fills, and records the run state calls.
class FakeDataStore : public CBaseDataCommInterface {
public:
    static constexpr uint16_t kDataManagerModule = 4;
    static constexpr uint32_t kServerProcess = 4242;
    static constexpr uint64_t kServerComputer = 0x00112233445566;

    CBaseTrack* GetFirstTrack() override { return nullptr; }
    CBaseTrack* GetNextTrack() override { return nullptr; }
    CBaseTrack* FindTrack(uint32_t trackId) override;
    CBaseEvent* GetFirstEvent() override { return nullptr; }
    CBaseEvent* GetNextEvent() override { return nullptr; }
    CBaseEvent* FindEvent(uint32_t eventId) override;
    CBaseEvent* GetTopEvent(CBaseEvent* event) override;
    CBaseRun* GetFirstRun() override { return nullptr; }
    CBaseRun* GetNextRun() override { return nullptr; }
    CBaseRun* FindRun(uint32_t runId) override;
    CBaseMerge* GetFirstMerge() override { return nullptr; }
    CBaseMerge* GetNextMerge() override { return nullptr; }
    CBaseMerge* FindMerge(uint32_t /*mergeId*/) override { return nullptr; }
    size_t GetFieldCount(uint32_t /*kind*/) override { return 0; }
    CBaseField* GetField(uint32_t /*kind*/, size_t /*index*/) override { return nullptr; }
    CBaseTxTranslation* GetFirstTxTranslation() override { return nullptr; }
    CBaseTxTranslation* GetNextTxTranslation() override { return nullptr; }
    CBaseTxTranslation* FindTxTranslation(uint32_t /*id*/) override { return nullptr; }
    int64_t GetSettingInt64(const std::string& /*key*/) override { return kNoSetting; }
    std::unique_ptr<CMessage> NewMessage(uint16_t id) override;
    void SetCurrentRun(CBaseRun* run) override;
    void OnRunPassingsCleared(CBaseRun* run) override;

    std::map<uint32_t, CBaseTrack*> m_tracks;
    std::map<uint32_t, CBaseEvent*> m_events;
    std::map<uint32_t, CBaseRun*> m_runs;
    std::map<CBaseEvent*, CBaseEvent*> m_rootEvents;
    std::vector<uint16_t> m_newMessageIds;
    std::vector<CBaseRun*> m_currentRunCalls;
    std::vector<CBaseRun*> m_passingsClearedCalls;
};
