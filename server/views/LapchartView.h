#pragma once

#include "server/views/SnapshotResultView.h"

#include <cstddef>

// The lap chart of a run: one row per lap number with the competitors in the order in which they
// completed that lap, after a heading row naming the order of the first lap. With
// SpecialLapchart the same chart as numbers for a graphical chart: per position the
// competitor's id, the lap's flags and the laps it is behind the leader.
//
// The position columns, one per competitor of the run that is not hidden, are fixed when the
// view is made; a row never holds more positions than there are columns.
//
// Used on the result manager's thread.
class CLapchartView : public CSnapshotResultView {
public:
    CLapchartView(CBaseModule* owner, CBaseDataCommInterface* data);
    ~CLapchartView() override;

    bool DefineColumns() override;
    bool Rebuild() override;

    bool IsSpecial() const { return m_special; }
    size_t GetPositionCount() const { return m_positions; }

private:
    bool m_special = false;
    size_t m_positions = 0;
};
