#pragma once

#include <cstdint>

class CParameters;
class CVxBuffer;

// One detection at a timeline: a transponder that crossed a timing loop, a photocell that was
// broken, or a passing entered by hand. Passings are never removed: a delete sets the deleted
// bit through a modification, an undelete clears it.
//
// A plain value of 80 bytes: a run of a day holds a million passings, once in the data
// manager and once in the result manager, so a passing carries no virtual table and no object
// name. It moves through the same named set and buffer forms as the data objects do.
class CBasePassing {
public:
    // Bits of the bits field.
    static constexpr uint8_t kDeleted = 0x01;
    static constexpr uint8_t kInvalid = 0x02;
    // Passing types, (bits >> 2) & 7.
    static constexpr uint8_t kTypeNormal = 0;
    static constexpr uint8_t kTypePhotocell1 = 1;
    static constexpr uint8_t kTypePhotocell2 = 2;
    static constexpr uint8_t kTypeManual = 3;
    static constexpr uint8_t kTypeOther = 4;
    static constexpr uint8_t kTypeNotKept = 5;  // consoles drop it
    static constexpr uint8_t kTypePhotocellCamera = 6;

    static constexpr uint32_t kNoCompetitor = 0xFFFFFFFF;
    static constexpr uint32_t kNoTransponder = 0xFFFFFFFF;
    static constexpr uint8_t kNoDriver = 255;
    // Times of day are cut to whole ten-thousandths of a second.
    static constexpr int64_t kTimingResolutionUs = 100;
    // The size of the binary form in bytes.
    static constexpr uint32_t kPackedSize = 80;

    explicit CBasePassing(uint32_t id);

    // Every field but the reserved one, under its key; loading leaves a field unchanged when its
    // key is absent. The version is not used.
    void Exchange(CParameters& params, bool load, int version = -1);
    // The 80-byte form. Writing writes it whole; reading starts after the id, which the reader of
    // a message or file takes first. A short read leaves the passing unchanged.
    void Serialize(CVxBuffer& buffer, bool read);

    // Works out the time of day from the UTC time when asked and known, otherwise from the
    // decoder's clock, and cuts it to the timing resolution.
    void ComputeTimeOfDay(bool useUtc);
    // A passing the console makes itself: every time is the given time, the offsets 0.
    void SetTime(int64_t time);

    // The transponder number without its kind bits; kNoTransponder stays as it is.
    uint32_t GetTransponder() const;
    uint32_t GetTransponderCode() const { return m_transponder; }
    // The signal quality warning: 0 none (high quality), 1 medium, 2 low, 3 very low.
    uint8_t GetQualityWarning() const;
    uint32_t GetPackedSize() const { return kPackedSize; }
    uint8_t GetPassingType() const { return static_cast<uint8_t>((m_bits >> 2) & 7); }

    uint32_t GetId() const { return m_id; }
    void SetId(uint32_t id) { m_id = id; }
    uint8_t GetBits() const { return m_bits; }
    void SetBits(uint8_t bits) { m_bits = bits; }
    uint32_t GetDecoderPassingId() const { return m_decoderPassingId; }
    void SetDecoderPassingId(uint32_t id) { m_decoderPassingId = id; }
    uint32_t GetDecoderId() const { return m_decoderId; }
    void SetDecoderId(uint32_t id) { m_decoderId = id; }
    void SetTransponderCode(uint32_t code) { m_transponder = code; }
    uint8_t GetDriver() const { return m_driver; }
    void SetDriver(uint8_t driver) { m_driver = driver; }
    int64_t GetTimeOfDay() const { return m_timeOfDay; }
    void SetTimeOfDay(int64_t time) { m_timeOfDay = time; }
    uint16_t GetHits() const { return m_hits; }
    void SetHits(uint16_t hits) { m_hits = hits; }
    uint16_t GetStrength() const { return m_strength; }
    void SetStrength(uint16_t strength) { m_strength = strength; }
    uint8_t GetNoise() const { return m_noise; }
    void SetNoise(uint8_t noise) { m_noise = noise; }
    uint8_t GetPassingBits() const { return m_passingBits; }
    void SetPassingBits(uint8_t bits) { m_passingBits = bits; }
    uint32_t GetTimelineId() const { return m_timelineId; }
    void SetTimelineId(uint32_t id) { m_timelineId = id; }
    int64_t GetRtcTime() const { return m_rtcTime; }
    void SetRtcTime(int64_t time) { m_rtcTime = time; }
    // 0 when the UTC time is not known.
    int64_t GetUtcTime() const { return m_utcTime; }
    void SetUtcTime(int64_t time) { m_utcTime = time; }
    int64_t GetOffsetTime() const { return m_offsetTime; }
    void SetOffsetTime(int64_t time) { m_offsetTime = time; }
    int64_t GetUtcOffsetTime() const { return m_utcOffsetTime; }
    void SetUtcOffsetTime(int64_t time) { m_utcOffsetTime = time; }
    // Carried in the binary form only.
    int32_t GetReserved() const { return m_reserved; }
    void SetReserved(int32_t reserved) { m_reserved = reserved; }
    uint32_t GetCompetitorId() const { return m_competitorId; }
    void SetCompetitorId(uint32_t id) { m_competitorId = id; }
    uint32_t GetCalculatedBits() const { return m_calculatedBits; }
    void SetCalculatedBits(uint32_t bits) { m_calculatedBits = bits; }

private:
    // Largest fields first, so that no padding sits between them: a run holds up to a million
    // passings, each once in the data manager and once in the result manager.
    int64_t m_timeOfDay = 0;
    int64_t m_rtcTime = 0;
    int64_t m_utcTime = 0;
    int64_t m_offsetTime = 0;
    int64_t m_utcOffsetTime = 0;
    uint32_t m_id;
    uint32_t m_decoderPassingId = 0;
    uint32_t m_decoderId = 0;
    uint32_t m_transponder = 0;
    uint32_t m_timelineId = 0;
    int32_t m_reserved = 0;
    uint32_t m_competitorId = kNoCompetitor;
    uint32_t m_calculatedBits = 0;
    uint16_t m_hits = 0;
    uint16_t m_strength = 0;
    uint8_t m_bits = 0;
    uint8_t m_driver = kNoDriver;
    uint8_t m_noise = 0;
    uint8_t m_passingBits = 0;
};

// The forms of the data objects' helpers for a passing, so that a passing is written and read
// where any data object is; each returns its first argument.
CVxBuffer& ReadVxObject(CVxBuffer& buffer, CBasePassing& passing);
CVxBuffer& WriteVxObject(CVxBuffer& buffer, CBasePassing& passing);
