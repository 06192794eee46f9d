#pragma once

#include "server/views/BaseViewRow.h"

#include <cstdint>

// One competitor of an event or run (row id = competitor id), with the competitor column group.
class CCompetitorViewRow : public CBaseViewRow {
public:
    // The built-in event that holds the competitor database: its rows have no extended cells.
    static constexpr uint32_t kCompetitorDatabase = 0x80000000;

    CCompetitorViewRow(const CParameters& parameters, const CBaseCompetitor* competitor,
                       uint32_t sourceId);
    ~CCompetitorViewRow() override;

    void FillCells(CBaseDataCommInterface* data) override;

    const CBaseCompetitor* GetCompetitor() const { return m_competitor; }

private:
    const CBaseCompetitor* m_competitor;  // not owned
    uint32_t m_sourceId;
};
