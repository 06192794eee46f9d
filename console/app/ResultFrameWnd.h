#pragma once

#include "console/app/IRunMergeView.h"
#include "console/app/PageSplitterFrame.h"

#include <string>

// The result page's frame: the event tree of runs and merges beside the results of the chosen
// run or merge. Its splitter is kept under the registration page's section, where consoles have
// always kept it.
class CResultFrameWnd : public CPageSplitterFrame {
public:
    static constexpr const char* kSection = "Modules\\RegistrationPage";
    static constexpr const char* kRunMergeView = "CRunMergeView";

    CResultFrameWnd(CMain* module, CRMComm* comm, ZWnd& page);

    // The run's (or merge's) results under the class filter name, the other result window
    // hidden; then the tree selects the run (merge).
    void ShowRun(CBaseRun& run, const std::string& name);
    void ShowMerge(CBaseMerge& merge, const std::string& name);
    // Both result windows let go of their records and hide.
    void Release();
    // The shown results: exported, printed.
    void Export();
    void Print();
    // The track chart beside the shown run's results.
    void ShowTrackChart(bool show);

    // Null while the view is not built.
    IRunMergeView* GetView() { return m_view; }

private:
    IRunMergeView* m_view = nullptr;
};
