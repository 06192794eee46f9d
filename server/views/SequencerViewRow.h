#pragma once

#include "server/views/BaseResultViewRow.h"

#include <cstddef>
#include <cstdint>

class CSequencerView;

// One competitor in the sequencer: its position and marker, names and the state of each
// timeline of the track in its current lap, the pit lane's after the track's, padded with 0 to
// the view's timeline cells.
//
// Used on the result manager's thread.
class CSequencerViewRow : public CBaseResultViewRow {
public:
    CSequencerViewRow(CSequencerView& view, CResultRow* resultRow);
    ~CSequencerViewRow() override;

    void FillCells(CBaseDataCommInterface* data) override;

private:
    int m_orderKind;
    size_t m_timelineCells;
};
