/*
 * Turns incoming passing messages into stored passings and observer notifications, and pending
 * edits into outgoing messages. Both message handlers go through ReadPassings, which reads record
 * by record and lets Store decide between a new passing and an overwrite in place; the owner is
 * notified only after the whole message is read. The competitor index is built on the first
 * question about a competitor, and Store keeps it in step from then on. Edits wait in the pending
 * lists until CommitChanges writes and then clears them.
 */
#include "core/model/PassingList.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/SafeFormat.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/ChangeKinds.h"
#include "core/model/PassingsSubject.h"
#include "core/model/RunPassingsForm.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Refused input is logged as a service failure.
constexpr uint8_t kCorruptInputPriority = 10;

// Keeps the ids ascending, which EraseId's binary search relies on. An id past the last is
// appended without a search; 5 put into {3, 9} goes before the 9. Duplicates are not checked for,
// so the caller passes an id the list does not hold.
void InsertId(std::vector<uint32_t>& ids, uint32_t id) {
    if (ids.empty() || ids.back() < id) {
        ids.push_back(id);
        return;
    }
    ids.insert(std::lower_bound(ids.begin(), ids.end(), id), id);
}

void EraseId(std::vector<uint32_t>& ids, uint32_t id) {
    const auto at = std::lower_bound(ids.begin(), ids.end(), id);
    if (at != ids.end() && *at == id) {
        ids.erase(at);
    }
}

}  // namespace

CPassingList::CPassingList(CBaseModule* module, CBaseDataCommInterface* dataStore,
                           CPassingsSubject* owner)
    : m_module(module), m_dataStore(dataStore), m_owner(owner) {}

CPassingList::~CPassingList() {
    DeleteAll();
}

// Reads into a local passing first, so a record cut short never reaches the store. A passing
// dropped for its type leaves a record already stored under its id as it was.
CBasePassing* CPassingList::ReadPassing(CMessage& message, bool dropNotKept, bool& added) {
    uint32_t id = 0;
    message.GetUInt32(id);
    CBasePassing read(id);
    read.Serialize(message, true);
    if (message.Failed()) {
        return nullptr;
    }
    // Must come before Store, which copies the passing as it stands, time of day included.
    read.ComputeTimeOfDay(m_owner->GetUseUtcTime());
    if (dropNotKept && read.GetPassingType() == CBasePassing::kTypeNotKept) {
        return nullptr;
    }
    return Store(id, read, added);
}

CBasePassing* CPassingList::Lookup(uint32_t passingId) const {
    // The list hands out its passings as changeable, as a list of owning pointers would.
    return const_cast<CBasePassing*>(m_passings.Find(passingId));
}

CBasePassing* CPassingList::Store(uint32_t id, const CBasePassing& read, bool& added) {
    CBasePassing* stored = m_passings.Find(id);
    added = stored == nullptr;
    if (added) {
        // The store's Add requires an absent id, which the Find above has just established.
        stored = &m_passings.Add(read);
        if (m_competitorsIndexed) {
            InsertId(m_byCompetitor[stored->GetCompetitorId()], id);
        }
        return stored;
    }
    // The index moves before the overwrite, while the stored passing still names its old
    // competitor: when passing 7 goes from competitor 3 to 4, its id leaves list 3 and joins list
    // 4. After the assignment the old list could no longer be found.
    if (m_competitorsIndexed && stored->GetCompetitorId() != read.GetCompetitorId()) {
        EraseId(m_byCompetitor[stored->GetCompetitorId()], id);
        InsertId(m_byCompetitor[read.GetCompetitorId()], id);
    }
    *stored = read;
    return stored;
}

void CPassingList::IndexCompetitors() {
    if (m_competitorsIndexed) {
        return;
    }
    m_competitorsIndexed = true;
    // The store is walked in ascending id order, so plain push_back leaves each competitor's ids
    // sorted.
    for (size_t i = 0; i < m_passings.GetCount(); ++i) {
        const CBasePassing& passing = m_passings[i];
        m_byCompetitor[passing.GetCompetitorId()].push_back(passing.GetId());
    }
}

void CPassingList::ReportCorrupt(const CMessage& message, uint32_t applied) {
    if (m_module != nullptr) {
        const CFormatArg args[] = {message.GetId(), applied};
        m_module->WriteLog(
            "passings", SafeFormat("Passing message 0x%04x is short or corrupt; %u applied", args),
            kCorruptInputPriority, 0);
    }
}

void CPassingList::OnPassings(CMessage& message) {
    if (m_owner == nullptr) {
        return;
    }
    const bool reload = message.GetId() == DM_GetPassings;
    uint32_t count = 0;
    message.GetUInt32(count);
    const int64_t requestNumber = message.GetRequestTag();
    if (reload) {
        // The whole run's passings: the owner takes them all, none is told of alone. A long
        // run's answer is tens of megabytes that nothing reads again, and the passings stored
        // from it, then the recalculation, take its pages back while they are warm: where a
        // first touch of fresh memory is dear, that is much of an opening's time.
        ReadPassings(message, count, true, nullptr, nullptr, true);
        m_owner->Notify(kChangeReloaded, nullptr, requestNumber);
        return;
    }
    CObjectVector<CBasePassing> added;
    CObjectVector<CBasePassing> modified;
    ReadPassings(message, count, true, &added, &modified);
    // Additions are notified even when the list is empty; modifications only when there are some.
    m_owner->Notify(kChangeAdded, &added, requestNumber);
    if (modified.GetCount() > 0) {
        m_owner->Notify(kChangeModified, &modified, requestNumber);
    }
}

void CPassingList::ReadPassings(CMessage& message, uint32_t count, bool dropNotKept,
                                CObjectVector<CBasePassing>* added,
                                CObjectVector<CBasePassing>* modified, bool giveBack) {
    // About a megabyte of passings between two gives.
    constexpr uint32_t kPassingsBetweenGives = 16384;
    uint32_t applied = 0;
    // The count comes from the message, so the loop also stops at the first failed read rather
    // than running on to a count the data cannot fill.
    for (uint32_t i = 0; i < count && !message.Failed(); ++i) {
        // An id that comes twice in one message can be new the first time and changed the second;
        // both lists then hold the same stored passing.
        bool isNew = false;
        if (CBasePassing* passing = ReadPassing(message, dropNotKept, isNew)) {
            if (CObjectVector<CBasePassing>* told = isNew ? added : modified) {
                told->Add(passing);
            }
            ++applied;
        }
        // True after each full batch: first at i = 16383, when 16384 records have been gone
        // through, then at 32767.
        if (giveBack && i % kPassingsBetweenGives == kPassingsBetweenGives - 1) {
            message.GiveBackReadBytes();
        }
    }
    if (message.Failed()) {
        ReportCorrupt(message, applied);
    }
}

void CPassingList::OnPassingsModified(CMessage& message) {
    if (m_owner == nullptr) {
        return;
    }
    int32_t count = 0;
    message.GetInt32(count);
    CObjectVector<CBasePassing> added;
    CObjectVector<CBasePassing> modified;
    // The count is signed here; a negative one is taken as 0, so nothing is read or notified.
    ReadPassings(message, count > 0 ? static_cast<uint32_t>(count) : 0, false, &added, &modified);
    const int64_t requestNumber = message.GetRequestTag();
    if (added.GetCount() > 0) {
        m_owner->Notify(kChangeAdded, &added, requestNumber);
    }
    if (modified.GetCount() > 0) {
        m_owner->Notify(kChangeModified, &modified, requestNumber);
    }
}

void CPassingList::Send(uint16_t id, CObjectVector<CModifyPassing>& passings) {
    if (passings.GetCount() == 0) {
        return;
    }
    std::unique_ptr<CMessage> message = m_dataStore->NewMessage(id);
    if (!message) {
        return;
    }
    // Borrowed pointers: the pending lists still own the objects, so they must be written before
    // CommitChanges clears the lists.
    std::vector<const CBasePassing*> pending;
    pending.reserve(passings.GetCount());
    for (size_t i = 0; i < passings.GetCount(); ++i) {
        pending.push_back(passings.GetAt(i));
    }
    CRunPassingsForm::Write(*message, m_owner->GetRunId(), pending);
    m_module->KernelSendMessage(std::move(message));
}

void CPassingList::CommitChanges(int64_t) {
    if (m_owner == nullptr || m_module == nullptr || m_dataStore == nullptr) {
        return;
    }
    Send(DM_AddPassings, m_pending.GetAdditions());
    Send(DM_ModifyPassings, m_pending.GetModifications());
    m_pending.ClearAll();
}

CModifyPassing* CPassingList::NewPassing() {
    return m_pending.New();
}

// The edit is made on a copy, so the stored passing stays unchanged by it.
CModifyPassing* CPassingList::ModifyPassing(uint32_t passingId) {
    const CBasePassing* stored = Lookup(passingId);
    return stored != nullptr ? m_pending.Modify(*stored) : nullptr;
}

// Ends the life of every stored passing, so pointers handed out earlier must no longer be used.
// The walk position is set past any count, so GetNext returns null until GetFirst starts again.
void CPassingList::DeleteAll() {
    m_byCompetitor.clear();
    m_competitorsIndexed = false;
    m_passings.Clear();
    m_next = static_cast<size_t>(-1);
}

void CPassingList::GetPassings(CObjectVector<CBasePassing>& passings, uint32_t competitorId) {
    passings.RemoveAll();
    if (competitorId == CBasePassing::kNoCompetitor) {
        for (size_t i = 0; i < m_passings.GetCount(); ++i) {
            passings.Add(&m_passings[i]);
        }
        return;
    }
    // Without the index, a competitor's passings would be missing from the empty map.
    IndexCompetitors();
    const auto held = m_byCompetitor.find(competitorId);
    if (held != m_byCompetitor.end()) {
        // The ids are ascending, so the result is too, and each one is in the store because the
        // index follows it.
        for (uint32_t id : held->second) {
            passings.Add(m_passings.Find(id));
        }
    }
}
