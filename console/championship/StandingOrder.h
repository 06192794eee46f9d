#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Championship {

class CStanding;

// The order of a championship's standings: valid total first, then the tie rules from the
// configured one on, then the operator's manual tie values, then numbers, names and the order
// of first appearance. Every comparison is a pure function of the two standings, and the order
// is total and transitive, so that any input order sorts the same way.
//
// Manual tie values settle a tie only when every standing that the valid total and the
// configured rule leave together has one; otherwise that tie goes on through the later rules.
class CStandingOrder {
public:
    CStandingOrder(int32_t sort, int32_t tie) : m_sort(sort), m_tie(tie) {}

    // Sorts the standings and sets their tied and resolved marks from the groups of equal valid
    // total: tied when the group has another standing, resolved when the configured rule tells
    // it apart from every other standing of the group.
    void Sort(std::vector<std::unique_ptr<CStanding>>& standings) const;

    // -1 when a comes first, 1 when b does, 0 only for the same standing. `manual`: both stand
    // in a tie that the manual values settle.
    int Compare(const CStanding& a, const CStanding& b, bool manual) const;
    // The same for one tie rule (0 to 6): 0 when the rule leaves the two equal.
    int CompareRule(int32_t rule, const CStanding& a, const CStanding& b) const;

    // Points, sums and totals count as equal when they round to the same ten-thousandth: 0.1 +
    // 0.2 ties with 0.3. Rounding, rather than a distance, keeps equality transitive. -1 when a
    // comes first, higher or lower values first; a value that is no number (a "nan" read from a
    // document) comes after every number either way.
    static int ComparePoints(double a, double b, bool higherFirst);
    static bool EqualTotals(double a, double b) { return ComparePoints(a, b, true) == 0; }

private:
    // Whether the tie groups of the valid total and the configured rule are all of standings
    // with manual values, one flag per standing in the given order.
    std::vector<bool> ManualTies(const std::vector<CStanding*>& standings) const;
    void SetMarks(const std::vector<std::unique_ptr<CStanding>>& sorted) const;
    int CompareValidTotals(const CStanding& a, const CStanding& b) const;
    bool MostPoints() const;

    int32_t m_sort;
    int32_t m_tie;
};

}  // namespace Championship
