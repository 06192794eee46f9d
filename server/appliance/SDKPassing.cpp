#include "server/appliance/SDKPassing.h"

#include "core/model/DMDecoder.h"
#include "server/appliance/SdkAccessors.h"
#include "server/appliance/SdkRecords.h"

#include <algorithm>
#include <cmath>

namespace {

// Reported by the appliance, not yet checked by the result engine.
constexpr uint8_t kPassingBitsReported = 2;

}  // namespace

CSDKPassing::CSDKPassing(uint32_t id) : CBasePassing(id) {}

uint16_t CSDKPassing::StrengthFromHundredths(int16_t hundredths) {
    return static_cast<uint16_t>(
        static_cast<int64_t>(std::trunc(hundredths / 100.0 * 2.857142857142857 + 284.0 + 5.0)));
}

void CSDKPassing::SetTimes(int64_t utcTime, int64_t localTime) {
    SetRtcTime(utcTime);
    SetUtcTime(utcTime);
    SetOffsetTime(localTime - utcTime);
    SetUtcOffsetTime(localTime - utcTime);
}

void CSDKPassing::SetFromSdkPassing(const SdkPassing& passing) {
    SetDecoderPassingId(passing.passingId);
    SetPassingBits(kPassingBitsReported);
    SetTransponderCode(passing.transponder);
    SetTimes(passing.utcTime, passing.localTime);
    SetHits(passing.hits);
    SetStrength(StrengthFromHundredths(passing.strengthHundredths));
    m_decoderKey = static_cast<uint32_t>(passing.loopId);
    if (GetSdkBit(passing.flags, SdkPassing::kPassingBit)) {
        SetPassingBits(kPassingBitsReported | 1);
        SetCalculatedBits(kPassingBitsReported | 1);
    }
}

void CSDKPassing::SetFromIoEvent(const SdkIoEvent& event) {
    SetDecoderPassingId(event.eventId);
    SetPassingBits(kPassingBitsReported);
    SetTimes(event.utcTime, event.localTime);
}

void CSDKPassing::SetFromPassingTrigger(const SdkPassingTrigger& trigger) {
    SetDecoderPassingId(0);
    SetPassingBits(kPassingBitsReported);
    SetTransponderCode(trigger.transponder);
    SetTimes(trigger.utcTime, trigger.localTime);
    m_decoderKey = static_cast<uint32_t>(trigger.loopId);
}

void CSDKPassing::ApplyDecoder(const CDMDecoder& decoder, bool resent, uint16_t currentNoise) {
    SetDecoderId(decoder.GetId());
    SetTimelineId(decoder.GetTimelineId());
    // The passing carries one byte of noise; a louder loop shows as the loudest value rather
    // than as a quiet one.
    SetNoise(resent ? 0 : static_cast<uint8_t>(std::min<uint16_t>(currentNoise, 255)));
}
