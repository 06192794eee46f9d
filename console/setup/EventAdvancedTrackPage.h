#pragma once

#include "console/ui/ZelWizardPageCallback.h"

#include <string>

class CEventItem;
class CRMComm;
class CTrackListCtrl;

// The event wizard's list of existing tracks, one of which the new event takes. When the page
// before has just made a track, the wizard moves on by itself.
class CEventAdvancedTrackPage : public CZelWizardPageCallback {
public:
    static constexpr unsigned kTemplateId = 13540;
    enum ControlId : int { kListId = 1000 };

    // Neither is owned; both outlive the page.
    CEventAdvancedTrackPage(CRMComm& comm, CEventItem* item, QWidget* parent = nullptr);

    CTrackListCtrl& List() const;

    // IWizardPage
    void ActivatePage(bool current) override;
    bool OnLeavePage() override;
    bool CanGoBack() override { return true; }
    bool CanGoNext() override;
    bool CanCancel() override { return true; }
    bool OnWizardTimer() override;
    std::string GetTitle() override;
    std::string GetSubtitle() override;

protected:
    void OnInitDialog() override;

private:
    static unsigned RegisterTemplate();

    CRMComm& m_comm;
    CEventItem* m_item;
};
