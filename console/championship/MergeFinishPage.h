#pragma once

#include "console/ui/ZelWizardPageCallback.h"

#include <string>

class CRMComm;
class QCheckBox;
class QRadioButton;

namespace Championship {
class CMergeDefinition;
}

// The full merge form's last page: whether the merged result is calculated now (not while a
// merged run or merge is unfinished, unless the operator says so), and whether another merge
// follows. Finish saves the merge.
class CMergeFinishPage : public CZelWizardPageCallback {
public:
    static constexpr unsigned kTemplateId = 16113;
    static constexpr int kAnotherId = 16183;
    static constexpr int kFinishedId = 16168;
    static constexpr int kCalculateId = 16156;

    // Neither is owned; both outlive the page.
    CMergeFinishPage(CRMComm* comm, Championship::CMergeDefinition* definition,
                     QWidget* parent = nullptr);

    QRadioButton& Radio(int id) const;
    QCheckBox& Calculate() const;

    // IWizardPage
    void ActivatePage(bool current) override;
    bool OnLeavePage() override;
    bool CanGoBack() override { return true; }
    bool CanGoNext() override { return true; }
    bool CanCancel() override { return false; }
    bool IsFinishPage() override { return true; }
    std::string GetTitle() override;
    std::string GetSubtitle() override;

protected:
    void OnInitDialog() override;

private:
    static unsigned RegisterTemplate();

    CRMComm* m_comm;
    Championship::CMergeDefinition* m_definition;
};
