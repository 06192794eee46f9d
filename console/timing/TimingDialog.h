#pragma once

#include "console/ui/ZelDialog.h"

#include <memory>

class CFrameLibraryPage;
class CMain;
class CPrintSchedulerDialog;
class CRMComm;
class CRMCompetitorChart;
class CRun;
class CRunControlDialog;
class CTimingFrameWnd;
class CTimingManager;
class CZelTasksControl;

// The body of the timing window below its header: the track chart on the left when it is shown,
// the views frame filling the rest. It owns the timing manager, hands an opened run to the
// manager, the views and the chart in a fixed order, and carries out the run commands of the
// timing page's tasks (clear results, print). Enter and Escape do not close it. User interface
// thread.
class CTimingDialog : public CZelDialog {
public:
    static constexpr unsigned kTemplate = 14547;
    static constexpr const char* kChartSection = "Dozeze";
    static constexpr const char* kChartKey = "CompetitorChart";
    static constexpr int kChartId = 12001;
    static constexpr int kChartWidth = 85;
    static constexpr int kChartGap = 5;

    CTimingDialog(CMain* module, CRMComm* comm, CFrameLibraryPage* page, QWidget* parent);
    ~CTimingDialog() override;

    // Hands the run to the manager (and so to every component), the result view, the passing
    // view, the lap chart and the track chart, in that order.
    void SetRun(CRun* run);
    // While a run is open and the window exists: the views, the components and the track chart
    // let go of it, in that order, and the run is forgotten.
    void CloseRun();
    void OnKey(uint32_t key, int64_t timeUs);
    // The run commands' enabling and the track chart command's caption.
    void UpdateTasks(CZelTasksControl& tasks);
    void ShowTrackChart(bool show);
    void ToggleTrackChart();
    // Asks, then takes the stopped run back to not run: its points and corrections cleared, its
    // announcements deleted, all in one commit. Nothing for a run that is not stopped.
    void ClearResults();
    // The print dialog, and the designer's preview, for the run with the selected competitors.
    void PrintResults();
    void AdvancedPrintResults();
    // The passing list on paper, and the passing export wizard for the list and the open run.
    void PrintPassings();
    void ExportPassings();
    // Shows the print scheduler; nothing in a window without the timing page's settings.
    void ShowPrintScheduler();

    CRun* GetRun() const { return m_run; }
    CTimingManager& GetManager() { return *m_manager; }
    // The manager's run control: flags, keys F5 to F10 and the stop of the open run.
    CRunControlDialog& GetRunControl() { return *m_runControl; }
    // The manager's print scheduler, hidden until asked for; null without the timing page.
    CPrintSchedulerDialog* GetPrintScheduler() const { return m_printScheduler; }
    CTimingFrameWnd& GetFrame() { return *m_frame; }
    CRMCompetitorChart* GetTrackChart() const { return m_chart; }

protected:
    void OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void resizeEvent(QResizeEvent* event) override;

private:
    // The window's template: its controls are made in code, so it holds only its size.
    static unsigned RegisterTemplate();
    void LayOut();

    CRMComm* m_comm;
    std::unique_ptr<CTimingManager> m_manager;
    CTimingFrameWnd* m_frame;               // a child window
    CRunControlDialog* m_runControl;        // a component of the manager, hidden
    CRMCompetitorChart* m_chart = nullptr;  // a child window while shown
    // A component of the manager, hidden; null without the timing page.
    CPrintSchedulerDialog* m_printScheduler = nullptr;
    CRun* m_run = nullptr;
    bool m_windowGone = false;
};
