/*
 * Turns appliance records into a decoder record and its status reports, and logs what changes.
 * Init sets the key and kind, then runs the same UpdateFrom methods that can refresh the decoder
 * later. Those feed SetSyncMethod and SetOnline, and SetOnline can end the connection through
 * SetConnectionState. BuildStatus is static and touches no decoder; it names the decoder by the
 * key that Init would give it, and UpdateStatus compares a report with the one kept before. Sync
 * method and status lines are written only while connected, but the values are stored either way.
 */
#include "server/appliance/SDKDecoder.h"

#include "core/foundation/Languages.h"
#include "core/foundation/TextFunctions.h"
#include "core/kernel/BaseModule.h"
#include "server/appliance/SdkAccessors.h"
#include "server/appliance/SdkRecords.h"

#include <charconv>
#include <cmath>

namespace {

constexpr uint8_t kSyncGps = 1;
constexpr uint8_t kSyncNtp = 2;
constexpr uint8_t kSyncRtc = 0;

const char* SyncMethodName(uint8_t code) {
    switch (code) {
        case kSyncGps:
            return "GPS";
        case kSyncNtp:
            return "NTP";
        default:
            return "RTC";
    }
}

// The signal state of a source from its "lost" and "lost for long" bits.
uint8_t SignalState(uint32_t status, int lostBit, int lostLongBit, uint8_t syncLevel) {
    // The long loss is tested first because it outranks the short one: with both bits set the
    // state is lost, not warning.
    if (GetSdkBit(status, lostLongBit)) {
        return CDMStatus::kStateLost;
    }
    if (GetSdkBit(status, lostBit)) {
        return CDMStatus::kStateWarning;
    }
    // With neither loss bit set the sync level decides: 3 gives OK, 2 gives lost. BuildStatus
    // raises the sync error flag at the same limit.
    return syncLevel > 2 ? CDMStatus::kStateOk : CDMStatus::kStateLost;
}

// One row per setting. The member pointers let LoadSettings and SaveSettings walk the same table,
// so a new row is both loaded and saved.
struct SettingKey {
    const char* suffix;
    uint32_t defaultValue;
    uint32_t (CDMDecoder::*get)() const;
    void (CDMDecoder::*set)(uint32_t);
};

// The row order matters to LoadSettings, which stops at the first unusable key and leaves the
// settings of later rows as they were.
constexpr SettingKey kSettingKeys[] = {
    {"/DecoderID", 0xFFFFFFFF, &CDMDecoder::GetDecoderId, &CDMDecoder::SetDecoderId},
    {"/TimelineID", 0xFFFFFFFF, &CDMDecoder::GetTimelineId, &CDMDecoder::SetTimelineId},
    {"/Photocell1Input", 1, &CDMDecoder::GetPhotocell1Input, &CDMDecoder::SetPhotocell1Input},
    {"/Photocell2Input", 0, &CDMDecoder::GetPhotocell2Input, &CDMDecoder::SetPhotocell2Input},
    {"/StartPulseInput", 2, &CDMDecoder::GetStartPulseInput, &CDMDecoder::SetStartPulseInput},
};

// The GPS, NTP and clock line texts for the states 0, 1 and 2.
constexpr const char* kGpsTexts[3] = {"GPS signal lost for a long time by ", "GPS signal lost by ",
                                      "GPS signal OK for "};
constexpr const char* kNtpTexts[3] = {"NTP server lost for a long time by ", "NTP server lost by ",
                                      "NTP server OK for "};
constexpr const char* kClockTexts[3] = {"Clock drift error for ", "Clock difference warning for ",
                                        "Clock OK for "};

}  // namespace

CSDKDecoder::CSDKDecoder(CBaseModule& manager) : m_manager(&manager) {
    SetDeviceNumber(0);
    // The value is stored directly, because SetSyncMethod is for changes that may have to be
    // logged.
    SetSyncMethodValue(kSyncGps);
}

CSDKDecoder::~CSDKDecoder() = default;

CSDKDecoder& CSDKDecoder::operator=(const CSDKDecoder& other) {
    if (this == &other) {
        return *this;
    }
    CDMDecoder::operator=(other);
    m_manager = other.m_manager;
    m_deviceValue = other.m_deviceValue;
    m_loopName = other.m_loopName;
    m_deviceText = other.m_deviceText;
    // The last report is cloned, so each decoder owns its own; without one in the source, this
    // decoder's report is dropped too.
    m_lastStatus = other.m_lastStatus ? std::make_unique<CDMStatus>(*other.m_lastStatus) : nullptr;
    return *this;
}

// Base station keys are shifted by 1000 to keep them apart from loop keys: loop 5 gets key 5, base
// station 5 gets key 1005. Without a loop or base station the device number is the key.
// BuildStatus must derive its key by the same rule, or reports would name another decoder.
void CSDKDecoder::Init(const SdkDevice& device, const SdkLoop* loop,
                       const SdkRfBaseStation* baseStation, const SdkRfBaseStationGroup* group) {
    const bool quarnet = device.type == SdkDevice::kTypeQuarnet;
    if (quarnet) {
        SetId(baseStation != nullptr ? static_cast<uint32_t>(baseStation->id) + kQuarnetKeyOffset
                                     : ::GetDeviceNumber(device));
        m_typeName = "Quarnet";
        SetDescription("Tramox");
        if (baseStation != nullptr) {
            SetQuarnetMode(baseStation->mode);
            SetQuarnetValue(baseStation->setting);
            if (group != nullptr) {
                SetQuarnetGroupValue(group->value);
            }
        }
    } else {
        SetId(loop != nullptr ? static_cast<uint32_t>(loop->id) : ::GetDeviceNumber(device));
    }
    SetDecoderId(GetId());
    SetSyncMethodValue(kSyncGps);
    UpdateFromDevice(device);
    if (quarnet) {
        // The kind has to be set before the update call, because SetNotConfiguredName chooses the
        // name by kind when the base station is null.
        SetKind(baseStation != nullptr ? kKindQuarnet : kKindQuarnetWithoutBaseStation);
        UpdateFromBaseStation(baseStation);
        if (baseStation == nullptr) {
            // No base station record means no online bit to read, so the device itself counts as
            // present.
            SetOnline(1);
        }
    } else {
        // As above, the kind comes first, since a null loop leads to SetNotConfiguredName.
        SetKind(loop != nullptr ? kKindLoop : kKindDevice);
        UpdateFromLoop(loop);
        if (loop == nullptr) {
            SetOnline(1);
        }
    }
    // Port -1 makes SetConnectionState log a plain disconnect, not a lost connection on a numbered
    // port.
    SetPort(-1);
}

void CSDKDecoder::UpdateFromDevice(const SdkDevice& device) {
    SetDeviceType(device.type == 0 ? kDefaultDeviceType : static_cast<int32_t>(device.type));
    m_deviceText = GetSdkText(device.text);
    SetIpAddress(device.ipAddress);
    SetSubnetMask(device.subnetMask);
    // The leading :: selects the function that reads the SDK record; the unqualified name is the
    // decoder's own getter.
    SetDeviceNumber(::GetDeviceNumber(device));
    m_deviceValue = device.value;
    SetSyncMethod(device.syncSource);
}

void CSDKDecoder::UpdateFromLoop(const SdkLoop* loop) {
    if (loop == nullptr) {
        SetNotConfiguredName();
        SetDescription(" ");
        return;
    }
    SetDescription(GetSdkText(loop->description));
    m_loopName = GetSdkText(loop->name);
    SetName(m_loopName);
    // Presence is set last: losing it while connected logs a disconnect line, which uses the name
    // and description set just above.
    SetOnline(GetSdkBit(loop->state, SdkLoop::kPresentBit) ? 1 : 0);
}

void CSDKDecoder::UpdateFromBaseStation(const SdkRfBaseStation* baseStation) {
    if (baseStation == nullptr) {
        SetNotConfiguredName();
        SetDescription("Tramox");
        return;
    }
    const std::string text = GetSdkText(baseStation->name);
    SetDescription("Tramox " + text);
    SetName(text);
    // As for a loop, this follows the name and description because it may log them.
    SetOnline(GetSdkBit(baseStation->state, SdkRfBaseStation::kOnlineBit) ? 1 : 0);
    // Said on every update that finds the mode, so the operator keeps seeing it.
    if (baseStation->mode == SdkRfBaseStation::kModeIdle) {
        Log("quarnet", "Quarnet (" + text + ") is in idle mode", 50);
    } else if (baseStation->mode == SdkRfBaseStation::kModeDiagnostics) {
        Log("quarnet", "Quarnet (" + text + ") is in diagnostics mode", 50);
    }
}

void CSDKDecoder::SetSyncMethod(uint8_t code) {
    // Unknown codes become the clock code before the comparison, so going from code 7 to code 9 is
    // no change and logs nothing.
    const uint8_t method = (code == kSyncGps || code == kSyncNtp) ? code : kSyncRtc;
    if (GetConnectionState() != 0 && method != GetSyncMethod()) {
        Log("syncchange",
            std::string("Synchronization method changed from ") + SyncMethodName(GetSyncMethod()) +
                " to " + SyncMethodName(method) + " for decoder '" + GetDescription() + "' (" +
                GetName() + ")",
            100);
    }
    // Stored after the log line, which still needs the old method from GetSyncMethod.
    SetSyncMethodValue(method);
}

void CSDKDecoder::SetConnectionState(int32_t state) {
    // Only a repeat of the same state is silent. Going from one nonzero state to another logs a
    // connect line again.
    if (state == GetConnectionState()) {
        return;
    }
    SetConnectionStateValue(state);
    const std::string address = FormatIpAddress(GetIpAddress());
    if (state != 0) {
        Log("decoderconnect",
            m_typeName + " " + address + " (" + GetName() + ") succesfully connected to '" +
                GetDescription() + "'",
            100);
    } else if (GetPort() == -1) {
        Log("decoderdisconnect",
            m_typeName + " " + address + " (" + GetName() + ") disconnected from '" +
                GetDescription() + "'",
            100);
    } else {
        Log("decoderdisconnect",
            "Lost connection to " + m_typeName + " " + address + " (" + GetName() + ") on port " +
                std::to_string(GetPort()),
            100);
    }
}

// Works in one direction only: going offline ends the connection, while coming online does not
// start one.
void CSDKDecoder::SetOnline(int32_t online) {
    SetOnlineValue(online);
    if (GetConnectionState() != 0 && online == 0) {
        SetConnectionState(0);
    }
}

void CSDKDecoder::SetNotConfiguredName() {
    switch (GetKind()) {
        case kKindDevice:
            SetName(CLanguages::CurrentText("razavLabel_NotConfigured_Decoder"));
            break;
        case kKindQuarnetWithoutBaseStation:
            SetName(CLanguages::CurrentText("razavLabel_NotConfigured_RFBaseStation"));
            break;
        // Other kinds have no "not configured" text, so their name is cleared.
        default:
            SetName("");
            break;
    }
}

bool CSDKDecoder::LoadSettings(const std::string& prefix) {
    for (const SettingKey& key : kSettingKeys) {
        std::string text;
        uint32_t value = 0;
        const bool present = m_manager->KernelGetSetting(prefix + key.suffix, text, "");
        const char* end = text.data() + text.size();
        const auto parsed = std::from_chars(text.data(), end, value);
        // The whole text must be a decimal number that fits 32 bits, so "12x", "-1" and
        // "4294967296" are refused just like a missing key. If /Photocell1Input is refused, it
        // becomes 1, the two IDs before it stay loaded, and the two inputs after it are not
        // touched.
        if (!present || text.empty() || parsed.ec != std::errc() || parsed.ptr != end) {
            (this->*key.set)(key.defaultValue);
            return false;
        }
        (this->*key.set)(value);
    }
    return true;
}

void CSDKDecoder::SaveSettings(const std::string& prefix) {
    for (const SettingKey& key : kSettingKeys) {
        m_manager->KernelSetSettingUInt(prefix + key.suffix, (this->*key.get)());
    }
}

uint16_t CSDKDecoder::NoiseFromDbm(double dbm) {
    // The scale is 20/7 steps per dBm with an offset of 289, and the fraction is cut off: -90 dBm
    // gives 31.86, stored as 31.
    const auto scaled = static_cast<int64_t>(std::trunc(dbm * 2.857142857142857 + 284.0 + 5.0));
    const auto noise = static_cast<uint16_t>(scaled);
    // A negative result wraps to the upper half of the 16-bit range and is turned into 0 here:
    // -110 dBm gives -25, which wraps to 65511.
    return noise > 0x7FFF ? 0 : noise;
}

std::optional<CDMStatus> CSDKDecoder::BuildStatus(const SdkLoopStatus* loopStatus,
                                                  const SdkLoop* loop, const SdkDevice* device,
                                                  const SdkDeviceStatus* deviceStatus) {
    CDMStatus status;
    // A loop status takes precedence for the key; the device supplies it only when there is no
    // loop status.
    if (loopStatus != nullptr) {
        status.SetDecoderId(static_cast<uint32_t>(loopStatus->loopId));
        // Without a noise channel level the noise field keeps its initial value.
        if (const auto level = GetChannelLevel(*loopStatus, SdkLoopStatus::kNoiseChannel)) {
            status.SetNoise(NoiseFromDbm(*level));
        }
    } else if (device != nullptr) {
        // The key of the device's decoder; a device without loop or base station is its own key.
        const bool quarnet = device->type == SdkDevice::kTypeQuarnet;
        const int32_t linked = quarnet ? device->baseStationId : device->loopId;
        // Same key rule as in Init: a Quarnet linked to base station 5 reports as 1005, a device
        // linked to loop 5 as 5.
        if (linked == sdk::kNoId) {
            status.SetDecoderId(::GetDeviceNumber(*device));
        } else {
            status.SetDecoderId(static_cast<uint32_t>(linked) + (quarnet ? kQuarnetKeyOffset : 0));
        }
    } else {
        return std::nullopt;
    }
    if (loop != nullptr) {
        status.SetErrorFlag(CDMStatus::kHighNoiseBit,
                            GetSdkBit(loop->state, SdkLoop::kHighNoiseBit));
    }
    if (device != nullptr) {
        const uint32_t word = device->status;
        const uint8_t level = GetSyncLevel(*device);
        status.SetErrorFlag(CDMStatus::kSyncErrorBit, level <= 2);
        status.SetErrorFlag(CDMStatus::kTemperatureErrorBit,
                            GetSdkBit(word, SdkDevice::kTemperatureErrorBit));
        // Drift is the graver of the two clock bits, so it wins when both are set.
        if (GetSdkBit(word, SdkDevice::kClockDriftBit)) {
            status.SetClockState(CDMStatus::kStateLost);
        } else if (GetSdkBit(word, SdkDevice::kClockDifferenceBit)) {
            status.SetClockState(CDMStatus::kStateWarning);
        } else {
            status.SetClockState(CDMStatus::kStateOk);
        }
        // Only the source in use gets a signal state. UpdateStatus likewise compares just the
        // state that belongs to the decoder's sync method.
        if (device->syncSource == SdkDevice::kSyncGps) {
            status.SetGpsState(
                SignalState(word, SdkDevice::kGpsLostBit, SdkDevice::kGpsLostLongBit, level));
        } else if (device->syncSource == SdkDevice::kSyncNtp) {
            status.SetNtpState(
                SignalState(word, SdkDevice::kNtpLostBit, SdkDevice::kNtpLostLongBit, level));
        }
    }
    if (deviceStatus != nullptr) {
        // The two lowest bits are not part of the count: a raw 34 gives 8 satellites.
        status.SetSatellites(static_cast<uint8_t>(deviceStatus->satellites >> 2));
        status.SetVoltage(deviceStatus->voltageTenths);
        // The "no temperature" marker must not be cast to a reading, so the field is left alone.
        if (deviceStatus->temperature != sdk::kNoTemperature) {
            status.SetTemperature(static_cast<uint8_t>(deviceStatus->temperature));
        }
    }
    return status;
}

std::string CSDKDecoder::StatusSubject() const {
    return m_typeName + " '" + GetDescription() + "' (" + GetName() + ")";
}

void CSDKDecoder::LogSignalChange(const char* const texts[3], uint8_t state) {
    // A state above kStateOk is treated as lost, which keeps the index within the three texts.
    const uint8_t index = state <= CDMStatus::kStateOk ? state : CDMStatus::kStateLost;
    Log("decodererror", texts[index] + StatusSubject(), index == CDMStatus::kStateOk ? 100 : 50,
        GetDeviceNumber());
}

void CSDKDecoder::LogErrorChange(const char* on, const char* off, bool set) {
    Log(set ? "erroron" : "erroroff", std::string(set ? on : off) + " for " + StatusSubject(), 100,
        GetDeviceNumber());
}

// With no earlier report, every line that applies is written, including the "off" lines, so the
// log starts from a full picture. Reports taken while disconnected are kept silently and become
// the basis for the next comparison.
void CSDKDecoder::UpdateStatus(const CDMStatus& report) {
    if (GetConnectionState() != 0) {
        const CDMStatus* last = m_lastStatus.get();
        if (GetSyncMethod() == kSyncGps &&
            (last == nullptr || last->GetGpsState() != report.GetGpsState())) {
            LogSignalChange(kGpsTexts, report.GetGpsState());
        }
        if (GetSyncMethod() == kSyncNtp &&
            (last == nullptr || last->GetNtpState() != report.GetNtpState())) {
            LogSignalChange(kNtpTexts, report.GetNtpState());
        }
        if (last == nullptr || last->GetClockState() != report.GetClockState()) {
            LogSignalChange(kClockTexts, report.GetClockState());
        }
        const struct {
            uint32_t bit;
            const char* on;
            const char* off;
        } errors[] = {
            {CDMStatus::kSyncErrorBit, "Synchronization error on", "Synchronization error off"},
            {CDMStatus::kHighNoiseBit, "High noise error on", "High noise error off"},
            {CDMStatus::kTemperatureErrorBit, "Temperature error on", "Temperature error off"},
        };
        for (const auto& error : errors) {
            const bool set = (report.GetErrorFlags() & error.bit) != 0;
            // Each flag is compared by itself, so a change in one does not repeat the lines of the
            // others.
            if (last == nullptr || ((last->GetErrorFlags() & error.bit) != 0) != set) {
                LogErrorChange(error.on, error.off, set);
            }
        }
    }
    // Must stay after the comparisons, because last points into the report that is replaced here.
    m_lastStatus = std::make_unique<CDMStatus>(report);
}

void CSDKDecoder::Log(const std::string& category, const std::string& text, uint8_t level,
                      uint32_t value) {
    m_manager->WriteLog(category, text, level, value);
}
