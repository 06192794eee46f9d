#pragma once

#include "server/views/BaseViewRow.h"

#include <cstdint>

class CBaseCompetitor;

// One registration of `lgView_CombinedCompetitors`: the competitor's cells, then where it comes
// from (the run or its group, by id with the record's name) and its id.
class CCombinedCompetitorViewRow : public CBaseViewRow {
public:
    // With or without the extended competitor cells, as the view's columns are.
    CCombinedCompetitorViewRow(uint32_t rowId, bool extended);
    ~CCombinedCompetitorViewRow() override;

    void FillCells(CBaseDataCommInterface* data) override;

    // The competitor is not owned.
    void SetCompetitor(const CBaseCompetitor* competitor, uint32_t sourceId) {
        m_competitor = competitor;
        m_sourceId = sourceId;
    }

private:
    bool m_extended;
    const CBaseCompetitor* m_competitor = nullptr;
    uint32_t m_sourceId = 0;
};
