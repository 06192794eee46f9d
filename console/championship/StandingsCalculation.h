#pragma once

#include "console/championship/OwnedVector.h"

#include <cstdint>

namespace Championship {

class CRound;
class CRoundCompetitor;
class CStanding;

// What a championship's options ask of its standings.
struct StandingsOptions {
    int32_t sort = 0;
    int32_t tie = 0;
    int32_t duplicate = 1;
    int32_t validMethod = 0;
    int32_t validCount = 0;
};

// Turns rounds into standings: finds each round competitor's standing, adds up the points,
// drops what does not count, orders the standings and works out their distances.
class CStandingsCalculation {
public:
    explicit CStandingsCalculation(const StandingsOptions& options) : m_options(options) {}

    // Replaces the standings with those of the rounds.
    void Run(const COwnedVector<CRound>& rounds, COwnedVector<CStanding>& standings) const;

    // Whether the round competitor is the standing's competitor under the duplicate option.
    // Texts compare without regard to ASCII letter case; an empty number or name matches
    // nothing, so competitors without one are never merged.
    bool Matches(const CStanding& standing, const CRoundCompetitor& competitor) const;

private:
    void Build(const COwnedVector<CRound>& rounds, COwnedVector<CStanding>& standings) const;
    void ApplyValidity(CStanding& standing) const;
    void DropRounds(CStanding& standing) const;
    void DropResults(CStanding& standing) const;
    static void SetDistances(COwnedVector<CStanding>& standings);

    StandingsOptions m_options;
};

}  // namespace Championship
