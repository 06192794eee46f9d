#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "server/appliance/SdkObjects.h"

// Handles of the SDK, of an appliance connection and of an event-data subscription; 0 is none.
using SdkHandle = uint32_t;

// How the object operations name a record: by id (device id, transponder code, other ids), or,
// for competitors, by the text the appliance identifies them by.
struct SdkKey {
    SdkKey(int64_t keyId) : id(keyId) {}  // NOLINT(google-explicit-constructor)
    SdkKey(std::string keyText) : text(std::move(keyText)) {}  // NOLINT
    SdkKey(const char* keyText) : text(keyText) {}             // NOLINT
    int64_t id = -1;
    std::string text;
};

// The appliance as the appliance link reaches it: one operation per call.
//
// Threads: the owner calls every operation from one thread (module 3's). Every callback runs
// inside MessageQueueProcess, on that thread; the only exception is the message-queue callback,
// which any thread may call when work is waiting and which must do nothing but ask the owner's
// thread to call MessageQueueProcess.
//
// Records handed out (heads, finds, callback arrays) are valid until the next
// MessageQueueProcess or commit; writable records from Insert and Update until the commit.
// Writes reach the appliance, and the other sessions hear of them, only at ChangesCommit.
class CApplianceSdk {
public:
    using QueueCallback = std::function<void()>;
    // Change kind 0 with the whole list (walk it with ApplianceGetHead/Next), 1 added,
    // 2 changed, 3 removed, with the one appliance.
    using ApplianceCallback = std::function<void(int change, const SdkAppliance& appliance)>;
    using ConnectCallback = std::function<void(bool connected)>;
    using ConnectionStateCallback = std::function<void(int state)>;
    using ObjectCallback = std::function<void(int change, const std::vector<SdkObject>& records)>;
    using EventCallback = std::function<void(int change, const std::vector<SdkEvent>& records)>;

    virtual ~CApplianceSdk() = default;

    // Lifetime. SdkAlloc takes the name "<product> <version>"; 0 when no SDK can serve.
    virtual SdkHandle SdkAlloc(const std::string& name) = 0;
    virtual void SdkDealloc(SdkHandle sdk) = 0;
    // The queue callback; see the class comment. Clearing it (an empty function) waits for a
    // call in progress on another thread.
    virtual void NotifyMessageQueue(SdkHandle sdk, QueueCallback callback) = 0;
    virtual void NotifyAppliance(SdkHandle sdk, ApplianceCallback callback) = 0;
    // Runs the callbacks of everything that happened since the last call; how many ran.
    virtual int MessageQueueProcess(SdkHandle sdk) = 0;
    virtual const SdkAppliance* ApplianceGetHead(SdkHandle sdk) = 0;
    virtual const SdkAppliance* ApplianceGetNext(SdkHandle sdk) = 0;
    // A dotted IPv4 address in network byte order; 0 when it is none.
    virtual uint32_t StringToIpAddress(const std::string& text) = 0;
    virtual SdkHandle HandleAlloc(SdkHandle sdk) = 0;
    virtual void HandleDealloc(SdkHandle sdk, SdkHandle handle) = 0;

    // Connection. The result arrives as connection-state and connect callbacks.
    virtual bool Connect(SdkHandle handle, const std::string& address, const std::string& user,
                         const std::string& password, int mode) = 0;
    virtual void Disconnect(SdkHandle handle) = 0;
    virtual int GetConnectionState(SdkHandle handle) = 0;
    virtual uint32_t GetVersion(SdkHandle handle) = 0;
    virtual uint32_t GetMacAddress(SdkHandle handle) = 0;
    virtual void NotifyConnect(SdkHandle handle, ConnectCallback callback) = 0;
    virtual void NotifyConnectionState(SdkHandle handle, ConnectionStateCallback callback) = 0;

    // Object lists. A subscribed list is sent whole (change 0) once connected, and is available
    // from then on until the connection ends.
    virtual void NotifyObjects(SdkHandle handle, SdkList list, ObjectCallback callback) = 0;
    virtual void ObjectDataSubscribe(SdkHandle handle, SdkList list) = 0;
    virtual bool ObjectDataIsAvailable(SdkHandle handle, SdkList list) = 0;
    // One cursor per list: a walk of a list restarts any other walk of that list.
    virtual const SdkObject* GetHead(SdkHandle handle, SdkList list) = 0;
    virtual const SdkObject* GetNext(SdkHandle handle, SdkList list) = 0;
    virtual const SdkObject* Find(SdkHandle handle, SdkList list, const SdkKey& key) = 0;
    virtual const SdkCompetitor* FindTransponderOwner(SdkHandle handle, uint32_t transponder) = 0;
    virtual const SdkSystemSetup* SystemSetupInUse(SdkHandle handle) = 0;
    // A writable new record, or null. The key is the record's own for transponders (the code)
    // and competitors (the text), the group for base stations, and -1 (the appliance numbers
    // the record) for the others.
    virtual SdkObject* Insert(SdkHandle handle, SdkList list, const SdkKey& key) = 0;
    // A writable copy of the record, or null when there is none.
    virtual SdkObject* Update(SdkHandle handle, SdkList list, const SdkKey& key) = 0;
    virtual bool Delete(SdkHandle handle, SdkList list, int64_t id) = 0;
    virtual bool AddUserData(SdkHandle handle, SdkList list, int64_t id, const std::string& key,
                             const std::string& value) = 0;
    // True, and the value, when the record carries the key.
    virtual bool GetUserData(SdkHandle handle, SdkList list, int64_t id, const std::string& key,
                             std::string& value) = 0;
    virtual bool RemoveUserData(SdkHandle handle, SdkList list, int64_t id,
                                const std::string& key) = 0;
    virtual bool ChangesCommit(SdkHandle handle) = 0;
    // -1 for a loop, I/O terminal or base station means none.
    virtual bool DeviceConnect(SdkHandle handle, uint64_t deviceId, int32_t loopId,
                               int32_t ioTerminalId, int32_t baseStationId) = 0;
    virtual bool DeviceConnectManual(SdkHandle handle, uint32_t address, uint16_t port,
                                     int32_t loopId, int32_t ioTerminalId,
                                     int32_t baseStationId) = 0;
    // The system setup's picture; false when it has none.
    virtual bool SystemSetupPictureGet(SdkHandle handle, std::vector<uint8_t>& data) = 0;

    // Event data: events since startUtc are sent first as change 0 with their resent bit set,
    // then live events as change 1.
    virtual SdkHandle EventDataHandleAllocLiveWithResend(SdkHandle handle, int64_t startUtc) = 0;
    virtual void EventDataHandleDealloc(SdkHandle handle, SdkHandle events) = 0;
    virtual void NotifyEvents(SdkHandle events, SdkEventKind kind, EventCallback callback) = 0;
    virtual void EventDataSubscribe(SdkHandle events, SdkEventKind kind, int32_t value1,
                                    int32_t value2) = 0;
    // Walks the appliance's driver assignments (the one kind walked).
    virtual const SdkEvent* EventGetHead(SdkHandle events, SdkEventKind kind) = 0;
    virtual const SdkEvent* EventGetNext(SdkHandle events, SdkEventKind kind) = 0;
    // The current loop status (by loop id), device status (by device id) or driver assignment
    // (by transponder); null when there is none.
    virtual const SdkEvent* CurrentFind(SdkHandle events, SdkEventKind kind, int64_t key) = 0;
    virtual SdkCanMessage* CanMessageInsert(SdkHandle events) = 0;
    virtual bool EventDataChangesCommit(SdkHandle events) = 0;

    // The appliance's clock: microseconds since 1970.
    virtual int64_t TimeGetUtc(SdkHandle handle) = 0;
    virtual int64_t TimeGetLocal(SdkHandle handle, int64_t utc) = 0;
    // Local minus UTC at the given time, in microseconds.
    virtual int64_t TimeGetTimezoneCorrection(SdkHandle handle, int64_t utc) = 0;
    virtual int TimeGetUtcSyncSource(SdkHandle handle) = 0;
    virtual bool TimeIsSynced(SdkHandle handle) = 0;
};
