#pragma once

#include "core/comm/OnboardMessage.h"
#include "server/app/KTXConnectorInterface.h"
#include "server/appliance/ApplianceSdk.h"

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CBaseModule;
class CDMStatus;
class CMessage;
class CVxBuffer;
class CSDKDecoder;
class CSDKPassing;
class CSDKPort;
class CSecretSealer;
struct CanFrame;

// The server's one link to the timing appliance, owned by the virtual decoder manager (module
// 3). It keeps the login settings, the SDK and its handles, the decoders, ports and held resent
// passings, and publishes what the appliance reports to every client of module 3 (the consoles
// and the server's own data manager, which stores the passings).
//
// Threads: module 3's thread only; every SDK callback runs inside ProcessSdkMessages, but for the
// SDK's queue callback, which only posts the request to process to module 3.
class CKTXConnector : public CKTXConnectorInterface {
public:
    static constexpr const char* kDefaultUserName = "tramox";
    static constexpr const char* kDefaultPassword = "quarp";
    static constexpr const char* kDefaultHost = "localhost";
    static constexpr const char* kPasswordSetting = "KTX/Password";
    static constexpr size_t kIoInputs = 8;
    // The held resent passings go out whole at most this often while a resend runs.
    static constexpr uint32_t kRestoreIntervalMs = 1000;
    // The appliance resends the events of the last day before the live ones.
    static constexpr int64_t kResendWindowUs = 86'400'000'000;
    // A loop or Quarnet asked to connect that has not come up by then is deleted again.
    static constexpr uint32_t kUnconnectedLifetimeMs = 20000;
    // Heartbeats: written this often; entries older than this are of servers that left.
    static constexpr uint32_t kHeartbeatIntervalMs = 20000;
    static constexpr uint32_t kHeartbeatMinimumMs = 2000;
    static constexpr uint32_t kHeartbeatExpirySeconds = 60;
    static constexpr uint16_t kManualDecoderTcpPort = 5411;
    // role
    static constexpr int32_t kRoleUndecided = 0;
    static constexpr int32_t kRoleMaster = 1;
    static constexpr int32_t kRoleSlave = 2;
    // roleState
    static constexpr int32_t kRoleStateNone = 0;
    static constexpr int32_t kRoleStateMayLead = 2;
    static constexpr int32_t kRoleStateTurnedSlave = 3;

    // Makes the SDK when the module starts; null leaves the link without appliance.
    using SdkFactory = std::function<std::unique_ptr<CApplianceSdk>(CBaseModule& module)>;

    CKTXConnector(Owner& owner, SdkFactory sdkFactory);
    // Drops the decoders, ports and held passings, then releases the event data, the appliance
    // and the SDK handles, in this order.
    ~CKTXConnector() override;
    CKTXConnector(const CKTXConnector&) = delete;
    CKTXConnector& operator=(const CKTXConnector&) = delete;

    // CKTXConnectorInterface
    void InitSdk() override;
    void Start() override;
    void CheckTimeSync() override;
    void Shutdown() override;
    std::unique_ptr<CMessage> HandleGetPortList(CMessage& request) override;
    std::unique_ptr<CMessage> HandleGetSystemSetup(CMessage& request) override;
    std::unique_ptr<CMessage> HandleGetApplianceState(CMessage& request) override;
    std::unique_ptr<CMessage> HandleGetAppliances(CMessage& request) override;
    std::unique_ptr<CMessage> HandleGetConnectionState(CMessage& request) override;
    std::unique_ptr<CMessage> HandleGetIOEvents(CMessage& request) override;
    std::unique_ptr<CMessage> HandleGetIOTerminals(CMessage& request) override;
    void HandleAddPort(CMessage& request) override;
    void HandleClosePort(CMessage& request) override;
    void HandleDecoderChanged(CMessage& request) override;
    void HandleAssignDecoder(CMessage& request) override;
    void HandleDeleteDevice(CMessage& request) override;
    void HandleRestorePassings(CMessage& request) override;
    void HandleCreateQuarnet(CMessage& request) override;
    void HandleConnectAppliance(CMessage& request) override;
    void HandleDisconnectAppliance(CMessage& request) override;
    void HandleReadCompetitors(CMessage& request) override;
    void HandleWriteTransponders(CMessage& request) override;
    void HandleReadTransponders(CMessage& request) override;
    void HandleSetSportType(CMessage& request) override;
    void HandleGetSystemSetupPicture(CMessage& request) override;
    void HandleOnboardMessage(CMessage& request) override;
    void HandleExportCompetitors(CMessage& request) override;
    void HandleMessage0x0141(CMessage& request) override;
    void HandleMessage0x0143(CMessage& request) override;
    void HandleSetIOEvents(CMessage& request) override;
    void HandleMessage0x0146(CMessage& request) override;
    // Runs the SDK's waiting callbacks, then sends the held resent passings when a resend
    // asked for it and the last time was at least a second ago.
    void ProcessSdkMessages(CMessage& request) override;

    // The module's settings: login, I/O flags and the configured decoders (a decoder whose
    // settings do not load is dropped; a second one under a key replaces the first). The
    // password is kept sealed (CSecretSealer); one an older release wrote in the clear is read
    // and at once stored sealed in its place.
    void ReadSettings();
    // The configured decoders and the I/O settings into the module's settings.
    void WriteSettings();
    // Writes them and has the module's settings file saved at once: held passings are restored
    // by their decoder, so a server killed later must find it again at its restart.
    void SaveSettingsNow();
    // The key file that seals the password at rest; by default the data folder's
    // (CSecretSealer::KeyPathIn), none without a data folder (the password is then not stored).
    void SetSecretKeyPath(std::string path) { m_secretKeyPath = std::move(path); }

    // What the SDK reports; every one runs inside ProcessSdkMessages.
    void OnAppliances(int change, const SdkAppliance& appliance);
    void OnConnect(bool connected);
    void OnConnectionState(int state);
    void OnDevices(int change, const std::vector<SdkObject>& records);
    void OnLoops(int change, const std::vector<SdkObject>& records);
    void OnRfBaseStations(int change, const std::vector<SdkObject>& records);
    void OnRfBaseStationGroups(int change, const std::vector<SdkObject>& records);
    void OnIOTerminals(int change, const std::vector<SdkObject>& records);
    void OnCompetitors(int change, const std::vector<SdkObject>& records);
    void OnTransponders(int change, const std::vector<SdkObject>& records);
    void OnSystemSetups(int change, const std::vector<SdkObject>& records);
    void OnDeviceStatus(int change, const std::vector<SdkEvent>& records);
    void OnLoopStatus(int change, const std::vector<SdkEvent>& records);
    void OnPassingTriggers(int change, const std::vector<SdkEvent>& records);
    void OnLoopTriggers(int change, const std::vector<SdkEvent>& records);
    void OnGpsInfo(int change, const std::vector<SdkEvent>& records);
    // The onboard feed's traffic as the appliance reports it: new reports go to the handler of
    // their kind, changed delivery states to the clients as a status.
    void OnCanMessages(int change, const std::vector<SdkEvent>& records);

    // Onboard reports of each kind: 1 when the payload decoded (and was passed on), else 0
    // (logged).
    int HandleLapTimeReply(const OnboardMessage& header, const CanFrame& frame);
    int HandleGapReply(const OnboardMessage& header, const CanFrame& frame);
    int HandlePersonalReply(const OnboardMessage& header, const CanFrame& frame);
    int HandleAcknowledge(const OnboardMessage& header, const CanFrame& frame);
    int HandleNotLicensed(const OnboardMessage& header, const CanFrame& frame);
    // A lap-time, gap or personal report decoded into its kind, to the clients with its status.
    int PassOnReply(const OnboardMessage& header, const CanFrame& frame, const char* kindName,
                    bool (*unpack)(const CanFrame&, OnboardMessage&),
                    void (OnboardMessage::*write)(CVxBuffer&) const);
    void SendOnboardStatus(const OnboardMessage& message);
    void ReportUndecodable(const OnboardMessage& header, const std::string& kindName);
    // Once after each reset of the warning: says so when no configured Quarnet can carry
    // onboard messages.
    void WarnNoQuarnet();
    // A frame to the transponder's display through the live event data; 1 when sent, 0 when
    // the SDK gave no record.
    int SendCanMessage(uint16_t kind, uint32_t transponder, uint32_t lifetimeSeconds,
                       const uint8_t* payload, size_t length);

    // The shared clock onto the appliance's UTC (offset) and zone (UTC minus local), both in
    // microseconds; the first time after a connection reports the setup.
    void ApplyTimeSync(int64_t offset, int64_t zoneCorrection);
    // The computer's zone into the system setup in use (the master only), uncommitted.
    void SetTimeZone();
    void SetApplianceSport(uint8_t code, int32_t setting);

    // Decoder objects of the appliance's loops, Quarnets and devices.
    CSDKDecoder* GetDecoderForDevice(const SdkDevice& device);
    CSDKDecoder* GetDecoderForLoop(const SdkLoop& loop);
    CSDKDecoder* GetDecoderForQuarnet(const SdkRfBaseStation& baseStation);
    // The decoder record to every client; an added or changed one also with its time block and
    // its status report, made from the record that caused the change when there is one.
    void SendDecoder(uint16_t id, CSDKDecoder& decoder, const SdkLoop* loop,
                     const SdkDevice* device, const SdkRfBaseStation* baseStation);
    void SendDecoderTimes(const CSDKDecoder& decoder);
    void SendDecoderStatus(CSDKDecoder& decoder, const SdkDevice* device,
                           const SdkDeviceStatus* deviceStatus, const SdkLoop* loop,
                           const SdkLoopStatus* loopStatus);
    void RebuildDecoders();
    void AddLoopDecoder(const SdkLoop& loop);
    void AddQuarnetDecoder(const SdkRfBaseStation& baseStation);
    void LinkPort(CSDKDecoder& decoder);
    void DisconnectAllDecoders();
    void RemoveDecoder(CSDKDecoder& decoder);
    void ConnectLoop(const SdkLoop& loop);
    void ConnectQuarnet(const SdkRfBaseStation& baseStation);
    void CreateQuarnet(int32_t groupId, int32_t deviceNumber);
    void CreateQuarnetGroup(int32_t deviceNumber);
    void LinkLoop(int32_t loopId);
    void LinkQuarnet(int32_t baseStationId);
    void DeleteUnconnectedLoops();
    void DeleteUnconnectedQuarnets();
    bool IsIoTerminalValid(const SdkIoTerminal& terminal, int change);
    // The valid terminals; the range check logs for the full list (change 0).
    void WriteIoTerminals(CMessage& message, int change);
    void SendIoTerminalChanges(const std::vector<SdkObject>& records, int change);
    void WriteAppliances(CMessage& message);
    // The login (the password never leaves the server: an empty text in its place), whether
    // connected, the appliance's MAC and the allow-changes value.
    void WriteApplianceState(CMessage& message) const;
    void WriteConnectionState(CMessage& message);

    // Master and slave: the heartbeat in the appliance's system setup elects the server that
    // has been there longest.
    void WriteMasterSlaveRecord(bool leaving);
    void BecomeSlave();
    void SendRole();
    void CheckTimeZone();
    // The appliance's sport code of a sport type; false (logged) for no sport.
    bool GetJ6SportCode(int32_t sportType, uint8_t& code);
    bool GetSportSetting(uint8_t& code, int32_t* setupId);
    static std::string GetSportName(uint8_t code);
    // The computer's zone name, or "Etc/GMT+h" from its bias when it has none.
    static std::string ComputeTimeZoneName(const std::string& zoneName, int64_t biasUs);

    // Passings of the event data. Resent passings and I/O events are held and sent whole as
    // one VDM_PassingUpdate; live ones go out one by one as VDM_Passings.
    void OnPassings(int change, const std::vector<SdkEvent>& records);
    void OnIoEvents(int change, const std::vector<SdkEvent>& records);
    // The held passing, or none when its times are out of range (logged).
    CSDKPassing* StoreResentPassing(const SdkPassing& passing);
    // The photocell or start-pulse passing of the event, or none.
    std::unique_ptr<CSDKPassing> MakeIoPassing(const SdkIoEvent& event);
    void RaiseAutomaticFlag(const SdkIoEvent& event);
    bool IsFlagAllowed(int32_t flag);
    void WriteIoSettings(CMessage& message) const;
    void RestoreHistoricalPassings();

    // A message to every client of module 3.
    void Broadcast(const CMessage& message);
    void SendPassing(const CSDKPassing& passing);
    // The sealer of the password's setting (see SetSecretKeyPath).
    CSecretSealer PasswordSealer() const;
    // The password from its setting: sealed, or in the clear from an older release (sealed
    // then); the default when there is none or it does not open (logged).
    void ReadPassword();
    // The password's setting, sealed; false (logged, the setting left as it was) when it can't
    // be sealed.
    bool StorePassword();
    // The log line of a report whose local and UTC times lie too far apart to be held.
    void LogTimesOutOfRange(const char* what, uint32_t id);

    // Keeps a copy of the decoder as configured, under its key, in place of the one before.
    void SetDecoderSetting(const CSDKDecoder& decoder);

    // What the connector holds, for the module and its tests.
    SdkHandle GetSdkHandle() const { return m_sdkHandle; }
    SdkHandle GetApplianceHandle() const { return m_applianceHandle; }
    SdkHandle GetEventHandle() const { return m_eventHandle; }
    const std::string& GetHostName() const { return m_hostName; }
    const std::string& GetHostAddress() const { return m_hostAddress; }
    const std::string& GetUserName() const { return m_userName; }
    const std::string& GetPassword() const { return m_password; }
    int32_t GetRole() const { return m_role; }
    int32_t GetRoleState() const { return m_roleState; }
    uint8_t GetClaimMaster() const { return m_claimMaster; }
    bool IsConnected() const { return m_connected; }
    bool IsFirstSyncPending() const { return m_firstSyncPending; }
    int32_t GetAllowServerChanges() const { return m_allowServerChanges; }
    const std::string& GetServerId() const { return m_serverId; }
    void SetServerId(const std::string& id) { m_serverId = id; }
    const std::map<uint32_t, std::unique_ptr<CSDKDecoder>>& GetDecoders() const {
        return m_decoders;
    }
    const std::map<uint32_t, std::unique_ptr<CSDKPort>>& GetPorts() const { return m_ports; }
    size_t GetPendingLoopCount() const { return m_pendingLoops.size(); }
    size_t GetPendingQuarnetCount() const { return m_pendingQuarnets.size(); }
    int32_t GetIoTerminalId() const { return m_ioTerminalId; }
    int32_t GetRestrictAutomaticFlags() const { return m_restrictAutomaticFlags; }
    int32_t GetIoChannelFlag(size_t input) const { return m_ioChannelFlags.at(input); }
    int32_t GetLastAutomaticFlag() const { return m_lastAutomaticFlag; }
    const std::string& GetTimeZoneName() const { return m_timeZoneName; }
    size_t GetHeldPassingCount() const {
        return m_historicalPassings.size() + m_historicalIoPassings.size();
    }
    const std::map<uint32_t, std::unique_ptr<CSDKDecoder>>& GetDecoderSettings() const {
        return m_decoderSettings;
    }

private:
    // A message of module 3 to its clients.
    static std::unique_ptr<CMessage> NewMessage(uint16_t id);
    CBaseModule& Module() { return m_owner.GetModule(); }
    void Log(const std::string& category, const std::string& text, uint8_t level,
             uint32_t value = 0);
    // The process clock's counter in milliseconds, wrapping as a 32-bit value.
    static uint32_t Tick();
    // The loop noise of the decoder's loop now, on the strength scale; 0 when unknown.
    uint16_t CurrentNoise(int32_t loopId);
    const CSDKDecoder* FindDecoderSetting(uint32_t key) const;
    CSDKDecoder* FindSettingsDecoder(uint32_t key);
    void SendHeldPassingsWhenDue();
    void RegisterObjectCallbacks();
    void RegisterEventCallbacks();
    void ClearHeldPassings();
    bool IsMaster() const { return m_role == kRoleMaster; }
    // Finders over the appliance's lists and the connector's maps.
    const SdkDevice* FindDevice(uint64_t id);
    const SdkDevice* FindDeviceByNumber(uint32_t deviceNumber);
    const SdkDevice* FindDeviceByLoop(int32_t loopId);
    const SdkDevice* FindDeviceByBaseStation(int32_t baseStationId);
    const SdkDevice* FindDeviceByAddress(const std::string& address);
    const SdkDevice* FindDeviceWhere(const std::function<bool(const SdkDevice&)>& matches);
    CSDKDecoder* FindDecoder(uint32_t key);
    CSDKPort* FindPortByHost(const std::string& host);
    CSDKPort& AddPort(uint32_t address, const std::string& host, uint16_t tcpPort);
    // Keeps the port and tells every client.
    CSDKPort& InsertPort(std::unique_ptr<CSDKPort> port);
    // A short request is logged and ignored.
    bool RefuseShort(const CMessage& request);
    // Answers a console's picture request once processing runs.
    void SendPictureWhenRequested();
    template <typename Record>
    const Record* FindObject(SdkList list, const SdkKey& key) {
        return m_sdk == nullptr || m_applianceHandle == 0
                   ? nullptr
                   : SdkAs<Record>(m_sdk->Find(m_applianceHandle, list, key));
    }
    // Copies of the list's records, so that the walk survives what is done with each.
    template <typename Record>
    std::vector<Record> CopyList(SdkList list) {
        std::vector<Record> records;
        if (m_sdk == nullptr || m_applianceHandle == 0) {
            return records;
        }
        for (const SdkObject* object = m_sdk->GetHead(m_applianceHandle, list); object != nullptr;
             object = m_sdk->GetNext(m_applianceHandle, list)) {
            if (const auto* record = SdkAs<Record>(object)) {
                records.push_back(*record);
            }
        }
        return records;
    }
    std::string GetUserData(SdkList list, int64_t id, const std::string& key);
    void RemoveLinkData(SdkList list, int32_t id, std::initializer_list<const char*> keys);
    void LinkDecoder(const SdkLoop* loop, const SdkRfBaseStation* baseStation,
                     int32_t deviceNumber, const std::string& address);
    // A loop's or a Quarnet's change (1 added, 2 changed, 3 removed) to its decoder.
    template <typename Record>
    void ApplyDecoderChanges(int change, const std::vector<SdkObject>& records);
    void DeleteUnconnected(std::map<int32_t, uint32_t>& pending, SdkList list,
                           const std::string& category, const std::string& text);

    Owner& m_owner;
    SdkFactory m_sdkFactory;
    std::unique_ptr<CApplianceSdk> m_sdk;

    SdkHandle m_sdkHandle = 0;
    SdkHandle m_applianceHandle = 0;
    SdkHandle m_eventHandle = 0;
    std::string m_hostName = kDefaultHost;
    std::string m_hostAddress = kDefaultHost;
    std::string m_userName = kDefaultUserName;
    std::string m_password = kDefaultPassword;
    std::optional<std::string> m_secretKeyPath;
    // Start read the settings; until then shutting down leaves them alone.
    bool m_started = false;
    uint8_t m_claimMaster = 255;
    bool m_connected = false;
    bool m_firstSyncPending = true;
    bool m_pictureRequested = false;
    bool m_onboardWarningGiven = false;
    int32_t m_allowServerChanges = 0;
    uint32_t m_nextPortId = 0;
    // None before the system setup list arrives.
    std::optional<uint32_t> m_lastHeartbeatTick;
    std::string m_serverId;
    int32_t m_role = kRoleUndecided;
    std::string m_timeZoneName;
    uint32_t m_applianceVersion = 0xFFFFFFFF;
    int32_t m_roleState = kRoleStateNone;
    uint32_t m_applianceMac = 0xFFFFFFFF;
    int32_t m_ioTerminalId = -1;
    int32_t m_restrictAutomaticFlags = 0;
    // Start-up reads them; until then no input raises a flag.
    std::array<int32_t, kIoInputs> m_ioChannelFlags{-1, -1, -1, -1, -1, -1, -1, -1};
    int32_t m_lastAutomaticFlag = 0;
    int32_t m_lastUnknownOnboardType = -1;
    std::map<uint32_t, std::unique_ptr<CSDKDecoder>> m_decoderSettings;
    // One per appliance device, loop and Quarnet, by decoder key.
    std::map<uint32_t, std::unique_ptr<CSDKDecoder>> m_decoders;
    std::map<uint32_t, std::unique_ptr<CSDKPort>> m_ports;
    // Loops and base stations asked to connect, with the tick of the request.
    std::map<int32_t, uint32_t> m_pendingLoops;
    std::map<int32_t, uint32_t> m_pendingQuarnets;
    // Owner names for the GPS reports; empty: to be looked up again.
    std::map<uint32_t, std::string> m_transponderNames;
    std::map<uint32_t, int32_t> m_trackingWarned;
    std::map<uint32_t, int32_t> m_velmarWarned;
    std::map<uint32_t, std::unique_ptr<CSDKPassing>> m_historicalPassings;
    std::map<uint32_t, std::unique_ptr<CSDKPassing>> m_historicalIoPassings;

    // The held passings are to go out; when they last went.
    bool m_restorePending = false;
    std::optional<uint32_t> m_lastRestoreTick;
};
