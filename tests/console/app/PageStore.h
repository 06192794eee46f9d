#pragma once

#include "tests/core/comm/RMCommFixture.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CBaseDataCommInterface;

// One console's result-manager client with a store the server fills: each record arrives as the
// data manager's message (added, or sent again whole as modified), so observers hear the change
// kinds a console hears; runs and merges are opened as a result window opens them. Several
// stores given the same records stand for several consoles on one server.
class PageStore {
public:
    static constexpr uint32_t kNoParent = 0xFFFFFFFF;

    PageStore();

    CRMComm& Comm() { return m_rm.Comm(); }
    CBaseDataCommInterface& Store();

    void PutEvent(uint32_t id, const std::string& name, uint32_t parent = kNoParent,
                  uint8_t flags = 0);
    void PutRun(uint32_t id, const std::string& name, uint32_t group, uint32_t flags = 0,
                uint8_t type = 0, bool gridCreated = false);
    void PutMerge(uint32_t id, const std::string& name, uint32_t group, uint8_t flags = 0,
                  int32_t live = 0);
    // The run's competitors (id, points) and the merge's rows (key, points),
    // as the server answers the opening of the run or merge.
    void OpenRun(uint32_t runId, const std::vector<std::pair<uint32_t, double>>& competitors);
    struct Row {
        uint32_t key;
        double points;
    };
    void OpenMerge(uint32_t mergeId, const std::vector<Row>& rows);

    std::vector<CMessage*> Sent() const { return m_rm.Sent(); }
    std::vector<uint16_t> SentIds() const { return m_rm.SentIds(); }
    void ClearSent() { m_rm.ClearSent(); }

private:
    RMCommFixture m_rm;
    // The ids sent before: sent again as modified.
    std::set<uint32_t> m_known;
};

// An id as the tests write it (upper-case hexadecimal).
std::string Hex(uint32_t id);
// The commands a page's task pane has enabled, in ascending order.
std::vector<uint32_t> EnabledTasks(const std::map<uint32_t, bool>& tasks);
