/*
 * Links a store to its client: store callbacks become observer notifications or calls on the comm,
 * and outgoing messages leave through the owner module. Construction connects the store at once. A
 * completed load marks the data as loaded and requests the view list, and a lost connection undoes
 * that mark before anyone is told.
 */
#include "core/comm/RMData.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/comm/RMCommObserver.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"
#include "core/model/BaseEvent.h"

namespace {

constexpr uint32_t kEventBit = 0x80000000;
constexpr uint32_t kRunBit = 0x40000000;
constexpr uint32_t kMergeBit = 0x20000000;

}  // namespace

CRMData::CRMData(CBaseModule* owner, CRMComm* comm, int32_t greetingFlag)
    : m_owner(owner), m_comm(comm), m_factory(std::make_unique<RecordFactory>(owner, this)) {
    GetStore().Connect(kResultManagerModule, kResultManagerProtocol, greetingFlag);
}

// The factory goes first (declared last): its store tells no callback while it is destroyed,
// and its events let go of the class information as they go.
CRMData::~CRMData() = default;

std::unique_ptr<CMessage> CRMData::NewMessage(uint16_t id) {
    return GetStore().NewMessage(id);
}

bool CRMData::Send(std::unique_ptr<CMessage> message) {
    // NewMessage gives null while no server is bound, so its result can be passed straight in.
    // True means only that the message was handed to the owner, not that it was delivered.
    if (message == nullptr || m_owner == nullptr) {
        return false;
    }
    m_owner->KernelSendMessage(std::move(message));
    return true;
}

void CRMData::HandleMessage(CMessage& message) {
    m_factory->HandleMessage(message);
}

Cevent* CRMData::FindOwnerEvent(uint32_t ownerId) {
    return (ownerId & kEventBit) != 0 ? GetStore().FindEvent(ownerId) : nullptr;
}

CRun* CRMData::FindOwnerRun(uint32_t ownerId) {
    // The event bit is tested as well because the highest kind bit decides: 0xC0000001 has the run
    // bit set but names an event, so it gives null here, while 0x40000001 is looked up as a run.
    return (ownerId & (kEventBit | kRunBit)) == kRunBit ? GetStore().FindRun(ownerId) : nullptr;
}

CMerge* CRMData::FindOwnerMerge(uint32_t ownerId) {
    // All three bits are masked for the same reason: 0x60000001 counts as a run and gives null,
    // 0x20000001 is looked up as a merge.
    return (ownerId & (kEventBit | kRunBit | kMergeBit)) == kMergeBit
               ? GetStore().FindMerge(ownerId)
               : nullptr;
}

template <typename Call>
void CRMData::Notify(Call call) {
    m_observers.ForEach([&](CRMCommObserver* observer) { call(*observer); });
}

void CRMData::OnConnected() {
    Notify([](CRMCommObserver& o) { o.OnConnected(); });
}

void CRMData::OnDisconnected() {
    // Cleared first, so an observer that asks IsLoaded during OnDisconnected already gets false.
    // The comm is told last, which leaves its views and lap views in place while the observers
    // run.
    m_loaded = false;
    Notify([](CRMCommObserver& o) { o.OnDisconnected(); });
    if (m_comm != nullptr) {
        m_comm->OnConnectionLost();
    }
}

void CRMData::OnDataLoaded() {
    m_loaded = true;
    // Observers are not told OnDataReady here, because the view list requested by this message is
    // still to come.
    Send(NewMessage(RM_ViewList));
    m_classInfo.SetEvent(GetStore().FindEvent(CBaseEvent::kCompetitorDatabaseId));
}

void CRMData::OnCurrentRun(CRun* run) {
    Notify([run](CRMCommObserver& o) { o.OnCurrentRun(run); });
}

void CRMData::OnRunPassingsCleared(CRun* run) {
    // Lap views are kept by run id, so the id is all the comm needs.
    if (m_comm != nullptr && run != nullptr) {
        m_comm->ResetLapView(run->GetId());
    }
}

void CRMData::OnBackupCreated(int32_t status) {
    Notify([status](CRMCommObserver& o) { o.OnBackupCreated(status); });
}

void CRMData::OnRestoreResult(int32_t value) {
    Notify([value](CRMCommObserver& o) { o.OnRestoreResult(value); });
}

void CRMData::OnRunDataImported(uint32_t eventId, int32_t status) {
    Notify([eventId, status](CRMCommObserver& o) { o.OnRunDataImported(eventId, status); });
}

void CRMData::OnRunDataExported(uint32_t eventId, const std::string& document, int32_t status) {
    Notify([&](CRMCommObserver& o) { o.OnRunDataExported(eventId, document, status); });
}

void CRMData::OnPendingModificationsCleared() {
    Notify([](CRMCommObserver& o) { o.OnPendingModificationsCleared(); });
}
