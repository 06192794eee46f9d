#pragma once

#include "core/model/BasePassing.h"

#include <cstdint>

class CDMDecoder;
struct SdkIoEvent;
struct SdkPassing;
struct SdkPassingTrigger;

// A passing as the appliance reports it: a transponder over a loop, a photocell or start pulse
// of an I/O terminal, a passing trigger, or a flag raised from an I/O input. It remembers the key
// of the decoder that produced it, which does not travel with it.
class CSDKPassing : public CBasePassing {
public:
    // Values of the bits field.
    static constexpr uint8_t kBitsTransponder = 0;
    static constexpr uint8_t kBitsPhotocell1 = 4;
    static constexpr uint8_t kBitsPhotocell2 = 8;
    static constexpr uint8_t kBitsFlag = 16;

    explicit CSDKPassing(uint32_t id);

    // Each is false, the passing untouched, when the record's local and UTC times lie too far
    // apart for their difference to be held.
    [[nodiscard]] bool SetFromSdkPassing(const SdkPassing& passing);
    [[nodiscard]] bool SetFromIoEvent(const SdkIoEvent& event);
    [[nodiscard]] bool SetFromPassingTrigger(const SdkPassingTrigger& trigger);
    // Decoder id and timeline of the decoder; the loop noise (on the strength scale) unless the
    // passing was resent, when the noise of that moment is not known.
    void ApplyDecoder(const CDMDecoder& decoder, bool resent, uint16_t currentNoise);

    // Whether the difference of the two times can be held.
    static bool TimesInRange(int64_t utcTime, int64_t localTime);
    // An SDK strength in hundredths of dBm on the passing strength scale.
    static uint16_t StrengthFromHundredths(int16_t hundredths);

    uint32_t GetDecoderKey() const { return m_decoderKey; }
    void SetDecoderKey(uint32_t key) { m_decoderKey = key; }

private:
    [[nodiscard]] bool SetTimes(int64_t utcTime, int64_t localTime);

    uint32_t m_decoderKey = 0;
};
