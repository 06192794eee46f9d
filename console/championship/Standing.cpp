/*
 * Gathers a competitor's points groups into one line of the standings. AddRound appends a group
 * and refreshes the identity texts at once, so they can be used for matching while the standings
 * are still being built. CalculateTotals then turns the groups into the total, the extremes and
 * the place counts by which standings are ordered.
 */
#include "console/championship/Standing.h"

#include "console/championship/Round.h"
#include "console/championship/RoundCompetitor.h"

#include <algorithm>
#include <memory>

namespace Championship {

CPointsGroup* CStanding::AddRound(CRound& round, CRoundCompetitor& competitor) {
    CPointsGroup* group = m_groups.Add(std::make_unique<CPointsGroup>(round, competitor));
    UpdateIdentity();
    return group;
}

// Each text is chosen on its own, so the number may come from one round and the class from
// another.
void CStanding::UpdateIdentity() {
    m_number = MostFrequentOf(&CRoundCompetitor::GetNumber);
    m_class = MostFrequentOf(&CRoundCompetitor::GetClass);
    m_firstName = MostFrequentOf(&CRoundCompetitor::GetFirstName);
    m_lastName = MostFrequentOf(&CRoundCompetitor::GetLastName);
    m_registration = MostFrequentOf(&CRoundCompetitor::GetRegistration);
    m_driverRegistration = MostFrequentOf(&CRoundCompetitor::GetDriverRegistration);
}

// Matches the round object itself by address, so a copy of the round is not found.
CPointsGroup* CStanding::FindGroup(const CRound& round) const {
    for (const auto& group : m_groups.Items()) {
        if (&group->GetRound() == &round) {
            return group.get();
        }
    }
    return nullptr;
}

// Meant to run once, after the last AddRound: the place counts and the best and worst sums build
// on the members' initial values, and only the total is set back here.
void CStanding::CalculateTotals() {
    m_total = 0.0;
    for (const auto& group : m_groups.Items()) {
        // The sum has to be worked out before the GetSum calls below read it.
        group->CalculateSum();
        m_bestRoundSum = std::max(m_bestRoundSum, group->GetSum());
        m_worstRoundSum = std::min(m_worstRoundSum, group->GetSum());
        m_total += group->GetSum();
        for (const auto& item : group->GetItems().Items()) {
            CountPlace(m_runPlaces, item->GetPositionNumber());
        }
        CountPlace(m_roundPlaces, group->GetRoundPosition());
    }
}

std::string CStanding::GetName() const {
    return m_firstName.empty() ? m_lastName : m_firstName + ' ' + m_lastName;
}

int32_t CStanding::GetTieSolver() const {
    return m_groups.IsEmpty() ? 0 : m_groups.GetAt(0)->GetRoundCompetitor().GetTieSolver();
}

// The value is written to the first group's round competitor, not to the standing; without groups
// it is dropped.
void CStanding::SetTieSolver(int32_t value) {
    if (!m_groups.IsEmpty()) {
        m_groups.GetAt(0)->GetRoundCompetitor().SetTieSolver(value);
    }
}

// The views point into the round competitors' own strings, which works because the getters return
// references; MostFrequent returns a copy.
std::string CStanding::MostFrequentOf(const std::string& (CRoundCompetitor::*text)() const) const {
    std::vector<std::string_view> texts;
    texts.reserve(m_groups.GetCount());
    for (const auto& group : m_groups.Items()) {
        texts.emplace_back((group->GetRoundCompetitor().*text)());
    }
    return MostFrequent(std::move(texts));
}

std::string CStanding::MostFrequent(std::vector<std::string_view> texts) {
    // Sorted, equal texts stand together in byte order: the first longest run wins.
    std::sort(texts.begin(), texts.end());
    std::string_view best;
    size_t bestCount = 0;
    for (size_t first = 0; first < texts.size();) {
        size_t last = first + 1;
        while (last < texts.size() && texts[last] == texts[first]) {
            ++last;
        }
        // Strictly greater, so an earlier run keeps its place on equal counts: "7", "12", "7"
        // gives "7", while "7", "12" gives "12".
        if (last - first > bestCount) {
            best = texts[first];
            bestCount = last - first;
        }
        first = last;
    }
    return std::string(best);
}

}  // namespace Championship
