#pragma once

#include "console/championship/OwnedVector.h"
#include "console/championship/PointsItem.h"

#include <cstdint>
#include <string>

namespace Championship {

class CRound;
class CRoundCompetitor;
class CRoundResult;

// The part of a standing that one round makes: the round's competitor and an item for each of
// its results in the round's order.
class CPointsGroup {
public:
    // Bound to the round and its competitor, with an item for every round result the competitor
    // has a result for.
    CPointsGroup(CRound& round, CRoundCompetitor& competitor);

    CRound& GetRound() const { return m_round; }
    CRoundCompetitor& GetRoundCompetitor() const { return m_competitor; }
    // 0 when only the best rounds count and this one is not among them.
    int32_t GetValid() const { return m_valid; }
    void SetValid(int32_t valid) { m_valid = valid; }
    double GetSum() const { return m_sum; }
    // The sum of the points of the counted items.
    void CalculateSum();

    CPointsItem* GetFirstItem() { return m_items.GetFirst(); }
    CPointsItem* GetNextItem() { return m_items.GetNext(); }
    CPointsItem* GetLastItem() const;
    // The item of that round result, else null.
    CPointsItem* FindItem(const CRoundResult& roundResult) const;
    const COwnedVector<CPointsItem>& GetItems() const { return m_items; }

    // The competitor's place in the round as a number, and as its text.
    int32_t GetRoundPosition() const;
    const std::string& GetPositionText() const;

private:
    CRound& m_round;
    CRoundCompetitor& m_competitor;
    int32_t m_valid = 1;
    double m_sum = 0.0;
    COwnedVector<CPointsItem> m_items;
};

}  // namespace Championship
