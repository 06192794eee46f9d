/*
 * Carries an event over the wire, places its time on a shared time base and words it for the
 * operator. Reading and writing both use the single field list in the header, so its order is the
 * wire order. Only a read changes the event; the time and text methods just look at its fields,
 * and HasUtc() settles which clock counts.
 */
#include "core/model/BaseFrameDataEvent.h"

#include "core/foundation/TimeSpan.h"
#include "core/model/CameraTimes.h"
#include "core/model/WireFieldWalk.h"

#include <cinttypes>
#include <cstdio>

namespace {

// The event times shown to the operator: no hours when they are 0, milliseconds.
constexpr int kShortForm = 1;
constexpr unsigned kTimeDecimals = 3;

// The size of the stack buffer goes with it to the formatter, and the returned string holds its
// own copy of the characters.
std::string WithTime(const char* prefix, int64_t time) {
    char text[32];
    FormatTimeSpan(text, sizeof text, time, kShortForm, kTimeDecimals, false);
    return std::string(prefix) + text;
}

}  // namespace

CBaseFrameDataEvent::CBaseFrameDataEvent(uint32_t eventId) : id(eventId) {}

CBaseFrameDataEvent::~CBaseFrameDataEvent() = default;

void CBaseFrameDataEvent::Exchange(CParameters&, bool, int) {}

void CBaseFrameDataEvent::Serialize(CVxBuffer& buffer, bool read) {
    SerializeWireFields(*this, buffer, read);
}

bool CBaseFrameDataEvent::HasUtc() const {
    return IsSetCameraTime(utc);
}

// kNoCameraTime from the shift is the signal to fall back. The result can still be kNoCameraTime,
// since that is what rtc holds until it is set.
int64_t CBaseFrameDataEvent::TimeFrom(int64_t reference, int64_t rtcBase, int64_t utcBase) const {
    const bool hasUtc = HasUtc();
    const int64_t shifted = ShiftCameraTime(reference, rtcBase, utcBase, hasUtc, rtc, utc);
    if (shifted != kNoCameraTime) {
        return shifted;
    }
    return hasUtc ? utc : rtc;
}

std::string CBaseFrameDataEvent::GetDescription() const {
    switch (kind) {
        case kSceneChange:
        case kSceneChangeToo: {
            // Large enough for any frame number: 16 characters of prefix, at most 20 for a signed
            // 64-bit number and the closing null make 37.
            char text[64];
            std::snprintf(text, sizeof text, "Scene change at %" PRId64, frame);
            return text;
        }
        case kLineInterval:
            return "Line interval";
        case kExternalTrigger:
            // The texts show the camera clock even when the event has a UTC time.
            return WithTime("External trigger at ", rtc);
        case kPassing:
            return WithTime("Passing at ", rtc);
        case kPhotocell:
        case kPhotocellToo:
            return WithTime("Photocell at ", rtc);
        case kManual:
            return "Manual";
        case kHit:
            return "Hit";
        // The kind arrives as a raw byte, so values above kHit end here.
        default:
            return "Unknown";
    }
}
