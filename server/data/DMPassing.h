#pragma once

#include "core/model/BasePassing.h"

#include <cstdint>

class CParameters;
class CVxBuffer;

// The data manager's passing: what it stores in "Passings.data", reads back, hands to the runs
// and sends to its clients. It adds the passing file's 60-byte record form, which keeps every
// field a passing arrives with except the time of day, the competitor and the calculated bits
// (those are worked out again whenever a run takes the passing), and the server's own working
// of those calculated bits from the passing's timeline and signal values.
class CDMPassing : public CBasePassing {
public:
    // Size of the record form in bytes.
    static constexpr uint32_t kRecordSize = 60;

    // Bits of the calculated bits.
    static constexpr uint32_t kHitClass1 = 0x8000;
    static constexpr uint32_t kHitClass2 = 0x10000;
    static constexpr uint32_t kHitClass3 = 0x20000;
    static constexpr uint32_t kOverallClass1 = 0x40000;
    static constexpr uint32_t kOverallClass2 = 0x80000;
    static constexpr uint32_t kOverallClass3 = 0x100000;
    static constexpr uint32_t kStrengthClass1 = 0x200000;
    static constexpr uint32_t kStrengthClass2 = 0x400002;
    static constexpr uint32_t kStrengthClass3 = 0x800004;

    // The passing kinds, bits & kKindMask.
    static constexpr uint8_t kKindMask = 0x1C;
    static constexpr uint8_t kKindDecoder = 0x00;
    static constexpr uint8_t kKindOther = 0x10;

    explicit CDMPassing(uint32_t id = 0);
    explicit CDMPassing(const CBasePassing& passing);
    CDMPassing(const CDMPassing&) = default;
    CDMPassing& operator=(const CDMPassing&) = default;

    static constexpr uint32_t GetRecordSize() { return kRecordSize; }

    // Appends the record form; returns the buffer.
    CVxBuffer& Write(CVxBuffer& buffer) const;
    // Reads the record form; the time of day, competitor and calculated bits keep what they
    // held. False, and the passing unchanged, when the buffer holds less than a record.
    bool Read(CVxBuffer& buffer);
    // Reads the record form from kRecordSize bytes, as Read does.
    void ReadRecord(const uint8_t* record);

    uint8_t GetKind() const { return static_cast<uint8_t>(GetBits() & kKindMask); }
    bool IsDecoderPassing() const { return GetKind() == kKindDecoder; }

    // The passing bits stand in for calculated bits (a passing read back from the file has none).
    void ResetCalculatedBits();
    // A passing of the kind 0x10 carries its calculated bits' low byte as its passing bits.
    void ApplyCalculatedBits();
    // The calculated bits anew from the passing bits and the flags of the passing's timeline.
    void SetTimelineBits(uint32_t timelineFlags);
    // The limits of the quality classes in the server's settings ("hit_normal" ...
    // "strenght_critical"), as the classes compare them. Read once for many passings: a setting
    // is found by its name.
    struct QualityLimits {
        int32_t hitNormal = 0;
        int32_t hitLow = 0;
        int32_t hitCritical = 0;
        int32_t strengthNormal = 0;
        int32_t strengthLow = 0;
        int32_t strengthCritical = 0;

        static QualityLimits Read(const CParameters& settings);
    };
    // Adds the hit, signal strength and overall quality classes of a decoder passing, judged by
    // the limits in the server's settings.
    void ComputeQualityBits(const QualityLimits& limits);
    // The driver the transponder's kind stands for: kind - 1, or kNoDriver.
    uint8_t GetDriverFromTransponder() const;

    // The time repair of the passing files of 3.0 to 4.1, given the time (RTC time plus
    // offset) of the file's previous passing that was not of the kind 0x10. Those releases
    // kept a passing made by hand 10 or 100 microseconds before the decoder passing it
    // stands for (passing bits 0x10) and one of no passing bits 10 microseconds after it; the
    // hand-made one moves a millisecond away instead, so that it still sorts on its side.
    void AdjustManualTime(int64_t previous);
    // Every other passing of those files is cut to whole 100 microseconds toward zero (RTC and
    // universal time), and its time becomes the previous time.
    void TruncateTimes(int64_t& previous);
};
