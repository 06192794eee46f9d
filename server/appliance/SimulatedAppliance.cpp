/*
 * Plays a timing appliance inside the process: it holds the object lists, the event history and a
 * timeline of traffic, and turns what happens to them into deliveries in the sessions' mailboxes.
 * A session is added, then connected to hear of objects, and opens event data to hear of events.
 * Time advances through RunUntilLocked, which reports the scripted traffic and generated laps that
 * have fallen due. Each object change takes a new number from m_revision, by which a receiver
 * tells a newer copy from an older one. The mutex is not recursive, so the Locked helpers and the
 * Post functions run with it held and must not call the methods that lock it.
 */
#include "server/appliance/SimulatedAppliance.h"

#include <algorithm>
#include <condition_variable>
#include <ctime>

#include <sys/prctl.h>

#include "core/foundation/Clock.h"
#include "server/appliance/OnboardCanPayloads.h"
#include "server/appliance/SdkAccessors.h"
#include "server/appliance/SimulatorMailbox.h"

namespace {

// The resend history: what the appliance's memory holds, the events of the last day (as far
// back as a connection asks it to resend) and at most this many; older events are forgotten
// first.
constexpr size_t kMaxLoggedEvents = 200'000;
// 24 hours in microseconds: 24 x 3,600 x 1,000,000 = 86,400,000,000, too large for 32 bits.
constexpr int64_t kHistoryUs = 86'400'000'000;

// Sets an event's UTC and local times.
void SetEventTimes(SdkEvent& event, int64_t utc, int64_t local) {
    // A named type is preferred to the generic branch, which takes the kinds that have both a UTC
    // and a local time. Driver infos are left as they are: their start and end are a period, not
    // the time of an event. A new kind without both fields needs its own branch here, or the
    // generic one does not compile.
    std::visit(SdkVisitor{
                   [&](SdkCanMessage& r) { r.time = utc; },
                   [&](SdkDriverInfo&) {},
                   [&](SdkLoopStatus& r) { r.utcTime = utc; },
                   [&](SdkDeviceStatus& r) { r.utcTime = utc; },
                   [&](SdkRfTransponderGpsInfo& r) { r.utcTime = utc; },
                   [&](auto& r) {
                       r.utcTime = utc;
                       r.localTime = local;
                   },
               },
               event);
}

}  // namespace

CSimulatedAppliance::CSimulatedAppliance(SimulatorScenario scenario, CClock& clock)
    : m_clock(clock), m_scenario(std::move(scenario)) {
    std::lock_guard lock(m_mutex);
    // The origin of the scenario's timeline: driver periods and traffic times count from it. It is
    // taken once, so moving the clock later does not shift what is already scheduled.
    m_startUtc = UtcLocked();
    for (const SdkObject& object : m_scenario.objects) {
        // The variant's index serves as the list number, while other methods index m_store by
        // SdkList, so the alternatives of SdkObject must stay in the order of SdkList.
        const size_t list = object.index();
        const int64_t id = GetSdkObjectId(object);
        m_store[list][id] = simulator::StoredObject{object, {}, ++m_revision};
        // Keeps the highest id in use, not the next free one, as ReserveId adds one before it
        // answers: with objects 3 and 7 the first reserved id is 8.
        m_nextId[list] = std::max(m_nextId[list], id);
    }
    for (SdkDriverInfo& driver : m_scenario.drivers) {
        // The scenario gives driver periods relative to the start; from here on they are UTC and
        // can be compared with UtcLocked directly.
        driver.startUtc += m_startUtc;
        driver.endUtc += m_startUtc;
    }
    for (const SimulatorScenario::RacePassing& race : m_scenario.race) {
        SimulatorScenario::Traffic traffic;
        // Race passings come with UTC times and are made relative, like the rest of the traffic;
        // RunUntilLocked adds the start again. One that happened 1.5 s after the start and was
        // reported at 2 s gets happenedUs 1,500,000 and atUs 2,000,000.
        traffic.atUs = race.reportedUtc - m_startUtc;
        traffic.happenedUs = race.happenedUtc - m_startUtc;
        traffic.event = race.event;
        traffic.change = race.change;
        m_scenario.traffic.push_back(std::move(traffic));
    }
    // RunUntilLocked and NextDueUtc look only at the next item, so the traffic must be in order of
    // report. The stable sort keeps items of one instant in script order, with race passings after
    // the others because they were appended.
    std::stable_sort(m_scenario.traffic.begin(), m_scenario.traffic.end(),
                     [](const auto& a, const auto& b) { return a.atUs < b.atUs; });
    if (m_scenario.laps) {
        m_laps.emplace(*m_scenario.laps, m_startUtc);
    }
    // The history of the scenario happened before anyone connected.
    RunUntilLocked(m_startUtc);
}

CSimulatedAppliance::~CSimulatedAppliance() {
    StopGenerator();
}

CSimulatedAppliance::SessionId CSimulatedAppliance::AddSession(
    std::shared_ptr<CSimulatorMailbox> mailbox) {
    std::lock_guard lock(m_mutex);
    const SessionId id = m_nextSession++;
    // A new session is not connected, has no subscriptions and takes no events, so the broadcasts
    // pass it over until it calls Connect.
    m_sessions[id].mailbox = std::move(mailbox);
    return id;
}

void CSimulatedAppliance::RemoveSession(SessionId session) {
    std::lock_guard lock(m_mutex);
    m_sessions.erase(session);
}

// Needs no connection, so a session can learn of the appliance before it logs in.
void CSimulatedAppliance::AnnounceAppliance(SessionId session) {
    std::lock_guard lock(m_mutex);
    auto it = m_sessions.find(session);
    if (it != m_sessions.end()) {
        it->second.mailbox->Post(
            simulator::ApplianceDelivery{sdk::kChangeAll, m_scenario.appliance});
    }
}

// The outcome is posted, not returned, so the caller learns it when it processes its mailbox.
// Repeating the call with the right login while connected posts nothing, so the lists are not sent
// twice.
void CSimulatedAppliance::Connect(SessionId session, const std::string& user,
                                  const std::string& password) {
    std::lock_guard lock(m_mutex);
    auto it = m_sessions.find(session);
    if (it == m_sessions.end()) {
        return;
    }
    Session& s = it->second;
    if (!m_scenario.reachable) {
        s.mailbox->Post(simulator::StateDelivery{sdk::kStateConnectFailed});
        return;
    }
    if (user != m_scenario.user || password != m_scenario.password) {
        s.mailbox->Post(simulator::StateDelivery{sdk::kStateAuthenticationFailed});
        return;
    }
    if (s.connected) {
        return;
    }
    s.connected = true;
    // The state goes first so that the receiver already holds the streaming state when its connect
    // callback runs; the lists come after both, in the order they were subscribed.
    s.mailbox->Post(simulator::StateDelivery{sdk::kStateStreaming});
    s.mailbox->Post(simulator::ConnectDelivery{true});
    for (SdkList list : s.subscribed) {
        PostWholeList(s, list);
    }
}

// Subscriptions are kept, so the next Connect sends those lists again. No state is posted here:
// the receiver turns streaming into disconnected itself when connect(false) reaches it.
void CSimulatedAppliance::Disconnect(SessionId session) {
    std::lock_guard lock(m_mutex);
    auto it = m_sessions.find(session);
    if (it == m_sessions.end() || !it->second.connected) {
        return;
    }
    it->second.connected = false;
    it->second.mailbox->Post(simulator::ConnectDelivery{false});
}

// The wish is remembered whether or not the session is connected: the list goes out now, or else
// on Connect. A second subscription to the same list is ignored and does not send it again.
void CSimulatedAppliance::Subscribe(SessionId session, SdkList list) {
    std::lock_guard lock(m_mutex);
    auto it = m_sessions.find(session);
    if (it == m_sessions.end()) {
        return;
    }
    std::vector<SdkList>& subscribed = it->second.subscribed;
    if (std::find(subscribed.begin(), subscribed.end(), list) != subscribed.end()) {
        return;
    }
    subscribed.push_back(list);
    if (it->second.connected) {
        PostWholeList(it->second, list);
    }
}

void CSimulatedAppliance::Drop(int state) {
    std::lock_guard lock(m_mutex);
    DropLocked(state);
}

// The reason must be posted before connect(false). The receiver replaces only the streaming state
// on connect(false), so with state 7 posted first it goes on showing 7.
void CSimulatedAppliance::DropLocked(int state) {
    for (auto& [id, session] : m_sessions) {
        if (!session.connected) {
            continue;
        }
        session.connected = false;
        session.mailbox->Post(simulator::StateDelivery{state});
        session.mailbox->Post(simulator::ConnectDelivery{false});
    }
}

void CSimulatedAppliance::PlugLocked(uint64_t deviceId, bool plugged) {
    Store& devices = m_store[static_cast<size_t>(SdkList::kDevice)];
    const auto key = static_cast<int64_t>(deviceId);
    if (!plugged) {
        const auto found = devices.find(key);
        if (found == devices.end()) {
            return;
        }
        // Moved out before the erase, which destroys the stored entry. The loop is reported absent
        // before its device goes, and present only after the device is back.
        simulator::StoredObject device = std::move(found->second);
        devices.erase(found);
        if (const auto* record = SdkAs<SdkDevice>(&device.record); record && record->loopId >= 0) {
            SetLoopPresentLocked(record->loopId, false);
        }
        // The removal needs a revision at least as high as the copies the sessions hold, or they
        // would skip it as stale.
        device.revision = ++m_revision;
        PostToConnected(
            simulator::ObjectsDelivery{SdkList::kDevice, sdk::kChangeRemoved, {device}});
        // Kept with its record and user data, so that plugging it in again restores the same
        // device with only a new revision.
        m_unplugged[key] = std::move(device);
        return;
    }
    const auto unplugged = m_unplugged.find(key);
    // Nothing was unplugged under this id, or the list has a device with the id already, which
    // must not be overwritten.
    if (unplugged == m_unplugged.end() || devices.count(key) != 0) {
        return;
    }
    simulator::StoredObject& device = devices[key] = std::move(unplugged->second);
    m_unplugged.erase(unplugged);
    device.revision = ++m_revision;
    PostToConnected(simulator::ObjectsDelivery{SdkList::kDevice, sdk::kChangeAdded, {device}});
    if (const auto* record = SdkAs<SdkDevice>(&device.record); record && record->loopId >= 0) {
        SetLoopPresentLocked(record->loopId, true);
    }
}

void CSimulatedAppliance::SetLoopPresentLocked(int32_t loopId, bool present) {
    Store& loops = m_store[static_cast<size_t>(SdkList::kLoop)];
    const auto found = loops.find(loopId);
    SdkLoop* loop = found == loops.end() ? nullptr : SdkAs<SdkLoop>(&found->second.record);
    // An unknown loop or an unchanged state ends here without using a revision, so sessions hear
    // only of real changes.
    if (loop == nullptr || GetSdkBit(loop->state, SdkLoop::kPresentBit) == present) {
        return;
    }
    SetSdkBit(loop->state, SdkLoop::kPresentBit, present);
    found->second.revision = ++m_revision;
    PostToConnected(
        simulator::ObjectsDelivery{SdkList::kLoop, sdk::kChangeChanged, {found->second}});
}

// An empty list is posted too: the receiver clears its copy on this change and marks the list
// available, which tells an empty list from one that has not arrived.
void CSimulatedAppliance::PostWholeList(Session& session, SdkList list) {
    simulator::ObjectsDelivery delivery{list, sdk::kChangeAll, {}};
    for (const auto& [id, object] : m_store[static_cast<size_t>(list)]) {
        delivery.objects.push_back(object);
    }
    session.mailbox->Post(std::move(delivery));
}

// Subscriptions are not looked at here: they decide which whole lists are sent, while single
// changes go to each connected session.
void CSimulatedAppliance::PostToConnected(const simulator::Delivery& delivery) {
    for (auto& [id, session] : m_sessions) {
        if (session.connected) {
            session.mailbox->Post(delivery);
        }
    }
}

int64_t CSimulatedAppliance::ReserveId(SdkList list) {
    std::lock_guard lock(m_mutex);
    // Sessions reserve ids before they commit, and the lock keeps two of them from getting the
    // same one. An id whose insert is never committed is not given out again, so the numbers may
    // have gaps.
    return ++m_nextId[static_cast<size_t>(list)];
}

// Writes overtaken by another session are passed over and the others still apply. True therefore
// means that the session was connected, not that each write took effect.
bool CSimulatedAppliance::Commit(SessionId session,
                                 const std::vector<simulator::PendingWrite>& writes,
                                 std::vector<simulator::ObjectsDelivery>& applied) {
    std::lock_guard lock(m_mutex);
    auto it = m_sessions.find(session);
    if (it == m_sessions.end() || !it->second.connected) {
        return false;
    }
    // Per list: added, changed, removed.
    std::map<std::pair<SdkList, int>, std::vector<simulator::StoredObject>> changes;
    for (const simulator::PendingWrite& write : writes) {
        Store& store = m_store[static_cast<size_t>(write.list)];
        auto found = store.find(write.id);
        if (write.remove) {
            if (found != store.end()) {
                // The new revision goes out with the removed record, which is moved away before
                // the erase destroys the entry.
                found->second.revision = ++m_revision;
                changes[{write.list, sdk::kChangeRemoved}].push_back(std::move(found->second));
                store.erase(found);
            }
            continue;
        }
        int change = sdk::kChangeChanged;
        if (write.insert) {
            // Another session took the key first (transponder codes, competitor texts).
            if (found != store.end() || !write.record) {
                continue;
            }
            // The revision starts at 0 and gets its number below, together with those of the
            // updated records.
            found = store.emplace(write.id, simulator::StoredObject{*write.record, {}, 0}).first;
            change = sdk::kChangeAdded;
        } else if (found == store.end()) {
            continue;  // removed by another session meanwhile
        } else if (write.record) {
            // The whole record is replaced, so of two sessions updating one record the later
            // commit decides every field. A write that carries only user data does not come here
            // and leaves the record alone.
            found->second.record = *write.record;
        }
        // Callers fill in the record themselves; setting the id again keeps it equal to the key it
        // is stored under.
        SetSdkObjectId(found->second.record, write.id);
        // Applied in the order they were made, so the last one for a key decides: a value followed
        // by a removal leaves the key absent.
        for (const auto& [key, value] : write.userData) {
            if (value) {
                found->second.userData[key] = *value;
            } else {
                found->second.userData.erase(key);
            }
        }
        found->second.revision = ++m_revision;
        changes[{write.list, change}].push_back(found->second);
    }
    applied.clear();
    // The map is ordered by list and then by change number, so within a list the added records go
    // out before the changed ones and those before the removed, whatever the order of the writes.
    for (auto& [what, objects] : changes) {
        simulator::ObjectsDelivery delivery{what.first, what.second, std::move(objects)};
        // The committing session is among the receivers. It applies its changes at once from
        // `applied`, and gets them again through its mailbox, where its callbacks are run.
        PostToConnected(delivery);
        applied.push_back(std::move(delivery));
    }
    return true;
}

bool CSimulatedAppliance::ConnectDevice(uint64_t deviceId, uint32_t address, int32_t loopId,
                                        int32_t baseStationId) {
    std::lock_guard lock(m_mutex);
    for (auto& [id, object] : m_store[static_cast<size_t>(SdkList::kDevice)]) {
        SdkDevice* device = SdkAs<SdkDevice>(&object.record);
        if (device == nullptr ||
            (deviceId != 0 ? device->id != deviceId : device->ipAddress != address)) {
            continue;
        }
        // A negative loop id means no loop: the device is still updated and reported, but no loop
        // is marked present.
        device->loopId = loopId;
        device->baseStationId = baseStationId;
        object.revision = ++m_revision;
        PostToConnected(
            simulator::ObjectsDelivery{SdkList::kDevice, sdk::kChangeChanged, {object}});
        // A loop is present once a device times it, as a new loop is after its decoder's
        // connection.
        if (loopId >= 0) {
            SetLoopPresentLocked(loopId, true);
        }
        return true;
    }
    return false;
}

void CSimulatedAppliance::OpenEvents(SessionId session, uint32_t events, int64_t startUtc) {
    std::lock_guard lock(m_mutex);
    auto it = m_sessions.find(session);
    if (it == m_sessions.end()) {
        return;
    }
    // Set under the same lock that covers the resending, so no live event can get in between the
    // history and what follows it, or be missed.
    it->second.events = events;
    // The history in order, one delivery per run of one kind.
    simulator::EventsDelivery batch{events, SdkEventKind::kPassing, sdk::kChangeResent, {}};
    for (const SdkEvent& logged : m_log) {
        // The start itself is excluded: with startUtc 5,000,000 an event at 5,000,000 is left out
        // and one at 5,000,001 is the first resent.
        if (GetSdkEventTime(logged) <= startUtc) {
            continue;
        }
        // A delivery holds one kind, and collecting each kind as a whole would lose the order
        // between kinds. Two passings, a loop status and a passing therefore make three
        // deliveries, of 2, 1 and 1 records.
        if (!batch.records.empty() && batch.kind != GetSdkEventKind(logged)) {
            it->second.mailbox->Post(std::exchange(
                batch, simulator::EventsDelivery{events, SdkEventKind::kPassing, 0, {}}));
        }
        batch.kind = GetSdkEventKind(logged);
        // The mark goes on a copy; the log keeps the event as it was for the next session that
        // asks.
        SdkEvent resent = logged;
        MarkSdkEventResent(resent);
        batch.records.push_back(std::move(resent));
    }
    if (!batch.records.empty()) {
        it->second.mailbox->Post(std::move(batch));
    }
}

void CSimulatedAppliance::CloseEvents(SessionId session) {
    std::lock_guard lock(m_mutex);
    auto it = m_sessions.find(session);
    if (it != m_sessions.end()) {
        // 0 stands for no event data, and PostEvents passes such a session over. Deliveries
        // already in the mailbox still carry the old handle, by which the receiver drops them.
        it->second.events = 0;
    }
}

void CSimulatedAppliance::PostEvents(const simulator::EventsDelivery& delivery) {
    for (auto& [id, session] : m_sessions) {
        if (session.connected && session.events != 0) {
            // Each session numbers its own handles, so each needs a copy with its own; the handle
            // in the delivery passed in is not used.
            simulator::EventsDelivery copy = delivery;
            copy.events = session.events;
            session.mailbox->Post(std::move(copy));
        }
    }
}

void CSimulatedAppliance::EmitLocked(SdkEvent event, int change, bool log) {
    if (log) {
        m_log.push_back(event);
        // One event was added, so removing one is enough to keep to the limit.
        if (m_log.size() > kMaxLoggedEvents) {
            m_log.pop_front();
        }
        // kNoTime, the largest time, is never older than the day.
        const int64_t dayAgo = UtcLocked() - kHistoryUs;
        // Only the front is examined. The log is in order of report, not of happening, so an old
        // event behind a younger one stays until the younger one has gone.
        while (!m_log.empty() && GetSdkEventTime(m_log.front()) < dayAgo) {
            m_log.pop_front();
        }
    }
    // Braced initialisers are evaluated from left to right, so the kind is read before the event
    // is moved from; the arguments of a function call would not promise that order.
    PostEvents(simulator::EventsDelivery{0, GetSdkEventKind(event), change, {std::move(event)}});
}

void CSimulatedAppliance::SendCanMessages(const std::vector<SdkCanMessage>& frames) {
    std::lock_guard lock(m_mutex);
    const int64_t now = UtcLocked();
    for (SdkCanMessage frame : frames) {
        frame.time = now;
        frame.delivery = SdkCanMessage::kQueued;
        const uint16_t identifier = GetFrameIdentifier(frame);
        // The radio link's refusal takes the place of the sent and received reports: the frame
        // stays queued, and one reply names the identifier refused.
        if (m_scenario.notLicensed.count(frame.transponder) != 0) {
            EmitLocked(frame, sdk::kChangeAdded, false);
            SdkCanMessage reply;
            reply.time = now;
            reply.transponder = frame.transponder;
            reply.delivery = SdkCanMessage::kReceived;
            // The identifier follows the marker with its low byte first: 0x501 is sent as 0x01,
            // 0x05.
            const uint8_t bytes[] = {onboard::kNotLicensedMarker,
                                     static_cast<uint8_t>(identifier & 0xFF),
                                     static_cast<uint8_t>(identifier >> 8)};
            WriteFrameRecord(reply, onboard::kNotLicensedKind, false, sizeof bytes, bytes);
            EmitLocked(reply, sdk::kChangeAdded, false);
            continue;
        }
        // Onboard reports stay out of the history: a connection takes none of them resent, and
        // with five of them to every message sent, the onboard feed of a busy race would push
        // the passings out of it within seconds.
        EmitLocked(frame, sdk::kChangeAdded, false);
        frame.delivery = SdkCanMessage::kSent;
        EmitLocked(frame, sdk::kChangeChanged, false);
        frame.delivery = SdkCanMessage::kReceived;
        EmitLocked(frame, sdk::kChangeChanged, false);

        SdkCanMessage ack;
        ack.time = now;
        ack.transponder = frame.transponder;
        ack.delivery = SdkCanMessage::kReceived;
        const bool onboardKind =
            identifier >= onboard::kPositionKind && identifier <= onboard::kDifferencesKind;
        // Only the kinds in this range, which must stay consecutive numbers, have their sequence
        // read from the low three bits of the first byte, so it runs from 0 to 7; other frames are
        // acknowledged with 0.
        const uint64_t sequence = onboardKind ? (frame.data[0] & 7U) : 0;
        uint8_t bytes[onboard::kPayloadSize];
        // The sequence sits above an 11-bit identifier: 0x501 with sequence 3 gives 0x501 + 3 x
        // 2,048 = 0x1D01. That is 14 bits at most, so two bytes of the payload are enough for the
        // acknowledgement.
        StorePayload(identifier | (sequence << 11), bytes, sizeof bytes);
        WriteFrameRecord(ack, onboard::kAcknowledgementKind, false, 2, bytes);
        EmitLocked(ack, sdk::kChangeAdded, false);
    }
}

// Returns copies, so the caller can walk them without holding the lock.
std::vector<SdkEvent> CSimulatedAppliance::GetDriverInfos() {
    std::lock_guard lock(m_mutex);
    return std::vector<SdkEvent>(m_scenario.drivers.begin(), m_scenario.drivers.end());
}

std::optional<SdkDriverInfo> CSimulatedAppliance::FindCurrentDriver(uint32_t transponder) {
    std::lock_guard lock(m_mutex);
    const int64_t now = UtcLocked();
    for (const SdkDriverInfo& driver : m_scenario.drivers) {
        // Both ends count as in force, and the first match is taken: at the instant where one
        // stint ends and the next begins, the one listed first is the answer.
        if (driver.transponder == transponder && driver.startUtc <= now && now <= driver.endUtc) {
            return driver;
        }
    }
    return std::nullopt;
}

int64_t CSimulatedAppliance::UtcLocked() {
    // The clock runs in local time and its bias leads back to universal time: at 14:00 with a bias
    // of minus two hours it is 12:00 UTC, to which the scenario's offset is added.
    return m_clock.GetClockTimeUs() + m_clock.GetTimeZoneBiasUs() + m_scenario.clockOffsetUs;
}

int64_t CSimulatedAppliance::ZoneLocked(int64_t utc) {
    if (m_scenario.zoneCorrectionUs) {
        return *m_scenario.zoneCorrectionUs;
    }
    // The computer's correction at that instant, so summer time follows it.
    const time_t seconds = static_cast<time_t>(utc / 1'000'000);
    tm local{};
    // The conversion fails when the year does not fit; the time is then treated as having no
    // correction.
    if (localtime_r(&seconds, &local) == nullptr) {
        return 0;
    }
    // tm_gmtoff is in seconds east of UTC, so two hours give 7,200 and a result of 7,200,000,000.
    // The cast comes first so that the product is 64 bits wide even where long is not.
    return static_cast<int64_t>(local.tm_gmtoff) * 1'000'000;
}

int64_t CSimulatedAppliance::GetUtc() {
    std::lock_guard lock(m_mutex);
    return UtcLocked();
}

int64_t CSimulatedAppliance::GetZoneCorrectionUs(int64_t utc) {
    std::lock_guard lock(m_mutex);
    return ZoneLocked(utc);
}

int CSimulatedAppliance::GetSyncSource() {
    std::lock_guard lock(m_mutex);
    return m_scenario.syncSource;
}

bool CSimulatedAppliance::IsSynced() {
    std::lock_guard lock(m_mutex);
    return m_scenario.synced;
}

// Changes only what the two queries above answer; nothing is posted, so sessions find out by
// asking.
void CSimulatedAppliance::SetSync(int source, bool synced) {
    std::lock_guard lock(m_mutex);
    m_scenario.syncSource = source;
    m_scenario.synced = synced;
}

// Scripted items are taken once and in order, so a time at or before one already reached reports
// none of them again.
void CSimulatedAppliance::RunUntil(int64_t utc) {
    std::lock_guard lock(m_mutex);
    RunUntilLocked(utc);
}

// The result may lie in the past when something is due but not yet reported, so callers must allow
// for a negative wait.
std::optional<int64_t> CSimulatedAppliance::NextDueUtc() {
    std::lock_guard lock(m_mutex);
    std::optional<int64_t> due;
    if (m_nextTraffic < m_scenario.traffic.size()) {
        due = m_startUtc + m_scenario.traffic[m_nextTraffic].atUs;
    }
    if (m_laps) {
        if (const std::optional<int64_t> lap = m_laps->NextUtc(); lap && (!due || *lap < *due)) {
            due = lap;
        }
    }
    return due;
}

void CSimulatedAppliance::RunUntilLocked(int64_t utc) {
    const auto& traffic = m_scenario.traffic;
    while (true) {
        const bool trafficDue =
            m_nextTraffic < traffic.size() && m_startUtc + traffic[m_nextTraffic].atUs <= utc;
        const bool lapDue = m_laps && m_laps->IsDue(utc);
        if (!trafficDue && !lapDue) {
            break;
        }
        // Scripted traffic before a lap of the same time.
        if (trafficDue) {
            // The index moves on before the item is handled, as each of the branches below leaves
            // by continue and would otherwise meet the same item again.
            const SimulatorScenario::Traffic& item = traffic[m_nextTraffic++];
            // An item is a drop, a plug change or an event, tested in that order; one that is
            // neither of the first two must have its event set, because it is dereferenced without
            // a test.
            if (item.dropState != 0) {
                DropLocked(item.dropState);
                continue;
            }
            if (item.plugged) {
                PlugLocked(item.plugDeviceId, *item.plugged);
                continue;
            }
            SdkEvent event = *item.event;
            // The event carries the time it happened, which may be earlier than the time of its
            // report; without one of its own it happened when reported.
            const int64_t at = m_startUtc + item.happenedUs.value_or(item.atUs);
            SetEventTimes(event, at, at + ZoneLocked(at));
            if (SdkPassing* passing = std::get_if<SdkPassing>(&event)) {
                const std::pair<int32_t, uint32_t> crossing{passing->loopId, passing->transponder};
                // A live passing takes a new number and is remembered by loop and transponder. If
                // it got 41, and another transponder's passing 42, a correction for the first
                // still names 41. Numbers start at 1, which leaves 0 for none. Only scripted live
                // passings are remembered here.
                if (item.change == sdk::kChangeLive) {
                    passing->passingId = m_nextPassingId++;
                    m_lastPassingIds[crossing] = passing->passingId;
                } else {
                    // A correction names the passing it corrects; one of nothing names none.
                    const auto last = m_lastPassingIds.find(crossing);
                    passing->passingId = last != m_lastPassingIds.end() ? last->second : 0;
                }
            }
            // Only what happened is resent: a correction is not a passing of its own.
            EmitLocked(std::move(event), item.change, item.change == sdk::kChangeLive);
            continue;
        }
        SdkPassing passing = m_laps->TakeNext();
        passing.localTime = passing.utcTime + ZoneLocked(passing.utcTime);
        // Generated laps, scripted passings and those given to Emit draw on one counter, so no two
        // of them share a number.
        passing.passingId = m_nextPassingId++;
        EmitLocked(passing, sdk::kChangeLive, true);
    }
}

void CSimulatedAppliance::Emit(SdkEvent event) {
    std::lock_guard lock(m_mutex);
    // An event that brings its own time keeps it, so a passing of the past can be reported now.
    if (GetSdkEventTime(event) == sdk::kNoTime) {
        const int64_t now = UtcLocked();
        SetEventTimes(event, now, now + ZoneLocked(now));
    }
    if (SdkPassing* passing = std::get_if<SdkPassing>(&event)) {
        // Whatever number the caller put in is replaced.
        passing->passingId = m_nextPassingId++;
    }
    EmitLocked(std::move(event), sdk::kChangeLive, true);
}

void CSimulatedAppliance::StartGenerator(std::chrono::milliseconds period) {
    // Stops the old thread before the new one exists. The assignment below would join it as well,
    // but only after the new thread had been started, and both would run for a while.
    StopGenerator();
    m_generator = std::jthread([this, period](std::stop_token stop) {
        // A timed wait may otherwise end up to the system's default slack (50 microseconds)
        // after the instant asked for, and each passing would be reported that much late.
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        std::mutex waitMutex;
        std::condition_variable_any wake;
        while (!stop.stop_requested()) {
            // The lock is taken separately for each of these calls and not held during the wait,
            // so sessions can work between them.
            RunUntil(GetUtc());
            // Traffic is reported at its instant, as a real appliance reports a passing at
            // once, rather than up to a period late.
            std::chrono::microseconds wait = period;
            if (const std::optional<int64_t> due = NextDueUtc()) {
                // Never negative, since the instant may pass between the two calls, and never
                // above the period, so that a moved clock is noticed. With a period of 100 ms and
                // a passing due in 250 ms it waits 100, 100 and then about 50 ms.
                wait = std::clamp(std::chrono::microseconds(*due - GetUtc()),
                                  std::chrono::microseconds(0), std::chrono::microseconds(period));
            }
            std::unique_lock lock(waitMutex);
            // The condition is never true, so the wait ends by its time or by a stop request,
            // which wakes it at once instead of letting the period run out. The mutex guards no
            // data; the wait merely requires one.
            wake.wait_for(lock, stop, wait, [] { return false; });
        }
    });
}

// Does nothing when no thread runs. It must not be called with m_mutex held: the thread may be
// waiting for that mutex, and the join would never return.
void CSimulatedAppliance::StopGenerator() {
    if (m_generator.joinable()) {
        m_generator.request_stop();
        m_generator.join();
    }
}
