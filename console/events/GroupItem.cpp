/*
 * Prepares runs locally and sends a group and its runs in two commits, since the runs need the new
 * group's id, known only once the matcher reports it. SetData ties the item to the store and
 * prepares a first run; CreateGroup commits the group, and OnCreated, called back by the matcher,
 * copies the prepared runs into it. m_state orders this: CreateGroup and Cancel act only while
 * preparing, OnCreated and GiveUp only while waiting, so a second CreateGroup or a late answer
 * changes nothing.
 */
#include "console/events/GroupItem.h"

#include "core/comm/Data.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "core/model/event.h"

#include <algorithm>
#include <utility>

namespace {

// The later of the event's start day and today, at the current hour and minute, in local time.
uint32_t NewRunDate(uint32_t eventStart, time_t now) {
    // With an event starting in five days and a clock at 14:37:25, the run is dated five days
    // ahead at 14:37:00; once the event has begun, today at 14:37:00.
    const time_t day = std::max<time_t>(static_cast<time_t>(eventStart), now);
    std::tm at{};
    std::tm clock{};
    localtime_r(&day, &at);
    localtime_r(&now, &clock);
    at.tm_hour = clock.tm_hour;
    at.tm_min = clock.tm_min;
    at.tm_sec = 0;
    // Lets mktime work out daylight saving for the run's day, which may differ from today's.
    at.tm_isdst = -1;
    const time_t made = mktime(&at);
    return made < 0 ? static_cast<uint32_t>(now) : static_cast<uint32_t>(made);
}

}  // namespace

CGroupItem::CGroupItem() : m_now([] { return std::time(nullptr); }) {}

CGroupItem::~CGroupItem() = default;

void CGroupItem::SetData(CRMComm* comm) {
    m_comm = comm;
    m_matcher.reset();
    if (m_comm != nullptr) {
        m_matcher = std::make_unique<CreatedRecordMatcher>(*m_comm->GetDataStore());
        m_matcher->SetCreatedHandler(
            [this](CreatedRecordMatcher::Ticket ticket, uint32_t id) { OnCreated(ticket, id); });
        // Reads m_eventId and m_now, so the event id and a replaced clock must be set before
        // SetData.
        AddRun(nullptr);
    }
}

CModifyRun* CGroupItem::AddRun(const CBaseRun* templateRun) {
    if (m_comm == nullptr) {
        return nullptr;
    }
    if (templateRun == nullptr) {
        templateRun = m_comm->GetDefaultRun();
    }
    auto run = std::make_unique<CModifyRun>();
    if (templateRun != nullptr) {
        *run = *templateRun;
    }
    // A prepared run is nobody's yet: it must not carry the id of the run it was copied from.
    run->SetId(kNoId);
    run->SetRunName(CLanguages::CurrentText("lgLabel_New_Run"));
    // Without the event the run keeps the date of its template and m_trackId stays as it was.
    if (const Cevent* event = m_comm->FindEvent(m_eventId)) {
        run->SetDateTime(NewRunDate(event->GetStartDate(), m_now()));
        m_trackId = event->GetTrackId();
    }
    m_runs.push_back(std::move(run));
    return m_runs.back().get();
}

// Destroys the run, so pointers to it from AddRun or GetRun end here; a run not held is ignored.
void CGroupItem::RemoveRun(const CModifyRun* run) {
    const auto found = std::find_if(m_runs.begin(), m_runs.end(),
                                    [run](const auto& held) { return held.get() == run; });
    if (found != m_runs.end()) {
        m_runs.erase(found);
    }
}

CModifyRun* CGroupItem::GetRun(size_t index) const {
    return index < m_runs.size() ? m_runs[index].get() : nullptr;
}

void CGroupItem::CreateGroup() {
    if (m_comm == nullptr || m_state != State::kPreparing) {
        return;
    }
    const Cevent* event = m_comm->FindEvent(m_eventId);
    CModifyEvent* group = m_comm->NewEvent();
    if (group == nullptr) {
        return;
    }
    group->SetTrackId(event != nullptr ? event->GetTrackId() : kNoId);
    group->SetParentId(m_eventId);
    group->SetEventName(m_name);
    group->SetDescription(m_description);
    // Expected before the commit: the server may add it before the commit returns.
    m_matcher->Expect({CreatedRecordMatcher::Kind::Event, m_name, m_eventId});
    // Set before the commit too, as OnCreated drops an answer that finds any other state.
    m_state = State::kWaitingForGroup;
    m_comm->CommitChanges(0, 0);
    m_matcher->Committed();
}

void CGroupItem::OnCreated(CreatedRecordMatcher::Ticket /*ticket*/, uint32_t id) {
    if (m_state != State::kWaitingForGroup) {
        return;
    }
    m_groupId = id;
    for (const auto& prepared : m_runs) {
        CModifyRun* run = m_comm->NewRun();
        if (run == nullptr) {
            continue;
        }
        // The copy overwrites the id as well, so the new run's own id is kept aside and put back.
        const uint32_t newId = run->GetId();
        *run = *prepared;
        run->SetId(newId);
        run->SetEventId(id);
    }
    if (!m_runs.empty()) {
        m_comm->CommitChanges(0, 0);
    }
    m_state = State::kRunsCommitted;
}

bool CGroupItem::IsOverdue() const {
    return m_state == State::kWaitingForGroup && m_matcher->IsOverdue();
}

std::vector<std::string> CGroupItem::GiveUp() {
    std::vector<std::string> missing;
    if (m_state != State::kWaitingForGroup) {
        return missing;
    }
    for (const CreatedRecordMatcher::Record& record : m_matcher->Cancel()) {
        missing.push_back(record.name);
    }
    for (const auto& run : m_runs) {
        missing.push_back(run->GetRunName());
    }
    m_runs.clear();
    m_state = State::kGivenUp;
    return missing;
}

void CGroupItem::Cancel() {
    if (m_comm == nullptr || m_state != State::kPreparing) {
        return;
    }
    // Prepared runs live only in this item, so they need no discarding in the store.
    if (const CRun* defaults = m_comm->GetDefaultRun()) {
        m_comm->GetStore().DiscardPendingModifications(CData::PendingKind::kRun, defaults->GetId());
    }
}
