#pragma once

#include "core/model/BaseCompetitor.h"

// A pending change of a competitor: a new one with the defaults, or a copy of a held one.
class CModifyCompetitor : public CBaseCompetitor {
public:
    CModifyCompetitor();
    ~CModifyCompetitor() override;

    // Takes every field of the competitor, its whole transponder codes included.
    void CopyAll(const CBaseCompetitor& competitor);
    // Takes what registration fills in: registration, number, class, driver registration, the
    // names, the selected index, the texts, the transponders and the driver names. Id, hidden,
    // status, start position, points, comments, corrections and short name stay.
    void CopyFrom(const CBaseCompetitor& competitor);
    // Empties the transponder list and selects index 0.
    void ClearTransponders();
    // Empties the registration texts and the names, sets the points to 0, and empties every
    // text of the text list, which keeps its length.
    void ClearFields();
};
