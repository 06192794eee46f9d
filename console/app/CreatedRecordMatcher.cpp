/*
 * Pairs records the store reports as added with the records a window said it would create. An
 * expectation starts as Prepared in Expect, becomes Committed in Committed, and ends as Created in
 * Offer or Cancelled in Cancel. The four observer callbacks reduce their records to kind, id,
 * name, parent and date and pass them to Offer, which does the matching. A ticket is an index into
 * the expectation list, so entries change state but are not removed.
 */
#include "console/app/CreatedRecordMatcher.h"

#include "core/foundation/Clock.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseMerge.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseTrack.h"
#include "core/model/ChangeKinds.h"

CreatedRecordMatcher::CreatedRecordMatcher(CBaseDataCommInterface& store) : m_store(store) {}

CreatedRecordMatcher::~CreatedRecordMatcher() = default;

CreatedRecordMatcher::Ticket CreatedRecordMatcher::Expect(const Record& record) {
    // Attached before the commit, so that no echo of ours can pass unseen.
    switch (record.kind) {
        case Kind::Track:
            CTracksObserver::Attach(&m_store);
            break;
        case Kind::Event:
            CEventsObserver::Attach(&m_store);
            break;
        case Kind::Run:
            CRunsObserver::Attach(&m_store);
            break;
        case Kind::Merge:
            CMergesObserver::Attach(&m_store);
            break;
    }
    // The list only grows, so the index returned stays valid for the matcher's life: the third
    // expectation has ticket 2, even after the first two were created or cancelled.
    m_expected.push_back({record, State::Prepared, kNoId});
    return m_expected.size() - 1;
}

void CreatedRecordMatcher::Committed() {
    for (Expected& expected : m_expected) {
        if (expected.state == State::Prepared) {
            expected.state = State::Committed;
        }
    }
    // The waiting time starts again for everything still open, including records of an earlier
    // commit.
    m_lastProgressUs = CClock::Current().GetCounterTimeUs();
}

bool CreatedRecordMatcher::IsCreated(Ticket ticket) const {
    return ticket < m_expected.size() && m_expected[ticket].state == State::Created;
}

uint32_t CreatedRecordMatcher::GetId(Ticket ticket) const {
    return ticket < m_expected.size() ? m_expected[ticket].id : kNoId;
}

bool CreatedRecordMatcher::IsWaiting() const {
    for (const Expected& expected : m_expected) {
        if (expected.state == State::Committed) {
            return true;
        }
    }
    return false;
}

// With the last progress at 5,000,000 us, this turns true at 15,000,000 us, provided a committed
// record still waits. Prepared ones do not count.
bool CreatedRecordMatcher::IsOverdue() const {
    return IsWaiting() && CClock::Current().GetCounterTimeUs() - m_lastProgressUs >= kCancelAfterUs;
}

std::vector<CreatedRecordMatcher::Record> CreatedRecordMatcher::Cancel() {
    std::vector<Record> dropped;
    for (Expected& expected : m_expected) {
        if (expected.state == State::Prepared || expected.state == State::Committed) {
            // The entry stays in the list with a state Offer passes over, so later tickets keep
            // their positions and a late record finds nothing to match.
            expected.state = State::Cancelled;
            dropped.push_back(expected.record);
        }
    }
    return dropped;
}

void CreatedRecordMatcher::OnTracksChanged(int32_t kind, CBaseTrack* track, int64_t) {
    if (kind == kChangeAdded && track != nullptr) {
        // Parent and date are sent as 0 here because Offer compares neither for a track.
        Offer(Kind::Track, track->GetId(), track->GetName(), 0, 0);
    }
}

void CreatedRecordMatcher::OnEventsChanged(int32_t kind, CBaseEvent* event, int64_t) {
    if (kind == kChangeAdded && event != nullptr) {
        Offer(Kind::Event, event->GetId(), event->GetEventName(), event->GetParentId(), 0);
    }
}

void CreatedRecordMatcher::OnRunsChanged(int32_t kind, CBaseRun* run, int64_t) {
    if (kind == kChangeAdded && run != nullptr) {
        Offer(Kind::Run, run->GetId(), run->GetRunName(), run->GetEventId(), run->GetDateTime());
    }
}

void CreatedRecordMatcher::OnMergesChanged(int32_t kind, CBaseMerge* merge, int64_t) {
    if (kind == kChangeAdded && merge != nullptr) {
        Offer(Kind::Merge, merge->GetId(), merge->GetName(), merge->GetEventId(), 0);
    }
}

void CreatedRecordMatcher::Offer(Kind kind, uint32_t id, const std::string& name, uint32_t parentId,
                                 uint32_t dateTime) {
    // This pass has to cover the whole list before the matching starts. Suppose ticket 0 took id
    // 12 and ticket 1, with the same name and parent, still waits: when 12 is reported again it
    // must stop here, or ticket 1 would take it.
    for (Ticket ticket = 0; ticket < m_expected.size(); ++ticket) {
        Expected& expected = m_expected[ticket];
        // A record that was ours already (the server sent it again) is not taken twice.
        if (expected.state == State::Created && expected.record.kind == kind && expected.id == id) {
            return;
        }
    }
    for (Ticket ticket = 0; ticket < m_expected.size(); ++ticket) {
        Expected& expected = m_expected[ticket];
        const Record& record = expected.record;
        if (expected.state != State::Committed || record.kind != kind || record.name != name) {
            continue;
        }
        if (kind != Kind::Track && record.parentId != parentId) {
            continue;
        }
        if (kind == Kind::Run && record.dateTime != dateTime) {
            continue;
        }
        // State, id and time are set before the handler runs, so IsCreated and GetId already
        // answer for this ticket inside it.
        expected.state = State::Created;
        expected.id = id;
        m_lastProgressUs = CClock::Current().GetCounterTimeUs();
        // The handler may expect more, which may move the list: nothing of it is held here.
        if (m_created) {
            m_created(ticket, id);
        }
        return;
    }
}
