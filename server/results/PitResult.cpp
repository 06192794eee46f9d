#include "server/results/PitResult.h"

#include "server/results/LapRow.h"
#include "server/results/ResultTableInterface.h"
#include "server/results/SectionResult.h"

CPitResult::CPitResult(const CLapRow* lap, const CResultTableInterface* table)
    : m_lap(lap), m_pitSections(table != nullptr ? table->GetPitSectionCount() : 0, nullptr) {}

CPitResult::~CPitResult() = default;

uint32_t CPitResult::GetLapNumber() const {
    return m_lap != nullptr ? m_lap->GetLapNumber() : 0;
}

int64_t CPitResult::GetPitTime() const {
    return m_pitTimeResult != nullptr ? m_pitTimeResult->GetSectionTime() : kNoTime;
}

CSectionResult* CPitResult::GetSection(size_t index) const {
    return index < m_pitSections.size() ? m_pitSections[index] : nullptr;
}

void CPitResult::SetSection(size_t index, CSectionResult* result) {
    if (result != nullptr && result->IsPitTimeSection()) {
        m_pitTimeResult = result;
    }
    if (index < m_pitSections.size()) {
        m_pitSections[index] = result;
    }
}
