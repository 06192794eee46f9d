#pragma once

#include "console/ui/ZelWizardPageCallback.h"

#include <cstdint>
#include <string>
#include <vector>

class CRMComm;
class CRMTreeCtrl;
class CUTF8ComboBox;
class CUTF8Edit;
class QTreeWidgetItem;

namespace Championship {
class CMergeDefinition;
}

// The quick merge form on one page: the name, one of four preset methods and the runs and merges
// ticked in the group's event. A group's tick ticks its runs and clears its merges. Finish adds
// the ticked items and saves the merge to be calculated.
class CMergeEasyPage : public CZelWizardPageCallback {
public:
    static constexpr unsigned kTemplateId = 16112;
    static constexpr int kNameId = 16171;
    static constexpr int kMethodId = 16188;
    static constexpr int kTreeId = 16165;

    // Neither is owned; both outlive the page.
    CMergeEasyPage(CRMComm* comm, Championship::CMergeDefinition* definition,
                   QWidget* parent = nullptr);
    ~CMergeEasyPage() override;

    CUTF8Edit& Name() const;
    CUTF8ComboBox& Method() const;
    CRMTreeCtrl& Tree() const;
    // The ticked runs and merges, in tree order.
    std::vector<uint32_t> CheckedItems() const;
    // Ticks or clears the run's or merge's item.
    void SetChecked(uint32_t id, bool checked);

    // IWizardPage
    void ActivatePage(bool current) override;
    bool OnLeavePage() override;
    bool CanGoBack() override { return true; }
    bool CanGoNext() override;
    bool CanCancel() override { return true; }
    bool IsFinishPage() override { return true; }
    std::string GetTitle() override;
    std::string GetSubtitle() override;

protected:
    void OnInitDialog() override;

private:
    static unsigned RegisterTemplate();
    void OnItemChanged(QTreeWidgetItem* item);

    CRMComm* m_comm;
    Championship::CMergeDefinition* m_definition;
    bool m_filled = false;
    bool m_changing = false;
};
