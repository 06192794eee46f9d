#pragma once

#include "core/model/BaseCompetitor.h"

#include <cstdint>

// The data manager's competitor: a competitor record that starts hidden, and that an event's
// registration list hands on to a run's competitors.
class CDMCompetitor : public CBaseCompetitor {
public:
    // A hidden competitor with the id and every other field empty or zero.
    explicit CDMCompetitor(uint32_t id = 0);
    ~CDMCompetitor() override;
    CDMCompetitor(const CDMCompetitor&) = default;
    CDMCompetitor& operator=(const CDMCompetitor&) = default;

    // Takes the source's identity: registration texts, number, class, names, the selected
    // transponder index and its additional texts (empty ones past the source's); with the
    // transponders also its transponder numbers (without kind) and driver names. Flags, status,
    // start position, points, comments, corrections and the minimum lap time stay this one's.
    void CopyFrom(const CBaseCompetitor& source, bool withTransponders);
};
