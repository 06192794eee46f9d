#include "server/data/DMPassing.h"

#include "core/foundation/Parameters.h"
#include "core/foundation/VxBuffer.h"

#include <cstring>
#include <limits>

namespace {

// The record form's fields in file order; both the writer and the reader walk this one list.
// The UTC offset is held in microseconds but stored in whole seconds.
template <typename Passing, typename Visitor>
void VisitRecordFields(Passing& p, Visitor&& v) {
    v.Field32(&Passing::GetId, &Passing::SetId);
    v.Field8(&Passing::GetBits, &Passing::SetBits);
    v.Field32(&Passing::GetDecoderPassingId, &Passing::SetDecoderPassingId);
    v.Field32(&Passing::GetDecoderId, &Passing::SetDecoderId);
    v.Field32(&Passing::GetTimelineId, &Passing::SetTimelineId);
    v.Field32(&Passing::GetTransponderCode, &Passing::SetTransponderCode);
    v.Field64(&Passing::GetRtcTime, &Passing::SetRtcTime);
    v.Field64(&Passing::GetUtcTime, &Passing::SetUtcTime);
    v.Field64(&Passing::GetOffsetTime, &Passing::SetOffsetTime);
    v.Seconds(&Passing::GetUtcOffsetTime, &Passing::SetUtcOffsetTime);
    v.Field32(&Passing::GetReserved, &Passing::SetReserved);
    v.Field16(&Passing::GetHits, &Passing::SetHits);
    v.Field16(&Passing::GetStrength, &Passing::SetStrength);
    v.Field8(&Passing::GetPassingBits, &Passing::SetPassingBits);
    v.Field8(&Passing::GetNoise, &Passing::SetNoise);
    v.Field8(&Passing::GetDriver, &Passing::SetDriver);
    (void)p;
}

constexpr int64_t kMicroseconds = 1000000;

class RecordWriter {
public:
    RecordWriter(const CDMPassing& p, CVxBuffer& b) : m_p(p), m_b(b) {}
    template <typename G, typename S>
    void Field8(G get, S) { m_b.PutUInt8(static_cast<uint8_t>((m_p.*get)())); }
    template <typename G, typename S>
    void Field16(G get, S) { m_b.PutUInt16(static_cast<uint16_t>((m_p.*get)())); }
    template <typename G, typename S>
    void Field32(G get, S) { m_b.PutUInt32(static_cast<uint32_t>((m_p.*get)())); }
    template <typename G, typename S>
    void Field64(G get, S) { m_b.PutInt64((m_p.*get)()); }
    template <typename G, typename S>
    void Seconds(G get, S) {
        // Division truncates toward zero, as the file has always held it.
        m_b.PutInt32(static_cast<int32_t>((m_p.*get)() / kMicroseconds));
    }

private:
    const CDMPassing& m_p;
    CVxBuffer& m_b;
};

// Reads a whole record's bytes, which the caller has made sure are there: a file's million
// records are read field by field without a check each.
class RecordReader {
public:
    RecordReader(CDMPassing& p, const uint8_t* record) : m_p(p), m_at(record) {}
    template <typename G, typename S>
    void Field8(G, S set) { Take<uint8_t>(set); }
    template <typename G, typename S>
    void Field16(G, S set) { Take<uint16_t>(set); }
    template <typename G, typename S>
    void Field32(G, S set) { Take<uint32_t>(set); }
    template <typename G, typename S>
    void Field64(G, S set) { Take<int64_t>(set); }
    template <typename G, typename S>
    void Seconds(G, S set) {
        int32_t seconds = 0;
        std::memcpy(&seconds, m_at, sizeof seconds);
        m_at += sizeof seconds;
        (m_p.*set)(static_cast<int64_t>(seconds) * kMicroseconds);
    }

private:
    template <typename T, typename S>
    void Take(S set) {
        T value{};
        std::memcpy(&value, m_at, sizeof value);
        m_at += sizeof value;
        using Arg = decltype(ArgOf(set));
        (m_p.*set)(static_cast<Arg>(value));
    }
    template <typename A>
    static A ArgOf(void (CBasePassing::*)(A));

    CDMPassing& m_p;
    const uint8_t* m_at;
};

// Class of a value against the (normal, low, critical) limits: 3 at or below critical, 2 at
// or below low, 1 at or below normal, else 0. The limits compare as signed 32-bit numbers.
int QualityClass(uint16_t value, int32_t normal, int32_t low, int32_t critical) {
    const int32_t v = value;
    if (critical >= v) {
        return 3;
    }
    if (low >= v) {
        return 2;
    }
    if (normal >= v) {
        return 1;
    }
    return 0;
}

// A missing limit never matches: the largest 64-bit number, whose low 32 bits read as -1.
int32_t Limit(const CParameters& settings, const char* key) {
    int64_t value = std::numeric_limits<int64_t>::max();
    settings.GetInt64(key, value);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

}  // namespace

CDMPassing::CDMPassing(uint32_t id) : CBasePassing(id) {}

CDMPassing::CDMPassing(const CBasePassing& passing) : CBasePassing(passing) {}

CVxBuffer& CDMPassing::Write(CVxBuffer& buffer) const {
    RecordWriter writer(*this, buffer);
    VisitRecordFields(*this, writer);
    return buffer;
}

bool CDMPassing::Read(CVxBuffer& buffer) {
    const uint32_t at = buffer.GetPosition();
    if (buffer.Failed() || buffer.GetLength() - at < kRecordSize) {
        return false;
    }
    ReadRecord(buffer.GetData() + at);
    buffer.SetPosition(at + kRecordSize);
    return true;
}

void CDMPassing::ReadRecord(const uint8_t* record) {
    RecordReader reader(*this, record);
    VisitRecordFields(*this, reader);
}

void CDMPassing::ResetCalculatedBits() {
    SetCalculatedBits(GetPassingBits());
}

void CDMPassing::ApplyCalculatedBits() {
    if (GetKind() == kKindOther) {
        SetPassingBits(static_cast<uint8_t>(GetCalculatedBits() & 0xFF));
    }
}

void CDMPassing::SetTimelineBits(uint32_t flags) {
    uint32_t bits = GetPassingBits() & 0x1u;
    if (flags & 0x4) {
        bits |= (flags & 0x8) ? 0x18u : 0x8u;
        if (flags & 0x10) {
            bits |= 0x20;
        }
    }
    if (flags & 0x2) {
        bits |= 0x40;
    }
    SetCalculatedBits(bits);
}

CDMPassing::QualityLimits CDMPassing::QualityLimits::Read(const CParameters& settings) {
    QualityLimits limits;
    limits.hitNormal = Limit(settings, "hit_normal");
    limits.hitLow = Limit(settings, "hit_low");
    limits.hitCritical = Limit(settings, "hit_critical");
    limits.strengthNormal = Limit(settings, "strength_normal");
    limits.strengthLow = Limit(settings, "strength_low");
    limits.strengthCritical = Limit(settings, "strenght_critical");
    return limits;
}

void CDMPassing::ComputeQualityBits(const QualityLimits& limits) {
    if (!IsDecoderPassing()) {
        return;
    }
    // The noise is taken off as a 16-bit difference: noise above the signal wraps to a large
    // value, which is no weakness at all.
    const auto signal = static_cast<uint16_t>(GetStrength() - GetNoise());
    const int strength =
        QualityClass(signal, limits.strengthNormal, limits.strengthLow, limits.strengthCritical);
    const int hits = QualityClass(GetHits(), limits.hitNormal, limits.hitLow, limits.hitCritical);
    const int overall = hits != 0 ? hits : strength;
    static constexpr uint32_t kStrength[] = {0, kStrengthClass1, kStrengthClass2, kStrengthClass3};
    static constexpr uint32_t kHits[] = {0, kHitClass1, kHitClass2, kHitClass3};
    static constexpr uint32_t kOverall[] = {0, kOverallClass1, kOverallClass2, kOverallClass3};
    SetCalculatedBits(GetCalculatedBits() | kStrength[strength] | kHits[hits] | kOverall[overall]);
}

uint8_t CDMPassing::GetDriverFromTransponder() const {
    const uint32_t code = GetTransponderCode();
    const uint32_t kind = code >> 29;
    if (code == kNoTransponder || kind == 0) {
        return kNoDriver;
    }
    return static_cast<uint8_t>(kind - 1);
}

namespace {

constexpr int64_t kRepairUnit = 100;
constexpr int64_t kManualShift = 1000;

// Sums of times of older files wrap instead of overflowing: such a time matches no neighbour.
int64_t WrappingSum(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

}  // namespace

void CDMPassing::AdjustManualTime(int64_t previous) {
    // Before the file's first other passing there is nothing to stand beside.
    if (previous == std::numeric_limits<int64_t>::max()) {
        return;
    }
    const int64_t time = WrappingSum(GetRtcTime(), GetOffsetTime());
    const uint8_t bits = GetPassingBits();
    if (bits == 0x10 &&
        (previous == WrappingSum(time, 10) || previous == WrappingSum(time, kRepairUnit))) {
        SetRtcTime(WrappingSum(previous, -kManualShift));
    } else if (bits == 0 && time == WrappingSum(previous, 10)) {
        SetRtcTime(WrappingSum(previous, kManualShift));
    }
}

void CDMPassing::TruncateTimes(int64_t& previous) {
    SetRtcTime(GetRtcTime() / kRepairUnit * kRepairUnit);
    SetUtcTime(GetUtcTime() / kRepairUnit * kRepairUnit);
    previous = WrappingSum(GetRtcTime(), GetOffsetTime());
}
