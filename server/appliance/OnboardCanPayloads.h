#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/comm/OnboardMessage.h"
#include "server/appliance/SdkRecords.h"

// The onboard displays' CAN payloads: one CAN frame of 8 data bytes per onboard message, whose
// 11-bit identifier is the message kind. The 8 bytes are one 64-bit word stored little-endian;
// the packers build it from the message's fields (clamping each to its code), the unpackers turn
// a received frame back into the fields of an onboard message. Any thread may call them.

namespace onboard {
inline constexpr uint16_t kPositionKind = 256;
inline constexpr uint16_t kGapsKind = 257;
inline constexpr uint16_t kDifferencesKind = 258;
inline constexpr uint16_t kLapTriggerKind = 307;
inline constexpr uint16_t kAcknowledgementKind = 500;
inline constexpr uint16_t kNotLicensedKind = 1841;
inline constexpr uint8_t kNotLicensedMarker = 0xB0;
inline constexpr size_t kPayloadSize = 8;
// Onboard status codes beyond the delivery states.
inline constexpr uint16_t kStatusAcknowledged = 99;
inline constexpr uint32_t kResultNotLicensed = 4;
}  // namespace onboard

// A CAN frame as the appliance link handles it, read out of the SDK's frame record.
struct CanFrame {
    int64_t time = sdk::kNoTime;
    uint16_t identifier = 0;
    uint32_t transponder = 0;
    uint8_t deliveryState = 0;
    bool remoteRequest = false;
    uint8_t length = 0;
    std::array<uint8_t, onboard::kPayloadSize> data{};
};

// The little-endian store of a payload word; false, and nothing written, when the output holds
// fewer than 8 bytes.
bool StorePayload(uint64_t word, uint8_t* output, size_t outputSize);
uint64_t LoadPayload(const std::array<uint8_t, onboard::kPayloadSize>& data);

// Fill 8 bytes from the message's kind-256, -257 or -258 fields; false without writing when the
// output holds fewer than 8 bytes.
bool PackPositionMessage(const OnboardMessage& message, uint8_t* output, size_t outputSize);
bool PackGapsMessage(const OnboardMessage& message, uint8_t* output, size_t outputSize);
bool PackDifferencesMessage(const OnboardMessage& message, uint8_t* output, size_t outputSize);
// The lap-trigger word: the time in milliseconds and the low 20 bits of the loop's number.
uint64_t PackLapTrigger(int64_t timeUs, uint32_t loopNumber);

// Fill the kind's fields of the message from the frame; false, and the message untouched, when
// the frame has another identifier.
bool UnpackPositionMessage(const CanFrame& frame, OnboardMessage& message);
bool UnpackGapsMessage(const CanFrame& frame, OnboardMessage& message);
bool UnpackDifferencesMessage(const CanFrame& frame, OnboardMessage& message);
// The acknowledged kind and sequence number become the message's kind and sequence number.
bool UnpackAcknowledgement(const CanFrame& frame, OnboardMessage& message);
// The kind that the radio link refused; false also when the first data byte is not 0xB0.
bool ReadNotLicensedReply(const CanFrame& frame, uint16_t& refusedKind);
// The version carried by a kind-256 frame; 255 for other identifiers.
uint8_t GetPositionMessageVersion(const CanFrame& frame);

// The frame record's header.
uint16_t GetFrameIdentifier(const SdkCanMessage& record);
// The data length, at most 8.
uint8_t GetFrameLength(const SdkCanMessage& record);
bool IsOnboardFrame(const SdkCanMessage& record);
bool IsRangeFrame(const SdkCanMessage& record);
void ReadFrameRecord(const SdkCanMessage& record, CanFrame& frame);
// Clears the data, writes the header (lengths above 8 as 8) and copies at most 8 bytes.
void WriteFrameRecord(SdkCanMessage& record, uint16_t identifier, bool remoteRequest, size_t length,
                      const uint8_t* bytes);

// Prepares an onboard message header from a received frame (kind, transponder, time, result
// code) and applies its delivery state.
void InitStatusFromFrame(OnboardMessage& header, const CanFrame& frame);
// When the header's kind and transponder are the frame's: the status from the delivery state
// (received becomes acknowledged for an acknowledgement frame). Returns whether it applied.
bool ApplyDeliveryState(OnboardMessage& header, const CanFrame& frame);
