#pragma once

#include "distribution/datafeed/BasePBView.h"

#include "core/foundation/ObjectVector.h"

class CBasePassing;

namespace TramoxViewPassing {
class Passing;
}

// The passings of the followed run, read from the console's passing records rather than a
// table view: every detection with its time of day, signal values, quality and state. Passings
// of the kinds the timing does not count (4 and 5) are left out; deleted and invalid ones go
// with their state. A removed passing is sent as it was, since the feed has no removal for
// passings. Lives for one build and is never bound.
class PassingPBView : public BasePBView {
public:
    PassingPBView();
    ~PassingPBView() override;

    // The listed passings in list order, with the run's id when a run is given.
    Bytes BuildPassingView(CObjectVector<CBasePassing>& passings, CBaseRun* run);
    // Every passing of the run in ascending passing id; without a run an empty view, still sent.
    Bytes BuildAllPassings(CBaseRun* run);

    static void FillPassing(TramoxViewPassing::Passing& out, const CBasePassing& passing);
};
