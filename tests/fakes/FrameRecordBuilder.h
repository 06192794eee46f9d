#pragma once

#include "core/model/BaseFrameData.h"
#include "core/model/BaseFrameDataEvent.h"
#include "core/model/BaseFrameHeaderInfo.h"

#include <cstdint>
#include <string>
#include <vector>

// The records a camera server sends for a stretch of recording: frame blocks with their line
// headers, and events, from the first line's time, a line rate (lines per second) and a line
// count. Line i is at start + i / rate, its frame number is i; its UTC time is its camera-clock
// (RTC) time plus the clock difference (0 unless set), and the block's lines grow with the index.
class FrameRecordBuilder {
public:
    FrameRecordBuilder(int64_t startUs, uint32_t lineRate, uint32_t lineCount);

    // UTC minus RTC of every line and event made afterwards.
    FrameRecordBuilder& SetClockDifference(int64_t utcMinusRtcUs);
    FrameRecordBuilder& SetImage(std::vector<uint8_t> bytes, uint32_t format);

    // The RTC time of a line.
    int64_t LineRtc(uint32_t index) const;
    CBaseFrameHeaderInfo Header(uint32_t index) const;
    // The headers of every line, 32 bytes each.
    std::vector<uint8_t> HeaderBytes() const;
    // A block of every line, its times those of the first and last line, with the image.
    CBaseFrameData Block(uint32_t blockId) const;
    // An event of the kind at a line's times (frame number: the line's).
    CBaseFrameDataEvent Event(uint32_t id, uint8_t kind, uint32_t line,
                              const std::string& text = {}) const;

private:
    int64_t m_startUs;
    uint32_t m_lineRate;
    uint32_t m_lineCount;
    int64_t m_utcMinusRtcUs = 0;
    std::vector<uint8_t> m_image;
    uint32_t m_imageFormat = 0;
};
