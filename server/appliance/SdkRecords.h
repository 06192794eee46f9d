#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

// The records that the appliance SDK hands over and takes back: its object lists (devices, loops,
// base stations, competitors ...) and its event data (passings, triggers, status reports, CAN
// frames). Each record holds the fields the appliance link reads or fills, with the appliance's
// widths: fixed-width zero-terminated texts, 32-bit flag words whose bits are named below, and
// the markers of the appliance's value conventions. Read and fill them through SdkAccessors.h.

// A fixed-width text field; always ends with a zero byte when written through SetSdkText.
template <size_t Width>
using SdkText = std::array<char, Width>;

namespace sdk {
// A coordinate or measurement that is not available.
inline constexpr int32_t kNotAvailable = 0x7FFFFFFF;
// A GPS latitude meaning that the transponder is not licensed for tracking.
inline constexpr int32_t kNotLicensed = 0x7FFFFFFE;
inline constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();
inline constexpr int32_t kNoId = -1;
inline constexpr uint8_t kNoLevel = 255;
inline constexpr int8_t kNoTemperature = 127;
}  // namespace sdk

struct SdkDevice {
    // Decoder device types; 0 means no type given.
    static constexpr uint32_t kTypeQuarnet = 53;
    // Status word.
    static constexpr int kSyncLevelShift = 0;  // 3 bits; 3 and above is synchronised
    static constexpr int kTemperatureErrorBit = 9;
    static constexpr int kGpsLostBit = 11;
    static constexpr int kGpsLostLongBit = 12;
    static constexpr int kNtpLostBit = 13;
    static constexpr int kNtpLostLongBit = 14;
    static constexpr int kClockDriftBit = 16;
    static constexpr int kClockDifferenceBit = 18;
    // Synchronisation source byte.
    static constexpr uint8_t kSyncGps = 1;
    static constexpr uint8_t kSyncNtp = 2;

    uint64_t id = 0;  // low 32 bits: the device number shown to users
    int32_t loopId = sdk::kNoId;
    int32_t baseStationId = sdk::kNoId;
    uint32_t type = 0;
    uint32_t ipAddress = 0;
    uint32_t secondIpAddress = 0;
    uint32_t subnetMask = 0;
    uint32_t status = 0;
    int32_t latitude = sdk::kNotAvailable;
    int32_t longitude = sdk::kNotAvailable;
    uint16_t value = 0;
    uint8_t syncSource = 0;
    uint8_t flags = 0;
    SdkText<32> text{};
};

struct SdkDeviceStatus {
    static constexpr int kIgnoreBit = 0;

    uint64_t deviceId = 0;
    int64_t utcTime = sdk::kNoTime;
    uint8_t flags = 0;
    int8_t zoneQuarterHours = 0;
    int8_t temperature = sdk::kNoTemperature;
    uint8_t satellites = 0;  // bits 2-7 the number of satellites
    uint8_t voltageTenths = 0;
};

struct SdkLoop {
    // Flag word: bit 1 the loop's lap-counter slot.
    static constexpr int kLapCounterSlotBit = 1;
    // State word.
    static constexpr int kPresentBit = 0;
    static constexpr int kHighNoiseBit = 7;

    int32_t id = sdk::kNoId;
    uint32_t number = 0;
    uint32_t value = 0;
    uint32_t flags = 0;
    uint32_t state = 0;
    SdkText<16> name{};
    SdkText<52> description{};
};

struct SdkLoopStatus {
    static constexpr int kIgnoreBit = 0;
    static constexpr int kChannelTypeShift = 2;  // four 3-bit types from bit 2
    static constexpr uint8_t kNoiseChannel = 1;
    static constexpr size_t kChannels = 4;

    int64_t utcTime = sdk::kNoTime;
    int32_t loopId = sdk::kNoId;
    uint32_t flags = 0;
    std::array<uint8_t, kChannels> levels{sdk::kNoLevel, sdk::kNoLevel, sdk::kNoLevel,
                                          sdk::kNoLevel};
};

struct SdkRfBaseStation {
    static constexpr int kOnlineBit = 0;
    static constexpr uint8_t kModeIdle = 0;
    static constexpr uint8_t kModeDiagnostics = 2;

    int32_t id = sdk::kNoId;
    int32_t groupId = sdk::kNoId;
    uint32_t state = 0;
    uint8_t mode = 0;
    uint8_t setting = 0;
    SdkText<16> name{};
    SdkText<52> text{};
};

struct SdkRfBaseStationGroup {
    int32_t id = sdk::kNoId;
    uint8_t profile = 0;
    uint8_t value = 0;
    SdkText<16> name{};
    SdkText<48> text{};
};

struct SdkSystemSetup {
    // Flag word: the sport code in bits 16-19.
    static constexpr int kSportCodeShift = 16;

    int32_t id = sdk::kNoId;
    uint32_t flags = 0;
    SdkText<64> name{};
    SdkText<40> text1{};
    SdkText<40> text2{};
    SdkText<64> timeZone{};
    SdkText<64> text3{};
    SdkText<32> text4{};
    SdkText<32> text5{};
};

struct SdkCompetitor {
    // Flag word: present bits of the optional numbers.
    static constexpr int kTransponderPresentBit = 0;
    static constexpr int kSecondTransponderPresentBit = 1;
    static constexpr int kThirdNumberPresentBit = 2;

    int32_t id = sdk::kNoId;
    uint32_t transponder = 0;
    uint32_t secondTransponder = 0;
    uint32_t thirdNumber = 0;
    uint32_t flags = 0;
    SdkText<8> number{};
    SdkText<32> firstName{};
    SdkText<32> lastName{};
    SdkText<32> className{};
    SdkText<40> text{};
    // The text the appliance identifies the competitor by (the car registration).
    SdkText<40> key{};
};

struct SdkTransponder {
    static constexpr int kIncompatibleBit = 9;

    uint32_t code = 0;
    int32_t translatedNumber = -1;
    uint32_t flags = 0;
    int32_t dayCount = -1;
    SdkText<16> label{};
};

struct SdkIoTerminal {
    int32_t id = sdk::kNoId;
    uint32_t value = 0;
    SdkText<16> name{};
    SdkText<56> description{};
};

struct SdkTrackSolution {
    static constexpr size_t kLoopSlots = 4;

    int32_t id = sdk::kNoId;
    std::array<int32_t, kLoopSlots> loopIds{sdk::kNoId, sdk::kNoId, sdk::kNoId, sdk::kNoId};
};

// Event data. Flag words of the resendable kinds mark a resent record in bit 10.
namespace sdk {
inline constexpr int kResentBit = 10;
}

struct SdkPassing {
    static constexpr int kPassingBit = 9;

    int64_t utcTime = sdk::kNoTime;
    int64_t localTime = sdk::kNoTime;
    uint32_t passingId = 0;
    int32_t loopId = sdk::kNoId;
    uint32_t transponder = 0;
    uint32_t flags = 0;
    int16_t strengthHundredths = 0;
    uint16_t hits = 0;
};

struct SdkPassingTrigger {
    int64_t utcTime = sdk::kNoTime;
    int64_t localTime = sdk::kNoTime;
    int32_t loopId = sdk::kNoId;
    uint32_t transponder = 0;
    uint32_t flags = 0;
    uint32_t skip = 0;  // non-zero: the handler skips the trigger
};

struct SdkLoopTrigger {
    int64_t utcTime = sdk::kNoTime;
    int64_t localTime = sdk::kNoTime;
    std::array<uint32_t, 3> values{};
    int32_t loopId = sdk::kNoId;
    int16_t strengthHundredths = 0;
    int16_t temperatureTenths = 0;
    uint16_t value = 0;
    uint32_t flags = 0;
};

struct SdkIoEvent {
    static constexpr uint32_t kInputMask = 0xFF;

    uint64_t deviceId = 0;
    int64_t utcTime = sdk::kNoTime;
    int64_t localTime = sdk::kNoTime;
    uint32_t eventId = 0;
    int32_t terminalId = sdk::kNoId;
    uint32_t flags = 0;  // low byte: the input number
};

struct SdkRfTransponderGpsInfo {
    int64_t utcTime = sdk::kNoTime;
    uint32_t transponder = 0;
    int32_t latitude = sdk::kNotAvailable;
    int32_t longitude = sdk::kNotAvailable;
    int16_t value1Hundredths = 0;
    int16_t value2Hundredths = 0;
    uint32_t flags = 0;
};

// One CAN frame of the onboard traffic. Header byte 0 holds identifier bits 3-10; header byte 1
// holds identifier bits 0-2 in bits 5-7, the remote-request bit in bit 4 and the data length in
// bits 0-3 (OnboardCanPayloads reads and writes them).
struct SdkCanMessage {
    static constexpr uint32_t kDeliveryStateMask = 3;
    static constexpr uint32_t kQueued = 0;
    static constexpr uint32_t kSent = 1;
    static constexpr uint32_t kFailed = 2;
    static constexpr uint32_t kReceived = 3;

    int64_t time = sdk::kNoTime;
    uint32_t transponder = 0;
    uint32_t delivery = 0;  // bits 0-1 the delivery state
    uint32_t lifetimeSeconds = 0;
    std::array<uint8_t, 2> header{};
    std::array<uint8_t, 8> data{};
    uint32_t flags = 0;
};

struct SdkDriverInfo {
    int64_t startUtc = sdk::kNoTime;  // both ends belong to the assignment
    int64_t endUtc = sdk::kNoTime;
    uint32_t transponder = 0;
    uint32_t driverTransponder = 0;
};

// An entry of the appliance list.
struct SdkAppliance {
    static constexpr int kListedBit = 0;

    uint64_t id = 0;
    uint32_t value = 0;
    uint32_t state = 0;
    SdkText<64> name{};
    uint8_t byte = 0;
};
