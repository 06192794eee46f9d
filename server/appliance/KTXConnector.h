#pragma once

#include "server/app/KTXConnectorInterface.h"
#include "server/appliance/ApplianceSdk.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CBaseModule;
class CMessage;
class CSDKDecoder;
class CSDKPassing;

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
    static constexpr size_t kIoInputs = 8;
    // The held resent passings go out whole at most this often while a resend runs.
    static constexpr uint32_t kRestoreIntervalMs = 1000;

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
    // settings do not load is dropped; a second one under a key replaces the first).
    void ReadSettings();

    // Passings of the event data. Resent passings and I/O events are held and sent whole as
    // one VDM_PassingUpdate; live ones go out one by one as VDM_Passings.
    void OnPassings(int change, const std::vector<SdkEvent>& records);
    void OnIoEvents(int change, const std::vector<SdkEvent>& records);
    CSDKPassing& StoreResentPassing(const SdkPassing& passing);
    // The photocell or start-pulse passing of the event, or none.
    std::unique_ptr<CSDKPassing> MakeIoPassing(const SdkIoEvent& event);
    void RaiseAutomaticFlag(const SdkIoEvent& event);
    bool IsFlagAllowed(int32_t flag);
    void WriteIoSettings(CMessage& message) const;
    void RestoreHistoricalPassings();

    // A message to every client of module 3.
    void Broadcast(const CMessage& message);
    void SendPassing(const CSDKPassing& passing);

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
    CBaseModule& Module() { return m_owner.GetModule(); }
    void Log(const std::string& category, const std::string& text, uint8_t level,
             uint32_t value = 0);
    // The process clock's counter in milliseconds, wrapping as a 32-bit value.
    static uint32_t Tick();
    // The loop noise of the decoder's loop now, on the strength scale; 0 when unknown.
    uint16_t CurrentNoise(int32_t loopId);
    const CSDKDecoder* FindDecoderSetting(uint32_t key) const;
    void SendHeldPassingsWhenDue();
    void NotServed(const CMessage& request);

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
    int32_t m_allowServerChanges = 0;
    int32_t m_role = 0;
    std::string m_timeZoneName;
    int32_t m_ioTerminalId = -1;
    int32_t m_restrictAutomaticFlags = 0;
    // Start-up reads them; until then no input raises a flag.
    std::array<int32_t, kIoInputs> m_ioChannelFlags{-1, -1, -1, -1, -1, -1, -1, -1};
    int32_t m_lastAutomaticFlag = 0;
    std::map<uint32_t, std::unique_ptr<CSDKDecoder>> m_decoderSettings;
    // One per appliance device, loop and Quarnet, by decoder key.
    std::map<uint32_t, std::unique_ptr<CSDKDecoder>> m_decoders;
    std::map<uint32_t, std::unique_ptr<CSDKPassing>> m_historicalPassings;
    std::map<uint32_t, std::unique_ptr<CSDKPassing>> m_historicalIoPassings;

    // The held passings are to go out; when they last went.
    bool m_restorePending = false;
    std::optional<uint32_t> m_lastRestoreTick;
    // Requests already logged as not served.
    std::vector<uint16_t> m_notServedLogged;
};
