#pragma once

#include "server/views/BaseViewRow.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CLapRow;
class CLapchartView;

// One lap number of the lap chart with its laps in crossing order (the result rows'; not owned),
// or the heading row that names the competitors in the order of the first lap.
//
// Used on the result manager's thread.
class CLapchartViewRow : public CBaseViewRow {
public:
    CLapchartViewRow(uint32_t rowId, const CLapchartView& view, uint16_t lapNumber,
                     std::vector<const CLapRow*> laps, bool heading = false);
    ~CLapchartViewRow() override;

    // Writes the cells from the laps; only while the laps are there (the rebuild that made the
    // row).
    void FillCells(CBaseDataCommInterface* data) override;
    // The laps are let go once the cells are written: they go with the next recalculation.
    void ForgetLaps() { std::vector<const CLapRow*>().swap(m_laps); }

    uint16_t GetLapNumber() const { return m_lapNumber; }

private:
    void FillHeading();
    void FillNormal();
    void FillSpecial();

    const CLapchartView& m_view;
    uint16_t m_lapNumber;
    size_t m_positions;
    std::vector<const CLapRow*> m_laps;
    bool m_heading;
};
