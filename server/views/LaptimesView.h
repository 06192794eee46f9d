#pragma once

#include "server/views/CompetitorFilter.h"
#include "server/views/SnapshotResultView.h"

class CLapRow;

// Every counted lap of the listed competitors, one row per lap with typed cells: times, speed,
// differences to the previous lap and to the competitor's best, the passing's signal figures
// and the lap's sections; with AddCompetitorInfo the competitor's cells as well.
//
// Used on the result manager's thread.
class CLaptimesView : public CSnapshotResultView {
public:
    CLaptimesView(CBaseModule* owner, CBaseDataCommInterface* data);
    ~CLaptimesView() override;

    bool DefineColumns() override;
    bool Rebuild() override;

    // An ignored lap, one without a passing, one that does not count or has no lap time is not
    // listed.
    static bool IsListed(const CLapRow& lap);

    const CCompetitorFilter& GetFilter() const { return m_filter; }
    bool HasCompetitorInfo() const { return m_competitorInfo; }

private:
    CCompetitorFilter m_filter;
    bool m_competitorInfo = false;
};
