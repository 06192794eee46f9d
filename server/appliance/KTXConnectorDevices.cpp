// The connector's mirror of the appliance's devices, loops, Quarnets, ports and I/O terminals.
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/foundation/Clock.h"
#include "core/foundation/SystemFunctions.h"
#include "core/foundation/TextFunctions.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"
#include "server/appliance/KTXConnector.h"
#include "server/appliance/SDKDecoder.h"
#include "server/appliance/SDKKTXAppliance.h"
#include "server/appliance/SDKPort.h"
#include "server/appliance/SdkAccessors.h"

#include <charconv>
#include <type_traits>

using namespace DecoderManagerMessageIds;

namespace {

// Device types that can serve a loop. OnDevices ignores a device that is neither one of these nor
// a Quarnet, and RebuildDecoders uses the list to find decoders without a loop.
bool IsLoopDecoderType(uint32_t type) {
    return type == 49 || type == 51 || type == 52 || type == 55;
}

// The two overloads give loops and base stations one common test, although the state is kept in a
// different bit for each. ApplyDecoderChanges and DeleteUnconnected rely on this to treat both
// alike.
bool IsPresent(const SdkLoop& loop) {
    return GetSdkBit(loop.state, SdkLoop::kPresentBit);
}
bool IsPresent(const SdkRfBaseStation& baseStation) {
    return GetSdkBit(baseStation.state, SdkRfBaseStation::kOnlineBit);
}

// A decimal user-data value; 0 when it is none.
int32_t ReadNumber(const std::string& text) {
    // Stays 0 when the text is empty, not numeric or out of range. A minus sign is accepted, so
    // "-1", the mark for a decoder without a device number, comes back as -1.
    int32_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// m_decoders holds three sorts of entry in one map: loop decoders under the loop id, unassigned
// devices under their device number, and Quarnets under the base station id plus this offset.
// Without the offset, loop 3 and base station 3 would share a key.
uint32_t QuarnetKey(int32_t baseStationId) {
    return static_cast<uint32_t>(baseStationId) + CSDKDecoder::kQuarnetKeyOffset;
}

void WriteIoTerminal(CMessage& message, const SdkIoTerminal& terminal) {
    message.PutInt32(terminal.id)
        .PutString(GetSdkText(terminal.name))
        .PutString(GetSdkText(terminal.description));
}

}  // namespace

// A missing value and a failed lookup both come back as empty text, which ReadNumber turns into 0.
// Callers that must tell a missing key from a stored one ask the SDK directly, as
// OnRfBaseStationGroups does.
std::string CKTXConnector::GetUserData(SdkList list, int64_t id, const std::string& key) {
    std::string value;
    if (m_sdk == nullptr || !m_sdk->GetUserData(m_applianceHandle, list, id, key, value)) {
        value.clear();
    }
    return value;
}

const SdkDevice* CKTXConnector::FindDevice(uint64_t id) {
    return FindObject<SdkDevice>(SdkList::kDevice, static_cast<int64_t>(id));
}

const SdkDevice* CKTXConnector::FindDeviceByNumber(uint32_t deviceNumber) {
    return FindDeviceWhere([deviceNumber](const SdkDevice& device) {
        return GetDeviceNumber(device) == deviceNumber;
    });
}

const SdkDevice* CKTXConnector::FindDeviceByLoop(int32_t loopId) {
    return FindDeviceWhere([loopId](const SdkDevice& device) { return device.loopId == loopId; });
}

const SdkDevice* CKTXConnector::FindDeviceByBaseStation(int32_t baseStationId) {
    return FindDeviceWhere(
        [baseStationId](const SdkDevice& device) { return device.baseStationId == baseStationId; });
}

const SdkDevice* CKTXConnector::FindDeviceByAddress(const std::string& address) {
    if (m_sdk == nullptr) {
        return nullptr;
    }
    const uint32_t ip = m_sdk->StringToIpAddress(address);
    // No address (an assignment by decoder key carries none) is no device's: compared as 0 it
    // would find every device without a second address.
    if (ip == 0) {
        return nullptr;
    }
    return FindDeviceWhere([ip](const SdkDevice& device) {
        return device.ipAddress == ip || device.secondIpAddress == ip;
    });
}

// Walks the device list and returns the first match, or null when there is none or no appliance is
// open. GetNext is given no position, so the SDK keeps the place in the list itself; a predicate
// must not start another walk over the devices.
const SdkDevice* CKTXConnector::FindDeviceWhere(
    const std::function<bool(const SdkDevice&)>& matches) {
    if (m_sdk == nullptr || m_applianceHandle == 0) {
        return nullptr;
    }
    for (const SdkObject* object = m_sdk->GetHead(m_applianceHandle, SdkList::kDevice);
         object != nullptr; object = m_sdk->GetNext(m_applianceHandle, SdkList::kDevice)) {
        const auto* device = SdkAs<SdkDevice>(object);
        if (device != nullptr && matches(*device)) {
            return device;
        }
    }
    return nullptr;
}

CSDKDecoder* CKTXConnector::FindDecoder(uint32_t key) {
    const auto it = m_decoders.find(key);
    return it == m_decoders.end() ? nullptr : it->second.get();
}

// Compares the host as plain text, so a host name and the numeric address of the same machine
// count as two different ports.
CSDKPort* CKTXConnector::FindPortByHost(const std::string& host) {
    for (const auto& [id, port] : m_ports) {
        if (port->GetHost() == host) {
            return port.get();
        }
    }
    return nullptr;
}

// Takes the next id from the counter and stores either the host text or, when that is empty, the
// numeric address. Callers look for an existing port first, since nothing here checks for a
// duplicate.
CSDKPort& CKTXConnector::AddPort(uint32_t address, const std::string& host, uint16_t tcpPort) {
    auto port = std::make_unique<CSDKPort>(m_nextPortId++);
    if (host.empty()) {
        port->SetAddress(address, tcpPort);
    } else {
        port->SetHost(host, tcpPort);
    }
    return InsertPort(std::move(port));
}

CSDKPort& CKTXConnector::InsertPort(std::unique_ptr<CSDKPort> port) {
    // The reference is taken before the pointer is moved into the map. It stays valid because the
    // move transfers ownership and leaves the port itself where it is.
    CSDKPort& added = *port;
    m_ports[added.GetId()] = std::move(port);
    std::unique_ptr<CMessage> message = NewMessage(VDM_PortAdded);
    added.Write(*message);
    Broadcast(*message);
    return added;
}

// Returns the entry under the device number or creates one from the device alone. A device at sync
// level 0 gets no new decoder, though an existing one is still returned. Announcing a new decoder
// is left to the caller.
CSDKDecoder* CKTXConnector::GetDecoderForDevice(const SdkDevice& device) {
    const uint32_t key = GetDeviceNumber(device);
    if (CSDKDecoder* existing = FindDecoder(key)) {
        return existing;
    }
    if (GetSyncLevel(device) == 0) {
        return nullptr;
    }
    auto decoder = std::make_unique<CSDKDecoder>(Module());
    decoder->Init(device, nullptr, nullptr, nullptr);
    CSDKDecoder* added = decoder.get();
    m_decoders[key] = std::move(decoder);
    return added;
}

// A loop decoder needs both a loop marked present and a device assigned to it; without either the
// result is null and nothing is stored. The presence test applies to creation only, so a known
// decoder is found even after its loop has gone.
CSDKDecoder* CKTXConnector::GetDecoderForLoop(const SdkLoop& loop) {
    const auto key = static_cast<uint32_t>(loop.id);
    if (CSDKDecoder* existing = FindDecoder(key)) {
        return existing;
    }
    if (!IsPresent(loop)) {
        return nullptr;
    }
    const SdkDevice* device = FindDeviceByLoop(loop.id);
    if (device == nullptr) {
        return nullptr;
    }
    auto decoder = std::make_unique<CSDKDecoder>(Module());
    decoder->Init(*device, &loop, nullptr, nullptr);
    CSDKDecoder* added = decoder.get();
    m_decoders[key] = std::move(decoder);
    return added;
}

CSDKDecoder* CKTXConnector::GetDecoderForQuarnet(const SdkRfBaseStation& baseStation) {
    const uint32_t key = QuarnetKey(baseStation.id);
    if (CSDKDecoder* existing = FindDecoder(key)) {
        return existing;
    }
    const SdkDevice* found = FindDeviceByBaseStation(baseStation.id);
    if (found == nullptr) {
        return nullptr;
    }
    // Copied because the group lookup below is another SDK call, and the pointer found above need
    // not outlive it. Init then works on a stable device record.
    const SdkDevice device = *found;
    const auto* group =
        FindObject<SdkRfBaseStationGroup>(SdkList::kRfBaseStationGroup, baseStation.groupId);
    auto decoder = std::make_unique<CSDKDecoder>(Module());
    decoder->Init(device, nullptr, &baseStation, group);
    CSDKDecoder* added = decoder.get();
    m_decoders[key] = std::move(decoder);
    return added;
}

// Sends the decoder itself and, when it was added or changed, its times and current status as
// well. The loop, device and base station arguments only decide where the status comes from: a
// loop takes precedence, then the device, and with none of them the device is looked up by the
// decoder's number.
void CKTXConnector::SendDecoder(uint16_t id, CSDKDecoder& decoder, const SdkLoop* loop,
                                const SdkDevice* device, const SdkRfBaseStation* baseStation) {
    std::unique_ptr<CMessage> message = NewMessage(id);
    decoder.WriteTo(*message);
    Broadcast(*message);
    if (id != VDM_DecoderAdded && id != VDM_DecoderChanged) {
        return;
    }
    SendDecoderTimes(decoder);

    // Both lookups give null while there is no event handle, so the status is then built from the
    // loop and device records without a current event.
    const auto currentLoopStatus = [this](int32_t loopId) -> const SdkLoopStatus* {
        return m_eventHandle == 0 ? nullptr
                                  : SdkAs<SdkLoopStatus>(m_sdk->CurrentFind(
                                        m_eventHandle, SdkEventKind::kLoopStatus, loopId));
    };
    const auto currentDeviceStatus = [this](const SdkDevice* of) -> const SdkDeviceStatus* {
        return of == nullptr || m_eventHandle == 0
                   ? nullptr
                   : SdkAs<SdkDeviceStatus>(m_sdk->CurrentFind(
                         m_eventHandle, SdkEventKind::kDeviceStatus, static_cast<int64_t>(of->id)));
    };
    if (loop != nullptr) {
        const SdkDevice* assigned = FindDeviceByLoop(loop->id);
        SendDecoderStatus(decoder, assigned, currentDeviceStatus(assigned), loop,
                          currentLoopStatus(loop->id));
        return;
    }
    // A Quarnet sent with its base station alone ends here, without a status sample.
    if (device == nullptr && baseStation != nullptr) {
        return;
    }
    const SdkDevice* subject =
        device != nullptr ? device : FindDeviceByNumber(decoder.GetDeviceNumber());
    if (subject == nullptr) {
        return;
    }
    // A negative loopId means the device serves no loop; the status is then built from the device
    // side only.
    const SdkLoop* deviceLoop =
        subject->loopId >= 0 ? FindObject<SdkLoop>(SdkList::kLoop, subject->loopId) : nullptr;
    SendDecoderStatus(decoder, subject, currentDeviceStatus(subject), deviceLoop,
                      deviceLoop != nullptr ? currentLoopStatus(deviceLoop->id) : nullptr);
}

void CKTXConnector::SendDecoderTimes(const CSDKDecoder& decoder) {
    std::unique_ptr<CMessage> times = NewMessage(VDM_DecoderTimes);
    times->PutUInt32(decoder.GetId());
    decoder.WriteTimes(*times);
    Broadcast(*times);
}

void CKTXConnector::SendDecoderStatus(CSDKDecoder& decoder, const SdkDevice* device,
                                      const SdkDeviceStatus* deviceStatus, const SdkLoop* loop,
                                      const SdkLoopStatus* loopStatus) {
    // BuildStatus may find nothing to report, in which case the decoder keeps its earlier status
    // and no sample goes out. Otherwise the decoder is updated before the broadcast, so the mirror
    // already agrees with what the receivers get.
    const std::optional<CDMStatus> report =
        CSDKDecoder::BuildStatus(loopStatus, loop, device, deviceStatus);
    if (!report) {
        return;
    }
    decoder.UpdateStatus(*report);
    std::unique_ptr<CMessage> message = NewMessage(VDM_DecoderStatusSample);
    report->WriteTo(*message);
    Broadcast(*message);
}

// Called when the complete loop, device, base station or group list arrives, in whatever order
// that happens. It does nothing until the lists it needs are available, so the last arrival does
// the work. Running it again creates no duplicates, because the GetDecoderFor methods return
// existing entries, but the decoders are announced again.
void CKTXConnector::RebuildDecoders() {
    if (m_sdk == nullptr || m_applianceHandle == 0) {
        return;
    }
    const auto available = [this](SdkList list) {
        return m_sdk->ObjectDataIsAvailable(m_applianceHandle, list);
    };
    if (!available(SdkList::kLoop) || !available(SdkList::kDevice)) {
        return;
    }
    // Appliances of this version and later keep their Quarnets in two lists of their own.
    constexpr uint32_t kQuarnetListsVersion = 0x4000000;
    // An appliance at 0x3FFFFFF needs just the loops and devices, one at 0x4000000 needs all four
    // lists. Waiting for the group list as well matters because Init takes the group of a Quarnet.
    if (m_applianceVersion >= kQuarnetListsVersion &&
        (!available(SdkList::kRfBaseStation) || !available(SdkList::kRfBaseStationGroup))) {
        return;
    }
    for (const SdkLoop& loop : CopyList<SdkLoop>(SdkList::kLoop)) {
        if (CSDKDecoder* decoder = GetDecoderForLoop(loop)) {
            LinkPort(*decoder);
            SendDecoder(VDM_DecoderAdded, *decoder, &loop, nullptr, nullptr);
        }
    }
    for (const SdkRfBaseStation& baseStation :
         CopyList<SdkRfBaseStation>(SdkList::kRfBaseStation)) {
        if (CSDKDecoder* decoder = GetDecoderForQuarnet(baseStation)) {
            LinkPort(*decoder);
            SendDecoder(VDM_DecoderAdded, *decoder, nullptr, nullptr, &baseStation);
        }
    }
    for (const SdkDevice& device : CopyList<SdkDevice>(SdkList::kDevice)) {
        // Devices assigned to a loop or base station were covered by the two loops above. A type
        // 49 device with loopId -1 is free and gets its own entry; with loopId 3 it is skipped
        // here, as it belongs to the decoder of loop 3.
        const bool freeDecoder = IsLoopDecoderType(device.type) && device.loopId < 0;
        const bool freeQuarnet = device.type == SdkDevice::kTypeQuarnet && device.baseStationId < 0;
        if (!freeDecoder && !freeQuarnet) {
            continue;
        }
        if (CSDKDecoder* decoder = GetDecoderForDevice(device)) {
            SendDecoder(VDM_DecoderAdded, *decoder, nullptr, &device, nullptr);
        }
    }
}

// The port is linked before sending, so the message already carries the port and timeline.
// AddQuarnetDecoder keeps the same order.
void CKTXConnector::AddLoopDecoder(const SdkLoop& loop) {
    if (CSDKDecoder* decoder = GetDecoderForLoop(loop)) {
        LinkPort(*decoder);
        SendDecoder(VDM_DecoderAdded, *decoder, &loop, nullptr, nullptr);
    }
}

void CKTXConnector::AddQuarnetDecoder(const SdkRfBaseStation& baseStation) {
    if (CSDKDecoder* decoder = GetDecoderForQuarnet(baseStation)) {
        LinkPort(*decoder);
        SendDecoder(VDM_DecoderAdded, *decoder, nullptr, nullptr, &baseStation);
    }
}

// Joins a decoder with its saved settings and a port. Without saved settings it changes nothing,
// so a decoder that was never configured gets neither a port nor a connection state here.
void CKTXConnector::LinkPort(CSDKDecoder& decoder) {
    CSDKDecoder* settings = FindSettingsDecoder(decoder.GetId());
    if (settings == nullptr) {
        return;
    }
    // Decoders at one address share a port: the port is looked up by address text and created only
    // when none matches.
    CSDKPort* port = FindPortByHost(FormatIpAddress(decoder.GetIpAddress()));
    if (port == nullptr) {
        port = &AddPort(decoder.GetIpAddress(), std::string(), decoder.GetByteValueB());
    }
    decoder.SetConnectionState(1);
    decoder.SetPort(static_cast<int32_t>(port->GetId()));
    // Timeline and input choices are known from the settings, not from the appliance, so they are
    // copied into the decoder first. The assignment at the end then overwrites the whole settings
    // entry; done the other way round, it would wipe these choices.
    decoder.SetTimelineId(settings->GetTimelineId());
    decoder.SetPhotocell1Input(settings->GetPhotocell1Input());
    decoder.SetPhotocell2Input(settings->GetPhotocell2Input());
    decoder.SetStartPulseInput(settings->GetStartPulseInput());
    *settings = decoder;
}

// Each decoder is reported as disconnected and offline while it still exists, and the map is
// emptied afterwards. Settings and ports are left alone, so LinkPort can restore the assignments
// when the lists arrive again.
void CKTXConnector::DisconnectAllDecoders() {
    for (auto& [key, decoder] : m_decoders) {
        decoder->SetConnectionState(0);
        decoder->SetOnlineValue(0);
        SendDecoder(VDM_DecoderChanged, *decoder, nullptr, nullptr, nullptr);
    }
    m_decoders.clear();
}

// Takes a decoder out of use and makes the device behind it selectable again. The entry is not
// erased from m_decoders: ApplyDecoderChanges still sends the decoder after this call, and erasing
// it here would leave that reference dangling.
void CKTXConnector::RemoveDecoder(CSDKDecoder& decoder) {
    if (IsMaster()) {
        decoder.SetHidden(1);
        decoder.SetPort(-1);
    }
    decoder.SetConnectionState(0);
    SendDecoder(VDM_DecoderChanged, decoder, nullptr, nullptr, nullptr);
    // The settings are saved only if an entry was really removed, which avoids a needless write
    // for a decoder that had none.
    if (m_decoderSettings.erase(decoder.GetId()) != 0) {
        SaveSettingsNow();
    }

    // Looks for the unassigned entries at the same address, which LinkDecoder hid when the device
    // was given to a loop or base station. They are shown again under the name for a decoder not
    // configured.
    bool released = false;
    for (auto& [key, other] : m_decoders) {
        if (other.get() == &decoder || other->GetIpAddress() != decoder.GetIpAddress() ||
            (other->GetKind() != CSDKDecoder::kKindDevice &&
             other->GetKind() != CSDKDecoder::kKindQuarnetWithoutBaseStation)) {
            continue;
        }
        other->SetHidden(0);
        other->SetNotConfiguredName();
        SendDecoder(VDM_DecoderChanged, *other, nullptr, nullptr, nullptr);
        released = true;
    }
    if (released) {
        return;
    }
    // Reached when no entry was released, for instance because the device was assigned before this
    // server built its mirror. Devices that serve no loop and have no entry yet get one now.
    for (const SdkDevice& device : CopyList<SdkDevice>(SdkList::kDevice)) {
        if (!IsLoopDecoderType(device.type) || device.loopId >= 0 ||
            FindDecoder(GetDeviceNumber(device)) != nullptr) {
            continue;
        }
        if (CSDKDecoder* free = GetDecoderForDevice(device)) {
            free->SetNotConfiguredName();
            SendDecoder(VDM_DecoderAdded, *free, nullptr, &device, nullptr);
        }
    }
}

// Asks the appliance to connect a loop that is not present yet, using the user data stored with
// it. A DecoderMAC of -1 selects the connection by the address in DecoderIP; another number must
// belong to a known device, otherwise the method leaves before changing anything.
void CKTXConnector::ConnectLoop(const SdkLoop& loop) {
    if (!IsMaster()) {
        return;
    }
    const int32_t deviceNumber = ReadNumber(GetUserData(SdkList::kLoop, loop.id, "DecoderMAC"));
    const std::string address = GetUserData(SdkList::kLoop, loop.id, "DecoderIP");
    uint64_t deviceId = 0;
    if (deviceNumber != -1) {
        const SdkDevice* device = FindDeviceByNumber(static_cast<uint32_t>(deviceNumber));
        if (device == nullptr) {
            return;
        }
        deviceId = device->id;
    }
    // Stays -1, meaning no I/O terminal, unless the loop is a lap counter in the first slot.
    int32_t terminalId = -1;
    if (ReadNumber(GetUserData(SdkList::kLoop, loop.id, "LapCounter")) != 0) {
        // The bit picks which of the two loop slots of the first track solution receives this
        // loop: clear for index 0, set for index 1. Only the first slot also gets an I/O terminal.
        const bool secondSlot = GetSdkBit(loop.flags, SdkLoop::kLapCounterSlotBit);
        if (const auto* first = SdkAs<SdkTrackSolution>(
                m_sdk->GetHead(m_applianceHandle, SdkList::kTrackSolution))) {
            if (auto* solution = SdkAs<SdkTrackSolution>(
                    m_sdk->Update(m_applianceHandle, SdkList::kTrackSolution, first->id))) {
                solution->loopIds[secondSlot ? 1 : 0] = loop.id;
            }
        }
        if (!secondSlot) {
            SdkIoTerminal* terminal = nullptr;
            // The first terminal of the appliance is reused when there is one, so its name and
            // description are overwritten. A loop named "Finish" yields the description "Finish
            // I/O terminal".
            if (const auto* existing =
                    SdkAs<SdkIoTerminal>(m_sdk->GetHead(m_applianceHandle, SdkList::kIoTerminal))) {
                terminalId = existing->id;
                terminal = SdkAs<SdkIoTerminal>(
                    m_sdk->Update(m_applianceHandle, SdkList::kIoTerminal, existing->id));
            } else {
                terminalId = 0;
                terminal = SdkAs<SdkIoTerminal>(
                    m_sdk->Insert(m_applianceHandle, SdkList::kIoTerminal, -1));
            }
            if (terminal != nullptr) {
                const std::string name = GetSdkText(loop.name);
                SetSdkText(terminal->name, name);
                SetSdkText(terminal->description, name + " I/O terminal");
                terminal->value = 0;
            }
        }
    }
    if (deviceNumber == -1) {
        m_sdk->DeviceConnectManual(m_applianceHandle, m_sdk->StringToIpAddress(address),
                                   kManualDecoderTcpPort, loop.id, terminalId, -1);
    } else {
        m_sdk->DeviceConnect(m_applianceHandle, deviceId, loop.id, terminalId, -1);
    }
    // Starts the waiting time after which DeleteUnconnectedLoops removes the loop if it has still
    // not become present.
    m_pendingLoops[loop.id] = Tick();
    m_sdk->ChangesCommit(m_applianceHandle);
}

// The counterpart of ConnectLoop for a base station, without lap counter or terminal. With a
// QuarnetMAC of -1 no connection is requested here, but the base station is still watched and
// deleted if it does not come online in time.
void CKTXConnector::ConnectQuarnet(const SdkRfBaseStation& baseStation) {
    if (!IsMaster()) {
        return;
    }
    const int32_t deviceNumber =
        ReadNumber(GetUserData(SdkList::kRfBaseStation, baseStation.id, "QuarnetMAC"));
    if (deviceNumber != -1) {
        const SdkDevice* device = FindDeviceByNumber(static_cast<uint32_t>(deviceNumber));
        if (device == nullptr) {
            return;
        }
        m_sdk->DeviceConnect(m_applianceHandle, device->id, -1, -1, baseStation.id);
    }
    m_pendingQuarnets[baseStation.id] = Tick();
}

void CKTXConnector::DeleteUnconnectedLoops() {
    DeleteUnconnected(m_pendingLoops, SdkList::kLoop, "deleteloop", "Deleted an unconnected loop");
}

void CKTXConnector::DeleteUnconnectedQuarnets() {
    DeleteUnconnected(m_pendingQuarnets, SdkList::kRfBaseStation, "deletequarnet",
                      "Deleted an unconnected quarnet");
}

// Goes through the waiting records once their lifetime is over and deletes those still not
// present. Every expired entry leaves the waiting list, deleted or not, so a record is judged
// once.
void CKTXConnector::DeleteUnconnected(std::map<int32_t, uint32_t>& pending, SdkList list,
                                      const std::string& category, const std::string& text) {
    const uint32_t now = Tick();
    for (auto it = pending.begin(); it != pending.end();) {
        // Unsigned subtraction stays right when the tick counter wraps: started at 0xFFFFFF00 and
        // checked at 0x00000100, the difference is 0x200, or 512 ms. An age exactly equal to the
        // lifetime still counts as waiting.
        if (now - it->second <= kUnconnectedLifetimeMs) {
            ++it;
            continue;
        }
        const SdkObject* object =
            m_sdk != nullptr ? m_sdk->Find(m_applianceHandle, list, it->first) : nullptr;
        // Starts as true so that a record that is already gone, or a missing SDK, leads to no
        // deletion. It can become false only for a record the SDK has just returned, which is why
        // m_sdk needs no further check below.
        bool present = true;
        if (const auto* loop = SdkAs<SdkLoop>(object)) {
            present = IsPresent(*loop);
        } else if (const auto* baseStation = SdkAs<SdkRfBaseStation>(object)) {
            present = IsPresent(*baseStation);
        }
        if (!present) {
            m_sdk->Delete(m_applianceHandle, list, it->first);
            m_sdk->ChangesCommit(m_applianceHandle);
            Log(category, text, 100);
        }
        it = pending.erase(it);
    }
}

// Second step of creating a Quarnet, reached from OnRfBaseStationGroups once the new group is
// reported. It inserts a base station into the group and hands it the device number as user data,
// which ConnectQuarnet reads when the base station is reported in turn. A number other than -1
// must belong to a known decoder.
void CKTXConnector::CreateQuarnet(int32_t groupId, int32_t deviceNumber) {
    if (!IsMaster()) {
        Log("createquarnet", "This Tramox is not the master", 100);
        return;
    }
    if (deviceNumber != -1 && FindDecoder(static_cast<uint32_t>(deviceNumber)) == nullptr) {
        return;
    }
    if (auto* baseStation = SdkAs<SdkRfBaseStation>(
            m_sdk->Insert(m_applianceHandle, SdkList::kRfBaseStation, groupId))) {
        SetSdkText(baseStation->name, "Quarnet");
        baseStation->mode = 1;
        m_sdk->AddUserData(m_applianceHandle, SdkList::kRfBaseStation, baseStation->id,
                           "QuarnetMAC", std::to_string(deviceNumber));
    }
    // The request now lives on the base station. Removing it from the group prevents another
    // report of the group as added from creating a second Quarnet.
    if (m_sdk->Update(m_applianceHandle, SdkList::kRfBaseStationGroup, groupId) != nullptr) {
        m_sdk->RemoveUserData(m_applianceHandle, SdkList::kRfBaseStationGroup, groupId,
                              "QuarnetMAC");
    }
    m_sdk->ChangesCommit(m_applianceHandle);
}

// First step of creating a Quarnet: only the group is made here. The device number is stored with
// it under QuarnetMAC, and the rest follows from the appliance's report of the added group.
void CKTXConnector::CreateQuarnetGroup(int32_t deviceNumber) {
    if (!IsMaster()) {
        Log("createquarnetgroup", "This Tramox is not the master", 100);
        return;
    }
    if (deviceNumber != -1 && FindDecoder(static_cast<uint32_t>(deviceNumber)) == nullptr) {
        return;
    }
    auto* group = SdkAs<SdkRfBaseStationGroup>(
        m_sdk->Insert(m_applianceHandle, SdkList::kRfBaseStationGroup, -1));
    if (group == nullptr) {
        return;
    }
    SetSdkText(group->name, "J6 Link");
    uint8_t sportCode = 0;
    if (!GetSportSetting(sportCode, nullptr)) {
        return;  // nothing reaches the appliance without a commit
    }
    SetGroupProfileFromSport(*group, sportCode);
    m_sdk->AddUserData(m_applianceHandle, SdkList::kRfBaseStationGroup, group->id, "QuarnetMAC",
                       std::to_string(deviceNumber));
    m_sdk->ChangesCommit(m_applianceHandle);
}

// Runs when a loop without a decoder is reported as present, typically after ConnectLoop. Stored
// link data leads to LinkDecoder; a DecoderMAC that is missing or 0 means that none was requested,
// and the loop is added like one found at startup.
void CKTXConnector::LinkLoop(int32_t loopId) {
    if (!IsMaster()) {
        return;
    }
    const auto* found = FindObject<SdkLoop>(SdkList::kLoop, loopId);
    if (found == nullptr) {
        Log("linkloop", "Trying to link a loop without loop", 100);
        return;
    }
    // Copied because the user-data calls and LinkDecoder make further SDK calls while the loop is
    // still in use.
    const SdkLoop loop = *found;
    const int32_t deviceNumber = ReadNumber(GetUserData(SdkList::kLoop, loopId, "DecoderMAC"));
    const std::string address = GetUserData(SdkList::kLoop, loopId, "DecoderIP");
    if (deviceNumber == 0) {
        AddLoopDecoder(loop);
        return;
    }
    LinkDecoder(&loop, nullptr, deviceNumber, address);
    RemoveLinkData(SdkList::kLoop, loopId, {"DecoderMAC", "DecoderIP", "LapCounter"});
}

void CKTXConnector::LinkQuarnet(int32_t baseStationId) {
    if (!IsMaster()) {
        return;
    }
    const auto* found = FindObject<SdkRfBaseStation>(SdkList::kRfBaseStation, baseStationId);
    if (found == nullptr) {
        Log("linkquarnet", "Trying to link a quarnet without quarnet", 100);
        return;
    }
    const SdkRfBaseStation baseStation = *found;
    const int32_t deviceNumber =
        ReadNumber(GetUserData(SdkList::kRfBaseStation, baseStationId, "QuarnetMAC"));
    const std::string address = GetUserData(SdkList::kRfBaseStation, baseStationId, "DecoderIP");
    // Unlike LinkLoop, there is no plain addition here: without a device number the base station
    // gets no decoder from this method.
    if (deviceNumber == 0) {
        return;
    }
    LinkDecoder(nullptr, &baseStation, deviceNumber, address);
    RemoveLinkData(SdkList::kRfBaseStation, baseStationId, {"QuarnetMAC", "DecoderIP"});
}

void CKTXConnector::RemoveLinkData(SdkList list, int32_t id,
                                   std::initializer_list<const char*> keys) {
    // Linked once: the record no longer asks for a decoder.
    if (m_sdk->Update(m_applianceHandle, list, id) != nullptr) {
        for (const char* key : keys) {
            m_sdk->RemoveUserData(m_applianceHandle, list, id, key);
        }
    }
    m_sdk->ChangesCommit(m_applianceHandle);
}

// Creates the decoder for a newly present loop or base station and gives it a port. Exactly one of
// the two pointers is set by the callers. A deviceNumber of -1 means the decoder is reached by
// address; otherwise the device's own entry is hidden and replaced by the new one.
void CKTXConnector::LinkDecoder(const SdkLoop* loop, const SdkRfBaseStation* baseStation,
                                int32_t deviceNumber, const std::string& address) {
    // Held as a copy, since the device lookups below make further SDK calls before Init uses the
    // group.
    std::optional<SdkRfBaseStationGroup> group;
    if (baseStation != nullptr) {
        if (const auto* found = FindObject<SdkRfBaseStationGroup>(SdkList::kRfBaseStationGroup,
                                                                  baseStation->groupId)) {
            group = *found;
        }
    }
    const bool byAddress = deviceNumber == -1;
    // A decoder reached by its address has no device record yet: the loop or base station
    // gives the decoder, the device's fields keep their defaults.
    SdkDevice device;
    if (byAddress) {
        device.type = baseStation != nullptr ? SdkDevice::kTypeQuarnet : 0;
    } else {
        CSDKDecoder* deviceDecoder = FindDecoder(static_cast<uint32_t>(deviceNumber));
        const SdkDevice* found = FindDeviceByNumber(static_cast<uint32_t>(deviceNumber));
        // Stops when the device has no entry or record, or when its entry already has saved
        // settings and so is in use.
        if (deviceDecoder == nullptr || found == nullptr ||
            FindDecoderSetting(deviceDecoder->GetId()) != nullptr) {
            return;
        }
        device = *found;
        deviceDecoder->SetHidden(1);
        SendDecoder(VDM_DecoderChanged, *deviceDecoder, nullptr, &device, nullptr);
    }
    auto created = std::make_unique<CSDKDecoder>(Module());
    created->Init(device, loop, baseStation, group ? &*group : nullptr);
    created->SetConnectionState(1);
    // Taken before the pointer moves into the map; the decoder itself does not move, so the
    // reference remains usable for the rest of the method.
    CSDKDecoder& decoder = *created;
    m_decoders[decoder.GetId()] = std::move(created);
    // By address the device record holds just defaults, so it is not passed on. SendDecoder then
    // sends no status for a Quarnet instead of one built from an empty record.
    SendDecoder(VDM_DecoderAdded, decoder, loop, byAddress ? nullptr : &device, baseStation);

    CSDKPort* port = nullptr;
    // The address text is used as the port's host, with the same TCP port that ConnectLoop passes
    // to DeviceConnectManual. For a known device the address comes from its record instead.
    if (byAddress) {
        port = FindPortByHost(address);
        if (port == nullptr) {
            port = &AddPort(0, address, kManualDecoderTcpPort);
        }
    } else {
        port = FindPortByHost(FormatIpAddress(decoder.GetIpAddress()));
        if (port == nullptr) {
            port = &AddPort(decoder.GetIpAddress(), std::string(), decoder.GetByteValueB());
        }
    }
    decoder.SetPort(static_cast<int32_t>(port->GetId()));
}

// A negative id is rejected. The log entry is written only for a full list or an addition, so
// later changes to the same terminal do not repeat it. The id is printed unsigned: -2 appears as
// 4294967294.
bool CKTXConnector::IsIoTerminalValid(const SdkIoTerminal& terminal, int change) {
    if (terminal.id >= 0) {
        return true;
    }
    if (change == sdk::kChangeAll || change == sdk::kChangeAdded) {
        const std::string line = "I/O terminal " + GetSdkText(terminal.name) + "'s ID (" +
                                 std::to_string(static_cast<uint32_t>(terminal.id)) +
                                 ") is outside the valid range, the I/O terminal will not be "
                                 "available in Tramox.";
        Log("ioterminal", line, 100);
        DebugPrint("%s\n", line.c_str());
    }
    return false;
}

void CKTXConnector::WriteIoTerminals(CMessage& message, int change) {
    // The list may follow other content in the message, so the place of the count is remembered
    // instead of assuming position 0. Invalid terminals are left out of the count too, which keeps
    // it equal to the records written.
    const uint32_t start = message.GetLength();
    message.PutUInt32(0);
    uint32_t count = 0;
    for (const SdkIoTerminal& terminal : CopyList<SdkIoTerminal>(SdkList::kIoTerminal)) {
        if (IsIoTerminalValid(terminal, change)) {
            WriteIoTerminal(message, terminal);
            ++count;
        }
    }
    const uint32_t end = message.GetLength();
    message.SetPosition(start);
    message.PutUInt32(count);
    message.SetPosition(end);
}

// Sends one message per terminal. The ids in the table are picked by the distance from
// kChangeAdded, so their order must match the added, changed and removed values, and the range
// check below keeps the index within the three entries.
void CKTXConnector::SendIoTerminalChanges(const std::vector<SdkObject>& records, int change) {
    static constexpr uint16_t kIds[] = {VDM_IOTerminalAdded, VDM_IOTerminalChanged,
                                        VDM_IOTerminalRemoved};
    if (change < sdk::kChangeAdded || change > sdk::kChangeRemoved) {
        return;
    }
    for (const SdkObject& record : records) {
        const auto* terminal = std::get_if<SdkIoTerminal>(&record);
        if (terminal == nullptr || !IsIoTerminalValid(*terminal, change)) {
            continue;
        }
        std::unique_ptr<CMessage> message = NewMessage(kIds[change - sdk::kChangeAdded]);
        WriteIoTerminal(*message, *terminal);
        Broadcast(*message);
        // The removed terminal is the one selected here, so the operators are told in addition to
        // the ordinary removal message.
        if (change == sdk::kChangeRemoved && terminal->id == m_ioTerminalId) {
            std::unique_ptr<CMessage> notice = NewMessage(VDM_OperatorNotice);
            notice->PutString("razavLabel_Selected_IOTerminal_Removed");
            Broadcast(*notice);
        }
    }
}

// Without an SDK or its handle the list is still written, with a count of 0, so the reader finds
// the same layout in both cases. Appliances without the listed bit are neither written nor
// counted.
void CKTXConnector::WriteAppliances(CMessage& message) {
    const uint32_t start = message.GetLength();
    message.PutUInt32(0);
    uint32_t count = 0;
    if (m_sdk != nullptr && m_sdkHandle != 0) {
        for (const SdkAppliance* appliance = m_sdk->ApplianceGetHead(m_sdkHandle);
             appliance != nullptr; appliance = m_sdk->ApplianceGetNext(m_sdkHandle)) {
            if (!GetSdkBit(appliance->state, SdkAppliance::kListedBit)) {
                continue;
            }
            CSDKKTXAppliance record;
            record.UpdateFrom(*appliance);
            record.Write(message);
            ++count;
        }
    }
    const uint32_t end = message.GetLength();
    message.SetPosition(start);
    message.PutUInt32(count);
    message.SetPosition(end);
}

void CKTXConnector::WriteConnectionState(CMessage& message) {
    const int state = m_sdk != nullptr && m_applianceHandle != 0
                          ? m_sdk->GetConnectionState(m_applianceHandle)
                          : 0;
    message.PutUInt32(static_cast<uint32_t>(state));
}

// Updates the decoder a device belongs to, or creates it when the device is new to the mirror. A
// cleared device list is ignored; the decoders are dropped when the loop list is cleared.
void CKTXConnector::OnDevices(int change, const std::vector<SdkObject>& records) {
    if (change == sdk::kChangeCleared) {
        return;
    }
    if (change == sdk::kChangeAll) {
        RebuildDecoders();
        return;
    }
    for (const SdkObject& record : records) {
        const auto* device = std::get_if<SdkDevice>(&record);
        if (device == nullptr) {
            continue;
        }
        const bool quarnet = device->type == SdkDevice::kTypeQuarnet;
        if (!quarnet && !IsLoopDecoderType(device->type)) {
            continue;
        }
        const int32_t linked = quarnet ? device->baseStationId : device->loopId;
        // A device assigned to loop 7 leads to key 7, a Quarnet on base station 7 to 7 plus the
        // offset, and an unassigned device to its own device number. A change of assignment thus
        // selects a different entry for the same device.
        const uint32_t key = linked < 0 ? GetDeviceNumber(*device)
                             : quarnet  ? QuarnetKey(linked)
                                        : static_cast<uint32_t>(linked);
        if (CSDKDecoder* decoder = FindDecoder(key)) {
            decoder->UpdateFromDevice(*device);
            SendDecoder(VDM_DecoderChanged, *decoder, nullptr, device, nullptr);
            continue;
        }
        // A removal updates an existing decoder above but must not create one.
        if (change != sdk::kChangeAdded && change != sdk::kChangeChanged) {
            continue;
        }
        CSDKDecoder* created = nullptr;
        if (linked < 0) {
            created = GetDecoderForDevice(*device);
        } else if (quarnet) {
            if (const auto* baseStation =
                    FindObject<SdkRfBaseStation>(SdkList::kRfBaseStation, linked)) {
                // Copied because GetDecoderForQuarnet walks the device list while it still needs
                // the base station. The loop branch does the same for GetDecoderForLoop.
                const SdkRfBaseStation copy = *baseStation;
                created = GetDecoderForQuarnet(copy);
            }
        } else if (const auto* loop = FindObject<SdkLoop>(SdkList::kLoop, linked)) {
            const SdkLoop copy = *loop;
            created = GetDecoderForLoop(copy);
        }
        if (created == nullptr) {
            continue;
        }
        // An unassigned device is only offered for selection, so it is announced without a port.
        if (linked >= 0) {
            LinkPort(*created);
        }
        SendDecoder(VDM_DecoderAdded, *created, nullptr, device, nullptr);
    }
}

// A cleared loop list is taken as the loss of the whole mirror: Quarnets and unassigned devices
// are disconnected along with the loop decoders.
void CKTXConnector::OnLoops(int change, const std::vector<SdkObject>& records) {
    if (change == sdk::kChangeCleared) {
        DisconnectAllDecoders();
        return;
    }
    if (change == sdk::kChangeAll) {
        RebuildDecoders();
        // A large installation is not taken over by a server that only asked to lead.
        constexpr size_t kLargeInstallation = 5;
        // With 5 loops the server may still lead, with 6 it gives that up. Other role states are
        // not affected.
        if (records.size() > kLargeInstallation && m_roleState == kRoleStateMayLead) {
            m_roleState = kRoleStateNone;
        }
        return;
    }
    ApplyDecoderChanges<SdkLoop>(change, records);
}

void CKTXConnector::OnRfBaseStations(int change, const std::vector<SdkObject>& records) {
    if (change == sdk::kChangeCleared) {
        return;
    }
    if (change == sdk::kChangeAll) {
        RebuildDecoders();
        return;
    }
    ApplyDecoderChanges<SdkRfBaseStation>(change, records);
}

// The callers have already dealt with cleared and complete lists, so single additions, changes and
// removals remain. A record without a decoder is added, connected or linked depending on its
// presence; one with a decoder updates or retires it and is then sent as changed.
template <typename Record>
void CKTXConnector::ApplyDecoderChanges(int change, const std::vector<SdkObject>& records) {
    // Loops and Quarnets (base stations) follow the same steps with their own operations.
    constexpr bool kLoop = std::is_same_v<Record, SdkLoop>;
    for (const SdkObject& object : records) {
        const auto* record = std::get_if<Record>(&object);
        if (record == nullptr) {
            continue;
        }
        const uint32_t key = kLoop ? static_cast<uint32_t>(record->id) : QuarnetKey(record->id);
        CSDKDecoder* decoder = FindDecoder(key);
        if (decoder == nullptr) {
            // An added record that is present gets its decoder at once; one that is not present
            // must first be connected through the appliance. When that succeeds it returns as a
            // change with the present bit set, and the branch below links it.
            if (change == sdk::kChangeAdded) {
                // The choice is made at compile time because the operations take different record
                // types; with a plain if, the call for the other type would not compile.
                if constexpr (kLoop) {
                    IsPresent(*record) ? AddLoopDecoder(*record) : ConnectLoop(*record);
                } else {
                    IsPresent(*record) ? AddQuarnetDecoder(*record) : ConnectQuarnet(*record);
                }
            } else if (change == sdk::kChangeChanged && IsPresent(*record)) {
                if constexpr (kLoop) {
                    LinkLoop(record->id);
                } else {
                    LinkQuarnet(record->id);
                }
            }
            continue;
        }
        if (change == sdk::kChangeRemoved) {
            RemoveDecoder(*decoder);
        } else {
            if constexpr (kLoop) {
                decoder->UpdateFromLoop(record);
            } else {
                decoder->UpdateFromBaseStation(record);
            }
            // An online decoder is shown and linked to its port again. An offline one is marked
            // disconnected, but it is hidden only if its record is no longer present either.
            if (decoder->GetOnline() != 0) {
                decoder->SetHidden(0);
                LinkPort(*decoder);
            } else {
                decoder->SetConnectionState(0);
                if (!IsPresent(*record)) {
                    decoder->SetHidden(1);
                }
            }
        }
        if constexpr (kLoop) {
            SendDecoder(VDM_DecoderChanged, *decoder, record, nullptr, nullptr);
        } else {
            SendDecoder(VDM_DecoderChanged, *decoder, nullptr, nullptr, record);
        }
    }
}

// Additions are the only single changes of interest, because they carry the request left by
// CreateQuarnetGroup.
void CKTXConnector::OnRfBaseStationGroups(int change, const std::vector<SdkObject>& records) {
    if (change == sdk::kChangeAll) {
        RebuildDecoders();
        return;
    }
    if (change != sdk::kChangeAdded) {
        return;
    }
    for (const SdkObject& record : records) {
        const auto* group = std::get_if<SdkRfBaseStationGroup>(&record);
        if (group == nullptr) {
            continue;
        }
        std::string value;
        // Asked of the SDK directly, since the result tells whether the key exists. Through the
        // connector's own GetUserData, a group without the key would look like one requesting
        // device number 0.
        if (m_sdk->GetUserData(m_applianceHandle, SdkList::kRfBaseStationGroup, group->id,
                               "QuarnetMAC", value)) {
            CreateQuarnet(group->id, ReadNumber(value));
        }
    }
}

// A complete or cleared list is sent as one message with the current terminals, while single
// changes go out one by one. The kind of change is passed along so that invalid ids are logged for
// a complete list but not for a cleared one.
void CKTXConnector::OnIOTerminals(int change, const std::vector<SdkObject>& records) {
    if (change == sdk::kChangeAll || change == sdk::kChangeCleared) {
        std::unique_ptr<CMessage> message = NewMessage(VDM_GetIOTerminals);
        WriteIoTerminals(*message, change);
        Broadcast(*message);
        return;
    }
    SendIoTerminalChanges(records, change);
}
