#pragma once

#include "core/model/CompetitorsObserver.h"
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
    // The event opened as a competitor list opens it, and the server's answer: the event's
    // competitors, numbered from the first id on. The store keeps the event open while it lives.
    void OpenEvent(uint32_t eventId, uint32_t firstId, int count);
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
    // Keeps the opened events open; leaves them before the records go.
    CCompetitorsObserver m_eventLists;
};

// The records the result page's tests share: the event "Club Day" with the group "Seniors"
// (Practice finished, Qualifying running, Race not started; the calculated merge "Points", whose
// live flag is given, and the merge "Combined" not calculated) and the group "Juniors" (Final,
// not started).
namespace ResultRecords {
constexpr uint32_t kEvent = 0x80000010;
constexpr uint32_t kGroup = 0x80000011;
constexpr uint32_t kOtherGroup = 0x80000012;
constexpr uint32_t kPractice = 0x40000010;
constexpr uint32_t kQualifying = 0x40000011;
constexpr uint32_t kRace = 0x40000012;
constexpr uint32_t kFinal = 0x40000013;
constexpr uint32_t kCalculated = 0x20000010;
constexpr uint32_t kUncalculated = 0x20000011;
// Sends them; the messages the store sent before are forgotten.
void Put(PageStore& store, int32_t live = 0);
}  // namespace ResultRecords

// The records the registration page's tests share: the event "Club Day" with a group marked
// deleted, then "Juniors" (the run "Heat 1") and "Seniors"; the event "Winter Cup" without
// groups.
namespace RegistrationRecords {
constexpr uint32_t kEvent = 0x80000010;
constexpr uint32_t kEmptyEvent = 0x80000020;
constexpr uint32_t kDeletedGroup = 0x80000011;
constexpr uint32_t kGroup = 0x80000012;
constexpr uint32_t kLaterGroup = 0x80000013;
constexpr uint32_t kRun = 0x40000010;
void Put(PageStore& store);
}  // namespace RegistrationRecords

// An id as the tests write it (upper-case hexadecimal).
std::string Hex(uint32_t id);
// The commands a page's task pane has enabled, in ascending order.
std::vector<uint32_t> EnabledTasks(const std::map<uint32_t, bool>& tasks);
