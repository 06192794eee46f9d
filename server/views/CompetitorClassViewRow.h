#pragma once

#include "server/views/BaseViewRow.h"

#include <cstdint>
#include <string>

// One competitor class of an event, run or merge: its name and how many competitors it holds.
class CCompetitorClassViewRow : public CBaseViewRow {
public:
    CCompetitorClassViewRow(uint32_t rowId, std::string className);
    ~CCompetitorClassViewRow() override;

    void FillCells(CBaseDataCommInterface* data) override;

    const std::string& GetClassName() const { return m_className; }
    // Competitors of the class that are no class placeholders.
    int32_t GetShownCount() const { return m_shownCount; }
    // Every competitor or merge row of the class, placeholders included.
    int32_t GetTotalCount() const { return m_totalCount; }
    void ResetCounts() { m_shownCount = m_totalCount = 0; }
    void Count(bool shown);

private:
    std::string m_className;
    int32_t m_shownCount = 0;
    int32_t m_totalCount = 0;
};
