#pragma once

#include "server/views/SnapshotResultView.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The lap chart of a run: one row per lap number with the competitors in the order in which they
// completed that lap, after a heading row naming the order of the first lap. With
// SpecialLapchart the same chart as numbers for a graphical chart: per position the
// competitor's id, the lap's flags and the laps it is behind the leader.
//
// The position columns, one per competitor of the run that is not hidden, are fixed when the
// view is made; a row never holds more positions than there are columns. A chart made while its
// table is still loading knows no competitor yet: it counts them once the table has loaded and
// sends its columns again.
//
// A chart whose competitors' laps the table's lap memo read as they were at its last build
// (another lap view read them at the same notice), with the same competitors, numbers and names,
// keeps its rows as they are.
//
// Used on the result manager's thread.
class CLapchartView : public CSnapshotResultView {
public:
    CLapchartView(CBaseModule* owner, CBaseDataCommInterface* data);
    ~CLapchartView() override;

    bool DefineColumns() override;
    void OnResultsChanged(int32_t code, CResultsSubject* subject, int64_t requestNumber) override;
    bool Rebuild() override;

    bool IsSpecial() const { return m_special; }
    size_t GetPositionCount() const { return m_positions; }

private:
    // The competitors that are not hidden, and the columns: the lap, a position each.
    void AddChartColumns();
    // What the chart's cells are made from besides the laps' values, and the version of every
    // shown competitor's laps in the lap memo; false when a shown competitor's laps were not read
    // at this notice.
    bool MakeChartKey(std::string& key);

    bool m_special = false;
    size_t m_positions = 0;
    // Made while the table was loading: the columns are counted again after the load.
    bool m_countAfterLoad = false;
    // The key of the last build; empty when it had none.
    std::string m_chartKey;
};
