#pragma once

#include "console/app/IFramePane.h"

#include <string>

class CBaseMerge;
class CBaseRun;
class CMain;
class CRMComm;
class CZelListCtrl;

// The right pane of the result page's frame: the run result window and the merge result window
// on top of each other, one of them shown.
class IRunMergeView : public IFramePane {
public:
    virtual void Init(CMain* module, CRMComm* comm) = 0;
    // Shows the run's (or merge's) results narrowed to the class filter; the other window hides
    // and lets go of its record.
    virtual void ShowRun(CBaseRun& run, const std::string& classFilter) = 0;
    virtual void ShowMerge(CBaseMerge& merge, const std::string& classFilter) = 0;
    // Both windows let go of their records and hide.
    virtual void Release() = 0;
    // The shown results: exported, printed.
    virtual void Export() = 0;
    virtual void Print() = 0;
    // The run result window's track chart; the window's answer, 0 when no run is shown.
    virtual int ShowTrackChart(bool show) = 0;
    // The run result window's list, from which competitors may be dragged onto the tree.
    virtual CZelListCtrl* GetResultList() = 0;
};
