/*
 * Moves a two-way passing to and from its binary form and derives what is shown from its raw
 * fields: the time of day, a quality level, the transponder number and a line of text. The derived
 * time is stored and travels with the record; the others are worked out from the current fields at
 * each call.
 */
#include "core/model/Base2WayPassing.h"

#include "core/foundation/Languages.h"
#include "core/foundation/SafeFormat.h"
#include "core/foundation/VxBuffer.h"
#include "core/model/PassingTimes.h"

namespace {

// The text of a label in the process's translation table.
std::string Label(const char* key) {
    const CLanguages* languages = CLanguages::Current();
    return languages != nullptr ? languages->GetText(key) : std::string(key);
}

}  // namespace

CBase2WayPassing::CBase2WayPassing(uint32_t id) : m_id(id) {}

CBase2WayPassing::~CBase2WayPassing() = default;

void CBase2WayPassing::Exchange(CParameters&, bool, int) {}

void CBase2WayPassing::Serialize(CVxBuffer& buffer, bool read) {
    if (!read) {
        // After the id the widths add up to kPackedSize, 63 bytes, so a field added here must
        // change that constant and the read below. Value B goes before value A.
        buffer.PutUInt32(m_id).PutUInt8(m_bits).PutUInt32(m_transponder).PutInt64(m_timeOfDay);
        buffer.PutUInt16(m_signal1).PutUInt16(m_signal2).PutUInt16(m_strength);
        buffer.PutUInt16(m_temperature).PutUInt8(m_signal3).PutUInt8(m_flags);
        buffer.PutUInt32(m_valueB).PutUInt32(m_valueA).PutInt64(m_rtcTime).PutInt64(m_utcTime);
        buffer.PutInt64(m_offsetTime).PutInt64(m_utcOffsetTime);
        return;
    }
    // Reading fills a copy, which also carries the present id over; a short read discards the copy
    // whole.
    CBase2WayPassing p(*this);
    buffer.GetUInt8(p.m_bits).GetUInt32(p.m_transponder).GetInt64(p.m_timeOfDay);
    buffer.GetUInt16(p.m_signal1).GetUInt16(p.m_signal2).GetUInt16(p.m_strength);
    buffer.GetUInt16(p.m_temperature).GetUInt8(p.m_signal3).GetUInt8(p.m_flags);
    buffer.GetUInt32(p.m_valueB).GetUInt32(p.m_valueA).GetInt64(p.m_rtcTime);
    buffer.GetInt64(p.m_utcTime).GetInt64(p.m_offsetTime).GetInt64(p.m_utcOffsetTime);
    if (!buffer.Failed()) {
        *this = p;
    }
}

void CBase2WayPassing::ComputeTimeOfDay(bool useUtc) {
    m_timeOfDay = PassingTimeOfDay(useUtc, m_rtcTime, m_offsetTime, m_utcTime, m_utcOffsetTime);
}

// Signal 1 decides up to 11: 0 to 4 gives 3, 5 to 8 gives 2, 9 to 11 gives 1. From 12 on the other
// two signals decide.
int CBase2WayPassing::GetQualityLevel() const {
    if (m_signal1 >= 9 && m_signal1 <= 11) {
        return 1;
    }
    if (m_signal1 <= 4) {
        return 3;
    }
    if (m_signal1 <= 8) {
        return 2;
    }
    // The difference is signed: signals 100 and 55 give 45, so level 2, while zero, a negative
    // difference or one of 90 or more falls through to 0.
    const int d = static_cast<int>(m_signal2) - static_cast<int>(m_signal3);
    if (d >= 61 && d <= 89) {
        return 1;
    }
    if (d >= 31 && d <= 60) {
        return 2;
    }
    if (d >= 1 && d <= 30) {
        return 3;
    }
    return 0;
}

uint32_t CBase2WayPassing::GetTransponder(bool raw) const {
    // All ones must be caught before the mask, which would turn it into the ordinary-looking
    // number 0x1FFFFFFF. Otherwise the top three bits go: 0xE0000005 gives 5.
    if (raw || m_transponder == 0xFFFFFFFF) {
        return m_transponder;
    }
    return m_transponder & 0x1FFFFFFF;
}

std::string CBase2WayPassing::Describe() const {
    const std::string trigger = Label("lgLabel_LoopTrigger");
    const std::string strength = Label("lgLabel_Strength");
    const std::string temperature = Label("lgLabel_Temperature");
    // Integer division drops the tenths: 257 is shown as 25.
    const CFormatArg args[] = {trigger,    GetName(),   strength,
                               m_strength, temperature, m_temperature / 10};
    return SafeFormat("%s: %s\t%s: %d\t%s: %d", args);
}
