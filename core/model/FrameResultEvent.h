#pragma once

#include <cstdint>

// The mark of one passing's result in the camera's frame viewer: the passing's decoder-clock
// (RTC) and UTC times, its reference time (the elapsed race time before its correction) and its
// time correction, in microseconds. When the operator confirms a new time in the viewer, the
// viewer writes the correction that gives it into the new correction. The window that shows the
// passing owns the event; the viewer only points at it.
class CFrameResultEvent {
public:
    int64_t GetRtcTime() const { return m_rtcTime; }
    void SetRtcTime(int64_t time) { m_rtcTime = time; }
    int64_t GetUtcTime() const { return m_utcTime; }
    void SetUtcTime(int64_t time) { m_utcTime = time; }
    int64_t GetReferenceTime() const { return m_referenceTime; }
    void SetReferenceTime(int64_t time) { m_referenceTime = time; }
    int64_t GetCorrection() const { return m_correction; }
    void SetCorrection(int64_t correction) { m_correction = correction; }
    int64_t GetNewCorrection() const { return m_newCorrection; }
    void SetNewCorrection(int64_t correction) { m_newCorrection = correction; }

private:
    int64_t m_rtcTime = 0;
    int64_t m_utcTime = 0;
    int64_t m_referenceTime = 0;
    int64_t m_correction = 0;
    int64_t m_newCorrection = 0;
};
