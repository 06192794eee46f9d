#pragma once

#include "distribution/datafeed/BasePBView.h"

#include <vector>

class CRMLapView;
class CRMLapViewRow;

// The lap rows of the followed run as its lap view holds them: every passing of a registered
// competitor with its lap time, speed, lap numbers, signal values, the flag in force and whether
// the lap counts. Flag changes and passings of unknown transponders are left out; a changed row
// goes again under its id, and rows are never removed on the feed. Lives for one build and is
// never bound.
class LaptimesPBView : public BasePBView {
public:
    LaptimesPBView();
    ~LaptimesPBView() override;

    // The listed rows in list order under the run's id; without a run nothing to send.
    Bytes BuildLapTimesView(CBaseRun* run, const std::vector<CRMLapViewRow*>& rows);
    // Every row of the lap view in its order; without a lap view no rows.
    Bytes BuildAllLapTimes(CBaseRun* run, const CRMLapView* lapView);

private:
    template <typename Rows>
    Bytes Build(CBaseRun* run, const Rows& rows) const;
};
