#pragma once

#include "core/foundation/VxObject.h"

#include <cstdint>
#include <limits>

class CVxBuffer;

// A competitor's time and speed through one track section (56 bytes on the wire), written by
// the result manager and read by its clients.
class CRMSectionResult : public CVxObject {
public:
    static constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();
    static constexpr uint16_t kNoLap = 0xFFFF;
    static constexpr uint32_t kWireSize = 56;

    CRMSectionResult() = default;
    CRMSectionResult(const CRMSectionResult&) = default;
    CRMSectionResult& operator=(const CRMSectionResult&) = default;
    ~CRMSectionResult() override;

    // The record has no parameter-set form.
    void Exchange(CParameters& params, bool load, int version = -1) override;
    // Reading a short buffer leaves the record as it was (the buffer is marked failed).
    void Serialize(CVxBuffer& buffer, bool read) override;
    void WriteTo(CVxBuffer& buffer) const;
    bool ReadFrom(CVxBuffer& buffer);

    // The wire fields, once, in their order.
    template <typename F>
    void Fields(F& f) {
        f(uniqueId);
        f(competitorId);
        f(sectionId);
        f(sectionTime);
        f(sectionSpeed);
        f(lap);
        f(leaderLap);
        f(elapsedTime);
        f(entryTime);
        f(exitTime);
    }

    // The passing that entered the section.
    int32_t uniqueId = -1;
    int32_t competitorId = -1;
    int32_t sectionId = -1;
    int64_t sectionTime = kNoTime;
    // In the units of the run's track.
    double sectionSpeed = 0.0;
    uint16_t lap = kNoLap;
    uint16_t leaderLap = kNoLap;
    int64_t elapsedTime = kNoTime;
    int64_t entryTime = kNoTime;
    int64_t exitTime = kNoTime;
};
