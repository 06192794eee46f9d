/*
 * Converts a passing to and from a keyed parameter set and a compact binary record, derives its
 * time of day and unpacks values held in bit fields. The two forms differ on reading: parameters
 * go straight into the fields one by one, while the binary record is taken whole or not at all.
 * The free functions at the end give the passing the same read and write calls that other records
 * use.
 */
#include "core/model/BasePassing.h"

#include "core/foundation/Parameters.h"
#include "core/foundation/VxBuffer.h"
#include "core/model/PassingTimes.h"

namespace {

// A 32-bit unsigned field travels through the set's signed getter with the same 32 bits.
void GetUInt32(const CParameters& params, const char* key, uint32_t& target) {
    // A value with the top bit set comes back negative and is restored by the cast: -1 becomes
    // 0xFFFFFFFF. When the getter returns false, the target keeps its value.
    int32_t value = 0;
    if (params.GetInt(key, value)) {
        target = static_cast<uint32_t>(value);
    }
}

}  // namespace

// A run of a day holds a million passings twice over: every byte here counts a megabyte twice.
static_assert(sizeof(CBasePassing) == 80, "a passing is its 80 bytes of fields and nothing else");

CBasePassing::CBasePassing(uint32_t id) : m_id(id) {}

// Each key must be spelled the same in both halves. m_reserved has no key, so it travels only in
// the binary form.
void CBasePassing::Exchange(CParameters& params, bool load, int) {
    if (!load) {
        params.SetUInt("id", m_id);
        params.SetByte("bits", m_bits);
        params.SetUInt("transponder", m_transponder);
        params.SetByte("driver", m_driver);
        params.SetInt64("timeofday", m_timeOfDay);
        params.SetUShort("hits", m_hits);
        params.SetUShort("strength", m_strength);
        params.SetByte("noise", m_noise);
        params.SetByte("passingbits", m_passingBits);
        params.SetUInt("timelineid", m_timelineId);
        params.SetUInt("competitorid", m_competitorId);
        params.SetUInt("calculatedbits", m_calculatedBits);
        params.SetUInt("decoderpassingid", m_decoderPassingId);
        params.SetUInt("decoderid", m_decoderId);
        params.SetInt64("rtctime", m_rtcTime);
        params.SetInt64("utctime", m_utcTime);
        params.SetInt64("offsettime", m_offsetTime);
        params.SetInt64("utcoffsettime", m_utcOffsetTime);
        return;
    }
    GetUInt32(params, "id", m_id);
    params.GetByte("bits", m_bits);
    GetUInt32(params, "transponder", m_transponder);
    params.GetByte("driver", m_driver);
    params.GetInt64("timeofday", m_timeOfDay);
    params.GetUShort("hits", m_hits);
    params.GetUShort("strength", m_strength);
    params.GetByte("noise", m_noise);
    params.GetByte("passingbits", m_passingBits);
    GetUInt32(params, "timelineid", m_timelineId);
    GetUInt32(params, "competitorid", m_competitorId);
    GetUInt32(params, "calculatedbits", m_calculatedBits);
    GetUInt32(params, "decoderpassingid", m_decoderPassingId);
    GetUInt32(params, "decoderid", m_decoderId);
    params.GetInt64("rtctime", m_rtcTime);
    params.GetInt64("utctime", m_utcTime);
    params.GetInt64("offsettime", m_offsetTime);
    params.GetInt64("utcoffsettime", m_utcOffsetTime);
}

// The field widths add up to 80 bytes when written. A read takes 76, because the caller has
// already consumed the 4 bytes of the id.
void CBasePassing::Serialize(CVxBuffer& buffer, bool read) {
    if (!read) {
        buffer.PutUInt32(m_id).PutUInt8(m_bits).PutUInt32(m_transponder).PutUInt8(m_driver);
        buffer.PutInt64(m_timeOfDay).PutUInt16(m_hits).PutUInt16(m_strength).PutUInt8(m_noise);
        buffer.PutUInt8(m_passingBits).PutUInt32(m_timelineId).PutUInt32(m_competitorId);
        buffer.PutUInt32(m_calculatedBits).PutUInt32(m_decoderPassingId).PutUInt32(m_decoderId);
        buffer.PutInt64(m_rtcTime).PutInt64(m_utcTime).PutInt64(m_offsetTime);
        buffer.PutInt64(m_utcOffsetTime).PutInt32(m_reserved);
        return;
    }
    // The copy keeps m_id, which is not read here, and shields the passing from a short buffer.
    CBasePassing p(*this);
    buffer.GetUInt8(p.m_bits).GetUInt32(p.m_transponder).GetUInt8(p.m_driver);
    buffer.GetInt64(p.m_timeOfDay).GetUInt16(p.m_hits).GetUInt16(p.m_strength);
    buffer.GetUInt8(p.m_noise).GetUInt8(p.m_passingBits).GetUInt32(p.m_timelineId);
    buffer.GetUInt32(p.m_competitorId).GetUInt32(p.m_calculatedBits);
    buffer.GetUInt32(p.m_decoderPassingId).GetUInt32(p.m_decoderId).GetInt64(p.m_rtcTime);
    buffer.GetInt64(p.m_utcTime).GetInt64(p.m_offsetTime).GetInt64(p.m_utcOffsetTime);
    buffer.GetInt32(p.m_reserved);
    if (!buffer.Failed()) {
        *this = p;
    }
}

void CBasePassing::ComputeTimeOfDay(bool useUtc) {
    const int64_t time =
        PassingTimeOfDay(useUtc, m_rtcTime, m_offsetTime, m_utcTime, m_utcOffsetTime);
    // Cuts the time down to a multiple of the timing resolution: with a resolution of 1000,
    // 12345678 would become 12345000.
    m_timeOfDay = time - time % kTimingResolutionUs;
}

// With both clocks equal and both offsets 0, the choice of clock makes no difference afterwards.
// The time is stored as given, without the rounding of ComputeTimeOfDay().
void CBasePassing::SetTime(int64_t time) {
    m_timeOfDay = time;
    m_rtcTime = time;
    m_utcTime = time;
    m_offsetTime = 0;
    m_utcOffsetTime = 0;
}

// The mask keeps the low 29 bits, so a stored 0xE0000005 reads as 5. kNoTransponder is compared
// first, on all 32 bits, so that it is returned unmasked.
uint32_t CBasePassing::GetTransponder() const {
    return m_transponder == kNoTransponder ? kNoTransponder : m_transponder & 0x1FFFFFFF;
}

// Bits 18 to 20 hold one flag per warning: 0x100000 shifts down to 4 and gives 3. No flag, or
// several at once, gives 0.
uint8_t CBasePassing::GetQualityWarning() const {
    switch ((m_calculatedBits >> 18) & 7) {
        case 1:
            return 1;
        case 2:
            return 2;
        case 4:
            return 3;
        default:
            return 0;
    }
}

// The passing's fields fill its 80 bytes, leaving no room for a virtual table pointer, so this
// overload calls Serialize directly. Failure shows only in the returned buffer.
CVxBuffer& ReadVxObject(CVxBuffer& buffer, CBasePassing& passing) {
    passing.Serialize(buffer, true);
    return buffer;
}

// Writes the id first, which the reading overload expects to be gone already.
CVxBuffer& WriteVxObject(CVxBuffer& buffer, CBasePassing& passing) {
    passing.Serialize(buffer, false);
    return buffer;
}
