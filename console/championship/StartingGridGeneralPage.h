#pragma once

#include "console/ui/ZelWizardPageCallback.h"
#include "core/model/CompetitorsObserver.h"

#include <string>

class CRMComm;
class CRMTreeCtrl;
class CStartingGridCreator;
class QCheckBox;

// The starting-grid wizard's first page: the run whose grid is built, and whether only the
// run's own competitors are placed. It keeps the chosen run's competitors loaded, so that the
// check box and the next page see how many it has.
class CStartingGridGeneralPage : public CZelWizardPageCallback, public CCompetitorsObserver {
public:
    static constexpr unsigned kTemplateId = 11151;
    static constexpr int kTreeId = 11305;
    static constexpr int kOnlyInRunId = 11319;
    static constexpr int kNoteId = 11320;

    // Neither is owned; both outlive the page.
    CStartingGridGeneralPage(CRMComm* comm, CStartingGridCreator* creator,
                             QWidget* parent = nullptr);
    ~CStartingGridGeneralPage() override;

    CRMTreeCtrl& Tree() const;
    QCheckBox& OnlyInRun() const;

    // IWizardPage
    void ActivatePage(bool current) override;
    bool OnLeavePage() override;
    bool CanGoBack() override { return true; }
    bool CanGoNext() override { return true; }
    bool CanCancel() override { return true; }
    std::string GetTitle() override;
    std::string GetSubtitle() override;

    void OnCompetitorsChanged(int32_t kind, CCompetitorsSubject* subject,
                              int64_t requestNumber) override;
    void OnSubjectDestroyed(CCompetitorsSubject* subject) override;

protected:
    void OnInitDialog() override;

private:
    static unsigned RegisterTemplate();
    // Shows the target's event with the target selected, once the page is first shown.
    void FillTree();
    void OnSelect();
    void RefreshCheckBox();

    CRMComm* m_comm;
    CStartingGridCreator* m_creator;
    bool m_filled = false;
    // The run whose competitors are kept loaded.
    CCompetitorsSubject* m_watched = nullptr;
};
