#pragma once

#include "console/app/CreatedRecordMatcher.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CBaseRun;
class CModifyRun;
class CRMComm;

// What the group wizard prepares and creates: a group of an event with its runs. The runs are
// prepared as copies of the default run that belong to the wizard and go to nobody before the
// group exists. CreateGroup commits the group; once the server has added it (recognised by
// CreatedRecordMatcher: added after our commit, our name, our event as parent) its runs are
// committed into it. Until then the wizard keeps Finish disabled, so no run is lost to a
// window closed too early; after kCancelAfterUs without an answer the operator may give up,
// and is told what was not created.
class CGroupItem {
public:
    CGroupItem();
    ~CGroupItem();
    CGroupItem(const CGroupItem&) = delete;
    CGroupItem& operator=(const CGroupItem&) = delete;

    // Keeps the store (not owned, outlives the item) and prepares the first run.
    void SetData(CRMComm* comm);
    void SetEventId(uint32_t eventId) { m_eventId = eventId; }
    uint32_t GetEventId() const { return m_eventId; }
    // The event's track, taken when a run is prepared; kNoId before.
    uint32_t GetTrackId() const { return m_trackId; }
    // The clock that dates new runs (seconds since 1970); the system clock unless set.
    void SetClock(std::function<time_t()> now) { m_now = std::move(now); }

    void SetName(const std::string& name) { m_name = name; }
    const std::string& GetName() const { return m_name; }
    void SetDescription(const std::string& text) { m_description = text; }
    const std::string& GetDescription() const { return m_description; }

    // A run prepared as a copy of the template (the default run without one), named "New run",
    // dated on the later of the event's start day and today at the current hour and minute.
    CModifyRun* AddRun(const CBaseRun* templateRun);
    void RemoveRun(const CModifyRun* run);
    CModifyRun* GetRun(size_t index) const;
    size_t GetRunCount() const { return m_runs.size(); }

    // Commits the group; its runs follow once the server has added it.
    void CreateGroup();
    // Whether Finish may close the wizard: the runs were committed into the new group, or the
    // operator gave up waiting.
    bool IsFinishAllowed() const {
        return m_state == State::kRunsCommitted || m_state == State::kGivenUp;
    }
    bool IsWaiting() const { return m_state == State::kWaitingForGroup; }
    // Waited long enough for the group to offer Cancel.
    bool IsOverdue() const;
    // Gives up waiting for the group: the prepared runs are dropped; a group that comes later
    // gets none. The names of what was not created: the group, then its runs.
    std::vector<std::string> GiveUp();
    // The id of the created group; kNoId before.
    uint32_t GetGroupId() const { return m_groupId; }

    // The wizard cancelled before the group was sent: what the run dialog queued for the
    // default run (its type, the one thing it changes there for a prepared run) is dropped.
    void Cancel();

    void SetAgain(bool again) { m_again = again; }
    bool IsAgainRequested() const { return m_again; }

    static constexpr uint32_t kNoId = 0xFFFFFFFF;

private:
    enum class State { kPreparing, kWaitingForGroup, kRunsCommitted, kGivenUp };
    void OnCreated(CreatedRecordMatcher::Ticket ticket, uint32_t id);

    CRMComm* m_comm = nullptr;
    std::unique_ptr<CreatedRecordMatcher> m_matcher;
    std::function<time_t()> m_now;
    uint32_t m_eventId = kNoId;
    uint32_t m_trackId = kNoId;
    uint32_t m_groupId = kNoId;
    std::string m_name;
    std::string m_description;
    std::vector<std::unique_ptr<CModifyRun>> m_runs;
    State m_state = State::kPreparing;
    bool m_again = false;
};
