#pragma once

#include "core/foundation/VxObject.h"
#include "core/model/CameraTimes.h"

#include <cstdint>
#include <string>

// An event the camera server found in a recording: a scene change, trigger, photocell, passing,
// manual mark or hit, at a camera-clock (RTC) time and, when the camera knows it, a UTC time.
class CBaseFrameDataEvent : public CVxObject {
public:
    // Kinds.
    static constexpr uint8_t kSceneChange = 0;
    static constexpr uint8_t kSceneChangeToo = 1;
    static constexpr uint8_t kLineInterval = 2;
    static constexpr uint8_t kExternalTrigger = 3;
    static constexpr uint8_t kPassing = 4;
    static constexpr uint8_t kPhotocell = 5;
    static constexpr uint8_t kPhotocellToo = 6;
    static constexpr uint8_t kManual = 7;
    static constexpr uint8_t kHit = 8;

    explicit CBaseFrameDataEvent(uint32_t eventId = 0xFFFFFFFF);
    ~CBaseFrameDataEvent() override;
    CBaseFrameDataEvent(const CBaseFrameDataEvent&) = default;
    CBaseFrameDataEvent& operator=(const CBaseFrameDataEvent&) = default;
    CBaseFrameDataEvent(CBaseFrameDataEvent&&) = default;
    CBaseFrameDataEvent& operator=(CBaseFrameDataEvent&&) = default;

    // The record has no parameter form.
    void Exchange(CParameters& params, bool load, int version = -1) override;
    // The same form both ways; the kind travels as one byte. A short read sets the buffer's
    // error flag and leaves the fields unusable.
    void Serialize(CVxBuffer& buffer, bool read) override;

    int64_t ClockTime(bool useUtc) const { return useUtc ? utc : rtc; }
    // UTC is neither 0 nor no time.
    bool HasUtc() const;
    // The event's time on a time base (reference, and the RTC and UTC values it stands for);
    // without a usable base, or when the shifted time is not after 0, its UTC time when it has
    // one, else its RTC time. Events carry no clock offsets.
    int64_t TimeFrom(int64_t reference, int64_t rtcBase, int64_t utcBase) const;
    // The operator's text of the event, by kind.
    std::string GetDescription() const;

    uint32_t id;
    int64_t rtc = kNoCameraTime;
    int64_t utc = kNoCameraTime;
    uint8_t kind = kSceneChange;
    uint32_t valueA = 0xFFFFFFFF;
    uint32_t valueB = 0;
    int64_t frame = 0;  // the frame of a scene change
    int32_t valueC = 0;
    uint32_t valueD = 0;  // the icon of a passing or a hit
    uint32_t level = 0;   // the height of a hit's mark
    std::string text;     // a passing's transponder

    template <typename F>
    void WireFields(F& f) {
        f(id);
        f(rtc);
        f(utc);
        f(kind);
        f(valueA);
        f(valueB);
        f(frame);
        f(valueC);
        f(valueD);
        f(level);
        f(text);
    }
};
