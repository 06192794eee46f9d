#pragma once

#include "server/views/BaseResultViewRow.h"

#include <cstdint>

class CResultView;

// One competitor's row of a result view: positions with their status texts, the competitor's
// cells, laps, totals, differences and gaps, pit and stint figures, sections and drivers. It
// keeps the view's order kind and options as they were when it was made.
//
// Used on the result manager's thread.
class CResultViewRow : public CBaseResultViewRow {
public:
    CResultViewRow(CResultView& view, CResultRow* resultRow);
    ~CResultViewRow() override;

    // Rewrites every cell; the position becomes the result row's in the row's order kind.
    void FillCells(CBaseDataCommInterface* data) override;

    void PutLaptimeCells(uint8_t attribute);
    void PutDriverCells();
    void PutPitCells();

private:
    CResultView& m_resultView;
    int m_orderKind;
    int32_t m_showDnf;
    bool m_drivers;
    bool m_showMarkerAlways;
};
