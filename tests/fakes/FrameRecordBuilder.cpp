/*
 * Derives headers, blocks and events from one start time, line rate and line count, so that a line
 * has the same times wherever it appears. RTC times come from LineRtc, and UTC times add the clock
 * difference to them. Nothing is cached: a setter affects only what is built after it.
 */
#include "tests/fakes/FrameRecordBuilder.h"

#include "core/foundation/VxBuffer.h"

#include <utility>

FrameRecordBuilder::FrameRecordBuilder(int64_t startUs, uint32_t lineRate, uint32_t lineCount)
    : m_startUs(startUs), m_lineRate(lineRate), m_lineCount(lineCount) {}

FrameRecordBuilder& FrameRecordBuilder::SetClockDifference(int64_t utcMinusRtcUs) {
    m_utcMinusRtcUs = utcMinusRtcUs;
    return *this;
}

FrameRecordBuilder& FrameRecordBuilder::SetImage(std::vector<uint8_t> bytes, uint32_t format) {
    m_image = std::move(bytes);
    m_imageFormat = format;
    return *this;
}

int64_t FrameRecordBuilder::LineRtc(uint32_t index) const {
    return m_lineRate == 0 ? m_startUs
                           : m_startUs + static_cast<int64_t>(index) * 1'000'000 / m_lineRate;
}

CBaseFrameHeaderInfo FrameRecordBuilder::Header(uint32_t index) const {
    CBaseFrameHeaderInfo header(index, 0, 0);
    header.frame = index;
    header.rtc = LineRtc(index);
    header.utc = header.rtc + m_utcMinusRtcUs;
    header.noise = static_cast<uint8_t>(index % 200);
    header.change = 100;
    header.exposure = 1000;
    header.gain = 1;
    return header;
}

std::vector<uint8_t> FrameRecordBuilder::HeaderBytes() const {
    // The extra byte keeps the requested size above zero when there are no lines.
    CVxBuffer buffer(static_cast<uint32_t>(m_lineCount * CBaseFrameHeaderInfo::kSize + 1));
    for (uint32_t index = 0; index < m_lineCount; ++index) {
        Header(index).Serialize(buffer, false);
    }
    return std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + buffer.GetLength());
}

CBaseFrameData FrameRecordBuilder::Block(uint32_t blockId) const {
    CBaseFrameData block(blockId);
    block.lineRate = m_lineRate;
    block.flags = CBaseFrameData::kTimesGrow;
    // Without lines, m_lineCount - 1 would wrap to 4294967295, so the block keeps the times it was
    // constructed with.
    if (m_lineCount > 0) {
        block.rtcStart = LineRtc(0);
        block.utcStart = block.rtcStart + m_utcMinusRtcUs;
        block.rtcEnd = LineRtc(m_lineCount - 1);
        block.utcEnd = block.rtcEnd + m_utcMinusRtcUs;
    }
    block.imageBytes = m_image;
    block.imageFormat = m_imageFormat;
    block.headerBytes = HeaderBytes();
    block.BuildLineHeaders();
    return block;
}

// The line is not checked against the line count, so an event can be placed after the block's last
// line.
CBaseFrameDataEvent FrameRecordBuilder::Event(uint32_t id, uint8_t kind, uint32_t line,
                                              const std::string& text) const {
    CBaseFrameDataEvent event(id);
    event.kind = kind;
    event.rtc = LineRtc(line);
    event.utc = event.rtc + m_utcMinusRtcUs;
    event.frame = line;
    event.text = text;
    return event;
}
