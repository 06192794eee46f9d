#pragma once

#include "console/timing/RunResultTabs.h"
#include "console/ui/ZelDialog.h"
#include "core/model/CompetitorsObserver.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CMain;
class CRMComm;
class CRMCompetitorChart;
class CRMListCtrl;
class CRMReportListCtrl;
class CRMRunResultListCtrl;
class CResultHeaderCtrl;
class CRun;
class CTabRowPage;
class CUTF8Button;
class CUTF8Edit;
class CUTF8TabCtrl;
class ResultSearch;

// The results of one run in the result page: the painted header, a search over the shown
// columns, one tab per report of the run (results, results by class, flags, driver report,
// stint times, pit stops, sections, leaders, results of a lap, run information) and, while the
// run is running, the track chart beside the tabs. The results tabs show the run result list,
// the other tabs the report list. It keeps the competitor lists of the run and its event open
// while it shows the run. A child window of the run and merge view. User interface thread.
class CRunResultDialog : public CZelDialog, public CCompetitorsObserver {
public:
    static constexpr unsigned kTemplate = 10113;
    static constexpr int kSearchId = 10030;
    static constexpr int kShowAllId = 10034;
    static constexpr int kTabsId = 11192;
    static constexpr int kRunListId = 10024;
    static constexpr int kReportListId = 10025;
    static constexpr int kChartId = 31313;
    static constexpr int kChartWidth = 90;
    // The room the chart takes from the tabs at the right.
    static constexpr int kChartRoom = 100;

    explicit CRunResultDialog(QWidget* parent = nullptr);
    // The track chart goes before the lists.
    ~CRunResultDialog() override;

    // Once, after the window exists: the lists and the header are bound to the comm object.
    void SetDataSource(CMain* module, CRMComm* comm);
    // Shows the run for the class (empty: all classes): the header, the run's tabs and the
    // tab chosen (the one open when this run was last shown, else Results).
    void CreateTabs(CRun* run, const std::string& classFilter);
    // Lets go of the run: header, tabs and list.
    void ReleaseRun();
    // Whether the track chart may be shown; it is while a running run is shown.
    void ShowTrackChart(bool show);
    // Closes the open list and opens the kind's.
    void SelectTab(int32_t kind);
    // The open list's print, export (through a file the operator chooses) and column choice.
    void PrintResults();
    void ExportResults();
    void ShowColumnDialog();

    CRun* GetRun() const { return m_run; }
    int32_t GetCurrentKind() const { return m_tabState.GetCurrentKind(); }
    // The kinds of the tabs, in order.
    std::vector<int32_t> GetTabKinds() const;
    // The kind of the tab chosen, 0 without one.
    int32_t GetSelectedTabKind() const;
    CResultHeaderCtrl& GetHeader() const { return *m_header; }
    CRMRunResultListCtrl& GetRunResultList() const { return *m_runList; }
    CRMReportListCtrl& GetReportList() const { return *m_reportList; }
    CUTF8TabCtrl& GetTabControl() const { return *m_tabs; }
    CUTF8Edit& GetSearchBox() const { return *m_search; }
    CUTF8Button& GetShowAllButton() const { return *m_showAll; }
    // The list of the open tab, or null.
    CRMListCtrl* GetActiveList() const { return m_active; }
    CRMCompetitorChart* GetTrackChart() const { return m_chart; }

protected:
    void OnOK() override {}
    void OnCancel() override {}
    void resizeEvent(QResizeEvent* event) override;

private:
    static unsigned RegisterTemplate();
    void OnTabSelChange(int index);
    void CloseListOf(int32_t kind);
    void UpdateChart();
    void LayOut();
    // Asks for the lap of the results of a lap; 0 when cancelled.
    int32_t AskLap();

    CResultHeaderCtrl* m_header;
    CRMRunResultListCtrl* m_runList;
    CRMReportListCtrl* m_reportList;
    CUTF8Button* m_showAll;
    CUTF8Edit* m_search;
    CUTF8TabCtrl* m_tabs;
    CTabRowPage* m_page;  // below the tab row: holds the lists
    std::unique_ptr<ResultSearch> m_searcher;
    CRMComm* m_comm = nullptr;
    CRun* m_run = nullptr;
    CCompetitorsSubject* m_eventCompetitors = nullptr;
    RunResultTabs m_tabState;
    std::string m_classFilter;
    CRMListCtrl* m_active = nullptr;
    CRMCompetitorChart* m_chart = nullptr;  // a child window while shown
    bool m_chartWanted = true;
    int m_buttonRightGap = 0;
};
