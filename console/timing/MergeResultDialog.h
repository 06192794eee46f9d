#pragma once

#include "console/ui/ZelDialog.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/MergeRowsObserver.h"

#include <string>

class CBaseMerge;
class CMain;
class CMergeResultListCtrl;
class CRMComm;
class CResultHeaderCtrl;
class CUTF8Button;
class CUTF8Edit;

// The merged results of a merge in the result page: the painted header, a search over all
// columns and the merge result list. It keeps the merge's rows and its event's competitors
// mirrored while it shows the merge. A child window of the run and merge view. User interface
// thread.
class CMergeResultDialog : public CZelDialog,
                           public CCompetitorsObserver,
                           public CMergeRowsObserver {
public:
    static constexpr unsigned kTemplate = 10114;
    static constexpr int kSearchId = 10030;
    static constexpr int kShowAllId = 10034;

    explicit CMergeResultDialog(QWidget* parent = nullptr);
    ~CMergeResultDialog() override;

    // Once, after the window exists.
    void SetDataSource(CMain* module, CRMComm* comm);
    // Shows the merge for the class (empty: all), letting go of the merge shown before.
    void SetMerge(CBaseMerge* merge, const std::string& classFilter);
    void ReleaseMerge();
    void ShowColumnDialog();
    // The result page's print and export: the print dialog, and the list written to a file.
    void PrintResults();
    void ExportResults();

    CBaseMerge* GetMerge() const { return m_merge; }
    CResultHeaderCtrl& GetHeader() const { return *m_header; }
    CMergeResultListCtrl& GetList() const { return *m_list; }
    CUTF8Edit& GetSearchBox() const { return *m_search; }
    CUTF8Button& GetShowAllButton() const { return *m_showAll; }

protected:
    void OnOK() override {}
    void OnCancel() override {}
    void resizeEvent(QResizeEvent* event) override;

private:
    static unsigned RegisterTemplate();
    void OnSearchTextChanged();
    void ApplySearchFilter();
    void OnShowAll();
    void LayOut();

    CResultHeaderCtrl* m_header;
    CMergeResultListCtrl* m_list;
    CUTF8Button* m_showAll;
    CUTF8Edit* m_search;
    CBaseMerge* m_merge = nullptr;
    CCompetitorsSubject* m_eventCompetitors = nullptr;
    int m_buttonRightGap = 0;
};
