#pragma once

#include "distribution/datafeed/BasePBView.h"

class CRMLapView;
class CRMSectionResult;

namespace TramoxViewSectionTime {
class SectionTimeViewRow;
}

// The section results of the followed run as its lap view holds them: each competitor's time
// and speed through a section in one lap, copied as the result engine computed them (times in
// microseconds, the no-time value passed on, the speed in the track's units). Results are never
// removed on the feed. Lives for one build and is never bound.
class SectionTimePBView : public BasePBView {
public:
    SectionTimePBView();
    ~SectionTimePBView() override;

    // One result, with the run's id when a run is given.
    Bytes BuildSectionTimeView(CBaseRun* run, const CRMSectionResult& result);
    // Every result of the lap view in its order, with the run's id when a run is given; without a
    // lap view an empty view, still sent.
    Bytes BuildAllSectionTimes(CBaseRun* run, const CRMLapView* lapView);
    static void FillRow(TramoxViewSectionTime::SectionTimeViewRow& row, const CBaseRun* run,
                        const CRMSectionResult& result);
};
