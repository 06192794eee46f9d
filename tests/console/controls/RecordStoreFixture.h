#pragma once

#include "core/model/ModifyEvent.h"
#include "core/model/ModifyMerge.h"
#include "core/model/ModifyRun.h"
#include "core/model/ModifyTrack.h"
#include "tests/core/comm/RMCommFixture.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CBaseDataCommInterface;

// A console's result-manager client whose store the test fills record by record as the server
// would: additions, changes and removals arrive as the data manager's messages, so that the
// observers hear them with their change kinds. The store starts with the server's default track
// (id 1) and default run and one merge without event; the test's records come on top.
class RecordStoreFixture {
public:
    static constexpr uint32_t kDefaultTrack = 1;

    RecordStoreFixture();

    CRMComm& Comm() { return m_rm.Comm(); }
    CBaseDataCommInterface& Store();

    void PutTrack(uint32_t id, const std::string& name);
    // Top-level when the parent is 0xFFFFFFFF.
    void PutEvent(uint32_t id, const std::string& name, uint32_t parent = 0xFFFFFFFF,
                  uint32_t startDate = 0, uint32_t track = kDefaultTrack);
    void PutRun(uint32_t id, const std::string& name, uint32_t event, uint32_t startTime = 0,
                uint32_t flags = 0, uint8_t type = 0, bool dataBlock = false);
    void PutMerge(uint32_t id, const std::string& name, uint32_t event, uint8_t flags = 0,
                  int32_t value = 0);
    // The server renames the record (sent again whole).
    void RenameEvent(uint32_t id, const std::string& name);
    void RenameRun(uint32_t id, const std::string& name);
    // The server marks the record deleted.
    void RemoveTrack(uint32_t id);
    void RemoveEvent(uint32_t id);
    void RemoveRun(uint32_t id);
    void RemoveMerge(uint32_t id);

    // The ids of the messages the client sent, log items left out.
    std::vector<uint16_t> SentIds() const { return m_rm.SentIds(); }
    std::vector<CMessage*> Sent() const { return m_rm.Sent(); }
    void ClearSent() { m_rm.ClearSent(); }

private:
    void SendTrack(uint16_t id, uint32_t trackId);
    void SendEvent(uint16_t id, uint32_t eventId);
    void SendRun(uint16_t id, uint32_t runId);
    void SendMerge(uint16_t id, uint32_t mergeId);

    RMCommFixture m_rm;
    std::map<uint32_t, CModifyTrack> m_tracks;
    std::map<uint32_t, CModifyEvent> m_events;
    std::map<uint32_t, CModifyRun> m_runs;
    std::map<uint32_t, CModifyMerge> m_merges;
};
