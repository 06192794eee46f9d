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

std::vector<CBasePassing*>::const_iterator FindId(const std::vector<CBasePassing*>& passings,
                                                  uint32_t id) {
    return std::lower_bound(
        passings.begin(), passings.end(), id,
        [](const CBasePassing* passing, uint32_t wanted) { return passing->GetId() < wanted; });
}

void InsertById(std::vector<CBasePassing*>& passings, CBasePassing* passing) {
    if (passings.empty() || passings.back()->GetId() < passing->GetId()) {
        passings.push_back(passing);
        return;
    }
    passings.insert(FindId(passings, passing->GetId()), passing);
}

void EraseId(std::vector<CBasePassing*>& passings, uint32_t id) {
    const auto at = FindId(passings, id);
    if (at != passings.end() && (*at)->GetId() == id) {
        passings.erase(at);
    }
}

}  // namespace

CPassingList::CPassingList(CBaseModule* module, CBaseDataCommInterface* dataStore,
                           CPassingsSubject* owner)
    : m_module(module), m_dataStore(dataStore), m_owner(owner) {}

CPassingList::~CPassingList() {
    DeleteAll();
}

CBasePassing* CPassingList::ReadPassing(CMessage& message, bool dropNotKept, bool& added) {
    uint32_t id = 0;
    message.GetUInt32(id);
    CBasePassing read(id);
    read.Serialize(message, true);
    if (message.Failed()) {
        return nullptr;
    }
    read.ComputeTimeOfDay(m_owner->GetUseUtcTime());
    if (dropNotKept && read.GetPassingType() == CBasePassing::kTypeNotKept) {
        return nullptr;
    }
    return Store(id, read, added);
}

CBasePassing* CPassingList::Lookup(uint32_t passingId) const {
    const auto at = FindId(m_byId, passingId);
    return at != m_byId.end() && (*at)->GetId() == passingId ? *at : nullptr;
}

CBasePassing* CPassingList::Store(uint32_t id, const CBasePassing& read, bool& added) {
    CBasePassing* stored = Lookup(id);
    added = stored == nullptr;
    if (added) {
        stored = &m_passings.Add(read);
        InsertById(m_byId, stored);
        InsertById(m_byCompetitor[stored->GetCompetitorId()], stored);
        return stored;
    }
    if (stored->GetCompetitorId() != read.GetCompetitorId()) {
        EraseId(m_byCompetitor[stored->GetCompetitorId()], id);
        *stored = read;
        InsertById(m_byCompetitor[stored->GetCompetitorId()], stored);
    } else {
        *stored = read;
    }
    return stored;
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
    CObjectVector<CBasePassing> added;
    CObjectVector<CBasePassing> modified;
    ReadPassings(message, count, true, added, modified);
    const int64_t requestNumber = message.GetRequestTag();
    if (reload) {
        m_owner->Notify(kChangeReloaded, nullptr, requestNumber);
        return;
    }
    m_owner->Notify(kChangeAdded, &added, requestNumber);
    if (modified.GetCount() > 0) {
        m_owner->Notify(kChangeModified, &modified, requestNumber);
    }
}

void CPassingList::ReadPassings(CMessage& message, uint32_t count, bool dropNotKept,
                                CObjectVector<CBasePassing>& added,
                                CObjectVector<CBasePassing>& modified) {
    uint32_t applied = 0;
    for (uint32_t i = 0; i < count && !message.Failed(); ++i) {
        bool isNew = false;
        if (CBasePassing* passing = ReadPassing(message, dropNotKept, isNew)) {
            (isNew ? added : modified).Add(passing);
            ++applied;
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
    ReadPassings(message, count > 0 ? static_cast<uint32_t>(count) : 0, false, added, modified);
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

CModifyPassing* CPassingList::ModifyPassing(uint32_t passingId) {
    const CBasePassing* stored = Lookup(passingId);
    return stored != nullptr ? m_pending.Modify(*stored) : nullptr;
}

void CPassingList::DeleteAll() {
    m_byId.clear();
    m_byId.shrink_to_fit();
    m_byCompetitor.clear();
    m_passings.Clear();
    m_next = static_cast<size_t>(-1);
}

void CPassingList::GetPassings(CObjectVector<CBasePassing>& passings, uint32_t competitorId) {
    passings.RemoveAll();
    if (competitorId == CBasePassing::kNoCompetitor) {
        for (CBasePassing* passing : m_byId) {
            passings.Add(passing);
        }
        return;
    }
    const auto held = m_byCompetitor.find(competitorId);
    if (held != m_byCompetitor.end()) {
        for (CBasePassing* passing : held->second) {
            passings.Add(passing);
        }
    }
}
