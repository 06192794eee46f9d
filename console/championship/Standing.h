#pragma once

#include "console/championship/OwnedVector.h"
#include "console/championship/PointsGroup.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Championship {

class CRound;
class CRoundCompetitor;

// One line of a championship's standings: a competitor found again in several rounds, with a
// points group for each round it took part in. Its identity (number, class, names ...) is the
// most frequent value among the round competitors of its groups, worked out as each group is
// added: finding the standing of every round competitor asks for it at every standing.
class CStanding {
public:
    // The place in the order in which the calculation made the standings, counted from 0.
    explicit CStanding(size_t appearance) : m_appearance(appearance) {}

    // Appends a group for the competitor's part in the round.
    CPointsGroup* AddRound(CRound& round, CRoundCompetitor& competitor);

    CPointsGroup* GetFirstGroup() { return m_groups.GetFirst(); }
    CPointsGroup* GetNextGroup() { return m_groups.GetNext(); }
    CPointsGroup* GetLastGroup() { return m_groups.GetLast(); }
    CPointsGroup* GetPreviousGroup() { return m_groups.GetPrevious(); }
    // The first group of the round, else null.
    CPointsGroup* FindGroup(const CRound& round) const;
    const COwnedVector<CPointsGroup>& GetGroups() const { return m_groups; }

    // Sums every group's counted items, keeps the best and worst round sums, adds up the total
    // and counts the 1st, 2nd and 3rd places of results and rounds.
    void CalculateTotals();

    // The total less what validity dropped when `valid`, else the plain total.
    double GetTotal(bool valid) const { return valid ? m_total - m_dropped : m_total; }
    double GetDropped() const { return m_dropped; }
    void SetDropped(double dropped) { m_dropped = dropped; }
    // How many results (rounds) have place 1, 2 or 3; 0 for any other place.
    int32_t GetRunPlaces(int32_t place) const { return PlaceCount(m_runPlaces, place); }
    int32_t GetRoundPlaces(int32_t place) const { return PlaceCount(m_roundPlaces, place); }
    double GetBestRoundSum() const { return m_bestRoundSum; }
    double GetWorstRoundSum() const { return m_worstRoundSum; }

    int32_t GetPosition() const { return m_position; }
    void SetPosition(int32_t position) { m_position = position; }
    // The leader's valid total less this one's, and the previous standing's less this one's.
    double GetDiff() const { return m_diff; }
    double GetGap() const { return m_gap; }
    void SetDistances(double diff, double gap) {
        m_diff = diff;
        m_gap = gap;
    }
    // Tied: another standing has the same valid total. Resolved: the configured tie rule alone
    // told this standing apart from the others of its total.
    int32_t GetTied() const { return m_tied; }
    int32_t GetResolved() const { return m_resolved; }
    void SetMarks(int32_t tied, int32_t resolved) {
        m_tied = tied;
        m_resolved = resolved;
    }
    size_t GetAppearance() const { return m_appearance; }

    const std::string& GetNumber() const { return m_number; }
    const std::string& GetClass() const { return m_class; }
    const std::string& GetFirstName() const { return m_firstName; }
    const std::string& GetLastName() const { return m_lastName; }
    const std::string& GetRegistration() const { return m_registration; }
    const std::string& GetDriverRegistration() const { return m_driverRegistration; }
    // First name, a blank when there is one, and last name.
    std::string GetName() const;
    // The manual tie value, kept by the round competitor of the first group; 0 without groups.
    int32_t GetTieSolver() const;
    void SetTieSolver(int32_t value);

    // The text that occurs most often (exact comparison, empty texts included); of texts with the
    // same count the first in byte order; empty for an empty list.
    static std::string MostFrequent(std::vector<std::string_view> texts);

private:
    using PlaceCounts = std::array<int32_t, 3>;
    static int32_t PlaceCount(const PlaceCounts& counts, int32_t place) {
        return place >= 1 && place <= 3 ? counts[static_cast<size_t>(place - 1)] : 0;
    }
    static void CountPlace(PlaceCounts& counts, int32_t place) {
        if (place >= 1 && place <= 3) {
            ++counts[static_cast<size_t>(place - 1)];
        }
    }
    std::string MostFrequentOf(const std::string& (CRoundCompetitor::*text)() const) const;
    void UpdateIdentity();

    COwnedVector<CPointsGroup> m_groups;
    double m_total = 0.0;
    double m_dropped = 0.0;
    int32_t m_position = 0;
    double m_diff = 0.0;
    double m_gap = 0.0;
    int32_t m_resolved = 0;
    int32_t m_tied = 0;
    PlaceCounts m_runPlaces{};
    PlaceCounts m_roundPlaces{};
    double m_bestRoundSum = 0.0;
    double m_worstRoundSum = 9223372036854775808.0;
    size_t m_appearance;
    std::string m_number;
    std::string m_class;
    std::string m_firstName;
    std::string m_lastName;
    std::string m_registration;
    std::string m_driverRegistration;
};

}  // namespace Championship
