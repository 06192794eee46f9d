#pragma once

#include "core/model/DMDecoder.h"
#include "core/model/DMStatus.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class CBaseModule;
struct SdkDevice;
struct SdkDeviceStatus;
struct SdkLoop;
struct SdkLoopStatus;
struct SdkRfBaseStation;
struct SdkRfBaseStationGroup;

// One timing device of the appliance as the server keeps it: a configured loop with the device
// it is assigned to, a device without loop, or a Quarnet with its base station (or without). It
// translates the appliance's records into the decoder record that consoles receive, follows the
// decoder's synchronisation method, connection state and presence with their log lines, keeps
// its per-decoder settings in the module's settings and logs what changes between two status
// reports.
//
// Threads: module 3's only.
class CSDKDecoder : public CDMDecoder {
public:
    static constexpr uint32_t kQuarnetKeyOffset = 1000;
    static constexpr uint8_t kKindLoop = 0;
    static constexpr uint8_t kKindQuarnet = 2;
    static constexpr uint8_t kKindDevice = 3;
    static constexpr uint8_t kKindQuarnetWithoutBaseStation = 4;
    static constexpr int32_t kDefaultDeviceType = 48;

    // The manager gives the log and the settings; it outlives the decoder.
    explicit CSDKDecoder(CBaseModule& manager);
    ~CSDKDecoder() override;
    CSDKDecoder(const CSDKDecoder&) = delete;
    // The whole record and what the appliance gave; the type name stays this decoder's.
    CSDKDecoder& operator=(const CSDKDecoder& other);

    // The decoder of a device, with its loop or, for a Quarnet, its base station and group;
    // each of those may be absent.
    void Init(const SdkDevice& device, const SdkLoop* loop, const SdkRfBaseStation* baseStation,
              const SdkRfBaseStationGroup* group);
    void UpdateFromDevice(const SdkDevice& device);
    void UpdateFromLoop(const SdkLoop* loop);
    void UpdateFromBaseStation(const SdkRfBaseStation* baseStation);

    // 1 GPS, 2 NTP, anything else the decoder's own clock; a change is logged while connected.
    void SetSyncMethod(uint8_t code);
    // 0 not connected, anything else connected; a change is logged.
    void SetConnectionState(int32_t state);
    // A connected decoder that goes away is no longer connected.
    void SetOnline(int32_t online);
    void SetNotConfiguredName();

    // The decoder's settings under the prefix. Loading stops at the first key that is missing
    // or empty, which takes its default, and then returns false.
    bool LoadSettings(const std::string& prefix);
    void SaveSettings(const std::string& prefix);

    // The status report of one decoder from what the appliance says of it: the loop's status
    // and record, the device and its status, any of them absent. None without loop status and
    // device.
    static std::optional<CDMStatus> BuildStatus(const SdkLoopStatus* loopStatus,
                                                const SdkLoop* loop, const SdkDevice* device,
                                                const SdkDeviceStatus* deviceStatus);
    // A level in dBm on the passing strength scale; 0 for levels below the scale.
    static uint16_t NoiseFromDbm(double dbm);
    // Logs, while connected, what changed since the last report, then keeps the report.
    void UpdateStatus(const CDMStatus& report);
    const CDMStatus* GetLastStatus() const { return m_lastStatus.get(); }

    uint16_t GetDeviceValue() const { return m_deviceValue; }
    const std::string& GetLoopName() const { return m_loopName; }
    const std::string& GetDeviceText() const { return m_deviceText; }
    const std::string& GetTypeName() const { return m_typeName; }

private:
    void Log(const std::string& category, const std::string& text, uint8_t level,
             uint32_t value = 0);
    // " <type> '<description>' (<name>)", the tail of the status lines.
    std::string StatusSubject() const;
    void LogSignalChange(const char* const texts[3], uint8_t state);
    void LogErrorChange(const char* on, const char* off, bool set);

    CBaseModule* m_manager;
    uint16_t m_deviceValue = 0;
    std::string m_loopName;
    std::string m_deviceText;
    std::string m_typeName = "decoder";
    std::unique_ptr<CDMStatus> m_lastStatus;
};
