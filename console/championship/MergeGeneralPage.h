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

// The full merge form's first page: the name, the merge method with the inversion or the tie
// solver it offers, and how each competitor's results are combined. The calculations follow the
// method.
class CMergeGeneralPage : public CZelWizardPageCallback {
public:
    static constexpr unsigned kTemplateId = 16114;
    static constexpr int kNameId = 16171;
    static constexpr int kMethodId = 16188;
    static constexpr int kInvertId = 16160;
    static constexpr int kTieSolverLabelId = 12110;
    static constexpr int kTieSolverId = 16158;
    static constexpr int kCalculationId = 16157;

    // Neither is owned; both outlive the page.
    CMergeGeneralPage(CRMComm* comm, Championship::CMergeDefinition* definition,
                      QWidget* parent = nullptr);

    CUTF8Edit& Name() const;
    CUTF8ComboBox& Combo(int id) const;
    QCheckBox& Invert() const;
    // The operator's choice of a merge method.
    void ChooseMethod(int method);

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
    void ShowMethodControls(int method);
    // Refills the calculations for the definition's kind.
    void FillCalculations();

    CRMComm* m_comm;
    Championship::CMergeDefinition* m_definition;
};
