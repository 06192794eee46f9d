/*
 * Puts the standings of a championship in their final order and marks the ties. Sort asks
 * ManualTies where manual tie values count, sorts indices with Compare, moves the standings into
 * that order and lets SetMarks flag equal totals, which by then stand together. The comparisons
 * share one convention: -1 when the first argument comes first, 1 when the second does, 0 when
 * they can't be told apart. Totals, places and dropped points must be set beforehand, since they
 * are only read here.
 */
#include "console/championship/StandingOrder.h"

#include "console/championship/OptionWords.h"
#include "console/championship/PointsGroup.h"
#include "console/championship/PointsItem.h"
#include "console/championship/Round.h"
#include "console/championship/Standing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numeric>
#include <string>

namespace Championship {

namespace {

constexpr double kTotalsPerPoint = 10000.0;

// string::compare may return any positive or negative number; this brings it down to the -1, 0 and
// 1 used here.
int Sign(int value) {
    return (value > 0) - (value < 0);
}

// -1 when a comes first; a value that is no number after every number.
int CompareValues(double a, double b, bool higherFirst) {
    // Handled first because NaN compares false with everything: two missing values would otherwise
    // give the same nonzero answer both ways round, an order std::sort cannot work with.
    const bool aMissing = std::isnan(a);
    const bool bMissing = std::isnan(b);
    if (aMissing || bMissing) {
        return aMissing == bMissing ? 0 : (aMissing ? 1 : -1);
    }
    if (a == b) {
        return 0;
    }
    // With 10 against 8, higherFirst gives -1 and lower first gives 1.
    return (a > b) == higherFirst ? -1 : 1;
}

int CompareCounts(int32_t a, int32_t b) {
    return a == b ? 0 : (a > b ? -1 : 1);
}

// Rounding to a ten-thousandth hides the noise of adding doubles: 0.1 + 0.2 and 0.3 both become
// 3000. Comparing rounded keys instead of testing for a small difference keeps equality
// transitive, which sorting and the grouping of ties rely on. NaN stays NaN.
double TotalKey(double total) {
    return std::round(total * kTotalsPerPoint);
}

// A place as it ranks: a real place as itself, no place (an empty position, a status word, or
// nothing at all) after every real one.
int32_t PlaceKey(int32_t position) {
    return position > 0 ? position : std::numeric_limits<int32_t>::max();
}

int ComparePlaces(int32_t a, int32_t b) {
    const int32_t first = PlaceKey(a);
    const int32_t second = PlaceKey(b);
    return first == second ? 0 : (first < second ? -1 : 1);
}

// The group added last to this standing; for two standings these may belong to different rounds.
const CPointsGroup* LastGroup(const CStanding& standing) {
    const auto& groups = standing.GetGroups();
    return groups.IsEmpty() ? nullptr : groups.Items().back().get();
}

const CPointsItem* LastItem(const CStanding& standing) {
    const CPointsGroup* group = LastGroup(standing);
    return group ? group->GetLastItem() : nullptr;
}

// NaN because CompareValues puts it last in both directions; 0 would lead when fewer points are
// better.
constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

bool AllDigits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Numbers of digits only by their value, before any other text; other texts byte by byte.
// Equal values ("7" and "07") fall back to the bytes, so the order stays total.
int CompareNumbers(const std::string& a, const std::string& b) {
    // An empty number does not count as digits, so a standing without a number comes after the
    // numeric ones.
    const bool aDigits = AllDigits(a);
    const bool bDigits = AllDigits(b);
    if (aDigits != bDigits) {
        return aDigits ? -1 : 1;
    }
    if (aDigits) {
        // Drops leading zeros but keeps at least one digit: "007" becomes "7" and "000" becomes
        // "0", where find_first_not_of finds nothing and the minimum picks the last character.
        const std::string_view first =
            std::string_view(a).substr(std::min(a.find_first_not_of('0'), a.size() - 1));
        const std::string_view second =
            std::string_view(b).substr(std::min(b.find_first_not_of('0'), b.size() - 1));
        // Without leading zeros the shorter number is the smaller, so "12" precedes "100". Nothing
        // is converted to an integer, so long numbers cannot overflow.
        if (first.size() != second.size()) {
            return first.size() < second.size() ? -1 : 1;
        }
        if (const int c = first.compare(second); c != 0) {
            return Sign(c);
        }
    }
    return Sign(a.compare(b));
}

}  // namespace

int CStandingOrder::ComparePoints(double a, double b, bool higherFirst) {
    return CompareValues(TotalKey(a), TotalKey(b), higherFirst);
}

bool CStandingOrder::MostPoints() const {
    return m_sort != kSortLessPoints;
}

int CStandingOrder::CompareValidTotals(const CStanding& a, const CStanding& b) const {
    return ComparePoints(a.GetTotal(true), b.GetTotal(true), MostPoints());
}

// Applies one tie rule only. A result of 0, also given for an unknown rule, leaves the decision to
// the caller's next criterion.
int CStandingOrder::CompareRule(int32_t rule, const CStanding& a, const CStanding& b) const {
    switch (rule) {
        case kTieMostRunsWon:
        case kTieMostRoundsWon:
            // Second places count only when the first places are equal, and third places only
            // after that: 2, 0, 1 against 2, 1, 0 is decided for the latter at place 2.
            for (int32_t place = 1; place <= 3; ++place) {
                const int c = rule == kTieMostRunsWon
                                  ? CompareCounts(a.GetRunPlaces(place), b.GetRunPlaces(place))
                                  : CompareCounts(a.GetRoundPlaces(place), b.GetRoundPlaces(place));
                if (c != 0) {
                    return c;
                }
            }
            return 0;
        case kTieLastRun: {
            const CPointsItem* first = LastItem(a);
            const CPointsItem* second = LastItem(b);
            return ComparePlaces(first ? first->GetPositionNumber() : 0,
                                 second ? second->GetPositionNumber() : 0);
        }
        case kTieLastRound: {
            // Back from the last rounds in step; a standing whose rounds run out first (it took
            // part in fewer) comes after, so that the rule orders every pair.
            const auto& first = a.GetGroups().Items();
            const auto& second = b.GetGroups().Items();
            size_t i = first.size();
            size_t j = second.size();
            for (; i > 0 && j > 0; --i, --j) {
                const CPointsGroup& x = *first[i - 1];
                const CPointsGroup& y = *second[j - 1];
                // Places are compared only within the same round. If the rounds differ, the
                // standing with the later one leads whatever its place: last rounds 4 and 3 put
                // the first ahead.
                if (x.GetRound().GetIndex() != y.GetRound().GetIndex()) {
                    return x.GetRound().GetIndex() > y.GetRound().GetIndex() ? -1 : 1;
                }
                if (const int c = ComparePlaces(x.GetRoundPosition(), y.GetRoundPosition());
                    c != 0) {
                    return c;
                }
            }
            return i == j ? 0 : (i > j ? -1 : 1);
        }
        case kTiePointsAllRounds:
            // The worst sum is the lowest one, so when fewer points win it is the standing's best
            // round, and the smaller value leads.
            return MostPoints() ? ComparePoints(a.GetBestRoundSum(), b.GetBestRoundSum(), true)
                                : ComparePoints(a.GetWorstRoundSum(), b.GetWorstRoundSum(), false);
        case kTiePointsLastRound: {
            const CPointsGroup* first = LastGroup(a);
            const CPointsGroup* second = LastGroup(b);
            return ComparePoints(first ? first->GetSum() : kMissing,
                                 second ? second->GetSum() : kMissing, MostPoints());
        }
        case kTiePointsLastRun: {
            const CPointsItem* first = LastItem(a);
            const CPointsItem* second = LastItem(b);
            return ComparePoints(first ? first->GetPoints() : kMissing,
                                 second ? second->GetPoints() : kMissing, MostPoints());
        }
        default:
            return 0;
    }
}

// Goes from the valid total through the tie rules and the manual value to number, name and
// appearance. The last steps matter because std::sort is not stable: without them, the order of
// full ties would be left to the algorithm.
int CStandingOrder::Compare(const CStanding& a, const CStanding& b, bool manual) const {
    if (&a == &b) {
        return 0;
    }
    if (const int c = CompareValidTotals(a, b); c != 0) {
        return c;
    }
    // Starts at the configured rule and goes on to the later ones; earlier rules are not tried.
    // For a manual tie the loop stops after one rule, so that later rules can't decide ahead of
    // the manual value.
    for (int32_t rule = std::max(m_tie, kTieMostRunsWon); rule <= kTiePointsLastRun; ++rule) {
        if (const int c = CompareRule(rule, a, b); c != 0) {
            return c;
        }
        if (manual) {
            break;
        }
    }
    // The lower value comes first, so 1 leads 2; equal values go on to the number.
    if (manual && a.GetTieSolver() != b.GetTieSolver()) {
        return a.GetTieSolver() < b.GetTieSolver() ? -1 : 1;
    }
    if (const int c = CompareNumbers(a.GetNumber(), b.GetNumber()); c != 0) {
        return c;
    }
    if (const int c = Sign(a.GetName().compare(b.GetName())); c != 0) {
        return c;
    }
    return a.GetAppearance() == b.GetAppearance()
               ? 0
               : (a.GetAppearance() < b.GetAppearance() ? -1 : 1);
}

// Flags, by position in the given list, the standings whose manual values count. A group with
// equal valid total and equal configured rule qualifies only if it has at least two members and
// each has a nonzero value: 1, 2, 0 flags none of the three.
std::vector<bool> CStandingOrder::ManualTies(const std::vector<CStanding*>& standings) const {
    std::vector<size_t> order(standings.size());
    std::iota(order.begin(), order.end(), size_t{0});
    const auto tieKey = [this, &standings](size_t x, size_t y) {
        const CStanding& a = *standings[x];
        const CStanding& b = *standings[y];
        const int c = CompareValidTotals(a, b);
        return c != 0 ? c : CompareRule(m_tie, a, b);
    };
    // Sorting by the same key that the loop below tests brings the members of a group together.
    std::sort(order.begin(), order.end(),
              [&tieKey](size_t x, size_t y) { return tieKey(x, y) < 0; });
    std::vector<bool> manual(standings.size(), false);
    for (size_t first = 0; first < order.size();) {
        size_t last = first + 1;
        bool allManual = standings[order[first]]->GetTieSolver() != 0;
        for (; last < order.size() && tieKey(order[first], order[last]) == 0; ++last) {
            allManual = allManual && standings[order[last]]->GetTieSolver() != 0;
        }
        for (size_t i = first; i < last; ++i) {
            // Written through order, so the flag lands at the standing's place in the input, not
            // in the sorted sequence.
            manual[order[i]] = allManual && last - first > 1;
        }
        first = last;
    }
    return manual;
}

void CStandingOrder::Sort(std::vector<std::unique_ptr<CStanding>>& standings) const {
    std::vector<CStanding*> pointers;
    pointers.reserve(standings.size());
    for (const auto& standing : standings) {
        pointers.push_back(standing.get());
    }
    // Worked out before sorting and indexed by the original positions, which is why indices are
    // sorted below and not the standings themselves.
    const std::vector<bool> manual = ManualTies(pointers);
    std::vector<size_t> order(standings.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Two standings of different tie groups are told apart before the manual values count, so
    // the flag of the first of a pair is the pair's.
    std::sort(order.begin(), order.end(), [&](size_t x, size_t y) {
        return Compare(*pointers[x], *pointers[y], manual[x]) < 0;
    });
    std::vector<std::unique_ptr<CStanding>> sorted;
    sorted.reserve(standings.size());
    for (const size_t index : order) {
        // Each index occurs once, so no standing is moved out twice. The objects stay where they
        // are in memory; only their ownership moves.
        sorted.push_back(std::move(standings[index]));
    }
    standings = std::move(sorted);
    SetMarks(standings);
}

// Needs the list sorted by valid total, because it only looks for ties among neighbours.
void CStandingOrder::SetMarks(const std::vector<std::unique_ptr<CStanding>>& sorted) const {
    for (size_t first = 0; first < sorted.size();) {
        size_t last = first + 1;
        while (last < sorted.size() && CompareValidTotals(*sorted[first], *sorted[last]) == 0) {
            ++last;
        }
        const bool tied = last - first > 1;
        for (size_t i = first; i < last; ++i) {
            // Starts from tied, so a standing alone on its total is never resolved. With equal
            // totals and 3, 1 and 1 runs won under kTieMostRunsWon, and the other places equal,
            // all three are tied but only the first is resolved.
            bool resolved = tied;
            for (size_t j = first; resolved && j < last; ++j) {
                // The standing itself is skipped, as comparing it with itself gives 0 and would
                // clear the mark.
                resolved = i == j || CompareRule(m_tie, *sorted[i], *sorted[j]) != 0;
            }
            sorted[i]->SetMarks(tied ? 1 : 0, resolved ? 1 : 0);
        }
        first = last;
    }
}

}  // namespace Championship
