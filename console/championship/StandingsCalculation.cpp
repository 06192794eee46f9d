/*
 * Rebuilds a championship's standings from its rounds. Build gathers the competitors of the rounds
 * into standings, totals are added up, rounds or results beyond the best ones are marked as not
 * counting, and the sorted standings then get positions and distances. The steps depend on this
 * order: sorting goes by valid totals, so validity comes before it, and distances look at the
 * first and the previous standing, so they come last. The object holds nothing but the options;
 * all results go into the standings.
 */
#include "console/championship/StandingsCalculation.h"

#include "console/championship/OptionWords.h"
#include "console/championship/Round.h"
#include "console/championship/RoundCompetitor.h"
#include "console/championship/Standing.h"
#include "console/championship/StandingOrder.h"
#include "core/foundation/TextFunctions.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace Championship {

namespace {

bool SameText(const std::string& a, const std::string& b) {
    return CompareNoCase(a, b) == 0;
}

bool SameNumber(const CStanding& standing, const CRoundCompetitor& competitor) {
    return !competitor.GetNumber().empty() &&
           SameText(standing.GetNumber(), competitor.GetNumber());
}

bool SameNumberAndClass(const CStanding& standing, const CRoundCompetitor& competitor) {
    return SameNumber(standing, competitor) && SameText(standing.GetClass(), competitor.GetClass());
}

// Of two equal values the earlier comes first, so the later is dropped.
template <typename T, typename Value>
void OrderBestFirst(std::vector<T*>& items, bool mostPoints, Value value) {
    // ComparePoints rounds before it compares, which keeps equality transitive, as
    // std::stable_sort requires of its order.
    std::stable_sort(items.begin(), items.end(), [&](const T* a, const T* b) {
        return CStandingOrder::ComparePoints(value(*a), value(*b), mostPoints) < 0;
    });
}

// How many of the best count, from the option's count less what is counted anyway.
size_t Kept(int32_t count, size_t alreadyCounted) {
    // Signed, so that 3 to count less 5 already counted gives -2 and then 0; in size_t the
    // difference would wrap to a huge number and nothing would be dropped.
    const int64_t kept = static_cast<int64_t>(count) - static_cast<int64_t>(alreadyCounted);
    return kept > 0 ? static_cast<size_t>(kept) : 0;
}

}  // namespace

void CStandingsCalculation::Run(const COwnedVector<CRound>& rounds,
                                COwnedVector<CStanding>& standings) const {
    // Standings left from an earlier run would be matched by Build and have the rounds added to
    // them again.
    standings.DeleteAll();
    Build(rounds, standings);
    for (const auto& standing : standings.Items()) {
        standing->CalculateTotals();
        ApplyValidity(*standing);
    }
    CStandingOrder(m_options.sort, m_options.tie).Sort(standings.Items());
    int32_t position = 1;
    for (const auto& standing : standings.Items()) {
        standing->SetPosition(position++);
        // A tie settled by the configured rule needs no manual value. Both marks are set by Sort,
        // so this has to follow it.
        if (standing->GetTied() == 1 && standing->GetResolved() == 1) {
            standing->SetTieSolver(0);
        }
    }
    SetDistances(standings);
}

bool CStandingsCalculation::Matches(const CStanding& standing,
                                    const CRoundCompetitor& competitor) const {
    switch (m_options.duplicate) {
        case kDuplicateNumber:
            return SameNumber(standing, competitor);
        case kDuplicateDriverRegistration:
            // A registration decides alone, even against an equal number and class; those two are
            // compared only for a competitor without one.
            if (!competitor.GetDriverRegistration().empty()) {
                return SameText(standing.GetDriverRegistration(),
                                competitor.GetDriverRegistration());
            }
            return SameNumberAndClass(standing, competitor);
        case kDuplicateName:
            return !(competitor.GetFirstName().empty() && competitor.GetLastName().empty()) &&
                   SameText(standing.GetFirstName(), competitor.GetFirstName()) &&
                   SameText(standing.GetLastName(), competitor.GetLastName());
        default:
            return SameNumberAndClass(standing, competitor);
    }
}

void CStandingsCalculation::Build(const COwnedVector<CRound>& rounds,
                                  COwnedVector<CStanding>& standings) const {
    for (const auto& round : rounds.Items()) {
        for (const auto& competitor : round->GetCompetitors().Items()) {
            CStanding* found = nullptr;
            for (const auto& standing : standings.Items()) {
                // The first match wins, so a competitor who fits two standings is added to the one
                // found earlier in the list.
                if (Matches(*standing, *competitor)) {
                    found = standing.get();
                    break;
                }
            }
            if (!found) {
                found = standings.Add(std::make_unique<CStanding>(standings.GetCount()));
            }
            found->AddRound(*round, *competitor);
        }
    }
}

void CStandingsCalculation::ApplyValidity(CStanding& standing) const {
    if (m_options.validMethod == kValidEvents) {
        DropRounds(standing);
    } else if (m_options.validMethod == kValidRuns) {
        DropResults(standing);
    }
}

void CStandingsCalculation::DropRounds(CStanding& standing) const {
    std::vector<CPointsGroup*> groups;
    for (const auto& group : standing.GetGroups().Items()) {
        groups.push_back(group.get());
    }
    OrderBestFirst(groups, m_options.sort != kSortLessPoints,
                   [](const CPointsGroup& group) { return group.GetSum(); });
    double dropped = 0.0;
    // With a valid count of 2, sums of 10, 25 and 18 are ordered 25, 18, 10; the loop starts at
    // index 2 and drops the 10. A count of 0 drops all rounds.
    for (size_t i = Kept(m_options.validCount, 0); i < groups.size(); ++i) {
        groups[i]->SetValid(0);
        dropped += groups[i]->GetSum();
    }
    standing.SetDropped(dropped);
}

void CStandingsCalculation::DropResults(CStanding& standing) const {
    const bool mostPoints = m_options.sort != kSortLessPoints;
    std::vector<CPointsItem*> items;
    size_t mandatory = 0;
    for (const auto& group : standing.GetGroups().Items()) {
        for (const auto& item : group->GetItems().Items()) {
            // A result marked as not to be dropped counts whatever its points.
            if (mostPoints && item->GetCompetitorResult().GetQualified() == 0) {
                ++mandatory;
            } else {
                items.push_back(item.get());
            }
        }
    }
    OrderBestFirst(items, mostPoints, [](const CPointsItem& item) { return item.GetPoints(); });
    double dropped = 0.0;
    // Mandatory results use up the valid count: with a count of 4 and 1 mandatory result, the best
    // 3 others stay. With 5 mandatory, no other stays, yet all 5 still count.
    for (size_t i = Kept(m_options.validCount, mandatory); i < items.size(); ++i) {
        items[i]->SetCounted(0);
        dropped += items[i]->GetPoints();
    }
    standing.SetDropped(dropped);
}

void CStandingsCalculation::SetDistances(COwnedVector<CStanding>& standings) {
    const auto& items = standings.Items();
    // For valid totals 50, 42 and 40 the third standing gets 10 to the first and 2 to the one
    // before it. Without standings the loop never runs, so front() is not called on an empty list.
    for (size_t i = 0; i < items.size(); ++i) {
        const double total = items[i]->GetTotal(true);
        items[i]->SetDistances(items.front()->GetTotal(true) - total,
                               i == 0 ? 0.0 : items[i - 1]->GetTotal(true) - total);
    }
}

}  // namespace Championship
