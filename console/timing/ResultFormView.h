#pragma once

#include "console/ui/ZelFormView.h"
#include "platform/ui/ZImageList.h"

#include <cstdint>
#include <memory>
#include <vector>

class CMain;
class CRMComm;
class CRMReportListCtrl;
class CRMSequencerWnd;
class CRun;
class CTabRowPage;
class CTimingManager;
class CTimingResultListCtrl;
class CUTF8Button;
class CUTF8Edit;
class CUTF8TabCtrl;
class CUnrelatedListCtrl;
class ResultSearch;

// The result pane of the timing window: six tabs over the open run (results, results by class,
// the timeline sequencer, the unrelated transponders, the competitors hidden from the results and
// the run information), one page open at a time. Leaving a page saves its column choice and
// closes its view; a new run always opens on the results. Above the tabs a search narrows the
// result list to the rows holding the text in a shown column, and Show All shows them all again.
// User interface thread.
class CResultFormView : public CZelFormView {
public:
    static constexpr unsigned kTemplate = 14544;
    static constexpr int kSearchId = 14662;
    static constexpr int kShowAllId = 14644;
    static constexpr int kResultListId = 14632;
    static constexpr int kUnrelatedListId = 14634;
    static constexpr int kTabsId = 14700;
    static constexpr int kRunInfoListId = 14733;
    static constexpr int kMarkerBitmap = 14522;
    static constexpr int kClassBitmap = 10088;
    static constexpr int kMarkerCount = 15;

    explicit CResultFormView(QWidget* parent = nullptr);
    // Closes the open page, which saves its column choice.
    ~CResultFormView() override;
    CResultFormView(const CResultFormView&) = delete;
    CResultFormView& operator=(const CResultFormView&) = delete;

    // Once, by the timing window; none is owned, the manager may be null.
    void Init(CMain* module, CRMComm* comm, CTimingManager* manager);
    // Closes the open page, then shows the run on the results tab.
    void SetRun(CRun* run);
    // Closes the open page and forgets the run.
    void ClearRun();
    // Closes the open page and shows the page (a tab's page number); only the old page is
    // closed without a run.
    void ShowPage(int32_t page);
    // The competitor ids of the result list's selected rows, in list order.
    std::vector<uint32_t> GetSelectedCompetitors() const;

    CRun* GetRun() const { return m_run; }
    int32_t GetCurrentPage() const { return m_page; }
    CTimingResultListCtrl& GetResultList() const { return *m_resultList; }
    CUnrelatedListCtrl& GetUnrelatedList() const { return *m_unrelatedList; }
    CRMReportListCtrl& GetRunInfoList() const { return *m_runInfoList; }
    CRMSequencerWnd* GetSequencer() const { return m_sequencer; }
    CUTF8TabCtrl& GetTabControl() const { return *m_tabs; }
    CUTF8Edit& GetSearchBox() const { return *m_search; }
    CUTF8Button& GetShowAllButton() const { return *m_showAll; }

protected:
    void OnOK() override {}
    void OnCancel() override {}
    void resizeEvent(QResizeEvent* event) override;

private:
    static unsigned RegisterTemplate();
    void OpenPage(int32_t page);
    void ClosePage();
    void LayOut();

    CTimingResultListCtrl* m_resultList;  // child windows
    CUnrelatedListCtrl* m_unrelatedList;
    CRMReportListCtrl* m_runInfoList;
    CUTF8Button* m_showAll;
    CUTF8Edit* m_search;
    CUTF8TabCtrl* m_tabs;
    CTabRowPage* m_listPage;                 // below the tab row: holds the lists
    CRMSequencerWnd* m_sequencer = nullptr;  // a child window while its page is shown
    std::unique_ptr<ResultSearch> m_searcher;
    CRMComm* m_comm = nullptr;
    CRun* m_run = nullptr;
    int32_t m_page = 0;
    ZImageList m_images;
};
