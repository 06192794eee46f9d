/*
 * Gives one server a handle-based interface to the shared appliance, as one session of it. What
 * the appliance reports waits in the mailbox until MessageQueueProcess takes it out; Deliver then
 * updates the local copies of the lists and runs the callbacks. Searches and walks of the lists
 * read these copies, while writes and frames collect locally until a commit sends them. The
 * handles nest: the SDK's, the connection's, then the event data's, and giving one back also gives
 * back those inside it. Nothing here takes a lock, so the calls on one object must not overlap.
 */
#include "server/appliance/SimulatedSdk.h"

#include <arpa/inet.h>

#include "server/appliance/SdkAccessors.h"
#include "server/appliance/SimulatorMailbox.h"

namespace {

// Asked by Insert only; records of these lists can still be changed through Update.
bool IsListInsertable(SdkList list) {
    // Devices, the system setup and the track solution are the appliance's own.
    return list != SdkList::kDevice && list != SdkList::kSystemSetup &&
           list != SdkList::kTrackSolution;
}

}  // namespace

CSimulatedSdk::CSimulatedSdk(std::shared_ptr<CSimulatedAppliance> appliance)
    : m_appliance(std::move(appliance)), m_mailbox(std::make_shared<CSimulatorMailbox>()) {
    // The session lasts as long as this object, not as long as a handle, so its subscriptions at
    // the appliance outlive the connection handle.
    m_session = m_appliance->AddSession(m_mailbox);
}

CSimulatedSdk::~CSimulatedSdk() {
    // The session goes first: posts are made under the appliance's lock, so once this returns no
    // more can arrive, and the callback can be cleared after it.
    m_appliance->RemoveSession(m_session);
    m_mailbox->SetCallback({});
}

SdkHandle CSimulatedSdk::SdkAlloc(const std::string&) {
    // One SDK handle at a time; 0 is the refusal. All three sorts of handle come from one counter,
    // so a handle given back does not match one handed out later.
    if (m_sdk != 0) {
        return 0;
    }
    m_sdk = m_nextHandle++;
    return m_sdk;
}

void CSimulatedSdk::SdkDealloc(SdkHandle sdk) {
    if (!IsSdk(sdk)) {
        return;
    }
    // Must come while m_sdk is still set, because HandleDealloc checks it and would otherwise do
    // nothing.
    HandleDealloc(sdk, m_handle);
    m_mailbox->SetCallback({});
    m_applianceCallback = nullptr;
    // Throws away what is still queued, including the connect(false) that ending the connection
    // has just posted, so that the next user of the SDK does not receive it.
    m_mailbox->Take();
    m_sdk = 0;
}

void CSimulatedSdk::NotifyMessageQueue(SdkHandle sdk, QueueCallback callback) {
    if (IsSdk(sdk)) {
        m_mailbox->SetCallback(std::move(callback));
    }
}

void CSimulatedSdk::NotifyAppliance(SdkHandle sdk, ApplianceCallback callback) {
    if (!IsSdk(sdk)) {
        return;
    }
    m_applianceCallback = std::move(callback);
    // The announcement is only queued here; the callback first runs in MessageQueueProcess. An
    // empty callback ends the notification and asks for nothing.
    if (m_applianceCallback) {
        m_appliance->AnnounceAppliance(m_session);
    }
}

// Returns the number of callbacks run, not of deliveries handled. The queue is taken once, so
// whatever the callbacks cause to be posted waits for the next call.
int CSimulatedSdk::MessageQueueProcess(SdkHandle sdk) {
    if (!IsSdk(sdk)) {
        return 0;
    }
    int calls = 0;
    for (simulator::Delivery& delivery : m_mailbox->Take()) {
        calls += Deliver(delivery);
    }
    return calls;
}

// Updates the local state before it runs the callback, so a callback that reads through this
// interface finds what it is being told about. The result is 1 when a callback ran and 0 when none
// was registered.
int CSimulatedSdk::Deliver(simulator::Delivery& delivery) {
    if (auto* objects = std::get_if<simulator::ObjectsDelivery>(&delivery)) {
        Apply(*objects);
        List& list = GetList(objects->list);
        if (!list.callback) {
            return 0;
        }
        // The callback gets the bare records; user data stays in the local copy and is read with
        // GetUserData.
        std::vector<SdkObject> records;
        records.reserve(objects->objects.size());
        for (const simulator::StoredObject& object : objects->objects) {
            records.push_back(object.record);
        }
        list.callback(objects->change, records);
        return 1;
    }
    if (auto* events = std::get_if<simulator::EventsDelivery>(&delivery)) {
        if (!IsEvents(events->events)) {
            return 0;  // for an event handle given back since
        }
        // The last status of each loop and device is kept for CurrentFind, even without a callback
        // for the kind; a later event with the same key replaces the earlier one.
        for (const SdkEvent& event : events->records) {
            if (events->kind == SdkEventKind::kLoopStatus) {
                m_loopStatus[GetSdkEventKey(event)] = event;
            } else if (events->kind == SdkEventKind::kDeviceStatus) {
                m_deviceStatus[GetSdkEventKey(event)] = event;
            }
        }
        const EventCallback& callback = m_eventCallbacks[static_cast<size_t>(events->kind)];
        if (!callback) {
            return 0;
        }
        callback(events->change, events->records);
        return 1;
    }
    if (auto* state = std::get_if<simulator::StateDelivery>(&delivery)) {
        m_state = state->state;
        if (!m_stateCallback) {
            return 0;
        }
        m_stateCallback(state->state);
        return 1;
    }
    if (auto* connect = std::get_if<simulator::ConnectDelivery>(&delivery)) {
        m_connected = connect->connected;
        if (!m_connected) {
            // After a plain Disconnect no state was delivered, so streaming has to be ended here.
            // After a drop the state already tells the reason, and it is left in place.
            if (m_state == sdk::kStateStreaming) {
                m_state = sdk::kStateDisconnected;
            }
            ClearLists();
        }
        if (!m_connectCallback) {
            return 0;
        }
        m_connectCallback(connect->connected);
        return 1;
    }
    // The last kind left. std::get throws for any other, so a new kind of delivery needs its own
    // branch above.
    auto& appliance = std::get<simulator::ApplianceDelivery>(delivery);
    if (!m_applianceCallback) {
        return 0;
    }
    m_applianceCallback(appliance.change, appliance.appliance);
    return 1;
}

// Runs for deliveries from the mailbox and, straight after a commit, for the session's own
// changes, so it must cope with meeting the same change twice.
void CSimulatedSdk::Apply(const simulator::ObjectsDelivery& delivery) {
    List& list = GetList(delivery.list);
    // A whole list replaces the copy, so records that are gone do not linger. It counts as
    // available even with no records, and a walk in progress ends.
    if (delivery.change == sdk::kChangeAll) {
        list.objects.clear();
        list.cursor.reset();
        list.available = true;
    }
    for (const simulator::StoredObject& object : delivery.objects) {
        const int64_t id = GetSdkObjectId(object.record);
        // For example, a commit here brought the record to revision 12 while a delivery with 11
        // was still queued: 11 is skipped when it comes, and the queued 12 is applied again
        // without effect.
        auto found = list.objects.find(id);
        // A copy older than the one held (the session's own commit came first) is stale.
        if (found != list.objects.end() && found->second.revision > object.revision) {
            continue;
        }
        if (delivery.change == sdk::kChangeRemoved) {
            // The record may be gone already, when the session's own commit removed it first.
            if (found != list.objects.end()) {
                list.objects.erase(found);
            }
            continue;
        }
        list.objects[id] = object;
    }
}

void CSimulatedSdk::ClearLists() {
    for (List& list : m_lists) {
        list.objects.clear();
        // Until the next whole list arrives, callers can tell from this that the list is missing
        // and not merely empty.
        list.available = false;
        list.cursor.reset();
    }
    // Uncommitted writes refer to records that are no longer held, so they are dropped and have to
    // be made again after the next connection.
    m_pending.clear();
}

const SdkAppliance* CSimulatedSdk::ApplianceGetHead(SdkHandle sdk) {
    if (!IsSdk(sdk)) {
        return nullptr;
    }
    // Answered without a connection. The pointer leads into the shared appliance, not into a local
    // copy.
    return &m_appliance->GetApplianceRecord();
}

const SdkAppliance* CSimulatedSdk::ApplianceGetNext(SdkHandle) {
    // The list holds the one appliance.
    return nullptr;
}

uint32_t CSimulatedSdk::StringToIpAddress(const std::string& text) {
    in_addr address{};
    // The result is in network byte order, as inet_pton stores it. Text that is not an IPv4
    // address gives 0, which DeviceConnectManual refuses.
    return inet_pton(AF_INET, text.c_str(), &address) == 1 ? address.s_addr : 0;
}

SdkHandle CSimulatedSdk::HandleAlloc(SdkHandle sdk) {
    if (!IsSdk(sdk) || m_handle != 0) {
        return 0;
    }
    m_handle = m_nextHandle++;
    return m_handle;
}

void CSimulatedSdk::HandleDealloc(SdkHandle sdk, SdkHandle handle) {
    if (!IsSdk(sdk) || !IsHandle(handle)) {
        return;
    }
    // Comes before m_handle is reset, because EventDataHandleDealloc checks that handle.
    EventDataHandleDealloc(handle, m_events);
    // This queues a connect(false) that is processed later. The callbacks are cleared at once, so
    // nobody hears of it, and the local state is set below without waiting for it.
    m_appliance->Disconnect(m_session);
    m_connectCallback = nullptr;
    m_stateCallback = nullptr;
    for (List& list : m_lists) {
        list.callback = nullptr;
    }
    ClearLists();
    m_connected = false;
    m_state = sdk::kStateDisconnected;
    m_handle = 0;
}

// True says only that the attempt was made; success or failure arrives through the mailbox as a
// state. The unnamed arguments are not used, as the appliance is already given.
bool CSimulatedSdk::Connect(SdkHandle handle, const std::string&, const std::string& user,
                            const std::string& password, int) {
    if (!IsHandle(handle)) {
        return false;
    }
    // When already connected, a repeated login posts no new state, and the connection would go on
    // showing as connecting.
    if (!m_connected) {
        m_state = sdk::kStateConnecting;
    }
    m_appliance->Connect(m_session, user, password);
    return true;
}

void CSimulatedSdk::Disconnect(SdkHandle handle) {
    if (IsHandle(handle)) {
        // The lists and the connected state stay as they are until the resulting connect(false)
        // has been processed.
        m_appliance->Disconnect(m_session);
    }
}

int CSimulatedSdk::GetConnectionState(SdkHandle handle) {
    return IsHandle(handle) ? m_state : sdk::kStateDisconnected;
}

uint32_t CSimulatedSdk::GetVersion(SdkHandle handle) {
    // Known only once connect(true) has been processed, not as soon as the appliance accepts the
    // login; 0 until then.
    return IsHandle(handle) && m_connected ? m_appliance->GetVersion() : 0;
}

uint32_t CSimulatedSdk::GetMacAddress(SdkHandle handle) {
    return IsHandle(handle) && m_connected ? m_appliance->GetMacAddress() : 0;
}

void CSimulatedSdk::NotifyConnect(SdkHandle handle, ConnectCallback callback) {
    if (IsHandle(handle)) {
        m_connectCallback = std::move(callback);
    }
}

void CSimulatedSdk::NotifyConnectionState(SdkHandle handle, ConnectionStateCallback callback) {
    if (IsHandle(handle)) {
        m_stateCallback = std::move(callback);
    }
}

// A list that has already been delivered is not repeated for a callback set later, so it should be
// set before that delivery is processed.
void CSimulatedSdk::NotifyObjects(SdkHandle handle, SdkList list, ObjectCallback callback) {
    if (IsHandle(handle)) {
        GetList(list).callback = std::move(callback);
    }
}

void CSimulatedSdk::ObjectDataSubscribe(SdkHandle handle, SdkList list) {
    if (IsHandle(handle)) {
        m_appliance->Subscribe(m_session, list);
    }
}

bool CSimulatedSdk::ObjectDataIsAvailable(SdkHandle handle, SdkList list) {
    return IsHandle(handle) && GetList(list).available;
}

// Starts a walk in order of id. There is one cursor for each list, so a second walk of the same
// list disturbs the first.
const SdkObject* CSimulatedSdk::GetHead(SdkHandle handle, SdkList list) {
    if (!IsHandle(handle)) {
        return nullptr;
    }
    List& l = GetList(list);
    if (l.objects.empty()) {
        l.cursor.reset();
        return nullptr;
    }
    l.cursor = l.objects.begin()->first;
    return &l.objects.begin()->second.record;
}

const SdkObject* CSimulatedSdk::GetNext(SdkHandle handle, SdkList list) {
    if (!IsHandle(handle)) {
        return nullptr;
    }
    List& l = GetList(list);
    if (!l.cursor) {
        return nullptr;
    }
    // The cursor is an id and not a position, so the walk survives changes between calls: if
    // record 5 was returned and then removed, the next is still the first id above 5.
    auto next = l.objects.upper_bound(*l.cursor);
    if (next == l.objects.end()) {
        l.cursor.reset();
        return nullptr;
    }
    l.cursor = next->first;
    return &next->second.record;
}

// Searches the committed records only. A competitor is found by its text when one is given, by
// going through the whole list; otherwise the id decides.
simulator::StoredObject* CSimulatedSdk::FindStored(SdkList list, const SdkKey& key) {
    List& l = GetList(list);
    if (list == SdkList::kCompetitor && !key.text.empty()) {
        for (auto& [id, object] : l.objects) {
            if (GetSdkText(std::get<SdkCompetitor>(object.record).key) == key.text) {
                return &object;
            }
        }
        return nullptr;
    }
    auto found = l.objects.find(key.id);
    return found == l.objects.end() ? nullptr : &found->second;
}

const SdkObject* CSimulatedSdk::Find(SdkHandle handle, SdkList list, const SdkKey& key) {
    if (!IsHandle(handle)) {
        return nullptr;
    }
    simulator::StoredObject* object = FindStored(list, key);
    return object ? &object->record : nullptr;
}

const SdkCompetitor* CSimulatedSdk::FindTransponderOwner(SdkHandle handle, uint32_t transponder) {
    if (!IsHandle(handle)) {
        return nullptr;
    }
    // Either of a competitor's two transponders counts, and the first match in the list is
    // returned.
    for (auto& [id, object] : GetList(SdkList::kCompetitor).objects) {
        const SdkCompetitor& competitor = std::get<SdkCompetitor>(object.record);
        if (GetCompetitorTransponder(competitor) == transponder ||
            GetCompetitorSecondTransponder(competitor) == transponder) {
            return &competitor;
        }
    }
    return nullptr;
}

const SdkSystemSetup* CSimulatedSdk::SystemSetupInUse(SdkHandle handle) {
    if (!IsHandle(handle)) {
        return nullptr;
    }
    // The appliance keeps one system setup, the one in use.
    List& setups = GetList(SdkList::kSystemSetup);
    return setups.objects.empty()
               ? nullptr
               : &std::get<SdkSystemSetup>(setups.objects.begin()->second.record);
}

// Returns a record for the caller to fill in, which the appliance sees only at ChangesCommit. The
// pointer leads into m_pending and is valid until the commit, a Delete of the record or the loss
// of the connection.
SdkObject* CSimulatedSdk::Insert(SdkHandle handle, SdkList list, const SdkKey& key) {
    if (!IsHandle(handle) || !m_connected || !IsListInsertable(list)) {
        return nullptr;
    }
    SdkObject record = MakeSdkObject(list);
    int64_t id = 0;
    if (list == SdkList::kTransponder) {
        // A transponder's id is its own number, chosen by the caller: from 1 to 4,294,967,295, and
        // neither in the list nor already waiting to be inserted.
        id = key.id;
        if (id <= 0 || id > 0xFFFFFFFFLL || FindStored(list, key) != nullptr ||
            m_pending.count({list, id}) != 0) {
            return nullptr;
        }
    } else if (list == SdkList::kCompetitor) {
        if (key.text.empty() || FindStored(list, key) != nullptr) {
            return nullptr;
        }
        // Reserved at the appliance before the commit, so the record has its final id at once and
        // other pending writes can refer to it.
        id = m_appliance->ReserveId(list);
        SetSdkText(std::get<SdkCompetitor>(record).key, key.text);
    } else {
        id = m_appliance->ReserveId(list);
        if (list == SdkList::kRfBaseStation) {
            // For a base station the key names the group it joins, not its own id.
            std::get<SdkRfBaseStation>(record).groupId = static_cast<int32_t>(key.id);
        }
    }
    SetSdkObjectId(record, id);
    simulator::PendingWrite& write = m_pending[{list, id}];
    write.list = list;
    write.id = id;
    write.insert = true;
    write.record = std::move(record);
    return &*write.record;
}

// Finds the write already pending for a record or starts one, so that several edits before a
// commit become one write. Null for a record marked for removal or not in the list.
simulator::PendingWrite* CSimulatedSdk::PendingFor(SdkList list, int64_t id) {
    auto pending = m_pending.find({list, id});
    if (pending != m_pending.end()) {
        return pending->second.remove ? nullptr : &pending->second;
    }
    if (GetList(list).objects.count(id) == 0) {
        return nullptr;
    }
    // Started without a record: if only user data is added, the commit leaves the record's fields
    // alone.
    simulator::PendingWrite& write = m_pending[{list, id}];
    write.list = list;
    write.id = id;
    return &write;
}

SdkObject* CSimulatedSdk::Update(SdkHandle handle, SdkList list, const SdkKey& key) {
    if (!IsHandle(handle) || !m_connected) {
        return nullptr;
    }
    int64_t id = key.id;
    if (list == SdkList::kCompetitor && !key.text.empty()) {
        // Pending writes are kept by id, so the text must first lead to one. A competitor inserted
        // but not yet committed is not in the list, and is reached by its id.
        const simulator::StoredObject* object = FindStored(list, key);
        if (object == nullptr) {
            return nullptr;
        }
        id = GetSdkObjectId(object->record);
    }
    simulator::PendingWrite* write = PendingFor(list, id);
    if (write == nullptr) {
        return nullptr;
    }
    // The first update copies the held record; later ones return that copy with the edits made so
    // far. Readers see the old record until the commit.
    if (!write->record) {
        write->record = GetList(list).objects.at(id).record;
    }
    return &*write->record;
}

bool CSimulatedSdk::Delete(SdkHandle handle, SdkList list, int64_t id) {
    if (!IsHandle(handle) || !m_connected) {
        return false;
    }
    auto pending = m_pending.find({list, id});
    if (pending != m_pending.end() && pending->second.insert) {
        m_pending.erase(pending);  // never reached the appliance
        return true;
    }
    if (GetList(list).objects.count(id) == 0) {
        return false;
    }
    simulator::PendingWrite& write = m_pending[{list, id}];
    // Drops edits and user data still pending for the record, as the removal replaces them. The
    // record can be read until the commit.
    write = simulator::PendingWrite{};
    write.list = list;
    write.id = id;
    write.remove = true;
    return true;
}

bool CSimulatedSdk::AddUserData(SdkHandle handle, SdkList list, int64_t id, const std::string& key,
                                const std::string& value) {
    if (!IsHandle(handle) || !m_connected || key.empty()) {
        return false;
    }
    simulator::PendingWrite* write = PendingFor(list, id);
    if (write == nullptr) {
        return false;
    }
    // Kept in the order of the calls, with the last one for a key deciding; GetUserData shows the
    // value only after the commit.
    write->userData.emplace_back(key, value);
    return true;
}

bool CSimulatedSdk::GetUserData(SdkHandle handle, SdkList list, int64_t id, const std::string& key,
                                std::string& value) {
    if (!IsHandle(handle)) {
        return false;
    }
    simulator::StoredObject* object = FindStored(list, id);
    if (object == nullptr) {
        return false;
    }
    auto found = object->userData.find(key);
    if (found == object->userData.end()) {
        return false;
    }
    value = found->second;
    return true;
}

bool CSimulatedSdk::RemoveUserData(SdkHandle handle, SdkList list, int64_t id,
                                   const std::string& key) {
    if (!IsHandle(handle) || !m_connected) {
        return false;
    }
    simulator::PendingWrite* write = PendingFor(list, id);
    if (write == nullptr) {
        return false;
    }
    // A key without a value tells the appliance to erase it. Whether the key exists is not
    // checked, so removing an absent one succeeds too.
    write->userData.emplace_back(key, std::nullopt);
    return true;
}

bool CSimulatedSdk::ChangesCommit(SdkHandle handle) {
    if (!IsHandle(handle)) {
        return false;
    }
    std::vector<simulator::PendingWrite> writes;
    writes.reserve(m_pending.size());
    for (auto& [key, write] : m_pending) {
        writes.push_back(std::move(write));
    }
    // The writes are given up before the outcome is known: after a failed commit nothing is
    // pending, and the caller must make its changes again.
    m_pending.clear();
    std::vector<simulator::ObjectsDelivery> applied;
    if (!m_appliance->Commit(m_session, writes, applied)) {
        return false;
    }
    // Applied now, so that a read straight after the commit finds the changes; the callbacks still
    // wait for the mailbox.
    for (const simulator::ObjectsDelivery& delivery : applied) {
        Apply(delivery);
    }
    return true;
}

bool CSimulatedSdk::DeviceConnect(SdkHandle handle, uint64_t deviceId, int32_t loopId, int32_t,
                                  int32_t baseStationId) {
    // Id 0 is refused because ConnectDevice takes it as a request to search by address.
    return IsHandle(handle) && m_connected && deviceId != 0 &&
           m_appliance->ConnectDevice(deviceId, 0, loopId, baseStationId);
}

bool CSimulatedSdk::DeviceConnectManual(SdkHandle handle, uint32_t address, uint16_t,
                                        int32_t loopId, int32_t, int32_t baseStationId) {
    // The reverse of the call above: id 0 selects the search by address, so the address must be
    // given.
    return IsHandle(handle) && m_connected && address != 0 &&
           m_appliance->ConnectDevice(0, address, loopId, baseStationId);
}

bool CSimulatedSdk::SystemSetupPictureGet(SdkHandle, std::vector<uint8_t>& data) {
    // The simulated setups carry no picture.
    data.clear();
    return false;
}

SdkHandle CSimulatedSdk::EventDataHandleAllocLiveWithResend(SdkHandle handle, int64_t startUtc) {
    if (!IsHandle(handle) || !m_connected || m_events != 0) {
        return 0;
    }
    // Set before the appliance is asked, as the resent history is posted within that call and
    // carries this handle. It is delivered only by MessageQueueProcess, which leaves the caller
    // time to register its callbacks first.
    m_events = m_nextHandle++;
    m_appliance->OpenEvents(m_session, m_events, startUtc);
    return m_events;
}

void CSimulatedSdk::EventDataHandleDealloc(SdkHandle handle, SdkHandle events) {
    if (!IsHandle(handle) || !IsEvents(events)) {
        return;
    }
    // Events still queued are not removed; Deliver drops them because their handle no longer
    // matches.
    m_appliance->CloseEvents(m_session);
    m_events = 0;
    for (EventCallback& callback : m_eventCallbacks) {
        callback = nullptr;
    }
    m_loopStatus.clear();
    m_deviceStatus.clear();
    m_driverWalk.clear();
    m_foundDriver.reset();
    m_pendingFrames.clear();
}

void CSimulatedSdk::NotifyEvents(SdkHandle events, SdkEventKind kind, EventCallback callback) {
    if (IsEvents(events)) {
        m_eventCallbacks[static_cast<size_t>(kind)] = std::move(callback);
    }
}

void CSimulatedSdk::EventDataSubscribe(SdkHandle, SdkEventKind, int32_t, int32_t) {
    // The simulated appliance reports every kind to every event-data handle.
}

const SdkEvent* CSimulatedSdk::EventGetHead(SdkHandle events, SdkEventKind kind) {
    if (!IsEvents(events) || kind != SdkEventKind::kDriverInfo) {
        return nullptr;
    }
    // Takes a copy of the list for the walk, so later changes do not disturb it. Calling this
    // again replaces the copy, and pointers from the earlier walk end with it.
    m_driverWalk = m_appliance->GetDriverInfos();
    m_driverCursor = 0;
    return m_driverWalk.empty() ? nullptr : &m_driverWalk.front();
}

const SdkEvent* CSimulatedSdk::EventGetNext(SdkHandle events, SdkEventKind kind) {
    // Adding to the cursor instead of subtracting from the size keeps an empty list from wrapping
    // round. With three drivers the calls give the second, the third and then null, and the cursor
    // stays on the last.
    if (!IsEvents(events) || kind != SdkEventKind::kDriverInfo ||
        m_driverCursor + 1 >= m_driverWalk.size()) {
        return nullptr;
    }
    return &m_driverWalk[++m_driverCursor];
}

// A driver is looked up at the appliance for the present moment. Loop and device status come from
// the events processed so far, so the answer is null until one has arrived for the key.
const SdkEvent* CSimulatedSdk::CurrentFind(SdkHandle events, SdkEventKind kind, int64_t key) {
    if (!IsEvents(events)) {
        return nullptr;
    }
    if (kind == SdkEventKind::kDriverInfo) {
        const std::optional<SdkDriverInfo> driver =
            m_appliance->FindCurrentDriver(static_cast<uint32_t>(key));
        if (!driver) {
            return nullptr;
        }
        // Kept in a member so that the pointer outlives the call; the next driver found overwrites
        // it.
        m_foundDriver = *driver;
        return &*m_foundDriver;
    }
    const std::map<int64_t, SdkEvent>* current = kind == SdkEventKind::kLoopStatus ? &m_loopStatus
                                                 : kind == SdkEventKind::kDeviceStatus
                                                     ? &m_deviceStatus
                                                     : nullptr;
    if (current == nullptr) {
        return nullptr;
    }
    auto found = current->find(key);
    return found == current->end() ? nullptr : &found->second;
}

SdkCanMessage* CSimulatedSdk::CanMessageInsert(SdkHandle events) {
    if (!IsEvents(events) || !m_connected) {
        return nullptr;
    }
    // An empty frame for the caller to fill in; it is sent by EventDataChangesCommit, together
    // with the others waiting.
    return &m_pendingFrames.emplace_back();
}

bool CSimulatedSdk::EventDataChangesCommit(SdkHandle events) {
    if (!IsEvents(events) || !m_connected) {
        return false;
    }
    std::vector<SdkCanMessage> frames(m_pendingFrames.begin(), m_pendingFrames.end());
    m_pendingFrames.clear();
    // Frames go in the order they were inserted. Their reports and acknowledgements come back as
    // events through the mailbox, not from this call.
    m_appliance->SendCanMessages(frames);
    return true;
}

int64_t CSimulatedSdk::TimeGetUtc(SdkHandle handle) {
    // The time calls ask the appliance directly, without the mailbox or a connection, so they are
    // current even when deliveries are waiting.
    return IsHandle(handle) ? m_appliance->GetUtc() : 0;
}

int64_t CSimulatedSdk::TimeGetLocal(SdkHandle handle, int64_t utc) {
    // The correction is the one for the instant asked about, not for now, so a time from before a
    // change to summer time still converts correctly.
    return IsHandle(handle) ? utc + m_appliance->GetZoneCorrectionUs(utc) : 0;
}

int64_t CSimulatedSdk::TimeGetTimezoneCorrection(SdkHandle handle, int64_t utc) {
    return IsHandle(handle) ? m_appliance->GetZoneCorrectionUs(utc) : 0;
}

int CSimulatedSdk::TimeGetUtcSyncSource(SdkHandle handle) {
    return IsHandle(handle) ? m_appliance->GetSyncSource() : sdk::kSyncRtc;
}

bool CSimulatedSdk::TimeIsSynced(SdkHandle handle) {
    return IsHandle(handle) && m_appliance->IsSynced();
}
