#pragma once

#include "console/ui/ZelWizardPageCallback.h"

#include <string>

class CCopyGroupItem;
class CRMComm;
class QAbstractButton;
class QTreeWidget;

// The copy group wizard's second page: the groups of the source event to tick, and whether
// their competitors (with or without transponders) and merges are copied too. The option boxes
// are kept in the profile.
class CCopyGroupSelectPage : public CZelWizardPageCallback {
public:
    static constexpr unsigned kTemplateId = 11134;
    enum ControlId : int {
        kGroupListId = 1001,
        kCompetitorsId = 1002,
        kResetId = 1003,
        kMergesId = 1004,
    };
    static constexpr const char* kSection = "Registration";

    // Neither is owned; both outlive the page.
    CCopyGroupSelectPage(CRMComm* comm, CCopyGroupItem* item, QWidget* parent = nullptr);
    ~CCopyGroupSelectPage() override;

    QTreeWidget& Groups() const;
    QAbstractButton& CompetitorsBox() const;
    QAbstractButton& ResetBox() const;
    QAbstractButton& MergesBox() const;

    // IWizardPage
    void ActivatePage(bool current) override;
    bool OnLeavePage() override;
    bool CanGoBack() override { return true; }
    bool CanGoNext() override;
    bool CanCancel() override { return true; }
    std::string GetTitle() override;
    std::string GetSubtitle() override;

protected:
    void OnInitDialog() override;

private:
    static unsigned RegisterTemplate();
    void FillGroups();

    CRMComm* m_comm;
    CCopyGroupItem* m_item;
};
