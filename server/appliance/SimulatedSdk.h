/*
 * Implements CApplianceSdk inside the process, on top of a CSimulatedAppliance instead of a
 * network connection. A session holds at most one sdk handle, one connection handle and one
 * event-data handle, and IsSdk, IsHandle and IsEvents match what a caller passes against them.
 * What the appliance sends waits in the mailbox as a variant; Deliver takes one delivery, and
 * Apply works object deliveries into the local lists. Reads walk those lists with a stored cursor,
 * while writes gather in m_pending and m_pendingFrames until their commit.
 */
#pragma once

#include <array>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/appliance/ApplianceSdk.h"
#include "server/appliance/SimulatedAppliance.h"
#include "server/appliance/SimulatorDelivery.h"

class CSimulatorMailbox;

// One server's session with a simulated appliance: the SDK as CApplianceSdk describes it. It
// keeps its own copy of the appliance's lists, brought up to date from its mailbox inside
// MessageQueueProcess, so everything it hands out belongs to its owner's thread.
//
// Threads: as CApplianceSdk; the appliance may post from any thread.
class CSimulatedSdk : public CApplianceSdk {
public:
    explicit CSimulatedSdk(std::shared_ptr<CSimulatedAppliance> appliance);
    ~CSimulatedSdk() override;
    // A copy would carry the same session id, handles and mailbox as the original, so two objects
    // would answer for one session.
    CSimulatedSdk(const CSimulatedSdk&) = delete;
    CSimulatedSdk& operator=(const CSimulatedSdk&) = delete;

    // The pointer is dereferenced without a test, so the session must have been constructed with
    // an appliance.
    CSimulatedAppliance& GetAppliance() { return *m_appliance; }

    SdkHandle SdkAlloc(const std::string& name) override;
    void SdkDealloc(SdkHandle sdk) override;
    void NotifyMessageQueue(SdkHandle sdk, QueueCallback callback) override;
    void NotifyAppliance(SdkHandle sdk, ApplianceCallback callback) override;
    int MessageQueueProcess(SdkHandle sdk) override;
    const SdkAppliance* ApplianceGetHead(SdkHandle sdk) override;
    const SdkAppliance* ApplianceGetNext(SdkHandle sdk) override;
    uint32_t StringToIpAddress(const std::string& text) override;
    SdkHandle HandleAlloc(SdkHandle sdk) override;
    void HandleDealloc(SdkHandle sdk, SdkHandle handle) override;

    bool Connect(SdkHandle handle, const std::string& address, const std::string& user,
                 const std::string& password, int mode) override;
    void Disconnect(SdkHandle handle) override;
    int GetConnectionState(SdkHandle handle) override;
    uint32_t GetVersion(SdkHandle handle) override;
    uint32_t GetMacAddress(SdkHandle handle) override;
    void NotifyConnect(SdkHandle handle, ConnectCallback callback) override;
    void NotifyConnectionState(SdkHandle handle, ConnectionStateCallback callback) override;

    void NotifyObjects(SdkHandle handle, SdkList list, ObjectCallback callback) override;
    void ObjectDataSubscribe(SdkHandle handle, SdkList list) override;
    bool ObjectDataIsAvailable(SdkHandle handle, SdkList list) override;
    const SdkObject* GetHead(SdkHandle handle, SdkList list) override;
    const SdkObject* GetNext(SdkHandle handle, SdkList list) override;
    const SdkObject* Find(SdkHandle handle, SdkList list, const SdkKey& key) override;
    const SdkCompetitor* FindTransponderOwner(SdkHandle handle, uint32_t transponder) override;
    const SdkSystemSetup* SystemSetupInUse(SdkHandle handle) override;
    // Insert and Update hand out a record for the caller to fill in; the appliance gets nothing of
    // it before ChangesCommit.
    SdkObject* Insert(SdkHandle handle, SdkList list, const SdkKey& key) override;
    SdkObject* Update(SdkHandle handle, SdkList list, const SdkKey& key) override;
    bool Delete(SdkHandle handle, SdkList list, int64_t id) override;
    bool AddUserData(SdkHandle handle, SdkList list, int64_t id, const std::string& key,
                     const std::string& value) override;
    bool GetUserData(SdkHandle handle, SdkList list, int64_t id, const std::string& key,
                     std::string& value) override;
    bool RemoveUserData(SdkHandle handle, SdkList list, int64_t id,
                        const std::string& key) override;
    bool ChangesCommit(SdkHandle handle) override;
    bool DeviceConnect(SdkHandle handle, uint64_t deviceId, int32_t loopId, int32_t ioTerminalId,
                       int32_t baseStationId) override;
    bool DeviceConnectManual(SdkHandle handle, uint32_t address, uint16_t port, int32_t loopId,
                             int32_t ioTerminalId, int32_t baseStationId) override;
    bool SystemSetupPictureGet(SdkHandle handle, std::vector<uint8_t>& data) override;

    SdkHandle EventDataHandleAllocLiveWithResend(SdkHandle handle, int64_t startUtc) override;
    void EventDataHandleDealloc(SdkHandle handle, SdkHandle events) override;
    void NotifyEvents(SdkHandle events, SdkEventKind kind, EventCallback callback) override;
    void EventDataSubscribe(SdkHandle events, SdkEventKind kind, int32_t value1,
                            int32_t value2) override;
    const SdkEvent* EventGetHead(SdkHandle events, SdkEventKind kind) override;
    const SdkEvent* EventGetNext(SdkHandle events, SdkEventKind kind) override;
    const SdkEvent* CurrentFind(SdkHandle events, SdkEventKind kind, int64_t key) override;
    // The caller fills the frame through this pointer, so it has to be complete before
    // EventDataChangesCommit and must not be touched afterwards.
    SdkCanMessage* CanMessageInsert(SdkHandle events) override;
    bool EventDataChangesCommit(SdkHandle events) override;

    int64_t TimeGetUtc(SdkHandle handle) override;
    int64_t TimeGetLocal(SdkHandle handle, int64_t utc) override;
    int64_t TimeGetTimezoneCorrection(SdkHandle handle, int64_t utc) override;
    int TimeGetUtcSyncSource(SdkHandle handle) override;
    bool TimeIsSynced(SdkHandle handle) override;

private:
    struct List {
        // Ordered by id, whatever order the objects arrived in. A map also keeps an object's
        // address while others are added or erased, so a pointer to one lasts until that object
        // itself goes.
        std::map<int64_t, simulator::StoredObject> objects;
        bool available = false;
        // An id stays usable when its object is erased between two steps of the walk, where an
        // iterator would dangle.
        std::optional<int64_t> cursor;  // the id the walk stands on
        ObjectCallback callback;
    };
    using PendingKey = std::pair<SdkList, int64_t>;

    // The test against 0 is needed because m_sdk is itself 0 while nothing is allocated; without
    // it a caller's 0 would match. The two tests below follow the same rule.
    bool IsSdk(SdkHandle sdk) const { return sdk != 0 && sdk == m_sdk; }
    bool IsHandle(SdkHandle handle) const { return handle != 0 && handle == m_handle; }
    bool IsEvents(SdkHandle events) const { return events != 0 && events == m_events; }
    // The enum value is the index and is not checked, so it must lie below kSdkListCount.
    List& GetList(SdkList list) { return m_lists[static_cast<size_t>(list)]; }
    simulator::StoredObject* FindStored(SdkList list, const SdkKey& key);
    // The pending write of a committed or inserted object; null when there is no such object.
    simulator::PendingWrite* PendingFor(SdkList list, int64_t id);
    void Apply(const simulator::ObjectsDelivery& delivery);
    void ClearLists();
    int Deliver(simulator::Delivery& delivery);

    // Shared ownership keeps the appliance alive as long as the session, even when its creator has
    // let go of it.
    std::shared_ptr<CSimulatedAppliance> m_appliance;
    std::shared_ptr<CSimulatorMailbox> m_mailbox;
    CSimulatedAppliance::SessionId m_session = 0;

    SdkHandle m_sdk = 0;
    SdkHandle m_handle = 0;
    SdkHandle m_events = 0;
    // Starts at 1 because 0 stands for no handle.
    SdkHandle m_nextHandle = 1;
    bool m_connected = false;
    int m_state = sdk::kStateDisconnected;

    ApplianceCallback m_applianceCallback;
    ConnectCallback m_connectCallback;
    ConnectionStateCallback m_stateCallback;
    std::array<List, kSdkListCount> m_lists;
    // Keyed by list and id, since an id alone is not unique: a loop and a system setup can both
    // have id 1. Repeated writes to one object before a commit meet in the same entry.
    std::map<PendingKey, simulator::PendingWrite> m_pending;

    std::array<EventCallback, kSdkEventKindCount> m_eventCallbacks;
    // Holds at most one event per key, as does the map of device states below.
    std::map<int64_t, SdkEvent> m_loopStatus;
    std::map<int64_t, SdkEvent> m_deviceStatus;
    std::vector<SdkEvent> m_driverWalk;
    // An index into m_driverWalk, which has to start again at 0 when that vector is filled anew.
    size_t m_driverCursor = 0;
    std::optional<SdkEvent> m_foundDriver;
    // Stable addresses until the commit.
    std::list<SdkCanMessage> m_pendingFrames;
};
