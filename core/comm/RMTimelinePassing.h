#pragma once

#include "core/foundation/VxObject.h"

#include <cstdint>
#include <limits>

class CVxBuffer;

// One passing of a competitor at one timeline as the result manager reports it live, with the
// competitor's lap and elapsed time (44 bytes on the wire). Both the result manager, which
// writes it, and its clients, which read it, use this class.
class CRMTimelinePassing : public CVxObject {
public:
    static constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();
    static constexpr uint16_t kNoLap = 0xFFFF;
    static constexpr uint32_t kWireSize = 44;

    CRMTimelinePassing() = default;
    CRMTimelinePassing(const CRMTimelinePassing&) = default;
    CRMTimelinePassing& operator=(const CRMTimelinePassing&) = default;
    ~CRMTimelinePassing() override;

    // The record has no parameter-set form.
    void Exchange(CParameters& params, bool load, int version = -1) override;
    // Reading a short buffer leaves the record as it was (the buffer is marked failed).
    void Serialize(CVxBuffer& buffer, bool read) override;
    void WriteTo(CVxBuffer& buffer) const;
    bool ReadFrom(CVxBuffer& buffer);

    // The wire fields, once, in their order.
    template <typename F>
    void Fields(F& f) {
        f(passingId);
        f(competitorId);
        f(timelineId);
        f(flags);
        f(timeOfDay);
        f(elapsedTime);
        f(lap);
        f(leaderLap);
        f(transponder);
        f(hits);
        f(strength);
    }

    int32_t passingId = -1;
    int32_t competitorId = -1;
    int32_t timelineId = -1;
    // Bits 0-7 the passing's bits (2-4 its kind, as the lap rows code it), 8 and up the
    // calculated bits.
    int32_t flags = -1;
    int64_t timeOfDay = kNoTime;
    int64_t elapsedTime = kNoTime;
    uint16_t lap = kNoLap;
    uint16_t leaderLap = kNoLap;
    // The low 29 bits of the transponder id; -1 for none.
    int32_t transponder = -1;
    uint16_t hits = 0;
    uint16_t strength = 0;
};
