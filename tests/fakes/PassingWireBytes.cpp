/*
 * Spells out a passing's fields with their order and widths, so moving or resizing one call shifts
 * the expected bytes after it.
 */
#include "tests/fakes/PassingWireBytes.h"

#include "core/model/BasePassing.h"
#include "tests/fakes/WireBytes.h"

Bytes PassingWireBytes(const CBasePassing& p) {
    // Seven U32 and one I32 make 32 bytes, five I64 make 40, and two U16 with four U8 make 8: 80
    // in all.
    return WireBytes()
        .U32(p.GetId())
        .U8(p.GetBits())
        .U32(p.GetTransponderCode())
        .U8(p.GetDriver())
        .I64(p.GetTimeOfDay())
        .U16(p.GetHits())
        .U16(p.GetStrength())
        .U8(p.GetNoise())
        .U8(p.GetPassingBits())
        .U32(p.GetTimelineId())
        .U32(p.GetCompetitorId())
        .U32(p.GetCalculatedBits())
        .U32(p.GetDecoderPassingId())
        .U32(p.GetDecoderId())
        .I64(p.GetRtcTime())
        .I64(p.GetUtcTime())
        .I64(p.GetOffsetTime())
        .I64(p.GetUtcOffsetTime())
        .I32(p.GetReserved())
        .Get();
}
