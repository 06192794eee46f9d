#pragma once

#include "console/championship/CompetitorResult.h"

#include <cstdint>
#include <string>

namespace Championship {

class CRoundResult;

// A competitor's result as one line of its standing counts it; it refers to the round's data
// and owns none of it.
class CPointsItem {
public:
    CPointsItem(CCompetitorResult& result, CRoundResult& roundResult)
        : m_result(result), m_roundResult(roundResult) {}

    CCompetitorResult& GetCompetitorResult() const { return m_result; }
    CRoundResult& GetRoundResult() const { return m_roundResult; }
    double GetPoints() const { return m_result.GetPoints(); }
    int32_t GetPositionNumber() const { return m_result.GetPositionNumber(); }
    const std::string& GetPositionText() const { return m_result.GetPosition(); }
    // 0 when only the best results count and this one is not among them.
    int32_t GetCounted() const { return m_counted; }
    void SetCounted(int32_t counted) { m_counted = counted; }

private:
    CCompetitorResult& m_result;
    CRoundResult& m_roundResult;
    int32_t m_counted = 1;
};

}  // namespace Championship
