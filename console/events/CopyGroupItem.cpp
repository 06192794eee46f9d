/*
 * Copies groups into the target event as a chain of commits, each waiting for the store to report
 * the group created before. Start sends the first queued group; once its copy is matched,
 * OnCreated passes it to GroupCreated, which sends its competitors and runs and then the next
 * group. m_sent ties the matcher's tickets to source records, and m_idMap collects the
 * source-to-copy ids. Merges come last, since their results must be pointed at copied runs.
 * SetData, both events, the groups and the options must be set before Start.
 */
#include "console/events/CopyGroupItem.h"

#include "console/championship/MergeDefinition.h"
#include "console/championship/MergeResultEntry.h"
#include "core/comm/RMComm.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/Merge.h"
#include "core/model/ModifyCompetitor.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "core/model/event.h"

#include <algorithm>
#include <ctime>
#include <utility>

namespace {

// A merge result whose id carries this bit refers to another merge instead of a run.
constexpr uint32_t kMergeBit = 0x20000000;
// The key in a run's extra settings that CopyRuns carries over separately from CopySettingsFrom.
constexpr const char* kPointsScheme = "PointsScheme";

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
    // Years are counted from March, so a leap day falls at the very end of a year and needs no
    // special case; January and February therefore belong to the year before.
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yoe = static_cast<unsigned>(year - era * 400);
    const unsigned doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the year becomes 1969, with era 4, yoe 369, doy 306 and doe 135080; 4 *
    // 146097 + 135080 is 719468, so the result is 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Numbers the local calendar date instead of dividing the seconds by 86400. Two times on the same
// local date give the same number, and days of 23 or 25 hours still count as one.
int64_t LocalDay(uint32_t seconds) {
    const auto at = static_cast<time_t>(seconds);
    std::tm local{};
    localtime_r(&at, &local);
    return DaysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                         static_cast<unsigned>(local.tm_mday));
}

}  // namespace

CCopyGroupItem::CCopyGroupItem() = default;

CCopyGroupItem::~CCopyGroupItem() {
    // The matcher goes first, so that nothing it still hears reaches a half-destroyed item.
    m_matcher.reset();
    // Lists can still be open here if the item goes while a group is pending. The groups are
    // looked up by id, as one may have left the store meanwhile.
    for (const uint32_t id : m_watched) {
        if (m_comm != nullptr) {
            if (Cevent* group = m_comm->FindEvent(id)) {
                CCompetitorsObserver::Detach(group);
            }
        }
    }
}

void CCopyGroupItem::SetData(CRMComm* comm) {
    m_comm = comm;
    // The old matcher goes before a new one is made. With a null comm there is none afterwards,
    // and Start then does nothing.
    m_matcher.reset();
    if (m_comm != nullptr) {
        m_matcher = std::make_unique<CreatedRecordMatcher>(*m_comm->GetDataStore());
        // The handler holds a plain pointer to this item, so the matcher must not outlive it and
        // the item cannot be copied.
        m_matcher->SetCreatedHandler(
            [this](CreatedRecordMatcher::Ticket ticket, uint32_t id) { OnCreated(ticket, id); });
    }
}

std::vector<uint32_t> CCopyGroupItem::SourceGroups() const {
    std::vector<uint32_t> groups;
    if (m_comm == nullptr) {
        return groups;
    }
    for (Cevent* event = m_comm->GetFirstEvent(); event != nullptr;
         event = m_comm->GetNextEvent()) {
        // Groups are stored as events themselves; the parent id is what ties them to the source
        // event.
        if (event->GetParentId() == m_sourceEvent && !event->IsDeleted()) {
            groups.push_back(event->GetId());
        }
    }
    return groups;
}

void CCopyGroupItem::AddGroup(uint32_t groupId) {
    m_queue.push_back(groupId);
}

void CCopyGroupItem::ClearGroups() {
    // Once the copy has started the queue belongs to it, and this call changes nothing.
    if (m_phase == Phase::kIdle) {
        m_queue.clear();
    }
}

void CCopyGroupItem::Start() {
    // An item copies once: nothing sets the phase back to kIdle.
    if (m_comm == nullptr || m_phase != Phase::kIdle) {
        return;
    }
    m_phase = Phase::kCopying;
    SendNextGroup();
    // If the queue was empty or none of its groups could be sent, no answer will come to end the
    // copy, so it is settled here.
    FinishWhenSettled();
}

uint32_t CCopyGroupItem::ShiftByDays(uint32_t runDate, uint32_t sourceStart, uint32_t targetStart) {
    // With a source start on 3 May and a target start on 10 May this is 7, whatever the hours of
    // the two starts; a run on 4 May at 14:30 moves to 11 May at 14:30.
    const int64_t days = LocalDay(targetStart) - LocalDay(sourceStart);
    const auto at = static_cast<time_t>(runDate);
    std::tm local{};
    localtime_r(&at, &local);
    local.tm_mday += static_cast<int>(days);
    // Left to the calendar: the same wall-clock time on the new day, summer time or not.
    local.tm_isdst = -1;
    // mktime carries days past the month's end over: 28 May plus 7 is passed as 35 May and comes
    // back as 4 June.
    const time_t moved = mktime(&local);
    // A failed conversion gives -1. That, or a date outside the allowed 32-bit range, leaves the
    // run's date unmoved.
    if (moved < 0 || moved > static_cast<time_t>(0xFFFFFFFE)) {
        return runDate;
    }
    return static_cast<uint32_t>(moved);
}

void CCopyGroupItem::SendNextGroup() {
    // The loop runs on only past groups that are gone or for which no new event could be had; the
    // first one sent sets m_pendingGroup and ends it.
    while (!m_queue.empty() && m_pendingGroup == kNoId) {
        const uint32_t sourceId = m_queue.front();
        m_queue.pop_front();
        const Cevent* source = m_comm->FindEvent(sourceId);
        CModifyEvent* copy = source != nullptr ? m_comm->NewEvent() : nullptr;
        if (copy == nullptr) {
            continue;
        }
        copy->SetFlags(source->GetFlags());
        copy->SetEventName(source->GetEventName());
        copy->SetShortName(source->GetShortName());
        copy->SetDescription(source->GetDescription());
        copy->SetStartDate(source->GetStartDate());
        copy->SetEndDate(source->GetEndDate());
        copy->SetDetailLines(source->GetDetailLines());
        copy->SetTrackId(source->GetTrackId());
        copy->SetParentId(m_targetEvent);
        // The target event's track replaces the source group's if that event is found.
        if (const Cevent* target = m_comm->FindEvent(m_targetEvent)) {
            copy->SetTrackId(target->GetTrackId());
        }
        m_pendingGroup = sourceId;
        // Its competitors load while the copy is on its way.
        WatchCompetitors(sourceId, true);
        // The ticket is registered and entered in m_sent before the commit, so that an answer
        // finds its entry however early it arrives.
        const CreatedRecordMatcher::Ticket ticket = m_matcher->Expect(
            {CreatedRecordMatcher::Kind::Event, source->GetEventName(), m_targetEvent});
        m_sent[ticket] = {sourceId, true};
        m_comm->CommitChanges(0, 0);
        m_matcher->Committed();
    }
}

void CCopyGroupItem::OnCreated(CreatedRecordMatcher::Ticket ticket, uint32_t id) {
    const auto found = m_sent.find(ticket);
    if (found == m_sent.end()) {
        return;
    }
    const Sent sent = found->second;
    // Recorded before anything else, because FinishWhenSettled may build the merges within this
    // same call and looks the copies up here.
    m_idMap[sent.sourceId] = id;
    if (sent.isGroup) {
        GroupCreated(sent.sourceId, id);
    }
    FinishWhenSettled();
}

// Competitors and runs are sent while the source's list is still open. m_pendingGroup is cleared
// only after that, which keeps FinishWhenSettled from ending the copy before the runs are
// expected.
void CCopyGroupItem::GroupCreated(uint32_t sourceGroup, uint32_t copyId) {
    if (m_copyCompetitors) {
        CopyCompetitors(sourceGroup, copyId);
    }
    CopyRuns(sourceGroup, copyId);
    WatchCompetitors(sourceGroup, false);
    m_pendingGroup = kNoId;
    SendNextGroup();
}

void CCopyGroupItem::CopyCompetitors(uint32_t sourceGroup, uint32_t copyId) {
    // The copy's list must be open to take new competitors.
    WatchCompetitors(copyId, true);
    bool any = false;
    for (CBaseCompetitor* competitor = m_comm->GetFirstCompetitor(sourceGroup);
         competitor != nullptr; competitor = m_comm->GetNextCompetitor(sourceGroup)) {
        CModifyCompetitor* copy = m_comm->NewCompetitor(copyId);
        if (copy == nullptr) {
            break;
        }
        copy->CopyFrom(*competitor);
        if (m_resetTransponders) {
            copy->ClearTransponders();
        }
        any = true;
    }
    // An empty group causes no commit.
    if (any) {
        m_comm->CommitChanges(0, 0);
    }
    WatchCompetitors(copyId, false);
}

void CCopyGroupItem::CopyRuns(uint32_t sourceGroup, uint32_t copyId) {
    const Cevent* source = m_comm->FindEvent(sourceGroup);
    // The groups' parents are the two events, whose start dates give the shift for the runs.
    const Cevent* sourceEvent =
        source != nullptr ? m_comm->FindEvent(source->GetParentId()) : nullptr;
    const Cevent* copy = m_comm->FindEvent(copyId);
    const Cevent* targetEvent = copy != nullptr ? m_comm->FindEvent(copy->GetParentId()) : nullptr;
    const uint32_t sourceStart = sourceEvent != nullptr ? sourceEvent->GetStartDate() : 0;
    const uint32_t targetStart = targetEvent != nullptr ? targetEvent->GetStartDate() : 0;

    // The source runs first: adding records to the store while walking it is left alone.
    std::vector<CRun*> runs;
    for (CRun* run = m_comm->GetFirstRun(); run != nullptr; run = m_comm->GetNextRun()) {
        if (run->GetEventId() == sourceGroup) {
            runs.push_back(run);
        }
    }
    bool any = false;
    for (CRun* run : runs) {
        CModifyRun* made = m_comm->NewRun();
        if (made == nullptr) {
            break;
        }
        made->CopySettingsFrom(*run);
        made->SetDateTime(ShiftByDays(run->GetDateTime(), sourceStart, targetStart));
        made->SetEventId(copyId);
        made->SetRunName(run->GetRunName());
        std::string scheme;
        if (run->GetExtraSettings().GetString(kPointsScheme, scheme)) {
            made->GetExtraSettings().SetString(kPointsScheme, scheme);
        }
        // The matcher is given the shifted date and the copy's id, the same values the new run
        // carries; otherwise its return would not be recognised.
        const CreatedRecordMatcher::Ticket ticket = m_matcher->Expect(
            {CreatedRecordMatcher::Kind::Run, made->GetRunName(), copyId, made->GetDateTime()});
        m_sent[ticket] = {run->GetId(), false};
        any = true;
    }
    if (any) {
        m_comm->CommitChanges(0, 0);
        m_matcher->Committed();
    }
    for (CMerge* merge = m_comm->GetFirstMerge(); merge != nullptr;
         merge = m_comm->GetNextMerge()) {
        // Merges are only noted here, each once. Their results may lie in groups that are not
        // copied yet, so CopyMerges has to wait for the last one.
        if (merge->GetEventId() == sourceGroup && !merge->IsDeleted() &&
            std::find(m_merges.begin(), m_merges.end(), merge->GetId()) == m_merges.end()) {
            m_merges.push_back(merge->GetId());
        }
    }
}

void CCopyGroupItem::FinishWhenSettled() {
    // All of these must hold: the copy is running, no group is queued or pending, and no run is
    // awaited. It is called after every answer and passes only at the last.
    if (m_phase != Phase::kCopying || !m_queue.empty() || m_pendingGroup != kNoId ||
        m_matcher->IsWaiting()) {
        return;
    }
    if (m_copyMerges) {
        CopyMerges();
    }
    m_merges.clear();
    m_phase = Phase::kDone;
}

void CCopyGroupItem::CopyMerges() {
    m_mergeErrors.clear();
    for (const uint32_t mergeId : m_merges) {
        const CMerge* merge = m_comm->FindMerge(mergeId);
        if (merge == nullptr) {
            continue;
        }
        const std::string name = merge->GetName();
        const uint32_t group = GetCopyOf(merge->GetEventId());
        Championship::CMergeDefinition definition;
        definition.SetData(m_comm);
        // A merge needs a loadable definition, at least one result and a copied group before its
        // results are looked at.
        bool copyable = definition.Load(static_cast<int32_t>(mergeId), -1) &&
                        definition.GetResultCount() > 0 && group != kNoId;
        for (size_t i = 0; copyable && i < definition.GetResultCount(); ++i) {
            Championship::CMergeResultEntry* result = definition.GetResult(i);
            const uint32_t copy = GetCopyOf(result->GetId());
            // One result without a copied run rules out the whole merge. With runs A and B, of
            // which only A came back, A's id is already replaced when B fails, but that touches
            // just this local definition, which is then dropped.
            if ((result->GetId() & kMergeBit) != 0 || copy == kNoId) {
                copyable = false;
            } else {
                result->SetId(copy);
            }
        }
        if (!copyable) {
            m_mergeErrors += name + "\r\n";
            continue;
        }
        // The definition was loaded under the source merge's id; it is replaced so that the save
        // is not made in the source's name.
        definition.SetMergeId(-1);
        definition.SetGroupId(static_cast<int32_t>(group));
        if (!definition.Save(false, 0)) {
            m_mergeErrors += name + "\r\n";
        }
    }
}

bool CCopyGroupItem::IsFinishAllowed() const {
    return m_phase == Phase::kDone || m_phase == Phase::kGivenUp;
}

bool CCopyGroupItem::IsWaiting() const {
    // The phase is tested first, since m_matcher may be null before SetData but not once copying
    // has begun.
    return m_phase == Phase::kCopying && m_matcher->IsWaiting();
}

bool CCopyGroupItem::IsOverdue() const {
    return m_phase == Phase::kCopying && m_matcher->IsOverdue();
}

std::vector<std::string> CCopyGroupItem::GiveUp() {
    std::vector<std::string> missing;
    if (m_phase != Phase::kCopying) {
        return missing;
    }
    // Cancelling the matcher yields the records sent but not confirmed; the groups still in the
    // queue were never sent and are added after them.
    for (const CreatedRecordMatcher::Record& record : m_matcher->Cancel()) {
        missing.push_back(record.name);
    }
    for (const uint32_t groupId : m_queue) {
        if (const Cevent* group = m_comm->FindEvent(groupId)) {
            missing.push_back(group->GetEventName());
        }
    }
    m_queue.clear();
    if (m_pendingGroup != kNoId) {
        // The pending group's source list was opened by SendNextGroup and would otherwise be
        // closed only by GroupCreated, which no longer comes.
        WatchCompetitors(m_pendingGroup, false);
        m_pendingGroup = kNoId;
    }
    // What was confirmed stays; the merges are built as far as their runs came back.
    if (m_copyMerges) {
        CopyMerges();
    }
    m_merges.clear();
    m_phase = Phase::kGivenUp;
    return missing;
}

uint32_t CCopyGroupItem::GetCopyOf(uint32_t sourceId) const {
    const auto found = m_idMap.find(sourceId);
    return found != m_idMap.end() ? found->second : kNoId;
}

// Safe to repeat: m_watched allows one attachment per group, and closing a list that is not held
// does nothing. If the group has left the store, its id is dropped without a Detach.
void CCopyGroupItem::WatchCompetitors(uint32_t groupId, bool watch) {
    Cevent* group = m_comm->FindEvent(groupId);
    const auto held = std::find(m_watched.begin(), m_watched.end(), groupId);
    if (watch && held == m_watched.end() && group != nullptr) {
        CCompetitorsObserver::Attach(group);
        m_watched.push_back(groupId);
    } else if (!watch && held != m_watched.end()) {
        m_watched.erase(held);
        if (group != nullptr) {
            CCompetitorsObserver::Detach(group);
        }
    }
}
