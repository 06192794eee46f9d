#pragma once

#include "console/ui/ZelWizardPageCallback.h"

#include <string>

class CCopyGroupItem;
class CRMComm;
class CRMEventComboBox;

// The copy group wizard's first page: the event to copy from.
class CCopyGroupGeneralPage : public CZelWizardPageCallback {
public:
    static constexpr unsigned kTemplateId = 11133;
    enum ControlId : int { kEventId = 1001 };

    // Neither is owned; both outlive the page.
    CCopyGroupGeneralPage(CRMComm* comm, CCopyGroupItem* item, QWidget* parent = nullptr);

    CRMEventComboBox& Events() const;

    // IWizardPage
    void ActivatePage(bool current) override;
    bool OnLeavePage() override;
    bool CanGoBack() override { return false; }
    bool CanGoNext() override;
    bool CanCancel() override { return true; }
    std::string GetTitle() override;
    std::string GetSubtitle() override;

protected:
    void OnInitDialog() override;

private:
    static unsigned RegisterTemplate();
    // The chosen line's event id; -1 for none or a year's header line.
    int64_t ChosenEvent() const;

    CRMComm* m_comm;
    CCopyGroupItem* m_item;
};
