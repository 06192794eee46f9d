/*
 * Keeps a client's mirror of the decoder manager's state and passes its changes to observers.
 * Server messages enter through HandleMessage, which reads each into the mirror or a temporary and
 * then notifies. Requests go the other way, through SendPayload or SendRequest to the owning
 * module's kernel call. Port and decoder edits, chosen historical passings and two-way requests
 * are collected first and leave together in CommitChanges. The ping box, appliance and terminal
 * maps own raw pointers, so whatever observers received from them dies with removal, a terminal
 * list refresh or Reset.
 */
#include "core/comm/DMComm.h"

#include "core/comm/CommMessages.h"
#include "core/foundation/TextFunctions.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"
#include "core/model/Base2WayPassing.h"
#include "core/model/BasePassing.h"
#include "core/model/DMCommObserver.h"
#include "core/model/DMLoopTrigger.h"
#include "core/model/DMPingBox.h"
#include "core/model/DMStatus.h"
#include "core/model/IOTerminal.h"
#include "core/model/KTXAppliance.h"
#include "core/model/RecordMessages.h"

#include <algorithm>
#include <utility>

using namespace DecoderManagerMessageIds;

namespace {

constexpr uint16_t kDecoderManagerModule = 3;
// Link id of a decoder that has no port; OpenDecoderPort acts only on decoders carrying this
// value.
constexpr uint32_t kNoPort = 0xFFFFFFFF;
// The smallest wire forms, for capping counts by the bytes left.
constexpr uint32_t kPassingWireSize = 4 + CBasePassing::kPackedSize - 4;
// The leading 4 bytes are the id that ReadTwoWayPassings takes before the record itself.
constexpr uint32_t kTwoWayPassingWireSize = 4 + CBase2WayPassing::kPackedSize;
// Adds up to 45 bytes, so with 90 bytes left a count of 3 (135 bytes) is refused and a count of 2
// is still tried.
constexpr uint32_t kPingBoxMinSize = 4 + 4 + 3 * 8 + 3 * 2 + 1 + 4 + 2;
// 17 bytes, the first 8 being the 64-bit id that ReadApplianceRecord takes first.
constexpr uint32_t kApplianceMinSize = 8 + 4 + 4 + 1;
constexpr uint32_t kTerminalMinSize = 4 + 4 + 4;

}  // namespace

CDMComm::CDMComm(CBaseModule* owner, int32_t clientKind)
    : m_owner(owner),
      m_clientKind(clientKind),
      m_binding(kDecoderManagerModule),
      m_ports(owner, this),
      m_decoders(owner, this) {}

// Observers are released before the records are deleted, because notifications have handed them
// raw pointers into these maps.
CDMComm::~CDMComm() {
    m_observers.ReleaseAll(static_cast<CDMCommInterface*>(this));
    ClearRecords();
}

// Deletes the objects first and empties each map afterwards. Between the two steps a map holds
// dead pointers, so nothing may look anything up until its RemoveAll has run.
void CDMComm::ClearRecords() {
    for (CDMPingBox* box = m_pingBoxes.GetFirst(); box != nullptr; box = m_pingBoxes.GetNext()) {
        delete box;
    }
    m_pingBoxes.RemoveAll();
    for (CIOTerminal* t = m_terminals.GetFirst(); t != nullptr; t = m_terminals.GetNext()) {
        delete t;
    }
    m_terminals.RemoveAll();
    for (CKTXAppliance* a = m_appliances.GetFirst(); a != nullptr; a = m_appliances.GetNext()) {
        delete a;
    }
    m_appliances.RemoveAll();
}

std::unique_ptr<CMessage> CDMComm::NewMessage(uint16_t id) {
    return m_binding.NewMessage(id);
}

void CDMComm::ForEachObserver(const std::function<void(CDMCommObserver&)>& call) {
    m_observers.ForEach([&call](CDMCommObserver* observer) { call(*observer); });
}

void CDMComm::AddObserver(CDMCommObserver* observer) {
    m_observers.Add(observer);
}

void CDMComm::RemoveObserver(CDMCommObserver* observer) {
    m_observers.Remove(observer);
}

// Takes ownership of the message. A null message gives false here, which is why SendRequest can
// pass on the result of NewMessage unchecked. True means only that the kernel call returned
// non-zero, not that the server has carried anything out.
bool CDMComm::SendMessage(std::unique_ptr<CMessage> message) {
    if (!message || m_owner == nullptr) {
        return false;
    }
    return m_owner->KernelSendMessage(std::move(message)) != 0;
}

bool CDMComm::SendRequest(uint16_t id) {
    return SendMessage(NewMessage(id));
}

template <typename Payload>
bool CDMComm::SendPayload(uint16_t id, const Payload& payload) {
    std::unique_ptr<CMessage> message = NewMessage(id);
    // WriteTo needs a real message to write into, so this check cannot be left to SendMessage as
    // SendRequest does.
    if (!message) {
        return false;
    }
    payload.WriteTo(*message);
    return SendMessage(std::move(message));
}

// Link changes

void CDMComm::OnServerConnection(uint16_t moduleId, uint32_t processId, uint64_t computerId,
                                 bool connected) {
    // The binding decides what the event means for this client, and the flags are handled in a
    // fixed order. When one server replaces another, the old one is told and its mirror emptied
    // before the greeting goes out, so records of the two never mix.
    const CServerBinding::Change change =
        m_binding.OnServerConnection(moduleId, processId, computerId, connected);
    if (change.dropOld) {
        // Addressed with the old process and computer carried in the change, not with the
        // binding's current target.
        SendMessage(m_binding.NewMessageTo(VDM_Disconnect, change.oldProcess, change.oldComputer));
        Reset(false);
    }
    // The server's answer comes back under the same id, VDM_Connect, and OnConnectReply then asks
    // for the lists.
    if (change.bound) {
        VdmConnect hello;
        hello.clientKind = m_clientKind;
        SendPayload(VDM_Connect, hello);
    }
    // With the server gone and none replacing it, the computer list is requested as well, which
    // the dropOld branch does not do.
    if (change.lost) {
        Reset(true);
    }
}

// Everything is cleared before observers hear of it, so one that queries this object inside
// OnDisconnected finds the empty state. Pointers to ping boxes, appliances and terminals they
// received earlier are already deleted by then and must not be touched in the callback.
void CDMComm::Reset(bool askKernel) {
    m_ports.ClearPorts();
    m_decoders.ClearDecoders();
    ClearRecords();
    m_connected = false;
    m_connectValue = 0;
    m_timebase = VdmTimebase();
    m_connectionState = 0;
    // This one setting outlives the connection: it is saved, the rest of the appliance state
    // returns to its defaults, and it is put back.
    const int32_t allow = m_applianceState.allowServerChanges;
    m_applianceState = VdmApplianceState();
    m_applianceState.allowServerChanges = allow;
    Notify([](CDMCommObserver& o) { o.OnDisconnected(); });
    if (askKernel) {
        SendMessage(CServerBinding::NewComputerListRequest());
    }
}

// A reply that cannot be read leaves the client unconnected and requests nothing. Otherwise the
// requests go out first and observers are told afterwards. OnConnected therefore does not promise
// filled lists; those are announced by their own callbacks as the replies pass through
// HandleMessage.
void CDMComm::OnConnectReply(CMessage& message) {
    VdmConnectReply reply;
    if (!reply.ReadFrom(message)) {
        return;
    }
    m_connectValue = reply.value;
    m_ports.RequestPorts();
    m_decoders.RequestDecoders();
    // These ids serve for both directions: sent without a payload they ask, and the answer arrives
    // in HandleMessage under the same id.
    for (uint16_t id : {VDM_GetPingBoxes, VDM_HistoricalPassings, VDM_GetAppliances,
                        VDM_ApplianceState, VDM_ConnectionState, VDM_GetIOTerminals}) {
        SendRequest(id);
    }
    m_connected = true;
    Notify([](CDMCommObserver& o) { o.OnConnected(); });
}

// Messages

int CDMComm::HandleMessage(CMessage& message) {
    // Cases that end in break reach the failure check at the bottom, while those that return 0
    // skip it. A new case that reads the message itself should break, or a refused message goes
    // unlogged. The result is 0 on every path.
    switch (message.GetId()) {
        case VDM_Connect:
            OnConnectReply(message);
            break;
        case VDM_Disconnect:
            // Only a bound client reacts, so a disconnect arriving without a server neither clears
            // the mirror again nor repeats OnDisconnected.
            if (m_binding.IsBound()) {
                m_binding.Reset();
                Reset(true);
            }
            break;
        case VDM_VersionRefused:
            Notify([](CDMCommObserver& o) { o.OnVersionRefused(); });
            break;
        case VDM_PortList:
        case VDM_PortAdded:
        case VDM_PortChanged:
        case VDM_ClosePort:
            m_ports.HandleMessage(message);
            return 0;
        case VDM_GetDecoders:
            // The decoder list must read first: the timebase that ReadDecoders takes lies behind
            // the decoders in the same message, and reading continues from where the list stopped.
            m_decoders.HandleMessage(message);
            if (message.Failed()) {
                return 0;  // the list reported it
            }
            ReadDecoders(message);
            break;
        case VDM_DecoderAdded:
        case VDM_DecoderChanged:
        case VDM_DecoderStateChanged:
            m_decoders.HandleMessage(message);
            return 0;
        case VDM_DecoderStatusSample:
            ReadStatusSample(message);
            break;
        case VDM_DecoderDisplay: {
            VdmDecoderDisplay display;
            if (display.ReadFrom(message)) {
                Notify([&](CDMCommObserver& o) { o.OnDecoderDisplay(display.decoderId, display.picture); });
            }
            break;
        }
        case VDM_SetDecoderTimebase:
            m_timebase.ReadFrom(message);
            break;
        case VDM_Passings:
            ReadPassings(message);
            break;
        case VDM_HistoricalPassings:
            ReadHistoricalPassings(message);
            break;
        case VDM_TwoWayPassings:
            ReadTwoWayPassings(message);
            break;
        case VDM_SinglePassing:
            ReadSinglePassing(message);
            break;
        case VDM_IncompatibleTransponders: {
            VdmTransponders list;
            if (list.ReadFrom(message)) {
                Notify([&](CDMCommObserver& o) { o.OnIncompatibleTransponders(list.transponders); });
            }
            break;
        }
        case VDM_LoopTrigger:
            ReadLoopTrigger(message);
            break;
        case VDM_GetPingBoxes:
            ReadPingBoxes(message);
            break;
        case VDM_PingBoxAdded:
            ReadPingBox(message, false);
            break;
        case VDM_PingBoxChanged:
            ReadPingBox(message, true);
            break;
        case VDM_Message0x0054: {
            VdmMessage0x0054 m;
            if (m.ReadFrom(message)) {
                Notify([&](CDMCommObserver& o) { o.OnMessage0x0054(m.a, m.b, m.c); });
            }
            break;
        }
        case VDM_Message0x005A: {
            VdmMessage0x005A m;
            if (m.ReadFrom(message)) {
                Notify([&](CDMCommObserver& o) { o.OnMessage0x005A(m); });
            }
            break;
        }
        case VDM_Message0x005B: {
            VdmMessage0x005B m;
            if (m.ReadFrom(message)) {
                Notify([&](CDMCommObserver& o) { o.OnMessage0x005B(m); });
            }
            break;
        }
        case VDM_TwoWayMessageStatus:
            ReadTwoWayStatus(message);
            break;
        case VDM_Message0x0112: {
            VdmMessage0x0112 m;
            if (m.ReadFrom(message)) {
                Notify([&](CDMCommObserver& o) { o.OnMessage0x0112(m.value8, m.value32); });
            }
            break;
        }
        case VDM_Message0x0113: {
            VdmMessage0x0113 m;
            if (m.ReadFrom(message)) {
                Notify([&](CDMCommObserver& o) { o.OnMessage0x0113(m.value32, m.value64); });
            }
            break;
        }
        case VDM_ApplianceState: {
            VdmApplianceState state;
            if (state.ReadFrom(message)) {
                // The appliance's password is the operator's to type: a server that still sends
                // it has it neither kept here nor handed to any window.
                state.password.clear();
                // The state is moved into the member, so the callback below has to read the kept
                // record and not the emptied local one.
                m_applianceState = std::move(state);
                const VdmApplianceState& s = m_applianceState;
                Notify([&s](CDMCommObserver& o) {
                    o.OnApplianceState(s.hostName, s.hostAddress, s.userName, s.password,
                                       s.connected, s.mac, s.allowServerChanges);
                });
            }
            break;
        }
        case VDM_GetAppliances:
            ReadAppliances(message);
            break;
        case VDM_ApplianceAdded:
            ReadAppliance(message, false);
            break;
        case VDM_ApplianceChanged:
            ReadAppliance(message, true);
            break;
        case VDM_ApplianceRemoved:
            ReadApplianceRemoved(message);
            break;
        case VDM_ConnectionState: {
            VdmValue state;
            if (state.ReadFrom(message)) {
                m_connectionState = static_cast<uint32_t>(state.value);
                Notify([this](CDMCommObserver& o) { o.OnConnectionState(m_connectionState); });
            }
            break;
        }
        case VDM_MasterState: {
            VdmValue state;
            if (state.ReadFrom(message)) {
                m_masterState = state.value;
                Notify([this](CDMCommObserver& o) { o.OnMasterState(m_masterState); });
            }
            break;
        }
        case VDM_SystemSetupPicture: {
            VdmBytes picture;
            if (picture.ReadFrom(message)) {
                Notify([&](CDMCommObserver& o) { o.OnSystemSetupPicture(picture.bytes); });
            }
            break;
        }
        case VDM_OperatorNotice: {
            VdmText notice;
            if (notice.ReadFrom(message)) {
                Notify([&](CDMCommObserver& o) { o.OnOperatorNotice(notice.text); });
            }
            break;
        }
        case VDM_ApplianceCompetitors:
            ReadApplianceCompetitors(message);
            break;
        case VDM_TranspondersWritten: {
            VdmValue result;
            if (result.ReadFrom(message)) {
                Notify([&](CDMCommObserver& o) { o.OnTranspondersWritten(result.value); });
            }
            break;
        }
        case VDM_GetIOEvents: {
            VdmIOEvents events;
            if (events.ReadFrom(message)) {
                Notify([&](CDMCommObserver& o) {
                    o.OnIOEvents(events.terminalId, events.channel, events.events);
                });
            }
            break;
        }
        case VDM_GetIOTerminals:
            ReadIOTerminals(message);
            break;
        case VDM_IOTerminalAdded:
            ReadIOTerminal(message, false);
            break;
        case VDM_IOTerminalChanged:
            ReadIOTerminal(message, true);
            break;
        case VDM_IOTerminalRemoved:
            ReadIOTerminalRemoved(message);
            break;
        default:
            ReportUnhandledMessage(message);
            return 0;
    }
    // The readers return silently when a message turns out short or malformed and rely on this
    // single check to log it.
    if (message.Failed()) {
        LogRefusedMessage(m_owner, message, "decoder manager");
    }
    return 0;
}

// Reads into a local first, so a bad timebase leaves the previous one in force. Observers are
// notified either way, because the decoders themselves were already taken over by the list.
void CDMComm::ReadDecoders(CMessage& message) {
    VdmTimebase timebase;
    if (timebase.ReadFrom(message)) {
        m_timebase = std::move(timebase);
    }
    Notify([](CDMCommObserver& o) { o.OnDecodersRefreshed(); });
}

void CDMComm::ReadStatusSample(CMessage& message) {
    CDMStatus sample;
    sample.Read(message);
    if (message.Failed()) {
        return;
    }
    // Stored before the notification, so an observer that looks at the decoder finds the sample
    // already included. The pointer passed on is to a local and is valid only during the call.
    m_decoders.AddStatus(sample);
    Notify([&sample](CDMCommObserver& o) { o.OnDecoderStatusSample(&sample); });
}

void CDMComm::ReadPassings(CMessage& message) {
    uint32_t header = 0;
    uint32_t count = 0;
    // Read only to move past it; the count follows.
    message.GetUInt32(header);
    if (!ReadCappedCount(message, count, kPassingWireSize)) {
        return;
    }
    // The batch's storage is kept from one batch to the next: batches come by the thousand.
    std::vector<CBasePassing> passings = std::move(m_passingBatch);
    // Clearing keeps the capacity, so reserve allocates only when this batch outgrows the buffer.
    // As the buffer was moved into a local, a batch handled from inside an observer's callback
    // would use storage of its own and not disturb the one being delivered.
    passings.clear();
    passings.reserve(count);
    bool whole = true;
    for (uint32_t i = 0; i < count && whole; ++i) {
        uint32_t id = 0;
        message.GetUInt32(id);
        CBasePassing& passing = passings.emplace_back(id);
        passing.Serialize(message, true);
        passing.ComputeTimeOfDay(true);
        // One unreadable passing drops the whole batch. The loop ends through this flag and not by
        // returning, so that the buffer is still handed back to m_passingBatch below.
        whole = !message.Failed();
    }
    if (whole) {
        Notify([&passings](CDMCommObserver& o) { o.OnPassings(passings); });
    }
    passings.clear();
    m_passingBatch = std::move(passings);
}

void CDMComm::ReadSinglePassing(CMessage& message) {
    uint32_t id = 0;
    message.GetUInt32(id);
    CBasePassing passing(id);
    passing.Serialize(message, true);
    if (message.Failed()) {
        return;
    }
    passing.ComputeTimeOfDay(true);
    // The passing lives on this stack frame, so observers must copy what they want to keep.
    Notify([&passing](CDMCommObserver& o) { o.OnSinglePassing(&passing); });
}

void CDMComm::ReadHistoricalPassings(CMessage& message) {
    uint32_t count = 0;
    if (!ReadCappedCount(message, count, kPassingWireSize)) {
        return;
    }
    // Built apart from m_historical, so a message that fails halfway leaves the earlier list and
    // the choices made from it untouched. Each passing has its own allocation, which keeps its
    // address steady when the vector changes; ChooseHistoricalPassing identifies passings by that
    // address.
    std::vector<std::unique_ptr<CBasePassing>> read;
    read.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        message.GetUInt32(id);
        auto passing = std::make_unique<CBasePassing>(id);
        passing->Serialize(message, true);
        if (message.Failed()) {
            return;
        }
        passing->ComputeTimeOfDay(true);
        read.push_back(std::move(passing));
    }
    m_historical = std::move(read);
    // The choices came from the list just replaced, so they are dropped with it and no longer go
    // out with the next commit.
    m_chosen.clear();
    // An empty list is told too: a window listing the held-back passings must lose its rows.
    Notify([](CDMCommObserver& o) { o.OnHistoricalPassings(); });
}

void CDMComm::ReadTwoWayPassings(CMessage& message) {
    uint32_t ignored = 0;
    uint32_t count = 0;
    // Read only to reach the count behind it.
    message.GetUInt32(ignored);
    if (!ReadCappedCount(message, count, kTwoWayPassingWireSize)) {
        return;
    }
    std::vector<CBase2WayPassing> passings;
    passings.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        message.GetUInt32(id);
        CBase2WayPassing& passing = passings.emplace_back(id);
        passing.Serialize(message, true);
        // As with the other passing lists, one bad entry means that observers get none of them.
        if (message.Failed()) {
            return;
        }
        passing.ComputeTimeOfDay(true);
    }
    Notify([&passings](CDMCommObserver& o) { o.OnTwoWayPassings(passings); });
}

void CDMComm::ReadLoopTrigger(CMessage& message) {
    CDMLoopTrigger trigger;
    trigger.Serialize(message, true);
    if (!message.Failed()) {
        Notify([&trigger](CDMCommObserver& o) { o.OnLoopTrigger(&trigger); });
    }
}

void CDMComm::ReadTwoWayStatus(CMessage& message) {
    CDM2WayMessage status;
    status.Read(message);
    if (!message.Failed()) {
        Notify([&status](CDMCommObserver& o) { o.OnTwoWayMessageStatus(&status); });
    }
}

void CDMComm::ReadApplianceCompetitors(CMessage& message) {
    VdmApplianceCompetitors list;
    if (!list.ReadFrom(message)) {
        return;
    }
    std::vector<std::string> lines;
    lines.reserve(list.competitors.size());
    for (const ApplianceCompetitor& competitor : list.competitors) {
        lines.push_back(competitor.FormatLine());
    }
    Notify([&lines](CDMCommObserver& o) { o.OnApplianceCompetitors(lines); });
}

// Ping boxes

std::string CDMComm::PingBoxKey(const std::string& name, uint32_t deviceNumber) {
    // Name and device number together form the key, so boxes that share a name stay apart if their
    // numbers differ. ReadPingBoxes and ReadPingBox must both build it here, or a change would
    // miss the stored box.
    return name + FormatDeviceMac(deviceNumber, true);
}

// Merges the list into the map: known boxes are updated, new ones added, and boxes the message
// does not mention stay. Those read before a failure are kept too, and observers are notified in
// every case. The count is signed here; zero or a negative value simply reads nothing.
void CDMComm::ReadPingBoxes(CMessage& message) {
    int32_t count = 0;
    message.GetInt32(count);
    const uint32_t left = message.GetLength() - message.GetPosition();
    // The product is taken in 64 bits because 32 would wrap: 95443718 boxes of 45 bytes would come
    // out as 14 and pass the check.
    if (!message.Failed() && count > 0 &&
        static_cast<uint64_t>(count) * kPingBoxMinSize > left) {
        CPayloadReader::FailRead(message);
    }
    for (int32_t i = 0; i < count && !message.Failed(); ++i) {
        std::string name;
        message.GetString(name);
        auto box = std::make_unique<CDMPingBox>(name);
        box->Read(message);
        if (message.Failed()) {
            break;
        }
        const std::string key = PingBoxKey(name, box->GetDeviceNumber());
        // A known box is overwritten in place, not replaced, so pointers that observers already
        // hold stay valid.
        if (CDMPingBox* held = m_pingBoxes.Lookup(key)) {
            *held = *box;
        } else {
            // From here the map owns the box, and ClearRecords deletes it.
            m_pingBoxes.SetAt(key, box.release());
        }
    }
    Notify([](CDMCommObserver& o) { o.OnPingBoxesRefreshed(); });
}

void CDMComm::ReadPingBox(CMessage& message, bool changed) {
    std::string name;
    message.GetString(name);
    // The key needs the device number, which is also the first field of the record. It is read
    // ahead, and the position is set back so that the box's own Read starts at the beginning of
    // its fields. The name stays consumed.
    const uint32_t body = message.GetPosition();
    uint32_t deviceNumber = 0;
    message.GetUInt32(deviceNumber);
    if (message.Failed()) {
        return;
    }
    message.SetPosition(body);
    const std::string key = PingBoxKey(name, deviceNumber);
    CDMPingBox* held = m_pingBoxes.Lookup(key);
    if (changed) {
        // A change for a box that is not in the map is dropped, not turned into an addition.
        if (held == nullptr) {
            return;
        }
        held->Read(message);
        if (!message.Failed()) {
            Notify([held](CDMCommObserver& o) { o.OnPingBoxChanged(held); });
        }
        return;
    }
    auto box = std::make_unique<CDMPingBox>(name);
    box->Read(message);
    if (message.Failed()) {
        return;
    }
    // Adding a box that is already held updates the same object and still reports it as added, so
    // observers may get OnPingBoxAdded more than once for one pointer.
    CDMPingBox* stored = held;
    if (stored != nullptr) {
        *stored = *box;
    } else {
        stored = box.release();
        m_pingBoxes.SetAt(key, stored);
    }
    Notify([stored](CDMCommObserver& o) { o.OnPingBoxAdded(stored); });
}

// Appends to the caller's vector without clearing it. Several boxes can match, since the key also
// includes the name. The map keeps ownership of what is returned.
void CDMComm::FindPingBoxes(uint32_t deviceNumber, bool onlyFlagged,
                            std::vector<CDMPingBox*>& out) {
    // GetNext takes no position, so the map itself remembers where the walk stands; do not start
    // another walk over the same map inside this loop.
    for (CDMPingBox* box = m_pingBoxes.GetFirst(); box != nullptr; box = m_pingBoxes.GetNext()) {
        if (box->GetDeviceNumber() == deviceNumber && (!onlyFlagged || box->GetByte3() != 0)) {
            out.push_back(box);
        }
    }
}

// Appliances

std::vector<CKTXAppliance*> CDMComm::GetAppliances() {
    // The vector is a snapshot, but the appliances still belong to the map. The pointers last
    // until VDM_ApplianceRemoved or a Reset.
    std::vector<CKTXAppliance*> appliances;
    for (CKTXAppliance* a = m_appliances.GetFirst(); a != nullptr; a = m_appliances.GetNext()) {
        appliances.push_back(a);
    }
    return appliances;
}

std::vector<CIOTerminal*> CDMComm::GetIOTerminalList() {
    std::vector<CIOTerminal*> terminals;
    for (CIOTerminal* t = m_terminals.GetFirst(); t != nullptr; t = m_terminals.GetNext()) {
        terminals.push_back(t);
    }
    return terminals;
}

// Finds or creates the appliance for the id at the reading position. A known one is updated in
// place, so its pointer stays the same; a new one enters the map only after its record has been
// read whole. Null means that the read failed, and added has a meaning only when the result is not
// null.
CKTXAppliance* CDMComm::ReadApplianceRecord(CMessage& message, bool& added) {
    int64_t id = 0;
    message.GetInt64(id);
    if (message.Failed()) {
        return nullptr;
    }
    if (CKTXAppliance* held = m_appliances.Lookup(id)) {
        held->Read(message);
        added = false;
        return message.Failed() ? nullptr : held;
    }
    auto appliance = std::make_unique<CKTXAppliance>(id);
    appliance->Read(message);
    if (message.Failed()) {
        return nullptr;
    }
    added = true;
    // The map gets the pointer while the unique_ptr still owns it, so an exception from the
    // insertion would not leak the appliance; release follows once it is stored.
    m_appliances.SetAt(id, appliance.get());
    return appliance.release();
}

// Merges like ReadPingBoxes: appliances absent from the list stay until VDM_ApplianceRemoved names
// them. Observers are told even if the count was refused or an entry broke off the loop.
void CDMComm::ReadAppliances(CMessage& message) {
    uint32_t count = 0;
    if (ReadCappedCount(message, count, kApplianceMinSize)) {
        for (uint32_t i = 0; i < count; ++i) {
            bool added = false;
            if (ReadApplianceRecord(message, added) == nullptr) {
                break;
            }
        }
    }
    Notify([](CDMCommObserver& o) { o.OnAppliancesRefreshed(); });
}

void CDMComm::ReadAppliance(CMessage& message, bool changed) {
    if (changed) {
        int64_t id = 0;
        message.GetInt64(id);
        CKTXAppliance* held = message.Failed() ? nullptr : m_appliances.Lookup(id);
        // Covers both a failed read and an unknown id; in either case there is nothing to update
        // or report.
        if (held == nullptr) {
            return;
        }
        held->Read(message);
        if (!message.Failed()) {
            Notify([held](CDMCommObserver& o) { o.OnApplianceChanged(held); });
        }
        return;
    }
    bool added = false;
    // An addition for an id already held refreshes that appliance and is still announced as added,
    // because the flag is not consulted here.
    if (CKTXAppliance* appliance = ReadApplianceRecord(message, added)) {
        Notify([appliance](CDMCommObserver& o) { o.OnApplianceAdded(appliance); });
    }
}

void CDMComm::ReadApplianceRemoved(CMessage& message) {
    VdmApplianceRemoved removed;
    if (!removed.ReadFrom(message)) {
        return;
    }
    CKTXAppliance* held = m_appliances.Lookup(removed.applianceId);
    if (held == nullptr) {
        return;
    }
    // Observers are told while the appliance is still alive and still in the map, so they can read
    // it and look it up. It is deleted right afterwards, and they must let go of the pointer
    // before returning.
    Notify([held](CDMCommObserver& o) { o.OnApplianceRemoved(held); });
    m_appliances.RemoveKey(removed.applianceId);
    delete held;
}

// I/O terminals

CIOTerminal* CDMComm::ReadIOTerminalRecord(CMessage& message, bool& added) {
    // Works as ReadApplianceRecord does, with a 32-bit id: update in place if known, otherwise
    // insert after a complete read, and null on failure.
    int32_t id = 0;
    message.GetInt32(id);
    if (message.Failed()) {
        return nullptr;
    }
    if (CIOTerminal* held = m_terminals.Lookup(id)) {
        held->Read(message);
        added = false;
        return message.Failed() ? nullptr : held;
    }
    auto terminal = std::make_unique<CIOTerminal>();
    // The map is keyed by the signed value while the terminal stores it unsigned, so an id of -1
    // on the wire is kept there as 4294967295.
    terminal->SetId(static_cast<uint32_t>(id));
    terminal->Read(message);
    if (message.Failed()) {
        return nullptr;
    }
    added = true;
    m_terminals.SetAt(id, terminal.get());
    return terminal.release();
}

// Replaces the mirror, unlike the ping box and appliance lists, which merge. A refused count
// returns before anything is deleted, so the old terminals survive it and no refresh is announced.
void CDMComm::ReadIOTerminals(CMessage& message) {
    uint32_t count = 0;
    if (!ReadCappedCount(message, count, kTerminalMinSize)) {
        return;
    }
    // Pointers from earlier callbacks or from GetIOTerminalList die here, and observers hear of it
    // only through OnIOTerminalsRefreshed at the end.
    for (CIOTerminal* t = m_terminals.GetFirst(); t != nullptr; t = m_terminals.GetNext()) {
        delete t;
    }
    m_terminals.RemoveAll();
    for (uint32_t i = 0; i < count; ++i) {
        bool added = false;
        // A broken entry ends the list, but the terminals read before it stay and the refresh is
        // still announced.
        if (ReadIOTerminalRecord(message, added) == nullptr) {
            break;
        }
    }
    Notify([](CDMCommObserver& o) { o.OnIOTerminalsRefreshed(); });
}

void CDMComm::ReadIOTerminal(CMessage& message, bool changed) {
    if (changed) {
        int32_t id = 0;
        message.GetInt32(id);
        CIOTerminal* held = message.Failed() ? nullptr : m_terminals.Lookup(id);
        // Changes never create a terminal: an unknown id is ignored, as is one that could not be
        // read.
        if (held == nullptr) {
            return;
        }
        held->Read(message);
        if (!message.Failed()) {
            Notify([held](CDMCommObserver& o) { o.OnIOTerminalChanged(held); });
        }
        return;
    }
    bool added = false;
    if (CIOTerminal* terminal = ReadIOTerminalRecord(message, added)) {
        Notify([terminal](CDMCommObserver& o) { o.OnIOTerminalAdded(terminal); });
    }
}

void CDMComm::ReadIOTerminalRemoved(CMessage& message) {
    VdmValue removed;
    if (!removed.ReadFrom(message)) {
        return;
    }
    CIOTerminal* held = m_terminals.Lookup(removed.value);
    if (held == nullptr) {
        return;
    }
    // The same order as for appliances: notify, take out of the map, delete. The pointer is good
    // only until the callback returns.
    Notify([held](CDMCommObserver& o) { o.OnIOTerminalRemoved(held); });
    m_terminals.RemoveKey(removed.value);
    delete held;
}

// Requests

bool CDMComm::ClosePort(uint32_t portId) {
    // Needs a port known to the mirror and a bound server. True says that the request was passed
    // to the port list; the list's own outcome is not returned.
    if (FindPort(portId) == nullptr || !m_binding.IsBound()) {
        return false;
    }
    m_ports.ClosePort(portId);
    return true;
}

// Common gate for the power-off, reset, clear-memory and delete requests: the decoder must be in
// the mirror and a server bound. True does not report whether the send itself succeeded.
bool CDMComm::SendDecoderRequest(uint16_t id, uint32_t decoderId) {
    if (FindDecoder(decoderId) == nullptr || !m_binding.IsBound()) {
        return false;
    }
    m_decoders.SendDecoderRequest(id, decoderId);
    return true;
}

bool CDMComm::PowerOffDecoder(uint32_t decoderId) {
    return SendDecoderRequest(VDM_PowerOffDecoder, decoderId);
}

bool CDMComm::ResetDecoder(uint32_t decoderId) {
    return SendDecoderRequest(VDM_ResetDecoder, decoderId);
}

bool CDMComm::ClearDecoderMemory(uint32_t decoderId) {
    return SendDecoderRequest(VDM_ClearDecoderMemory, decoderId);
}

bool CDMComm::DeleteDevice(uint32_t decoderId) {
    return SendDecoderRequest(VDM_DeleteDevice, decoderId);
}

bool CDMComm::SwitchFirmware(uint32_t decoderId, int32_t slot) {
    // Sent without looking the decoder up in the mirror, so the result depends only on the
    // sending.
    return SendPayload(VDM_SwitchFirmware, VdmSwitchFirmware{{}, decoderId, slot});
}

bool CDMComm::SetDecoderDisplay(uint32_t decoderId, int32_t a, int32_t b) {
    return SendPayload(VDM_SetDecoderDisplay, VdmSetDecoderDisplay{{}, decoderId, a, b});
}

bool CDMComm::AssignDecoder(uint32_t decoderId, const DecoderAssignment& loop) {
    if (FindDecoder(decoderId) == nullptr) {
        return false;
    }
    // The decoder is named by its id and the address left empty; AssignDecoderByAddress fills the
    // same payload the other way round.
    return SendPayload(VDM_AssignDecoder, VdmAssignDecoder{{}, decoderId, {}, loop});
}

bool CDMComm::AssignDecoderByAddress(const std::string& address, const DecoderAssignment& loop) {
    // The id is set to 0xFFFFFFFF because the address identifies the decoder here, which need not
    // be in the mirror.
    return SendPayload(VDM_AssignDecoder, VdmAssignDecoder{{}, 0xFFFFFFFF, address, loop});
}

bool CDMComm::CreateQuarnet(uint32_t deviceId) {
    return SendPayload(VDM_CreateQuarnet, VdmId{{}, deviceId});
}

bool CDMComm::ConnectDecoders() {
    return SendRequest(VDM_ConnectDecoders);
}

bool CDMComm::TimelineCommand() {
    return SendRequest(VDM_TimelineCommand);
}

bool CDMComm::SetDecoderTimebase(int8_t automatic, uint32_t value, int32_t zoneValue,
                                 const std::string& zoneText) {
    return SendPayload(VDM_SetDecoderTimebase,
                       VdmTimebase{{}, automatic, value, zoneValue, zoneText});
}

bool CDMComm::ConnectAppliance(const VdmConnectAppliance& request) {
    return SendPayload(VDM_ConnectAppliance, request);
}

bool CDMComm::DisconnectAppliance() {
    return SendRequest(VDM_DisconnectAppliance);
}

bool CDMComm::ReadCompetitors() {
    return SendRequest(VDM_ReadCompetitors);
}

bool CDMComm::ReadTransponders() {
    return SendRequest(VDM_ReadTransponders);
}

bool CDMComm::WriteTransponders(const std::map<uint32_t, uint32_t>& values) {
    VdmPairs pairs;
    // The map yields each transponder once and in ascending order, and the pairs are sent in that
    // order. An empty map still sends a message, with no pairs in it.
    for (const auto& [transponder, value] : values) {
        pairs.pairs.push_back({transponder, value});
    }
    return SendPayload(VDM_WriteTransponders, pairs);
}

bool CDMComm::GetSystemSetupPicture() {
    return SendRequest(VDM_GetSystemSetupPicture);
}

bool CDMComm::GetIOTerminals() {
    return SendRequest(VDM_GetIOTerminals);
}

bool CDMComm::GetIOEvents() {
    return SendRequest(VDM_GetIOEvents);
}

bool CDMComm::SetIOEvents(const VdmIOEvents& events) {
    return SendPayload(VDM_SetIOEvents, events);
}

bool CDMComm::SendSimulatedPassing(uint32_t a, uint32_t b, uint32_t c, int32_t d) {
    return SendPayload(VDM_SimulatedPassing, VdmSimulatedPassing{{}, a, b, c, d});
}

// Mirrors and pending changes

CDMDecoder* CDMComm::GetFirstDecoder() {
    return m_decoders.GetFirst();
}

CDMDecoder* CDMComm::GetNextDecoder() {
    return m_decoders.GetNext();
}

CDMDecoder* CDMComm::GetDecoderAt(size_t index) {
    return m_decoders.GetDecoderOrder().GetAt(index);
}

CModifyDecoder* CDMComm::ModifyDecoder(uint32_t decoderId) {
    // The caller edits the returned record; the edits are sent when CommitChanges commits the
    // decoder list.
    return m_decoders.CreateModifyDecoder(decoderId);
}

bool CDMComm::OpenSerialPort(uint8_t comPort, int32_t parameter) {
    CModifyPort* port = m_ports.CreateNewPort();
    port->SetKind(CDMPort::kSerial);
    port->SetSerialPortNumber(comPort);
    port->SetPortValueD(parameter);
    port->SetPortValueA(1);
    // Taken before the commit and returned to the caller, so the result tells whether a server was
    // bound, not whether the port opened. The commit also sends every other change pending at that
    // moment, not just this port.
    const bool bound = m_binding.IsBound();
    CommitChanges();
    return bound;
}

bool CDMComm::OpenHostPort(const std::string& host, int32_t tcpPort) {
    CModifyPort* port = nullptr;
    // A host that already has a port gets that port modified, not a second one. The tcpPort
    // argument is then not applied; it counts only for a new port.
    if (const CDMPort* held = m_ports.FindPortByHost(host)) {
        port = m_ports.CreateModifyPort(held->GetId());
    } else {
        port = m_ports.CreateNewPort();
        port->SetKind(CDMPort::kTcpIpHost);
        port->SetHost(host);
        port->SetTcpPort(tcpPort);
    }
    port->SetPortValueA(1);
    const bool bound = m_binding.IsBound();
    CommitChanges();
    return bound;
}

bool CDMComm::OpenUsbPort() {
    CModifyPort* port = m_ports.CreateNewPort();
    port->SetKind(CDMPort::kUsb);
    port->SetPortValueD(1);
    port->SetPortValueA(1);
    const bool bound = m_binding.IsBound();
    CommitChanges();
    return bound;
}

int32_t CDMComm::DecoderTcpPort(int32_t decoderType) {
    // Exact types must be tested before the ranges, which would otherwise swallow them. Type 9
    // gives 5400 and type 10 gives 5403; 23 lies in the same range as 10 but gives 5409. From 48
    // upwards it is 5411, except for 240 with 5502.
    switch (decoderType) {
        case 23:
            return 5409;
        case 34:
            return 5406;
        case 240:
            return 5502;
        default:
            break;
    }
    if (decoderType < 10) {
        return 5400;
    }
    return decoderType < 48 ? 5403 : 5411;
}

bool CDMComm::OpenDecoderPort(uint32_t decoderId) {
    const CDMDecoder* decoder = FindDecoder(decoderId);
    // Refuses an unknown decoder and one that already has a link. For the others the port number
    // follows from the type, so type 34 is opened at its IP address on 5406.
    if (decoder == nullptr || decoder->GetLinkId() != kNoPort) {
        return false;
    }
    return OpenHostPort(decoder->GetIpAddressText(), DecoderTcpPort(decoder->GetType()));
}

void CDMComm::ChooseHistoricalPassing(const CBasePassing* passing) {
    // The pointer is only compared with the held addresses, not read. Null, a passing from an
    // earlier list or one already chosen matches nothing and changes nothing.
    const auto it = std::find_if(m_historical.begin(), m_historical.end(),
                                 [passing](const auto& held) { return held.get() == passing; });
    if (it == m_historical.end()) {
        return;
    }
    // Moving out leaves a null slot in m_historical, which the erase removes at once. The passing
    // itself keeps its address.
    m_chosen.push_back(std::move(*it));
    m_historical.erase(it);
}

CDM2WayMessage* CDMComm::New2WayMessage() {
    // The message belongs to the pending list. Fill it in before CommitChanges, which writes it
    // out and then clears the list, and do not use the pointer afterwards.
    return m_twoWayRequests.New();
}

// Sends all that is pending: ports first, then decoders, restored passings and two-way requests.
// With nothing chosen, no restore message is sent.
void CDMComm::CommitChanges() {
    m_ports.CommitPorts();
    m_decoders.CommitDecoders();
    if (!m_chosen.empty()) {
        VdmPairs restore;
        for (const auto& passing : m_chosen) {
            // The server keeps passings without transponder in a store of their own; the first
            // word picks the store.
            const uint32_t transponder = passing->GetTransponder();
            // Transponder 0 and kNoTransponder both count as none. A chosen passing with id 77 and
            // transponder 0 becomes the pair 0, 77; with transponder 1234 it becomes 1, 77.
            const bool none = transponder == 0 || transponder == CBasePassing::kNoTransponder;
            restore.pairs.push_back({none ? 0u : 1u, passing->GetDecoderPassingId()});
        }
        // If the send fails, the chosen passings are kept and go out again with the next commit.
        if (SendPayload(VDM_RestorePassings, restore)) {
            m_chosen.clear();
        }
    }
    CObjectVector<CDM2WayMessage>& requests = m_twoWayRequests.GetAdditions();
    for (size_t i = 0; i < requests.GetCount(); ++i) {
        // Each request travels in a message of its own, and one for which no message can be made
        // is skipped.
        if (std::unique_ptr<CMessage> message = NewMessage(VDM_TwoWayMessageRequest)) {
            requests.GetAt(i)->Write(*message);
            SendMessage(std::move(message));
        }
    }
    // Cleared whatever the sends returned, unlike the chosen passings, so a request that did not
    // get through has to be created anew.
    m_twoWayRequests.ClearAll();
}
