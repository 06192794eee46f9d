#pragma once

#include "console/ui/ZelWizardPageCallback.h"

#include <cstdint>
#include <string>

class CRMComm;
class CRMTreeCtrl;
class CStartingGridCreator;
class CUTF8ComboBox;
class CUTF8Static;
class QCheckBox;

// The starting-grid wizard's second page: the method and its sources. Choosing a method, and
// showing the page, sets the controls a tenth of a second later (GridWizardRules::Layout).
class CStartingGridOptionsPage : public CZelWizardPageCallback {
public:
    static constexpr unsigned kTemplateId = 11154;
    static constexpr int kSecondLabelId = 11313;
    static constexpr int kSecondTreeId = 11314;
    static constexpr int kByClassId = 11315;
    static constexpr int kMethodLabelId = 11317;
    static constexpr int kMethodId = 11318;
    static constexpr int kQualifiedId = 11321;
    static constexpr int kFirstLabelId = 11322;
    static constexpr int kFirstTreeId = 11323;
    static constexpr uint32_t kLayoutTimer = 11318;
    static constexpr unsigned kLayoutDelayMs = 100;

    // Neither is owned; both outlive the page.
    CStartingGridOptionsPage(CRMComm* comm, CStartingGridCreator* creator,
                             QWidget* parent = nullptr);
    ~CStartingGridOptionsPage() override;

    CUTF8ComboBox& Method() const;
    CRMTreeCtrl& FirstTree() const;
    CRMTreeCtrl& SecondTree() const;
    QCheckBox& Check(int id) const;
    CUTF8Static& Label(int id) const;
    // The method of the chosen entry; -1 for none.
    int SelectedMethod() const;
    // Sets the controls for the chosen method now (the timer's work).
    void ApplyLayout();

    // IWizardPage
    void ActivatePage(bool current) override;
    bool OnLeavePage() override;
    bool CanGoBack() override { return true; }
    bool CanGoNext() override;
    bool CanCancel() override { return true; }
    std::string GetTitle() override;
    std::string GetSubtitle() override;

    void OnTimer(uint32_t id) override;

protected:
    void OnInitDialog() override;

private:
    static unsigned RegisterTemplate();
    // Selects the last qualifying run of the target's group in the first tree.
    void PreselectQualifying();

    CRMComm* m_comm;
    CStartingGridCreator* m_creator;
    bool m_firstTreeVisible = true;
    bool m_firstTreeMerges = false;
};
