#pragma once

#include "console/championship/GridWizardRules.h"
#include "console/ui/ZelWizardPageCallback.h"

#include <cstdint>
#include <string>

class CMain;
class CRMComm;
class CRMListCtrl;
class CStartingGridCreator;
class CUTF8Static;

// The starting-grid wizard's last page: it starts the build when shown and lists the target run's
// result. Finish waits for the grid; Cancel stays offered while it waits, and after ten seconds
// without the grid (process clock) the note says it was not built. Without a target run the note
// says so and Finish closes without a grid. In direct mode the wizard closes by itself once the
// grid is committed.
class CStartingGridFinishPage : public CZelWizardPageCallback {
public:
    static constexpr unsigned kTemplateId = 11150;
    static constexpr int kListId = 11304;
    static constexpr int kNoteId = 11316;

    // None is owned; all outlive the page.
    CStartingGridFinishPage(CMain* main, CRMComm* comm, CStartingGridCreator* creator,
                            QWidget* parent = nullptr);
    ~CStartingGridFinishPage() override;

    CRMListCtrl& List() const;
    CUTF8Static& Note() const;
    GridWizardRules::FinishState State() const;

    // IWizardPage
    void ActivatePage(bool current) override;
    bool CanGoBack() override { return false; }
    bool CanGoNext() override;
    bool CanCancel() override { return true; }
    bool IsFinishPage() override { return true; }
    bool OnWizardTimer() override;
    std::string GetTitle() override;
    std::string GetSubtitle() override;

protected:
    void OnInitDialog() override;

private:
    static unsigned RegisterTemplate();
    void ShowState();

    CMain* m_main;
    CRMComm* m_comm;
    CStartingGridCreator* m_creator;
    bool m_started = false;
    int64_t m_startUs = 0;
};
