#pragma once

#include "core/comm/DataCallback.h"
#include "core/comm/DataComm.h"
#include "core/comm/RMClassInfo.h"
#include "core/model/Merge.h"
#include "core/model/ObserverList.h"
#include "core/model/Run.h"
#include "core/model/Track.h"
#include "core/model/event.h"

#include <cstdint>
#include <memory>
#include <string>

class CBaseModule;
class CMessage;
class CRMComm;
class CRMCommObserver;

// The bridge between a result-manager client (CRMComm) and its store: it owns the record
// factory (and through it the store, connected to the result manager, module 5), turns the
// store's callbacks into the comm's observer calls, keeps those observers, builds the messages
// for module 5 and holds the class numbers of the competitor database.
//
// Used on the thread of the owner module, like the comm; nothing is locked.
class CRMData : public CDataCallback {
public:
    using RecordFactory = CDataComm<CTrack, Cevent, CRun, CMerge>;

    static constexpr uint16_t kResultManagerModule = 5;

    // Neither is owned. Connects the store with the greeting flag (0: a client that needs no
    // ranges, translations or championships).
    CRMData(CBaseModule* owner, CRMComm* comm, int32_t greetingFlag);
    ~CRMData() override;
    CRMData(const CRMData&) = delete;
    CRMData& operator=(const CRMData&) = delete;

    CData& GetStore() { return m_factory->GetData(); }
    // Whether a full data set has ever arrived; a disconnect does not clear it.
    bool IsComplete() const { return m_factory->IsComplete(); }
    // Whether the store holds the full data set of the present connection: from its arrival
    // until the connection goes.
    bool IsLoaded() const { return m_loaded; }
    CRMClassInfo& GetClassInfo() { return m_classInfo; }
    CBaseModule* GetOwner() const { return m_owner; }

    // A message addressed to the store's server; null while no server is bound.
    std::unique_ptr<CMessage> NewMessage(uint16_t id);
    // Hands the message to the owner module; false for null or without an owner.
    bool Send(std::unique_ptr<CMessage> message);
    // A message of module 5 that the comm does not route itself: the record factory and the
    // store apply it.
    void HandleMessage(CMessage& message);

    // The observers of the comm, in the order they attached.
    CObserverList<CRMCommObserver>& GetObservers() { return m_observers; }

    // The record an owner id names by its kind bits: a negative id an event, 0x40000000 a run,
    // 0x20000000 a merge. Null for another kind or a record the store does not hold.
    Cevent* FindOwnerEvent(uint32_t ownerId);
    CRun* FindOwnerRun(uint32_t ownerId);
    CMerge* FindOwnerMerge(uint32_t ownerId);

    // CDataCallback.
    void OnConnected() override;
    void OnDisconnected() override;
    void OnDataLoaded() override;
    void OnCurrentRun(CRun* run) override;
    void OnRunPassingsCleared(CRun* run) override;
    void OnBackupCreated(int32_t status) override;
    void OnRestoreResult(int32_t value) override;
    void OnRunDataImported(uint32_t eventId, int32_t status) override;
    void OnRunDataExported(uint32_t eventId, const std::string& document, int32_t status) override;
    void OnPendingModificationsCleared() override;

private:
    template <typename Call>
    void Notify(Call call);

    CBaseModule* m_owner;
    CRMComm* m_comm;
    // Before the factory: the store it owns may still tell its observers while it goes.
    CObserverList<CRMCommObserver> m_observers;
    CRMClassInfo m_classInfo;
    std::unique_ptr<RecordFactory> m_factory;
    bool m_loaded = false;
};
