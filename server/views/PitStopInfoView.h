#pragma once

#include "server/views/CompetitorFilter.h"
#include "server/views/SnapshotResultView.h"

#include <vector>

class CResultRow;

// The pit stops of a run, one row per stop of the listed competitors in race order, with the
// lap of the stop and the pit-lane section times.
//
// Used on the result manager's thread.
class CPitStopInfoView : public CSnapshotResultView {
public:
    CPitStopInfoView(CBaseModule* owner, CBaseDataCommInterface* data);
    ~CPitStopInfoView() override;

    bool DefineColumns() override;
    bool Rebuild() override;

    // The result rows in race order whatever the view's order, those FilterCompetitors and
    // ClassFilter leave out left out.
    std::vector<CResultRow*> ListedRows() const;

protected:
    // FilterCompetitors.
    void ReadFilter();

private:
    CCompetitorFilter m_filter;
};
