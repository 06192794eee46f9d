#pragma once

#include "core/foundation/VxObject.h"
#include "core/model/CameraTimes.h"

#include <cstddef>
#include <cstdint>

// The header of one image line of a frame block: the line's frame number, its camera-clock (RTC)
// and UTC times and the camera's readings for it. It travels as 32 bytes in the block's header
// bytes; its position in the block and the block's clock offsets are given by the block.
class CBaseFrameHeaderInfo : public CVxObject {
public:
    // The bytes one header takes in its block.
    static constexpr size_t kSize = 32;

    CBaseFrameHeaderInfo(uint32_t index, int64_t rtcOffset, int64_t utcOffset);
    ~CBaseFrameHeaderInfo() override;
    CBaseFrameHeaderInfo(const CBaseFrameHeaderInfo&) = default;
    CBaseFrameHeaderInfo& operator=(const CBaseFrameHeaderInfo&) = default;
    CBaseFrameHeaderInfo(CBaseFrameHeaderInfo&&) = default;
    CBaseFrameHeaderInfo& operator=(CBaseFrameHeaderInfo&&) = default;

    // The record has no parameter form.
    void Exchange(CParameters& params, bool load, int version = -1) override;
    // The 32 bytes, the same both ways. A short read sets the buffer's error flag and leaves the
    // fields unusable.
    void Serialize(CVxBuffer& buffer, bool read) override;

    uint32_t GetIndex() const { return m_index; }
    int64_t GetRtcOffset() const { return m_rtcOffset; }
    int64_t GetUtcOffset() const { return m_utcOffset; }

    int64_t ClockTime(bool useUtc) const { return useUtc ? utc : rtc; }
    // UTC is neither 0 nor no time.
    bool HasUtc() const;
    // The chosen clock's time plus its offset; no time when the clock has none or the sum does
    // not fit.
    int64_t Time(bool useUtc) const;
    int64_t LineTime() const { return Time(HasUtc()); }
    // The line's time on a time base (reference, and the RTC and UTC values it stands for); the
    // line's own time when there is no usable base or the shifted time is not after 0.
    int64_t TimeFrom(int64_t reference, int64_t rtcBase, int64_t utcBase) const;

    int64_t frame = 0;
    int64_t rtc = kNoCameraTime;
    int64_t utc = kNoCameraTime;
    uint8_t noise = 0;  // the change level the frame viewer shows
    uint8_t status = 0;
    uint8_t gateCountdown = 0;
    uint8_t change = 255;  // the base line the frame viewer shows
    uint16_t exposure = 0;
    uint8_t gain = 0;
    uint8_t light = 255;

    template <typename F>
    void WireFields(F& f) {
        f(frame);
        f(rtc);
        f(utc);
        f(noise);
        f(status);
        f(gateCountdown);
        f(change);
        f(exposure);
        f(gain);
        f(light);
    }

private:
    uint32_t m_index;
    int64_t m_rtcOffset;
    int64_t m_utcOffset;
};
