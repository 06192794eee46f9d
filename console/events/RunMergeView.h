#pragma once

#include "console/app/IRunMergeView.h"
#include "console/ui/ZelFormView.h"

class CMergeResultDialog;
class CRunResultDialog;

// The right pane of the result page: the run result window and the merge result window on top
// of each other, the one of the record chosen in the tree shown and the other hidden, letting go
// of its record. The merge window is made when a merge is first shown: most result pages show
// runs only. Export, print and the track chart act on the window shown, and do nothing while
// neither is. User interface thread.
class CRunMergeView : public CZelFormView, public IRunMergeView {
public:
    static constexpr unsigned kTemplate = 10115;
    // Both windows start this far from the left edge.
    static constexpr int kLeft = 2;

    explicit CRunMergeView(QWidget* parent = nullptr);
    ~CRunMergeView() override;

    QWidget& GetWindow() override { return *this; }
    void Init(CMain* module, CRMComm* comm) override;
    void ShowRun(CBaseRun& run, const std::string& classFilter) override;
    void ShowMerge(CBaseMerge& merge, const std::string& classFilter) override;
    void Release() override;
    void Export() override;
    void Print() override;
    int ShowTrackChart(bool show) override;
    CZelListCtrl* GetResultList() override;

    CRunResultDialog& GetRunWindow() const { return *m_run; }
    // Null until a merge has been shown.
    CMergeResultDialog* GetMergeWindow() const { return m_merge; }
    // Whether the window is shown in the view (whether or not the view itself is on screen).
    bool IsRunShown() const;
    bool IsMergeShown() const;

protected:
    void OnOK() override {}
    void OnCancel() override {}
    void resizeEvent(QResizeEvent* event) override;

private:
    static unsigned RegisterTemplate();
    void LayOut();
    void PlaceWindow(QWidget& window);

    CRunResultDialog* m_run;                // a child window
    CMergeResultDialog* m_merge = nullptr;  // a child window, once made
    CMain* m_module = nullptr;
    CRMComm* m_comm = nullptr;
};
