/*
 * Pairs the round's results with the competitor's own results once, at construction, then sums and
 * searches those pairs. The sum is stored, not worked out on reading: it stays 0 until
 * CalculateSum runs, and needs another run after points or counted marks change.
 */
#include "console/championship/PointsGroup.h"

#include "console/championship/Round.h"
#include "console/championship/RoundCompetitor.h"
#include "console/championship/RoundResult.h"

#include <memory>

namespace Championship {

CPointsGroup::CPointsGroup(CRound& round, CRoundCompetitor& competitor)
    : m_round(round), m_competitor(competitor) {
    for (const auto& roundResult : round.GetResults().Items()) {
        // A round result the competitor has no result for gets no item, so an item's index can
        // differ from its result's index in the round.
        if (CCompetitorResult* result = competitor.FindResult(roundResult->GetId())) {
            m_items.Add(std::make_unique<CPointsItem>(*result, *roundResult));
        }
    }
}

void CPointsGroup::CalculateSum() {
    m_sum = 0.0;
    for (const auto& item : m_items.Items()) {
        if (item->GetCounted() != 0) {
            m_sum += item->GetPoints();
        }
    }
}

CPointsItem* CPointsGroup::GetLastItem() const {
    return m_items.IsEmpty() ? nullptr : m_items.Items().back().get();
}

CPointsItem* CPointsGroup::FindItem(const CRoundResult& roundResult) const {
    for (const auto& item : m_items.Items()) {
        if (&item->GetRoundResult() == &roundResult) {
            return item.get();
        }
    }
    return nullptr;
}

int32_t CPointsGroup::GetRoundPosition() const {
    return m_competitor.GetPositionNumber();
}

const std::string& CPointsGroup::GetPositionText() const {
    return m_competitor.GetPosition();
}

}  // namespace Championship
