#pragma once

#include "server/views/BaseResultView.h"
#include "server/views/PendingRows.h"

#include <cstddef>
#include <cstdint>

// Where each competitor of a run is within its lap of the track: one cell per timeline of the
// track telling whether the competitor has crossed it in this lap (1), has still to (0) or
// skipped it (2), in position order. The timeline columns are fixed when the view is made.
//
// Used on the result manager's thread.
class CSequencerView : public CBaseResultView {
public:
    CSequencerView(CBaseModule* owner, CBaseDataCommInterface* data);
    ~CSequencerView() override;

    bool DefineColumns() override;
    void OnResultsChanged(int32_t code, CResultsSubject* subject, int64_t requestNumber) override;

    void UpdateRows(int kind);
    // The number of timeline cells of every row.
    size_t GetTimelineCells() const { return m_timelineCells; }

private:
    CPendingRows m_changes;
    size_t m_timelineCells = 0;
};
