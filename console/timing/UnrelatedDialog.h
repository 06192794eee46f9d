#pragma once

#include "console/timing/OperatorQueueDialog.h"
#include "console/timing/TimingComponent.h"

#include <cstdint>
#include <memory>

class CRelatedCompetitorListCtrl;
class CUTF8Button;
class CUTF8Edit;
class CTabRowPage;
class CUTF8TabCtrl;
class CUnrelatedActionList;
class IMessageBox;
class QCheckBox;
class ResultSearch;
class UnrelatedQueue;

// "Unrelated Transponder Detected": pops up by itself while transponders the open run saw belong
// to none of its competitors, shows them one at a time and takes the operator's decision for
// each (see UnrelatedQueue): link to a competitor of the run, group or database, quick creation
// with a number, keep shown in the results, keep hidden. The link action shows the competitor
// pane beside the actions; the other actions hide it. The timing manager makes it first of its
// components and puts transponders before the operator through it. User interface thread.
class CUnrelatedDialog : public COperatorQueueDialog, public CTimingComponent {
public:
    static constexpr unsigned kTemplateId = 14548;
    static constexpr int kTitleId = 14598;
    static constexpr int kSubtitleId = 14586;
    static constexpr int kPictureId = 14655;
    static constexpr int kTransponderId = 14674;
    static constexpr int kTimelineId = 14676;
    static constexpr int kBufferId = 14652;
    static constexpr int kActionsId = 14673;
    static constexpr int kApplyToAllId = 14666;
    static constexpr int kSearchId = 14662;
    static constexpr int kShowAllId = 14644;
    static constexpr int kSourceTabsId = 14702;
    static constexpr int kCompetitorsId = 14653;
    static constexpr int kPicture = 14566;

    // The source tabs and the owner each lists.
    static constexpr int kTabRunOrGroup = 0;
    static constexpr int kTabRun = 1;
    static constexpr int kTabGroup = 2;
    static constexpr int kTabDatabase = 3;

    explicit CUnrelatedDialog(QWidget* parent = nullptr);
    ~CUnrelatedDialog() override;

    void SetRun(CRun* run) override;
    void ClearRun() override;

    // The timing manager's request: the transponder goes to the front unless it waits already.
    void ShowUnrelatedTransponder(uint32_t code);
    // Null before the dialog has its result-manager client.
    UnrelatedQueue* GetQueue();
    // The front transponder before the operator, or the dialog hidden when none waits.
    void ShowNext();
    // The action chosen in the list (as a selection there does it).
    void OnActionSelected(int key);
    int GetSelectedAction() const;

    CUnrelatedActionList& GetActionList() const { return *m_actions; }
    CRelatedCompetitorListCtrl& GetCompetitorList() const { return *m_competitors; }
    CUTF8TabCtrl& GetSourceTabs() const { return *m_tabs; }
    CUTF8Edit& GetSearch() const { return *m_search; }
    CUTF8Edit* GetNumberEdit() const;
    QCheckBox& GetApplyToAll() const { return *m_applyToAll; }

protected:
    void OnInitDialog() override;
    // OK: the chosen decision; the dialog stays while the decision failed.
    void OnOK() override;
    // Cancel: every waiting transponder is forgotten and the dialog hides.
    void OnCancel() override;

private:
    static unsigned RegisterTemplate();
    void ShowCompetitorPane(bool show);
    // Inside the tab control, below its tabs.
    void PlaceCompetitorList();
    uint32_t OwnerOfTab(int tab) const;

    std::unique_ptr<IMessageBox> m_messageBox;
    std::unique_ptr<UnrelatedQueue> m_queue;
    std::unique_ptr<ResultSearch> m_searcher;
    CUnrelatedActionList* m_actions;
    CRelatedCompetitorListCtrl* m_competitors;
    CUTF8TabCtrl* m_tabs;
    CTabRowPage* m_page;  // below the tab row: holds the competitor list
    CUTF8Edit* m_search;
    CUTF8Button* m_showAll;
    QCheckBox* m_applyToAll;
    bool m_hasShown = false;
    uint32_t m_shownLast = 0;
    bool m_sourceMode = false;
};
