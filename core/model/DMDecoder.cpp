/*
 * Holds a decoder's fields, moves them through buffers in several layouts, and keeps a bounded
 * history of status samples. Read and WriteTo carry the broad record, ReadSettingsFrom and
 * WriteSettings the adjustable part, ReadTimeBlock and WriteTimes the clock values. The readers
 * collect values aside and take them over only when the whole read succeeded, so a short buffer
 * changes nothing. The order of the calls is the format: a field moved in a writer must move in
 * its reader too.
 */
#include "core/model/DMDecoder.h"

#include "core/foundation/TextFunctions.h"
#include "core/foundation/VxBuffer.h"
#include "core/model/DMStatus.h"

#include <algorithm>
#include <utility>

CDMDecoder::CDMDecoder() = default;

CDMDecoder::~CDMDecoder() {
    // The history owns its samples through plain pointers, so they have to be freed here.
    ClearStatusHistory();
}

// The id is not part of this read and keeps its value. WriteTo puts the id first, so whoever reads
// that form has to take it from the buffer before calling this.
void CDMDecoder::Read(CVxBuffer& buffer) {
    Fields f = m_fields;
    buffer.GetUInt32(f.idB).GetUInt32(f.linkId).GetUInt32(f.sideBoxNumber);
    buffer.GetUInt32(f.deviceNumberC).GetString(f.timelineName).GetUInt32(f.timelineIdA);
    buffer.GetUInt32(f.timelineId).GetUInt32(f.secondTimelineId).GetInt32(f.state);
    buffer.GetInt32(f.statusValueA).GetInt32(f.statusValueB).GetInt8(f.statusValueC);
    buffer.GetInt32(f.type).GetString(f.name).GetUInt8(f.byteValueA).GetString(f.version);
    buffer.GetString(f.text2).GetString(f.text3).GetUInt32(f.extraValueA);
    buffer.GetInt64(f.extraValueB).GetInt16(f.extraValueC).GetUInt32(f.options);
    buffer.GetUInt32(f.gate).GetInt16(f.squelch).GetUInt32(f.photocell1HoldOff);
    buffer.GetUInt32(f.photocell2HoldOff).GetUInt32(f.syncHoldOff).GetInt32(f.settingB);
    buffer.GetUInt8(f.optionByteA).GetUInt8(f.optionByteB).GetUInt8(f.optionByteC);
    buffer.GetUInt32(f.ipAddress).GetUInt32(f.subnetMask).GetUInt32(f.addressC);
    buffer.GetUInt32(f.addressD).GetUInt8(f.requiredLevel).GetUInt8(f.level);
    buffer.GetUInt8(f.byteValueB);
    // No count precedes these values; the number read is the number of elements in settingsA, so
    // changing that size changes the format.
    for (uint32_t& setting : f.settingsA) {
        buffer.GetUInt32(setting);
    }
    buffer.GetUInt32(f.serialNumber).GetUInt8(f.settingByteA).GetUInt8(f.settingByteB);
    buffer.GetUInt8(f.settingByteC);
    if (buffer.Failed()) {
        return;
    }
    m_fields = std::move(f);
    // Tested only after the new fields are in place: a decoder that reports state 0 loses its
    // samples, and a failed read never gets this far.
    if (m_fields.state == 0) {
        ClearStatusHistory();
    }
}

// Four times, the GPS flag, then two more times. The flag sits in the middle of the block, so the
// six values cannot be read in one loop.
void CDMDecoder::ReadTimeBlock(CVxBuffer& buffer) {
    std::array<int64_t, 6> values{};
    uint8_t gpsSelected = 0;
    buffer.GetInt64(values[0]).GetInt64(values[1]).GetInt64(values[2]).GetInt64(values[3]);
    buffer.GetUInt8(gpsSelected).GetInt64(values[4]).GetInt64(values[5]);
    if (!buffer.Failed()) {
        m_fields.timeValues = values;
        m_fields.gpsSelected = gpsSelected;
    }
}

// The id goes first so that the receiver can find the decoder; ReadSettingsFrom expects it to be
// taken already and starts at timelineId. optionByteA, optionByteB and settingByteC are in neither
// of the two.
void CDMDecoder::WriteSettings(CVxBuffer& buffer) const {
    const Fields& f = m_fields;
    buffer.PutUInt32(f.id).PutUInt32(f.timelineId).PutUInt32(f.secondTimelineId);
    buffer.PutUInt32(f.timelineIdA).PutString(f.timelineName).PutUInt32(f.gate);
    buffer.PutInt16(f.squelch).PutUInt32(f.photocell1HoldOff).PutUInt32(f.photocell2HoldOff);
    buffer.PutUInt32(f.syncHoldOff).PutUInt8(f.optionByteC).PutUInt32(f.ipAddress);
    buffer.PutUInt32(f.subnetMask).PutUInt32(f.addressC).PutUInt32(f.addressD);
    buffer.PutUInt8(f.requiredLevel).PutUInt8(f.level);
    for (const uint32_t setting : f.settingsA) {
        buffer.PutUInt32(setting);
    }
    buffer.PutInt32(f.settingB).PutUInt8(f.settingByteA).PutUInt8(f.settingByteB);
}

// After the id the order is exactly that of Read. The clock values are not included; WriteTimes
// writes those.
void CDMDecoder::WriteTo(CVxBuffer& buffer) const {
    const Fields& f = m_fields;
    buffer.PutUInt32(f.id).PutUInt32(f.idB).PutUInt32(f.linkId).PutUInt32(f.sideBoxNumber);
    buffer.PutUInt32(f.deviceNumberC).PutString(f.timelineName).PutUInt32(f.timelineIdA);
    buffer.PutUInt32(f.timelineId).PutUInt32(f.secondTimelineId).PutInt32(f.state);
    buffer.PutInt32(f.statusValueA).PutInt32(f.statusValueB).PutInt8(f.statusValueC);
    buffer.PutInt32(f.type).PutString(f.name).PutUInt8(f.byteValueA).PutString(f.version);
    buffer.PutString(f.text2).PutString(f.text3).PutUInt32(f.extraValueA);
    buffer.PutInt64(f.extraValueB).PutInt16(f.extraValueC).PutUInt32(f.options);
    buffer.PutUInt32(f.gate).PutInt16(f.squelch).PutUInt32(f.photocell1HoldOff);
    buffer.PutUInt32(f.photocell2HoldOff).PutUInt32(f.syncHoldOff).PutInt32(f.settingB);
    buffer.PutUInt8(f.optionByteA).PutUInt8(f.optionByteB).PutUInt8(f.optionByteC);
    buffer.PutUInt32(f.ipAddress).PutUInt32(f.subnetMask).PutUInt32(f.addressC);
    buffer.PutUInt32(f.addressD).PutUInt8(f.requiredLevel).PutUInt8(f.level);
    buffer.PutUInt8(f.byteValueB);
    for (const uint32_t setting : f.settingsA) {
        buffer.PutUInt32(setting);
    }
    buffer.PutUInt32(f.serialNumber).PutUInt8(f.settingByteA).PutUInt8(f.settingByteB);
    buffer.PutUInt8(f.settingByteC);
}

void CDMDecoder::WriteTimes(CVxBuffer& buffer) const {
    const auto& values = m_fields.timeValues;
    buffer.PutInt64(values[0]).PutInt64(values[1]).PutInt64(values[2]).PutInt64(values[3]);
    buffer.PutUInt8(m_fields.gpsSelected).PutInt64(values[4]).PutInt64(values[5]);
}

namespace {

// Both bounds are inclusive, and low must not exceed high.
template <typename T>
T Clamped(T value, T low, T high) {
    return value < low ? low : (value > high ? high : value);
}

}  // namespace

void CDMDecoder::ReadSettingsFrom(CVxBuffer& buffer) {
    // Starting from the current fields keeps what this form lacks, such as the type that is tested
    // further down.
    Fields f = m_fields;
    buffer.GetUInt32(f.timelineId).GetUInt32(f.secondTimelineId).GetUInt32(f.timelineIdA);
    buffer.GetString(f.timelineName).GetUInt32(f.gate).GetInt16(f.squelch);
    buffer.GetUInt32(f.photocell1HoldOff).GetUInt32(f.photocell2HoldOff);
    buffer.GetUInt32(f.syncHoldOff).GetUInt8(f.optionByteC).GetUInt32(f.ipAddress);
    buffer.GetUInt32(f.subnetMask).GetUInt32(f.addressC).GetUInt32(f.addressD);
    buffer.GetUInt8(f.requiredLevel).GetUInt8(f.level);
    for (uint32_t& setting : f.settingsA) {
        buffer.GetUInt32(setting);
    }
    buffer.GetInt32(f.settingB).GetUInt8(f.settingByteA).GetUInt8(f.settingByteB);
    if (buffer.Failed()) {
        return;
    }
    // A loop accepts only these ranges; a console's value outside them takes the nearest bound.
    f.squelch = std::min<int16_t>(f.squelch, 200);
    // A gate of 50 becomes 100 and one of 5000 becomes 1000. The explicit template argument makes
    // the literals unsigned like the field.
    f.gate = Clamped<uint32_t>(f.gate, 100, 1000);
    f.photocell1HoldOff = Clamped<uint32_t>(f.photocell1HoldOff, 20, 10000);
    f.photocell2HoldOff = Clamped<uint32_t>(f.photocell2HoldOff, 20, 10000);
    f.syncHoldOff = Clamped<uint32_t>(f.syncHoldOff, 20, 120000);
    // Types other than 4 and 6 take no second timeline from a console: whatever was sent is
    // replaced by 0xFFFF.
    if (f.type != 4 && f.type != 6) {
        f.secondTimelineId = 0xFFFF;
    }
    m_fields = std::move(f);
}

// The caller keeps its sample; the history owns a copy of it. Once more than kMaxStatusHistory are
// held, the oldest go first, and since the new copy is added at the end, m_latestStatus points at
// the last entry.
void CDMDecoder::AddStatus(const CDMStatus& status) {
    auto* copy = new CDMStatus(status);
    m_statusHistory.Add(copy);
    while (m_statusHistory.GetCount() > kMaxStatusHistory) {
        CDMStatus* oldest = m_statusHistory.GetAt(0);
        // Taken out of the list before it is freed, so the list never holds a dangling pointer.
        m_statusHistory.Remove(oldest);
        delete oldest;
    }
    m_latestStatus = copy;
}

void CDMDecoder::ClearStatusHistory() {
    m_statusHistory.DeleteAll();
    // The pointer refers to an entry of the history just deleted, so it must be cleared along with
    // it.
    m_latestStatus = nullptr;
}

// A required level of 0 means no requirement. Otherwise equality is enough: with 5 required, level
// 5 passes and level 4 does not.
bool CDMDecoder::IsLevelOk() const {
    return m_fields.requiredLevel == 0 || m_fields.level >= m_fields.requiredLevel;
}

// The words follow the order of the table, not of the bit values; with the GPS and modem bits set
// the text is "gps, modem", and with none of these bits it is empty.
std::string CDMDecoder::GetOptionsText() const {
    static constexpr std::pair<uint32_t, const char*> kWords[] = {{kOptionGps, "gps"},
                                                                  {kOptionGprs, "gprs"},
                                                                  {kOptionModem, "modem"},
                                                                  {kOptionFlash, "flash"},
                                                                  {kOptionDev, "dev"}};
    std::string text;
    for (const auto& [bit, word] : kWords) {
        if (m_fields.options & bit) {
            if (!text.empty()) {
                text += ", ";
            }
            text += word;
        }
    }
    return text;
}

std::string CDMDecoder::GetMacText() const {
    return FormatDeviceMac(m_fields.serialNumber, true);
}

std::string CDMDecoder::GetSideBoxMacText() const {
    return FormatDeviceMac(m_fields.sideBoxNumber, true);
}

std::string CDMDecoder::GetDeviceCMacText() const {
    return FormatDeviceMac(m_fields.deviceNumberC, true);
}

std::string CDMDecoder::GetIpAddressText() const {
    return FormatIpAddress(m_fields.ipAddress);
}

std::string CDMDecoder::GetIpText() const {
    return FormatIpAddress(m_fields.subnetMask);
}

std::string CDMDecoder::GetSubnetMaskText() const {
    return FormatIpAddress(m_fields.subnetMask);
}

std::string CDMDecoder::GetAddressDText() const {
    return FormatIpAddress(m_fields.addressD);
}

// Copies the fields only. Each object keeps its own history and latest sample, because sharing the
// owned pointers would free the same samples twice.
CDMDecoder& CDMDecoder::operator=(const CDMDecoder& other) {
    if (this != &other) {
        m_fields = other.m_fields;
    }
    return *this;
}
