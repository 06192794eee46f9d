#pragma once

#include "core/foundation/ObjectVector.h"

#include <array>
#include <cstdint>
#include <limits>
#include <string>

class CDMStatus;
class CVxBuffer;

// A decoder as the server's decoder manager reports it: its settings, network data, clock
// values and a short history of its status entries. The record's binary form matches the
// server's writer field by field; the fields named only by their place are filled by the
// server and carried unchanged.
class CDMDecoder {
public:
    static constexpr size_t kMaxStatusHistory = 200;
    static constexpr uint32_t kNone = 0xFFFFFFFF;
    static constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();

    static constexpr uint32_t kOptionGps = 0x0001;
    static constexpr uint32_t kOptionGprs = 0x0002;
    static constexpr uint32_t kOptionFlash = 0x0004;
    static constexpr uint32_t kOptionModem = 0x0008;
    static constexpr uint32_t kOptionDev = 0x8000;

    CDMDecoder();
    virtual ~CDMDecoder();

    CDMDecoder(const CDMDecoder&) = delete;
    // Takes every field of the other decoder, the timeline name and timeline id A included (the
    // settings sent back carry them); the status history stays this decoder's own.
    CDMDecoder& operator=(const CDMDecoder& other);

    // The record without its id, which the reader takes first. A record whose state is 0 (not
    // connected) empties the status history. Changes nothing when the buffer fails.
    void Read(CVxBuffer& buffer);
    // The clock values that the server sends apart from the record. Changes nothing when the
    // buffer fails.
    void ReadTimeBlock(CVxBuffer& buffer);
    // The settings that a console sends back, id first.
    void WriteSettings(CVxBuffer& buffer) const;

    // The server's side of the same forms: the whole record, id first (what Read takes after
    // the id); the time block (what ReadTimeBlock takes); and the settings a console sends back,
    // without the id, which the caller has read (what WriteSettings writes after it). The
    // settings come clamped to what a loop accepts, and a decoder of a type other than 4 or 6
    // gets 0xFFFF as its second timeline. Changes nothing when the buffer fails.
    void WriteTo(CVxBuffer& buffer) const;
    void WriteTimes(CVxBuffer& buffer) const;
    void ReadSettingsFrom(CVxBuffer& buffer);

    // Appends a copy of the entry; the oldest entry goes once the history holds more than 200.
    void AddStatus(const CDMStatus& status);
    // Oldest first; owned by the decoder.
    CObjectVector<CDMStatus>& GetStatusHistory() { return m_statusHistory; }
    // The newest entry of the history; null when it is empty.
    const CDMStatus* GetLatestStatus() const { return m_latestStatus; }

    bool IsLevelOk() const;
    // "gps", "gprs", "modem", "flash", "dev" for the options set, joined with ", ".
    std::string GetOptionsText() const;
    std::string GetMacText() const;
    std::string GetSideBoxMacText() const;
    std::string GetDeviceCMacText() const;
    std::string GetIpAddressText() const;
    // Both give the subnet mask.
    std::string GetIpText() const;
    std::string GetSubnetMaskText() const;
    std::string GetAddressDText() const;

    uint32_t GetId() const { return m_fields.id; }
    void SetId(uint32_t id) { m_fields.id = id; }
    uint32_t GetIdB() const { return m_fields.idB; }
    uint32_t GetLinkId() const { return m_fields.linkId; }
    void SetLinkId(uint32_t id) { m_fields.linkId = id; }
    uint32_t GetSideBoxNumber() const { return m_fields.sideBoxNumber; }
    uint32_t GetDeviceNumberC() const { return m_fields.deviceNumberC; }
    uint32_t GetSerialNumber() const { return m_fields.serialNumber; }
    int32_t GetState() const { return m_fields.state; }
    int32_t GetStatusValueA() const { return m_fields.statusValueA; }
    int32_t GetStatusValueB() const { return m_fields.statusValueB; }
    int8_t GetStatusValueC() const { return m_fields.statusValueC; }
    uint8_t GetGpsSelected() const { return m_fields.gpsSelected; }
    uint8_t GetLevel() const { return m_fields.level; }
    void SetLevel(uint8_t level) { m_fields.level = level; }
    uint8_t GetRequiredLevel() const { return m_fields.requiredLevel; }
    void SetRequiredLevel(uint8_t level) { m_fields.requiredLevel = level; }
    uint8_t GetByteValueA() const { return m_fields.byteValueA; }
    uint8_t GetByteValueB() const { return m_fields.byteValueB; }
    uint8_t GetSettingByteA() const { return m_fields.settingByteA; }
    void SetSettingByteA(uint8_t value) { m_fields.settingByteA = value; }
    uint8_t GetSettingByteB() const { return m_fields.settingByteB; }
    void SetSettingByteB(uint8_t value) { m_fields.settingByteB = value; }
    uint8_t GetSettingByteC() const { return m_fields.settingByteC; }
    const std::string& GetTimelineName() const { return m_fields.timelineName; }
    void SetTimelineName(const std::string& name) { m_fields.timelineName = name; }
    uint32_t GetTimelineIdA() const { return m_fields.timelineIdA; }
    void SetTimelineIdA(uint32_t id) { m_fields.timelineIdA = id; }
    uint32_t GetTimelineId() const { return m_fields.timelineId; }
    void SetTimelineId(uint32_t id) { m_fields.timelineId = id; }
    uint32_t GetSecondTimelineId() const { return m_fields.secondTimelineId; }
    void SetSecondTimelineId(uint32_t id) { m_fields.secondTimelineId = id; }
    int32_t GetType() const { return m_fields.type; }
    const std::string& GetName() const { return m_fields.name; }
    const std::string& GetVersion() const { return m_fields.version; }
    const std::string& GetText2() const { return m_fields.text2; }
    const std::string& GetText3() const { return m_fields.text3; }
    uint32_t GetExtraValueA() const { return m_fields.extraValueA; }
    int64_t GetExtraValueB() const { return m_fields.extraValueB; }
    int16_t GetExtraValueC() const { return m_fields.extraValueC; }
    uint32_t GetOptions() const { return m_fields.options; }
    void SetOptions(uint32_t options) { m_fields.options = options; }
    int16_t GetSquelch() const { return m_fields.squelch; }
    void SetSquelch(int16_t squelch) { m_fields.squelch = squelch; }
    uint32_t GetGate() const { return m_fields.gate; }
    void SetGate(uint32_t gate) { m_fields.gate = gate; }
    uint32_t GetPhotocell1HoldOff() const { return m_fields.photocell1HoldOff; }
    void SetPhotocell1HoldOff(uint32_t value) { m_fields.photocell1HoldOff = value; }
    uint32_t GetPhotocell2HoldOff() const { return m_fields.photocell2HoldOff; }
    void SetPhotocell2HoldOff(uint32_t value) { m_fields.photocell2HoldOff = value; }
    uint32_t GetSyncHoldOff() const { return m_fields.syncHoldOff; }
    void SetSyncHoldOff(uint32_t value) { m_fields.syncHoldOff = value; }
    uint32_t GetSettingA(size_t index) const { return m_fields.settingsA.at(index); }
    void SetSettingA(size_t index, uint32_t value) { m_fields.settingsA.at(index) = value; }
    int32_t GetSettingB() const { return m_fields.settingB; }
    void SetSettingB(int32_t value) { m_fields.settingB = value; }
    uint8_t GetOptionByteA() const { return m_fields.optionByteA; }
    uint8_t GetOptionByteB() const { return m_fields.optionByteB; }
    uint8_t GetOptionByteC() const { return m_fields.optionByteC; }
    void SetOptionByteC(uint8_t value) { m_fields.optionByteC = value; }
    // IPv4 addresses in network byte order.
    uint32_t GetIpAddress() const { return m_fields.ipAddress; }
    void SetIpAddress(uint32_t address) { m_fields.ipAddress = address; }
    uint32_t GetSubnetMask() const { return m_fields.subnetMask; }
    void SetSubnetMask(uint32_t mask) { m_fields.subnetMask = mask; }
    uint32_t GetAddressC() const { return m_fields.addressC; }
    void SetAddressC(uint32_t address) { m_fields.addressC = address; }
    uint32_t GetAddressD() const { return m_fields.addressD; }
    void SetAddressD(uint32_t address) { m_fields.addressD = address; }
    // The six 64-bit clock values of the time block, in the order they travel.
    int64_t GetTimeValue(size_t index) const { return m_fields.timeValues.at(index); }

    // The appliance link's names of the fields above, by their place in the record.
    uint32_t GetDecoderId() const { return m_fields.idB; }
    void SetDecoderId(uint32_t id) { m_fields.idB = id; }
    // The port through which the decoder is reached; -1 none.
    int32_t GetPort() const { return static_cast<int32_t>(m_fields.linkId); }
    void SetPort(int32_t port) { m_fields.linkId = static_cast<uint32_t>(port); }
    const std::string& GetDescription() const { return m_fields.timelineName; }
    void SetDescription(const std::string& text) { m_fields.timelineName = text; }
    int32_t GetConnectionState() const { return m_fields.state; }
    void SetConnectionStateValue(int32_t state) { m_fields.state = state; }
    int32_t GetOnline() const { return m_fields.statusValueA; }
    void SetOnlineValue(int32_t online) { m_fields.statusValueA = online; }
    int32_t GetHidden() const { return m_fields.statusValueB; }
    void SetHidden(int32_t hidden) { m_fields.statusValueB = hidden; }
    // 1 GPS, 2 NTP, 0 the decoder's own clock.
    uint8_t GetSyncMethod() const { return m_fields.gpsSelected; }
    void SetSyncMethodValue(uint8_t method) { m_fields.gpsSelected = method; }
    int32_t GetDeviceType() const { return m_fields.type; }
    void SetDeviceType(int32_t type) { m_fields.type = type; }
    void SetName(const std::string& name) { m_fields.name = name; }
    // 0 configured loop, 2 configured Quarnet, 3 device without loop, 4 Quarnet without base
    // station.
    uint8_t GetKind() const { return m_fields.byteValueA; }
    void SetKind(uint8_t kind) { m_fields.byteValueA = kind; }
    uint32_t GetDeviceNumber() const { return m_fields.serialNumber; }
    void SetDeviceNumber(uint32_t number) { m_fields.serialNumber = number; }
    uint32_t GetPhotocell1Input() const { return m_fields.settingsA[0]; }
    void SetPhotocell1Input(uint32_t input) { m_fields.settingsA[0] = input; }
    uint32_t GetPhotocell2Input() const { return m_fields.settingsA[1]; }
    void SetPhotocell2Input(uint32_t input) { m_fields.settingsA[1] = input; }
    uint32_t GetStartPulseInput() const { return m_fields.settingsA[2]; }
    void SetStartPulseInput(uint32_t input) { m_fields.settingsA[2] = input; }
    uint8_t GetQuarnetMode() const { return m_fields.settingByteA; }
    void SetQuarnetMode(uint8_t mode) { m_fields.settingByteA = mode; }
    uint8_t GetQuarnetValue() const { return m_fields.settingByteB; }
    void SetQuarnetValue(uint8_t value) { m_fields.settingByteB = value; }
    uint8_t GetQuarnetGroupValue() const { return m_fields.settingByteC; }
    void SetQuarnetGroupValue(uint8_t value) { m_fields.settingByteC = value; }

private:
    struct Fields {
        uint32_t id = 0;
        uint32_t idB = 0;
        uint32_t linkId = 0;
        uint32_t sideBoxNumber = kNone;
        uint32_t deviceNumberC = kNone;
        uint32_t serialNumber = kNone;
        int32_t state = 0;
        int32_t statusValueA = 0;
        int32_t statusValueB = 0;
        int8_t statusValueC = 0;
        uint8_t gpsSelected = 1;
        uint8_t level = 0;
        uint8_t requiredLevel = 0;
        uint8_t byteValueA = 0;
        uint8_t byteValueB = 0;
        uint8_t settingByteA = 255;
        uint8_t settingByteB = 255;
        uint8_t settingByteC = 255;
        std::string timelineName;
        uint32_t timelineIdA = 0;
        uint32_t timelineId = 0;
        uint32_t secondTimelineId = kNone;
        int32_t type = 0;
        std::string name = "Unknown";
        std::string version;
        std::string text2;
        std::string text3;
        uint32_t extraValueA = 0;
        int64_t extraValueB = 0;
        int16_t extraValueC = 0;
        uint32_t options = 0;
        int16_t squelch = 0;
        uint32_t gate = 240;
        uint32_t photocell1HoldOff = 40;
        uint32_t photocell2HoldOff = 40;
        uint32_t syncHoldOff = 5000;
        std::array<uint32_t, 4> settingsA = {1, 0, 2, 3};
        int32_t settingB = 0;
        uint8_t optionByteA = 0;
        uint8_t optionByteB = 1;
        uint8_t optionByteC = 0;
        uint32_t ipAddress = 0;
        uint32_t subnetMask = 0;
        uint32_t addressC = 0;
        uint32_t addressD = 0;
        // Four values, the gps-selected byte travels here, then two more.
        std::array<int64_t, 6> timeValues = {0, 0, kNoTime, 0, 0, 0};
    };

    void ClearStatusHistory();

    Fields m_fields;
    CDMStatus* m_latestStatus = nullptr;  // points into the history
    CObjectVector<CDMStatus> m_statusHistory;
};
