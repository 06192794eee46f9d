/*
 * Carries the 32-byte header of an image line and works out the line's time, from its own clock
 * plus the block's offset or shifted onto a time base. Index and offsets come from the constructor
 * and do not travel, so a read leaves them alone.
 */
#include "core/model/BaseFrameHeaderInfo.h"

#include "core/model/CameraTimes.h"
#include "core/model/WireFieldWalk.h"

CBaseFrameHeaderInfo::CBaseFrameHeaderInfo(uint32_t index, int64_t rtcOffset, int64_t utcOffset)
    : m_index(index), m_rtcOffset(rtcOffset), m_utcOffset(utcOffset) {}

CBaseFrameHeaderInfo::~CBaseFrameHeaderInfo() = default;

void CBaseFrameHeaderInfo::Exchange(CParameters&, bool, int) {}

void CBaseFrameHeaderInfo::Serialize(CVxBuffer& buffer, bool read) {
    SerializeWireFields(*this, buffer, read);
}

bool CBaseFrameHeaderInfo::HasUtc() const {
    return IsSetCameraTime(utc);
}

int64_t CBaseFrameHeaderInfo::Time(bool useUtc) const {
    return OffsetCameraTime(ClockTime(useUtc), useUtc ? m_utcOffset : m_rtcOffset);
}

// The shift gets the plain clock values; only the fallback, LineTime(), adds the block's offset.
int64_t CBaseFrameHeaderInfo::TimeFrom(int64_t reference, int64_t rtcBase, int64_t utcBase) const {
    const int64_t shifted = ShiftCameraTime(reference, rtcBase, utcBase, HasUtc(), rtc, utc);
    return shifted != kNoCameraTime ? shifted : LineTime();
}
