/*
 * Turns appliance records into passings in two stages. A SetFrom method first puts the times
 * through SetTimes, the one step that can fail, then copies the fields its record kind has.
 * ApplyDecoder adds the decoder's ids and the noise. m_decoderKey keeps the loop id of passings
 * and passing triggers; an I/O event leaves it alone.
 */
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

// One strength step is 0.35 dBm (2.857 steps per dBm) and the fraction is cut: 0 gives 289, -7000
// gives -200 + 289 = 89.
uint16_t CSDKPassing::StrengthFromHundredths(int16_t hundredths) {
    return static_cast<uint16_t>(
        static_cast<int64_t>(std::trunc(hundredths / 100.0 * 2.857142857142857 + 284.0 + 5.0)));
}

bool CSDKPassing::TimesInRange(int64_t utcTime, int64_t localTime) {
    int64_t offset = 0;
    return !__builtin_sub_overflow(localTime, utcTime, &offset);
}

bool CSDKPassing::SetTimes(int64_t utcTime, int64_t localTime) {
    int64_t offset = 0;
    // Tested before the first setter runs, so a refused record changes nothing. Two kNoTime values
    // differ by 0 and are accepted.
    if (__builtin_sub_overflow(localTime, utcTime, &offset)) {
        return false;
    }
    SetRtcTime(utcTime);
    SetUtcTime(utcTime);
    SetOffsetTime(offset);
    SetUtcOffsetTime(offset);
    return true;
}

bool CSDKPassing::SetFromSdkPassing(const SdkPassing& passing) {
    if (!SetTimes(passing.utcTime, passing.localTime)) {
        return false;
    }
    SetDecoderPassingId(passing.passingId);
    SetPassingBits(kPassingBitsReported);
    SetTransponderCode(passing.transponder);
    SetHits(passing.hits);
    SetStrength(StrengthFromHundredths(passing.strengthHundredths));
    m_decoderKey = static_cast<uint32_t>(passing.loopId);
    // With the bit set both fields become 2 | 1 = 3; without it the calculated bits are not
    // written.
    if (GetSdkBit(passing.flags, SdkPassing::kPassingBit)) {
        SetPassingBits(kPassingBitsReported | 1);
        SetCalculatedBits(kPassingBitsReported | 1);
    }
    return true;
}

bool CSDKPassing::SetFromIoEvent(const SdkIoEvent& event) {
    if (!SetTimes(event.utcTime, event.localTime)) {
        return false;
    }
    SetDecoderPassingId(event.eventId);
    SetPassingBits(kPassingBitsReported);
    return true;
}

bool CSDKPassing::SetFromPassingTrigger(const SdkPassingTrigger& trigger) {
    if (!SetTimes(trigger.utcTime, trigger.localTime)) {
        return false;
    }
    // The trigger record has no passing id; hits and strength are left as they were.
    SetDecoderPassingId(0);
    SetPassingBits(kPassingBitsReported);
    SetTransponderCode(trigger.transponder);
    m_decoderKey = static_cast<uint32_t>(trigger.loopId);
    return true;
}

void CSDKPassing::ApplyDecoder(const CDMDecoder& decoder, bool resent, uint16_t currentNoise) {
    SetDecoderId(decoder.GetId());
    SetTimelineId(decoder.GetTimelineId());
    // The passing carries one byte of noise; a louder loop shows as the loudest value rather
    // than as a quiet one.
    SetNoise(resent ? 0 : static_cast<uint8_t>(std::min<uint16_t>(currentNoise, 255)));
}
