#pragma once

#include "server/views/BaseResultViewRow.h"

#include <cstdint>

class CTrackResult;
class CTrackResultView;

// One stint of a competitor and its number among the competitor's stints. The stint is the
// result row's; it is not owned.
//
// Used on the result manager's thread.
class CTrackResultViewRow : public CBaseResultViewRow {
public:
    CTrackResultViewRow(uint32_t rowId, CTrackResultView& view, CResultRow* resultRow,
                        const CTrackResult& stint, int32_t number);
    ~CTrackResultViewRow() override;

    void FillCells(CBaseDataCommInterface* data) override;

private:
    const CTrackResult& m_stint;
    int32_t m_number;
};
