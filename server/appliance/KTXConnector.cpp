/*
 * Links the server to a timing appliance through the SDK object and turns what the SDK reports
 * into messages for the module's clients. InitSdk allocates the handles and registers the
 * callbacks; the SDK then asks for processing by a posted message, and ProcessSdkMessages works
 * off its queue. Event data hangs on a handle that OnConnect allocates for each connection and
 * frees when the connection ends, so code that looks up current events first checks that it is not
 * 0. Live passings are broadcast at once, while resent ones wait in two maps, are offered to the
 * consoles as a list and leave the maps when a console asks for them by id. Start reads the
 * settings before anything may write them back.
 */
#include "server/appliance/KTXConnector.h"

#include "core/comm/DecoderManagerMessageIds.h"
#include "core/foundation/Clock.h"
#include "core/foundation/Package.h"
#include "core/foundation/SystemFunctions.h"
#include "core/foundation/TransponderCodes.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"
#include "core/kernel/SecretSealer.h"
#include "server/appliance/ComputerTimeZone.h"
#include "server/appliance/SDKDecoder.h"
#include "server/appliance/SDKKTXAppliance.h"
#include "server/appliance/SDKLoopTrigger.h"
#include "server/appliance/SDKPassing.h"
#include "server/appliance/SDKPort.h"
#include "server/appliance/SdkAccessors.h"

#include <algorithm>
#include <cstdio>
#include <utility>

using namespace DecoderManagerMessageIds;

namespace {

// The transponder's code as operators read it, cut to the width of the line's field.
std::string TransponderText(uint32_t code, size_t width) {
    // The extra byte is for the terminating zero, so width counts visible characters. The buffer
    // starts zero-filled and is returned as a C string, which ends the text at its first zero.
    std::vector<char> text(width + 1, '\0');
    FormatTransponderCode(text.data(), text.size(), code);
    return text.data();
}

// The flag's kind plus 8 times its finish kind, as the result engine reads a flag passing.
uint32_t FlagBits(int32_t flag) {
    constexpr uint32_t kFinishShift = 3;
    // Flag 5 gives 2 << 3 = 16, which is kind 0 with finish kind 2, while flag 3 gives a plain 2,
    // the same digit in the low bits. A number outside 1 to 5 falls to 0 and so reads like the
    // warm-up.
    switch (flag) {
        case 1:
            return 0;  // warm-up
        case 2:
            return 1;  // green
        case 3:
            return 2;  // yellow
        case 4:
            return 4;  // red
        case 5:
            return 2U << kFinishShift;  // finish
        default:
            return 0;
    }
}

}  // namespace

std::unique_ptr<CMessage> CKTXConnector::NewMessage(uint16_t id) {
    constexpr uint16_t kModuleId = 3;
    // The messages carry 3 as their module id, the number under which other modules know the
    // decoder manager.
    return std::make_unique<CMessage>(id, kModuleId, 0, 0);
}

// Construction touches neither the SDK nor the settings: m_sdk stays null and the handles unset
// until InitSdk, and the settings are unread until Start. That is why many methods test m_sdk, a
// handle or m_started first.
CKTXConnector::CKTXConnector(Owner& owner, SdkFactory sdkFactory)
    : m_owner(owner), m_sdkFactory(std::move(sdkFactory)), m_serverId(GetMachineId()) {}

CKTXConnector::~CKTXConnector() {
    m_decoders.clear();
    m_decoderSettings.clear();
    m_ports.clear();
    m_historicalPassings.clear();
    m_historicalIoPassings.clear();
    // Without an SDK no handle was ever allocated, so nothing is left to give back.
    if (m_sdk == nullptr) {
        return;
    }
    if (m_sdkHandle != 0) {
        // No post may reach the module once it goes.
        m_sdk->NotifyMessageQueue(m_sdkHandle, {});
    }
    // The handles go in the reverse order of their making, because each is freed through the one
    // it was made from: the event handle needs the appliance handle, and that one needs the SDK
    // handle.
    if (m_eventHandle != 0) {
        m_sdk->EventDataHandleDealloc(m_applianceHandle, m_eventHandle);
    }
    if (m_applianceHandle != 0) {
        m_sdk->HandleDealloc(m_sdkHandle, m_applianceHandle);
    }
    if (m_sdkHandle != 0) {
        m_sdk->SdkDealloc(m_sdkHandle);
    }
}

// Brings up the SDK in steps, each of which needs the one before. A missing factory, a factory
// that returns null or a failed SdkAlloc ends it early and leaves the later handles at 0, which
// the request handlers read as "no appliance" and refuse to act on.
void CKTXConnector::InitSdk() {
    if (m_sdkFactory) {
        m_sdk = m_sdkFactory(Module());
    }
    if (m_sdk == nullptr) {
        return;
    }
    std::string name;
    if (const CPackage* package = CPackage::Current()) {
        name = package->GetProductName() + " " + package->GetVersionText();
    }
    m_sdkHandle = m_sdk->SdkAlloc(name);
    if (m_sdkHandle == 0) {
        return;
    }
    CBaseModule* module = &Module();
    // The notification does no work itself. It posts a message to the module, so that the queue is
    // worked off when the module gets to that message and not inside the SDK's call. It captures
    // the module and not the connector.
    m_sdk->NotifyMessageQueue(m_sdkHandle, [module] {
        std::unique_ptr<CMessage> message = NewMessage(VDM_ProcessSdk);
        module->ThreadSendMessage(message);
    });
    m_sdk->NotifyAppliance(m_sdkHandle, [this](int change, const SdkAppliance& appliance) {
        OnAppliances(change, appliance);
    });
    m_applianceHandle = m_sdk->HandleAlloc(m_sdkHandle);
    if (m_applianceHandle != 0) {
        // The handlers are registered before the lists are subscribed, so that data which a
        // subscription brings in finds its handler in place.
        RegisterObjectCallbacks();
        for (const SdkList list :
             {SdkList::kDevice, SdkList::kLoop, SdkList::kTransponder, SdkList::kSystemSetup,
              SdkList::kRfBaseStation, SdkList::kRfBaseStationGroup, SdkList::kCompetitor,
              SdkList::kIoTerminal, SdkList::kTrackSolution}) {
            m_sdk->ObjectDataSubscribe(m_applianceHandle, list);
        }
    }
    m_timeZoneName =
        ComputeTimeZoneName(GetComputerTimeZoneName(), CClock::Current().GetTimeZoneBiasUs());
}

void CKTXConnector::RegisterObjectCallbacks() {
    m_sdk->NotifyConnect(m_applianceHandle, [this](bool connected) { OnConnect(connected); });
    m_sdk->NotifyConnectionState(m_applianceHandle, [this](int state) { OnConnectionState(state); });
    using Handler = void (CKTXConnector::*)(int, const std::vector<SdkObject>&);
    // Each pair ties a list to the member function that handles it. A list that is to be handled
    // needs an entry here and also a subscription in InitSdk.
    const std::pair<SdkList, Handler> handlers[] = {
        {SdkList::kDevice, &CKTXConnector::OnDevices},
        {SdkList::kLoop, &CKTXConnector::OnLoops},
        {SdkList::kTransponder, &CKTXConnector::OnTransponders},
        {SdkList::kSystemSetup, &CKTXConnector::OnSystemSetups},
        {SdkList::kRfBaseStation, &CKTXConnector::OnRfBaseStations},
        {SdkList::kRfBaseStationGroup, &CKTXConnector::OnRfBaseStationGroups},
        {SdkList::kCompetitor, &CKTXConnector::OnCompetitors},
        {SdkList::kIoTerminal, &CKTXConnector::OnIOTerminals},
    };
    for (const auto& [list, handler] : handlers) {
        // The init-capture copies the member pointer into the lambda. A structured binding cannot
        // be captured by its plain name in C++17, and a reference would dangle once this method
        // returns and the table is gone.
        m_sdk->NotifyObjects(m_applianceHandle, list,
                             [this, handler = handler](int change,
                                                       const std::vector<SdkObject>& records) {
                                 (this->*handler)(change, records);
                             });
    }
}

// Runs once for each event handle, hence again after each reconnect, because handlers and
// subscriptions belong to the handle and end with it. The caller must have checked that the handle
// is not 0.
void CKTXConnector::RegisterEventCallbacks() {
    using Handler = void (CKTXConnector::*)(int, const std::vector<SdkEvent>&);
    const std::pair<SdkEventKind, Handler> handlers[] = {
        {SdkEventKind::kDeviceStatus, &CKTXConnector::OnDeviceStatus},
        {SdkEventKind::kLoopStatus, &CKTXConnector::OnLoopStatus},
        {SdkEventKind::kIoEvent, &CKTXConnector::OnIoEvents},
        {SdkEventKind::kPassingTrigger, &CKTXConnector::OnPassingTriggers},
        {SdkEventKind::kPassing, &CKTXConnector::OnPassings},
        {SdkEventKind::kCanMessage, &CKTXConnector::OnCanMessages},
        {SdkEventKind::kLoopTrigger, &CKTXConnector::OnLoopTriggers},
        {SdkEventKind::kRfTransponderGpsInfo, &CKTXConnector::OnGpsInfo},
    };
    for (const auto& [kind, handler] : handlers) {
        m_sdk->NotifyEvents(m_eventHandle, kind,
                            [this, handler = handler](int change,
                                                      const std::vector<SdkEvent>& records) {
                                (this->*handler)(change, records);
                            });
    }
    // The appliance's own numbering of what to send and how often.
    constexpr int32_t kSubscriptions[][3] = {{15, 0, 0},    {4, 0, 0},     {1, 100, 1},
                                             {6, 50000, 1}, {2, 50000, 1}, {13, 50000, 1},
                                             {5, 0, 1},     {7, 0, 0},     {0, 0, 0}};
    // The first column is cast straight to SdkEventKind, and the other two go to the SDK as they
    // stand. Handlers are already registered at this point, so the first events of a subscription
    // are not lost.
    for (const auto& subscription : kSubscriptions) {
        m_sdk->EventDataSubscribe(m_eventHandle, static_cast<SdkEventKind>(subscription[0]),
                                  subscription[1], subscription[2]);
    }
}

void CKTXConnector::ReadSettings() {
    CBaseModule& module = Module();
    module.KernelGetSetting("KTX/Hostname", m_hostName, kDefaultHost);
    module.KernelGetSetting("KTX/HostIP", m_hostAddress, kDefaultHost);
    module.KernelGetSetting("KTX/Username", m_userName, kDefaultUserName);
    ReadPassword();
    module.KernelGetSettingInt("KTX/AllowJ6ServerChanges", m_allowServerChanges, 0);
    module.KernelGetSettingInt("KTX/IOTerminalID", m_ioTerminalId, -1);
    module.KernelGetSettingInt("KTX/RestrictAutomaticFlags", m_restrictAutomaticFlags, 0);
    for (size_t input = 0; input < kIoInputs; ++input) {
        // Written unsigned, so "no flag" is stored as 4294967295.
        uint32_t flag = 0;
        module.KernelGetSettingUInt("KTX/IOChannel" + std::to_string(input), flag, 0xFFFFFFFF);
        // The cast turns 4294967295 into -1, which RaiseAutomaticFlag drops because it acts on
        // positive flags alone. WriteSettings casts the other way, so the stored number survives
        // the round trip.
        m_ioChannelFlags[input] = static_cast<int32_t>(flag);
    }
    uint32_t count = 0;
    module.KernelGetSettingUInt("KTX/Decoders/Count", count, 0);
    // A decoder whose settings do not load is left out. WriteSettings later numbers the remaining
    // ones from 0 without gaps, so the index in a setting's name says nothing lasting about a
    // decoder; its id does.
    for (uint32_t index = 0; index < count; ++index) {
        auto decoder = std::make_unique<CSDKDecoder>(module);
        if (!decoder->LoadSettings("KTX/Decoders/Decoder" + std::to_string(index))) {
            continue;
        }
        const uint32_t key = decoder->GetDecoderId();
        // The id is made equal to the map key, because SetDecoderSetting stores under GetId. If
        // the two differed, a changed decoder would be added beside the loaded one instead of
        // replacing it.
        decoder->SetId(key);
        if (m_decoderSettings.count(key) != 0) {
            Log("decodersettings",
                "Decoder " + std::to_string(key) + " is configured twice; the later one is kept",
                50);
        }
        m_decoderSettings[key] = std::move(decoder);
    }
}

// Sealing and opening both come through here, so both find the same key file: the path set
// explicitly if there is one, otherwise the key in the package's data folder. A change of this
// choice makes passwords that are already sealed impossible to open.
CSecretSealer CKTXConnector::PasswordSealer() const {
    if (m_secretKeyPath) {
        return CSecretSealer(*m_secretKeyPath);
    }
    const CPackage* package = CPackage::Current();
    const std::string dataFolder = package != nullptr ? package->GetPath(1) : std::string();
    return CSecretSealer(dataFolder.empty() ? std::string() : CSecretSealer::KeyPathIn(dataFolder));
}

// Ends with m_password set on every path: the default when nothing is stored or the seal does not
// open, the stored text when it is not sealed, and otherwise the opened text.
void CKTXConnector::ReadPassword() {
    CBaseModule& module = Module();
    std::string stored;
    if (!module.KernelGetSetting(kPasswordSetting, stored, kDefaultPassword)) {
        m_password = kDefaultPassword;
        return;
    }
    if (!CSecretSealer::IsSealed(stored)) {
        // Written in the clear by an older release: it is used, and stored sealed at once.
        m_password = stored;
        // The settings are saved only when the sealed form has replaced the clear one. If sealing
        // fails, the setting keeps its old text and the password still works for this run.
        if (StorePassword()) {
            module.KernelSaveSettings();
        }
        return;
    }
    const CSecretSealer sealer = PasswordSealer();
    // Open is given the same setting name that StorePassword hands to Seal. The two must stay
    // alike, so a renamed setting needs its stored value sealed again.
    if (std::optional<std::string> opened = sealer.Open(stored, kPasswordSetting)) {
        m_password = std::move(*opened);
        return;
    }
    // The sealed value stays in the settings untouched, so it can be opened again at a later start
    // if its key comes back. A successful connection overwrites it with the password then in use.
    m_password = kDefaultPassword;
    Log("ktxpassword",
        "The stored appliance password could not be opened with the key in '" +
            sealer.GetKeyPath() +
            "' (missing, another or damaged); the default applies until "
            "the appliance is connected again",
        50);
}

// Seals the current m_password and puts it in the settings. On failure the setting keeps its
// earlier value and false is returned. It does not call KernelSaveSettings itself; ReadPassword
// does that after it.
bool CKTXConnector::StorePassword() {
    const CSecretSealer sealer = PasswordSealer();
    const std::optional<std::string> sealed = sealer.Seal(m_password, kPasswordSetting);
    if (!sealed) {
        Log("ktxpassword",
            "The appliance password is not stored: its key in '" + sealer.GetKeyPath() +
                "' could be neither read nor made",
            50);
        return false;
    }
    return Module().KernelSetSetting(kPasswordSetting, *sealed);
}

// Writes the decoders and the I/O terminal settings. Host, user, password and the server-change
// switch are missing on purpose from this list: OnConnect stores them, once the appliance has
// accepted them.
void CKTXConnector::WriteSettings() {
    CBaseModule& module = Module();
    module.KernelSetSettingUInt("KTX/Decoders/Count",
                                static_cast<uint32_t>(m_decoderSettings.size()));
    uint32_t index = 0;
    for (const auto& [key, decoder] : m_decoderSettings) {
        // The decoders are numbered by their place in the loop and not by their key: with the keys
        // 4 and 9 the names end in Decoder0 and Decoder1 and the count is 2, which is the range
        // ReadSettings walks.
        decoder->SaveSettings("KTX/Decoders/Decoder" + std::to_string(index++));
    }
    module.KernelSetSettingInt("KTX/IOTerminalID", m_ioTerminalId);
    module.KernelSetSettingInt("KTX/RestrictAutomaticFlags", m_restrictAutomaticFlags);
    for (size_t input = 0; input < kIoInputs; ++input) {
        module.KernelSetSettingUInt("KTX/IOChannel" + std::to_string(input),
                                    static_cast<uint32_t>(m_ioChannelFlags[input]));
    }
}

void CKTXConnector::SaveSettingsNow() {
    if (!m_started) {
        return;  // the settings are not read yet: writing would drop them
    }
    WriteSettings();
    Module().KernelSaveSettings();
}

// Stores a copy of its own, so the caller keeps its object. An entry with the same id is replaced
// and its object destroyed, so a pointer that FindDecoderSetting or FindSettingsDecoder returned
// for that id must not be used afterwards. Nothing is written to the settings here.
void CKTXConnector::SetDecoderSetting(const CSDKDecoder& decoder) {
    auto copy = std::make_unique<CSDKDecoder>(Module());
    *copy = decoder;
    m_decoderSettings[decoder.GetId()] = std::move(copy);
}

void CKTXConnector::Start() {
    ReadSettings();
    // Set after the reading, as SaveSettingsNow and Shutdown take it as proof that the members
    // hold the stored settings and not their initial values.
    m_started = true;
}

// Closes the master/slave record first, then writes the settings back, the latter only after a
// start, since unread members would replace the stored decoders with an empty list.
void CKTXConnector::Shutdown() {
    WriteMasterSlaveRecord(true);
    if (m_started) {
        WriteSettings();
    }
}

// Starts a connection and returns without its outcome, which arrives later through OnConnect and
// OnConnectionState. The order of the reads is the request's layout and must match what the sender
// writes.
void CKTXConnector::HandleConnectAppliance(CMessage& request) {
    if (m_applianceHandle == 0) {
        return;
    }
    std::string hostName;
    std::string hostAddress;
    std::string userName;
    std::string password;
    uint8_t claimMaster = 0;
    int32_t allowServerChanges = 0;
    request.GetString(hostName).GetString(hostAddress).GetString(userName).GetString(password);
    request.GetUInt8(claimMaster).GetInt32(allowServerChanges);
    // The fields were read into locals, so a short request leaves the current host, user and
    // password as they were. The members change together or not at all.
    if (request.Failed()) {
        Log("connectappliance", "Short appliance connection request refused", 50);
        return;
    }
    m_hostName = hostName;
    m_hostAddress = hostAddress;
    m_userName = userName;
    m_password = password;
    m_claimMaster = claimMaster;
    m_allowServerChanges = allowServerChanges;
    m_sdk->Connect(m_applianceHandle, m_hostAddress, m_userName, m_password, 1);
}

void CKTXConnector::HandleDisconnectAppliance(CMessage& /*request*/) {
    if (m_applianceHandle == 0) {
        return;
    }
    m_lastUnknownOnboardType = -1;
    // The record is written while the appliance is still connected and before the role state is
    // reset. After Disconnect it could no longer reach the appliance.
    WriteMasterSlaveRecord(true);
    m_roleState = kRoleStateNone;
    m_sdk->Disconnect(m_applianceHandle);
    m_lastHeartbeatTick.reset();
    m_onboardWarningGiven = false;
    // The role falls back to undecided before SendRole, so that the clients hear the new role and
    // not the one held during the connection.
    m_role = kRoleUndecided;
    SendRole();
}

void CKTXConnector::WriteApplianceState(CMessage& message) const {
    message.PutString(m_hostName).PutString(m_hostAddress).PutString(m_userName);
    // An empty string stands in the place after the user name, where a connection request carries
    // the password. The password itself does not go out to the clients, and the later fields keep
    // their position.
    message.PutString(std::string());
    message.PutInt32(m_connected ? 1 : 0).PutUInt32(m_applianceMac).PutInt32(m_allowServerChanges);
}

// The pending mark goes with the maps, since it stands for passings that are no longer held.
void CKTXConnector::ClearHeldPassings() {
    m_historicalPassings.clear();
    m_historicalIoPassings.clear();
    m_restorePending = false;
}

void CKTXConnector::OnConnect(bool connected) {
    m_connected = connected;
    CBaseModule& module = Module();
    if (connected) {
        // The claim came with the connection request and takes effect only now, when the appliance
        // has accepted the connection.
        if (m_claimMaster == 1) {
            m_roleState = kRoleStateMayLead;
        }
        m_applianceVersion = m_sdk->GetVersion(m_applianceHandle);
        m_applianceMac = m_sdk->GetMacAddress(m_applianceHandle);
        m_firstSyncPending = true;
        // The start time is taken from the appliance's own UTC clock, so a server clock that is
        // off does not shift the window. Events from the last kResendWindowUs microseconds come
        // again as resent ones and are held for restoring, which covers a short loss of the
        // connection.
        m_eventHandle = m_sdk->EventDataHandleAllocLiveWithResend(
            m_applianceHandle, m_sdk->TimeGetUtc(m_applianceHandle) - kResendWindowUs);
        if (m_eventHandle != 0) {
            RegisterEventCallbacks();
        }
        // The connection data is stored here and not in HandleConnectAppliance, so that a mistyped
        // host or a refused password does not replace the last data that worked.
        module.KernelSetSetting("KTX/Hostname", m_hostName);
        module.KernelSetSetting("KTX/HostIP", m_hostAddress);
        module.KernelSetSetting("KTX/Username", m_userName);
        StorePassword();
        module.KernelSetSettingInt("KTX/AllowJ6ServerChanges", m_allowServerChanges);
    } else {
        if (m_eventHandle != 0) {
            m_sdk->EventDataHandleDealloc(m_applianceHandle, m_eventHandle);
        }
        // The zero tells CurrentNoise and the status handlers that there are no current events to
        // look up, and keeps the destructor from freeing the handle a second time.
        m_eventHandle = 0;
        ClearHeldPassings();
        m_trackingWarned.clear();
        m_velmarWarned.clear();
        // 0xFFFFFFFF marks the version and the MAC address as unknown. The log entry below turns
        // the unknown MAC into 0.
        m_applianceVersion = 0xFFFFFFFF;
        m_applianceMac = 0xFFFFFFFF;
    }
    std::unique_ptr<CMessage> message = NewMessage(VDM_ApplianceState);
    WriteApplianceState(*message);
    Broadcast(*message);
    Log("connectchanged",
        std::string(connected ? "Connected to" : "Disconnected from") + " '" + m_hostName +
            "' (" + m_hostAddress + ") using username '" + m_userName + "'",
        100, m_applianceMac == 0xFFFFFFFF ? 0 : m_applianceMac);
}

// Each state, also one without a case here, is passed on to the clients; the switch only adds what
// the server does about it.
void CKTXConnector::OnConnectionState(int state) {
    switch (state) {
        case sdk::kStateConnectFailed:
            DebugPrint("Connect failed\n");
            break;
        case sdk::kStateAuthenticationFailed:
            DebugPrint("User authentication failed\n");
            break;
        case sdk::kStateStreaming:
            DebugPrint("User successfully authenticated\n");
            DebugPrint("Now streaming data\n");
            break;
        case sdk::kStateLost:
        case sdk::kStateLostTimeout:
            // Done before the broadcast below, so that a client which reacts to the lost
            // connection finds the decoders already disconnected.
            DisconnectAllDecoders();
            break;
        default:
            break;
    }
    std::unique_ptr<CMessage> message = NewMessage(VDM_ConnectionState);
    WriteConnectionState(*message);
    Broadcast(*message);
}

void CKTXConnector::OnAppliances(int change, const SdkAppliance& appliance) {
    // The change kind is the index into this table, so its order must follow the SDK's numbering
    // from kChangeAll to kChangeRemoved. The range check below keeps other kinds, such as a
    // cleared list, from reading past it.
    static constexpr uint16_t kIds[] = {VDM_GetAppliances, VDM_ApplianceAdded,
                                        VDM_ApplianceChanged, VDM_ApplianceRemoved};
    if (change < 0 || change > sdk::kChangeRemoved) {
        return;
    }
    std::unique_ptr<CMessage> message = NewMessage(kIds[change]);
    // The full list is written with the same method that answers a console's request for it; the
    // other kinds carry just the one appliance that changed.
    if (change == sdk::kChangeAll) {
        WriteAppliances(*message);
    } else {
        CSDKKTXAppliance record;
        record.UpdateFrom(appliance);
        record.Write(*message);
    }
    Broadcast(*message);
}

void CKTXConnector::OnSystemSetups(int change, const std::vector<SdkObject>& /*records*/) {
    // Only a complete list counts. It asks for a new first sync and starts the heartbeat clock
    // from now, which was without a time since the last disconnect.
    if (change != sdk::kChangeAll) {
        return;
    }
    m_firstSyncPending = true;
    m_lastHeartbeatTick = Tick();
}

void CKTXConnector::OnCompetitors(int change, const std::vector<SdkObject>& records) {
    if (change < sdk::kChangeAdded || change > sdk::kChangeRemoved) {
        return;
    }
    for (const SdkObject& record : records) {
        if (const auto* competitor = std::get_if<SdkCompetitor>(&record)) {
            // The cached name is emptied rather than rewritten, and OnGpsInfo looks it up anew at
            // the next position. The index operator may add an empty entry for an unknown
            // transponder, which means the same there as having none.
            m_transponderNames[competitor->transponder].clear();
        }
    }
}

void CKTXConnector::OnTransponders(int change, const std::vector<SdkObject>& records) {
    if (change == sdk::kChangeRemoved || change == sdk::kChangeCleared) {
        return;
    }
    std::unique_ptr<CMessage> message = NewMessage(VDM_IncompatibleTransponders);
    // A placeholder for the count, which is known only after the loop has filtered the records.
    message->PutUInt32(0);
    uint32_t count = 0;
    for (const SdkObject& record : records) {
        const auto* transponder = std::get_if<SdkTransponder>(&record);
        if (transponder == nullptr ||
            !GetSdkBit(transponder->flags, SdkTransponder::kIncompatibleBit)) {
            continue;
        }
        message->PutUInt32(transponder->code);
        ++count;
        Log("incomptx",
            "Detected a transponder (" + TransponderText(transponder->code, 32) +
                ") which is incompatible with the selected sport",
            50);
    }
    if (count == 0) {
        return;
    }
    // Fills in the count written as 0 at the start. With two incompatible transponders the data is
    // 4 + 2 * 4 = 12 bytes long: the position goes back to 0, the 2 replaces the placeholder, and
    // the position returns to 12, so the message ends behind its last code.
    const uint32_t end = message->GetLength();
    message->SetPosition(0);
    message->PutUInt32(count);
    message->SetPosition(end);
    Broadcast(*message);
}

void CKTXConnector::OnDeviceStatus(int change, const std::vector<SdkEvent>& records) {
    if (change == sdk::kChangeCleared) {
        return;
    }
    for (const SdkEvent& record : records) {
        const auto* status = std::get_if<SdkDeviceStatus>(&record);
        if (status == nullptr || GetSdkBit(status->flags, SdkDeviceStatus::kIgnoreBit)) {
            continue;
        }
        const SdkDevice* found = FindDevice(status->deviceId);
        if (found == nullptr) {
            continue;
        }
        // The device is copied, so the lookups below do not depend on the found pointer staying
        // valid.
        const SdkDevice device = *found;
        // One device can report for two configured decoders, one found by its loop and one by its
        // base station, and each gets its own status message. A decoder with port -1 is passed
        // over in the loop case.
        if (CSDKDecoder* decoder = FindSettingsDecoder(static_cast<uint32_t>(device.loopId));
            decoder != nullptr && decoder->GetPort() != -1) {
            const SdkDevice* own = FindDeviceByNumber(decoder->GetDeviceNumber());
            const SdkLoop* loop = own != nullptr ? FindObject<SdkLoop>(SdkList::kLoop, own->loopId)
                                                 : nullptr;
            const SdkLoopStatus* loopStatus =
                loop != nullptr && m_eventHandle != 0
                    ? SdkAs<SdkLoopStatus>(
                          m_sdk->CurrentFind(m_eventHandle, SdkEventKind::kLoopStatus, loop->id))
                    : nullptr;
            SendDecoderStatus(*decoder, own, status, loop, loopStatus);
        }
        // Base stations and loops are numbered separately but share one settings map. The offset
        // keeps a base station from hitting the decoder of a loop with the same number. A negative
        // id means that the device has no base station.
        if (device.baseStationId >= 0) {
            if (CSDKDecoder* decoder = FindSettingsDecoder(
                    static_cast<uint32_t>(device.baseStationId) + CSDKDecoder::kQuarnetKeyOffset)) {
                SendDecoderStatus(*decoder, &device, status, nullptr, nullptr);
            }
        }
    }
}

// The counterpart of OnDeviceStatus: here the loop's status is the fresh one and the device's is
// looked up among the current events. Either handler thus sends the whole picture of a decoder,
// with null for a part that is not known yet.
void CKTXConnector::OnLoopStatus(int change, const std::vector<SdkEvent>& records) {
    if (change == sdk::kChangeCleared) {
        return;
    }
    for (const SdkEvent& record : records) {
        const auto* status = std::get_if<SdkLoopStatus>(&record);
        if (status == nullptr || GetSdkBit(status->flags, SdkLoopStatus::kIgnoreBit)) {
            continue;
        }
        CSDKDecoder* decoder = FindSettingsDecoder(static_cast<uint32_t>(status->loopId));
        if (decoder == nullptr || decoder->GetPort() == -1) {
            continue;
        }
        const SdkLoop* loop = FindObject<SdkLoop>(SdkList::kLoop, status->loopId);
        const SdkDevice* device = FindDeviceByNumber(decoder->GetDeviceNumber());
        const SdkDeviceStatus* deviceStatus =
            device != nullptr && m_eventHandle != 0
                ? SdkAs<SdkDeviceStatus>(m_sdk->CurrentFind(
                      m_eventHandle, SdkEventKind::kDeviceStatus, static_cast<int64_t>(device->id)))
                : nullptr;
        SendDecoderStatus(*decoder, device, deviceStatus, loop, status);
    }
}

// Triggers go out one by one as VDM_SinglePassing under passing id 0, apart from the real
// passings. Resent ones are not held back but sent with the resent mark that ApplyDecoder
// receives.
void CKTXConnector::OnPassingTriggers(int change, const std::vector<SdkEvent>& records) {
    if (change == sdk::kChangeCleared) {
        return;
    }
    for (const SdkEvent& record : records) {
        const auto* trigger = std::get_if<SdkPassingTrigger>(&record);
        if (trigger == nullptr || trigger->skip != 0) {
            continue;
        }
        const CSDKDecoder* decoder = FindDecoderSetting(static_cast<uint32_t>(trigger->loopId));
        if (decoder == nullptr) {
            continue;
        }
        CSDKPassing passing(0);
        if (!passing.SetFromPassingTrigger(*trigger)) {
            LogTimesOutOfRange("passing trigger of transponder", trigger->transponder);
            continue;
        }
        passing.ApplyDecoder(*decoder, IsResent(trigger->flags), CurrentNoise(trigger->loopId));
        std::unique_ptr<CMessage> message = NewMessage(VDM_SinglePassing);
        passing.Serialize(*message, false);
        Broadcast(*message);
    }
}

void CKTXConnector::OnLoopTriggers(int change, const std::vector<SdkEvent>& records) {
    if (change != sdk::kChangeAdded && change != sdk::kChangeChanged) {
        return;
    }
    for (const SdkEvent& record : records) {
        const auto* sdkTrigger = std::get_if<SdkLoopTrigger>(&record);
        if (sdkTrigger == nullptr) {
            continue;
        }
        CSDKLoopTrigger trigger;
        trigger.SetFromSdkLoopTrigger(*sdkTrigger);
        // The working decoder is used here and not the configured one. Without it the trigger
        // still goes out, just without a decoder id set.
        if (const CSDKDecoder* decoder = FindDecoder(static_cast<uint32_t>(sdkTrigger->loopId))) {
            trigger.SetDecoderId(decoder->GetTimelineId());
        }
        std::unique_ptr<CMessage> message = NewMessage(VDM_LoopTrigger);
        trigger.Serialize(*message, false);
        Broadcast(*message);
    }
}

void CKTXConnector::OnGpsInfo(int change, const std::vector<SdkEvent>& records) {
    // A resent position tells where a car was and not where it is, so it is dropped.
    if (change == sdk::kChangeResent || change == sdk::kChangeCleared) {
        return;
    }
    for (const SdkEvent& record : records) {
        const auto* report = std::get_if<SdkRfTransponderGpsInfo>(&record);
        if (report == nullptr) {
            continue;
        }
        // The missing licence is reported as a special latitude, so it must be tested before the
        // range check, which would drop the report without a word. The warning is logged once per
        // transponder until the connection ends and OnConnect clears the map.
        if (report->latitude == sdk::kNotLicensed) {
            if (m_trackingWarned.count(report->transponder) == 0) {
                Log("transpondergps",
                    "Transponder " + TransponderText(report->transponder, 20) +
                        " is not licensed for tracking",
                    50);
                m_trackingWarned[report->transponder] = 1;
            }
            continue;
        }
        if (!IsValidCoordinate(report->latitude) || !IsValidCoordinate(report->longitude)) {
            continue;
        }
        // A reference into the cache, so that the name found below is kept for the next report.
        // The owner is looked up only while the entry is empty, and a transponder without an owner
        // goes by its own number.
        std::string& name = m_transponderNames[report->transponder];
        if (name.empty()) {
            const SdkCompetitor* owner =
                m_sdk->FindTransponderOwner(m_applianceHandle, report->transponder);
            name = owner != nullptr ? GetSdkText(owner->number)
                                    : std::to_string(report->transponder);
        }
        // The second value goes from hundredths to whole units, cut toward zero: 1299 / 100.0 is
        // 12.99 and is sent as 12. The positions go only to the onboard clients.
        std::unique_ptr<CMessage> message = NewMessage(VDM_GpsPosition);
        message->PutUInt32(report->transponder)
            .PutInt32(report->latitude)
            .PutInt32(report->longitude)
            .PutInt32(static_cast<int32_t>(report->value2Hundredths / 100.0))
            .PutString(name);
        m_owner.SendToOnboardClients(*message);
    }
}

// The SDK's queue is worked off first, so that passings it has just handed over for holding can be
// offered in the same run instead of waiting for the next one.
void CKTXConnector::ProcessSdkMessages(CMessage& /*request*/) {
    if (m_sdk != nullptr && m_sdkHandle != 0) {
        m_sdk->MessageQueueProcess(m_sdkHandle);
    }
    SendHeldPassingsWhenDue();
    SendPictureWhenRequested();
}

void CKTXConnector::Broadcast(const CMessage& message) {
    m_owner.SendToClients(message);
}

void CKTXConnector::Log(const std::string& category, const std::string& text, uint8_t level,
                        uint32_t value) {
    Module().WriteLog(category, text, level, value);
}

uint32_t CKTXConnector::Tick() {
    // Milliseconds cut to 32 bits wrap after about 49.7 days. Compare ticks by unsigned
    // subtraction and not by size: from 0xFFFFFFF0 to 0x00000010 the difference is still 32.
    return static_cast<uint32_t>(CClock::Current().GetCounterTimeUs() / 1000);
}

// Null means that the key is not configured, and callers then leave the event alone. The object
// belongs to the map, so the pointer holds until its entry is replaced.
const CSDKDecoder* CKTXConnector::FindDecoderSetting(uint32_t key) const {
    const auto it = m_decoderSettings.find(key);
    return it == m_decoderSettings.end() ? nullptr : it->second.get();
}

CSDKDecoder* CKTXConnector::FindSettingsDecoder(uint32_t key) {
    const auto it = m_decoderSettings.find(key);
    return it == m_decoderSettings.end() ? nullptr : it->second.get();
}

// The noise from the loop's current status, or 0 when there is no connection, no status or no
// report. A caller cannot tell an unknown noise from one that is really 0.
uint16_t CKTXConnector::CurrentNoise(int32_t loopId) {
    if (m_sdk == nullptr || m_eventHandle == 0) {
        return 0;
    }
    const auto* status =
        SdkAs<SdkLoopStatus>(m_sdk->CurrentFind(m_eventHandle, SdkEventKind::kLoopStatus, loopId));
    if (status == nullptr) {
        return 0;
    }
    const auto report = CSDKDecoder::BuildStatus(status, nullptr, nullptr, nullptr);
    return report ? report->GetNoise() : 0;
}

void CKTXConnector::SendPassing(const CSDKPassing& passing) {
    std::unique_ptr<CMessage> message = NewMessage(VDM_Passings);
    // The layout of VDM_Passings is -1, the count and then the passings, and HandleRestorePassings
    // builds the same. The const_cast below is needed because Serialize is not const.
    message->PutInt32(-1).PutUInt32(1);
    const_cast<CSDKPassing&>(passing).Serialize(*message, false);
    Broadcast(*message);
}

void CKTXConnector::LogTimesOutOfRange(const char* what, uint32_t id) {
    Log("passingtime",
        std::string("Refused the ") + what + " " + std::to_string(id) +
            " of the appliance: its local and UTC times lie out of range",
        50, 0);
}

void CKTXConnector::OnPassings(int change, const std::vector<SdkEvent>& records) {
    // A changed or removed passing is the appliance's correction of one already published:
    // taking it as new would add the passing a second time.
    if (change != sdk::kChangeResent && change != sdk::kChangeLive) {
        return;
    }
    bool held = false;
    for (const SdkEvent& record : records) {
        const auto* sdkPassing = std::get_if<SdkPassing>(&record);
        if (sdkPassing == nullptr) {
            continue;
        }
        if (change == sdk::kChangeResent || IsResent(sdkPassing->flags)) {
            // The store stands left of the || so that it runs for each record. The other way
            // round, the first held passing would keep all later ones of the batch from being
            // stored.
            held = StoreResentPassing(*sdkPassing) != nullptr || held;
            continue;
        }
        const CSDKDecoder* decoder = FindDecoderSetting(static_cast<uint32_t>(sdkPassing->loopId));
        if (decoder == nullptr) {
            continue;  // a loop nobody configured: not a passing of this race
        }
        CSDKPassing passing(sdkPassing->passingId);
        // The times are checked before anything else is filled in, and a passing out of range is
        // logged and skipped without ending the batch.
        if (!passing.SetFromSdkPassing(*sdkPassing)) {
            LogTimesOutOfRange("passing", sdkPassing->passingId);
            continue;
        }
        passing.ApplyDecoder(*decoder, false, CurrentNoise(sdkPassing->loopId));
        if (m_sdk != nullptr && m_eventHandle != 0) {
            // A live passing takes the driver who is current now, and the driver's transponder
            // code replaces the car's. StoreResentPassing searches by time instead, because the
            // driver may have changed since.
            if (const auto* driver = SdkAs<SdkDriverInfo>(m_sdk->CurrentFind(
                    m_eventHandle, SdkEventKind::kDriverInfo, sdkPassing->transponder))) {
                passing.SetTransponderCode(driver->driverTransponder);
            }
        }
        SendPassing(passing);
    }
    // Only marks that there is something to offer. The list goes out once in ProcessSdkMessages,
    // however many batches the queue delivered.
    if (held) {
        m_restorePending = true;
    }
}

void CKTXConnector::OnIoEvents(int change, const std::vector<SdkEvent>& records) {
    if (change != sdk::kChangeResent && change != sdk::kChangeLive) {
        return;
    }
    bool held = false;
    for (const SdkEvent& record : records) {
        const auto* event = std::get_if<SdkIoEvent>(&record);
        if (event == nullptr) {
            continue;
        }
        // Tested before MakeIoPassing, which also returns null for times out of range. Past this
        // point a null means that the event is not a decoder's input and may raise a flag instead.
        if (!CSDKPassing::TimesInRange(event->utcTime, event->localTime)) {
            LogTimesOutOfRange("I/O event", event->eventId);
            continue;
        }
        std::unique_ptr<CSDKPassing> passing = MakeIoPassing(*event);
        if (change == sdk::kChangeResent || IsResent(event->flags)) {
            // A resent event that makes no passing is dropped here, so an old switch of an input
            // cannot raise a flag in the running race.
            if (passing != nullptr) {
                m_historicalIoPassings[event->eventId] = std::move(passing);
                held = true;
            }
        } else if (passing != nullptr) {
            SendPassing(*passing);
        } else {
            RaiseAutomaticFlag(*event);
        }
    }
    if (held) {
        m_restorePending = true;
    }
}

CSDKPassing* CKTXConnector::StoreResentPassing(const SdkPassing& sdkPassing) {
    // The record is tried on a temporary first, because the map access below creates an entry. A
    // refused record would otherwise leave an empty entry behind. The returned pointer belongs to
    // the map.
    CSDKPassing filled(sdkPassing.passingId);
    if (!filled.SetFromSdkPassing(sdkPassing)) {
        LogTimesOutOfRange("resent passing", sdkPassing.passingId);
        return nullptr;
    }
    std::unique_ptr<CSDKPassing>& held = m_historicalPassings[sdkPassing.passingId];
    // The appliance may resend the same passing again. The object already held is then refilled,
    // so there is one entry per passing id.
    if (held == nullptr) {
        held = std::make_unique<CSDKPassing>(sdkPassing.passingId);
    }
    CSDKPassing& passing = *held;
    (void)passing.SetFromSdkPassing(sdkPassing);  // in range, as just seen
    // A passing without a configured decoder is held all the same, and RestoreHistoricalPassings
    // tries again later. The noise is 0 because the current value does not belong to a past
    // passing.
    if (const CSDKDecoder* decoder = FindDecoderSetting(static_cast<uint32_t>(sdkPassing.loopId))) {
        passing.ApplyDecoder(*decoder, true, 0);
    }
    if (m_sdk != nullptr && m_eventHandle != 0) {
        // Walks the driver records for the one in charge of the car at the time of the passing.
        // Both ends count: a record from 100 to 200 covers a passing at 200. The walk goes on
        // after a match, so the last matching record decides.
        for (const SdkEvent* event = m_sdk->EventGetHead(m_eventHandle, SdkEventKind::kDriverInfo);
             event != nullptr;
             event = m_sdk->EventGetNext(m_eventHandle, SdkEventKind::kDriverInfo)) {
            const auto* driver = std::get_if<SdkDriverInfo>(event);
            if (driver != nullptr && driver->startUtc <= sdkPassing.utcTime &&
                driver->endUtc >= sdkPassing.utcTime &&
                driver->transponder == sdkPassing.transponder) {
                passing.SetTransponderCode(driver->driverTransponder);
            }
        }
    }
    return &passing;
}

// Returns null when the event does not belong to a photocell or start pulse of a configured
// decoder; OnIoEvents then treats a live event as a possible flag. The first decoder with the
// device number is the one used.
std::unique_ptr<CSDKPassing> CKTXConnector::MakeIoPassing(const SdkIoEvent& event) {
    const auto deviceNumber = static_cast<uint32_t>(event.deviceId);
    const CSDKDecoder* decoder = nullptr;
    for (const auto& [key, candidate] : m_decoderSettings) {
        if (candidate->GetDeviceNumber() == deviceNumber) {
            decoder = candidate.get();
            break;
        }
    }
    if (decoder == nullptr ||
        (decoder->GetPhotocell1Input() == 0 && decoder->GetPhotocell2Input() == 0 &&
         decoder->GetStartPulseInput() == 0)) {
        return nullptr;
    }
    auto passing = std::make_unique<CSDKPassing>(event.eventId);
    if (!passing->SetFromIoEvent(event)) {
        return nullptr;
    }
    passing->ApplyDecoder(*decoder, IsResent(event.flags), 0);
    // RestoreHistoricalPassings finds the decoder again by this key, so a held I/O passing without
    // it would not be matched to its decoder.
    passing->SetDecoderKey(decoder->GetId());
    // The event counts inputs from 0 and the settings from 1, where 0 means unused. A masked value
    // of 2 is input 3, and adding 1 keeps input 0 from matching an unused setting. If two settings
    // name the same input, the first branch that fits wins.
    const uint32_t input = (event.flags & SdkIoEvent::kInputMask) + 1;
    if (input == decoder->GetPhotocell1Input()) {
        passing->SetBits(CSDKPassing::kBitsPhotocell1);
        passing->SetTransponderCode(0);
    } else if (input == decoder->GetPhotocell2Input()) {
        passing->SetBits(CSDKPassing::kBitsPhotocell2);
        passing->SetTransponderCode(0);
    } else if (input == decoder->GetStartPulseInput()) {
        passing->SetBits(CSDKPassing::kBitsFlag);
        passing->SetPassingBits(1);
        passing->SetCalculatedBits(1);
        passing->SetTransponderCode(0);
    } else {
        return nullptr;
    }
    return passing;
}

void CKTXConnector::RaiseAutomaticFlag(const SdkIoEvent& event) {
    if (event.terminalId != m_ioTerminalId) {
        return;
    }
    // Inputs beyond the eight configured ones raise nothing.
    const uint32_t input = event.flags & SdkIoEvent::kInputMask;
    if (input >= kIoInputs) {
        return;
    }
    // The flags are indexed from 0 as the event counts, unlike the decoder inputs in
    // MakeIoPassing.
    const int32_t flag = m_ioChannelFlags[input];
    // A flag that equals the last one is not raised again, so an input that fires repeatedly gives
    // one passing. IsFlagAllowed stands last because it writes a log entry when it refuses.
    if (flag <= 0 || flag == m_lastAutomaticFlag || !IsFlagAllowed(flag)) {
        return;
    }
    CSDKPassing passing(0);
    if (!passing.SetFromIoEvent(event)) {
        return;
    }
    passing.SetBits(CSDKPassing::kBitsFlag);
    passing.SetCalculatedBits(FlagBits(flag));
    SendPassing(passing);
    // Remembered only after the passing was sent, so a refused or unusable event does not block
    // the same flag later.
    m_lastAutomaticFlag = flag;
}

bool CKTXConnector::IsFlagAllowed(int32_t flag) {
    if (m_restrictAutomaticFlags == 0) {
        return true;
    }
    // After flag 1 only flag 2 may follow, after flag 5 nothing may, and otherwise anything may.
    // With 1 as the last flag a 3 is refused and logged; with 2 as the last flag a 5 passes.
    // HandleMessage0x0146 can set another last flag and so end the block after a 5.
    const bool allowed = m_lastAutomaticFlag == 1 ? flag == 2 : m_lastAutomaticFlag != 5;
    if (!allowed) {
        Log("ioterminalflag",
            "Flag " + std::to_string(flag) + " not allowed after flag " +
                std::to_string(m_lastAutomaticFlag),
            50);
    }
    return allowed;
}

// Terminal, restriction and then one flag per input: the order in which HandleSetIOEvents reads
// them. The two must change together.
void CKTXConnector::WriteIoSettings(CMessage& message) const {
    message.PutInt32(m_ioTerminalId).PutInt32(m_restrictAutomaticFlags);
    for (const int32_t flag : m_ioChannelFlags) {
        message.PutUInt32(static_cast<uint32_t>(flag));
    }
}

// Sends the clients a list of all held passings whose decoder is configured. It removes nothing,
// so each call offers the full list again; entries leave the maps in HandleRestorePassings or when
// the connection ends.
void CKTXConnector::RestoreHistoricalPassings() {
    std::unique_ptr<CMessage> message = NewMessage(VDM_PassingUpdate);
    message->PutUInt32(0);
    uint32_t count = 0;
    for (const auto* held : {&m_historicalPassings, &m_historicalIoPassings}) {
        for (const auto& [id, passing] : *held) {
            // A passing held before its decoder was configured has no decoder id yet, and the
            // console's restore names the passing by it.
            if (const CSDKDecoder* decoder = FindDecoderSetting(passing->GetDecoderKey())) {
                passing->ApplyDecoder(*decoder, true, 0);
                passing->Serialize(*message, false);
                ++count;
            }
        }
    }
    if (count == 0) {
        return;
    }
    Log("restorepassings", "Found " + std::to_string(count) + " historical passings.", 100);
    const uint32_t end = message->GetLength();
    message->SetPosition(0);
    message->PutUInt32(count);
    message->SetPosition(end);
    Broadcast(*message);
}

void CKTXConnector::SendHeldPassingsWhenDue() {
    if (!m_restorePending) {
        return;
    }
    const uint32_t now = Tick();
    // The first list goes out at once, as there is no earlier tick. Within the interval the
    // pending mark stays set, so the passings are delayed and not forgotten. The unsigned
    // difference stays right when the tick wraps.
    if (m_lastRestoreTick && now - *m_lastRestoreTick < kRestoreIntervalMs) {
        return;  // the next processing or the module's timer sends them
    }
    m_restorePending = false;
    m_lastRestoreTick = now;
    RestoreHistoricalPassings();
}

// Publishes the held passings that a console picked from the offered list, then offers what
// remains. The request is a count followed by pairs of origin and id.
void CKTXConnector::HandleRestorePassings(CMessage& request) {
    uint32_t count = 0;
    request.GetUInt32(count);
    if (RefuseShort(request)) {
        return;
    }
    // Each pair takes 8 bytes, so the count is cut to what the request can hold: a claimed 1000
    // with 24 bytes left becomes 3.
    count = std::min<uint32_t>(count, (request.GetLength() - request.GetPosition()) / 8);
    std::unique_ptr<CMessage> message = NewMessage(VDM_Passings);
    message->PutInt32(-1).PutUInt32(0);
    uint32_t sent = 0;
    uint32_t notHeld = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t origin = 0;
        uint32_t id = 0;
        request.GetUInt32(origin).GetUInt32(id);
        if (request.Failed()) {
            break;
        }
        // Passings and I/O events have separate id ranges, so an id alone may fit both. The origin
        // picks the map: 0 for I/O events, anything else for passings.
        auto& held = origin != 0 ? m_historicalPassings : m_historicalIoPassings;
        const auto it = held.find(id);
        if (it == held.end()) {
            ++notHeld;
            continue;
        }
        const auto decoder = m_decoders.find(it->second->GetDecoderKey());
        if (decoder != m_decoders.end()) {
            it->second->ApplyDecoder(*decoder->second, true, 0);
        }
        it->second->Serialize(*message, false);
        ++sent;
        // Removed only after it was written to the message. If the same id is asked for again,
        // also within this request, it counts as not held and is not published twice.
        held.erase(it);
    }
    // The operator must learn that passings asked for did not come, rather than be answered as
    // if they had.
    if (sent == 0) {
        Log("restorepassings",
            "None of the " + std::to_string(notHeld) +
                " passings asked to restore is held by the server; nothing was restored",
            50);
    } else if (notHeld != 0) {
        Log("restorepassings",
            std::to_string(notHeld) + " of the " + std::to_string(sent + notHeld) +
                " passings asked to restore are not held by the server and were not restored",
            50);
    }
    if (sent != 0) {
        const uint32_t end = message->GetLength();
        // The count sits behind the leading -1, which takes the first 4 bytes.
        // RestoreHistoricalPassings patches its count at 0 because its message has no such field.
        message->SetPosition(4);
        message->PutUInt32(sent);
        message->SetPosition(end);
        Broadcast(*message);
    }
    // The clients get the shortened list at once, without the interval of SendHeldPassingsWhenDue.
    // When nothing is left to offer, no message goes out.
    RestoreHistoricalPassings();
}

void CKTXConnector::HandleSetIOEvents(CMessage& request) {
    if (m_applianceHandle == 0) {
        return;
    }
    int32_t terminal = 0;
    int32_t restrict = 0;
    std::array<uint32_t, kIoInputs> flags{};
    request.GetInt32(terminal).GetInt32(restrict);
    for (uint32_t& flag : flags) {
        request.GetUInt32(flag);
    }
    // Checked before any member changes, so a short request leaves the old assignment whole. A
    // complete one is saved at once and does not wait for the shutdown.
    if (RefuseShort(request)) {
        return;
    }
    m_ioTerminalId = terminal;
    m_restrictAutomaticFlags = restrict;
    for (size_t input = 0; input < kIoInputs; ++input) {
        m_ioChannelFlags[input] = static_cast<int32_t>(flags[input]);
    }
    SaveSettingsNow();
}

std::unique_ptr<CMessage> CKTXConnector::HandleGetIOEvents(CMessage& request) {
    auto reply = std::make_unique<CMessage>(VDM_GetIOEvents, request);
    WriteIoSettings(*reply);
    return reply;
}

void CKTXConnector::HandleMessage0x0146(CMessage& request) {
    int32_t flag = 0;
    request.GetInt32(flag);
    if (!RefuseShort(request)) {
        // Sets the last flag without sending a passing. From then on an input with this flag
        // raises nothing, and IsFlagAllowed judges the next flag by it.
        m_lastAutomaticFlag = flag;
    }
}

void CKTXConnector::HandleMessage0x0141(CMessage& /*request*/) {
    std::unique_ptr<CMessage> message = NewMessage(VDM_SinglePassing);
    // A passing with id 0 and nothing else set, sent in the same form as the passing triggers.
    CSDKPassing(0).Serialize(*message, false);
    Broadcast(*message);
}

std::unique_ptr<CMessage> CKTXConnector::HandleGetApplianceState(CMessage& request) {
    // The reply is filled by the same writer as the broadcast in OnConnect, so a client can read
    // both with one routine. The connection state and the appliance list below work the same way.
    auto reply = std::make_unique<CMessage>(VDM_ApplianceState, request);
    WriteApplianceState(*reply);
    return reply;
}
std::unique_ptr<CMessage> CKTXConnector::HandleGetAppliances(CMessage& request) {
    auto reply = std::make_unique<CMessage>(VDM_GetAppliances, request);
    WriteAppliances(*reply);
    return reply;
}
std::unique_ptr<CMessage> CKTXConnector::HandleGetConnectionState(CMessage& request) {
    auto reply = std::make_unique<CMessage>(VDM_ConnectionState, request);
    WriteConnectionState(*reply);
    return reply;
}
std::unique_ptr<CMessage> CKTXConnector::HandleGetIOTerminals(CMessage& request) {
    auto reply = std::make_unique<CMessage>(VDM_GetIOTerminals, request);
    // The terminals outside the range were logged when the list arrived.
    WriteIoTerminals(*reply, sdk::kChangeChanged);
    return reply;
}
