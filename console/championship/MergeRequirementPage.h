#pragma once

#include "console/ui/ZelWizardPageCallback.h"

#include <string>

class CRMComm;
class CUTF8ComboBox;
class CUTF8Edit;
class QCheckBox;

namespace Championship {
class CMergeDefinition;
}

// The full merge form's requirements: the identifier that makes rows of different results one
// competitor, how many results count (average and sum), and the qualification requirement with
// its value, remembered in the profile for the next merge. A stored requirement the list does
// not offer is shown read-only and kept.
class CMergeRequirementPage : public CZelWizardPageCallback {
public:
    static constexpr unsigned kTemplateId = 16115;
    static constexpr int kRequirementLabelId = 16176;
    static constexpr int kRequirementId = 16172;
    static constexpr int kValueLabelId = 16166;
    static constexpr int kValueId = 16173;
    static constexpr int kTopXLabelId = 16187;
    static constexpr int kTopXId = 16186;
    static constexpr int kDontKeepId = 16170;
    static constexpr int kIdentifierLabelId = 12112;
    static constexpr int kIdentifierId = 16169;
    static constexpr int kCountLabelId = 16155;
    static constexpr int kCountId = 16154;
    static constexpr int kOutOfId = 16174;

    // Neither is owned; both outlive the page.
    CMergeRequirementPage(CRMComm* comm, Championship::CMergeDefinition* definition,
                          QWidget* parent = nullptr);

    CUTF8ComboBox& Combo(int id) const;
    CUTF8Edit& Edit(int id) const;
    QCheckBox& DontKeep() const;
    // The operator's choice of a requirement entry.
    void ChooseRequirement(int index);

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
    void ShowRequirementControls();
    void ShowCountLine();
    void SetLabel(int id, const std::string& text);

    CRMComm* m_comm;
    Championship::CMergeDefinition* m_definition;
};
