/*
 * Backs the merge wizard page on which the operator names a merge and picks its method, inversion
 * or tie solver, and calculation. Opening the dialog loads the controls from the shared
 * definition. A method choice is written to the definition at once, because the list of
 * calculations depends on the merge kind stored there. The other inputs stay in their controls
 * until the page is left, when they are handed to MergeWizardRules together. The rules themselves
 * live in that namespace; the code here moves values between it and the widgets.
 */
#include "console/championship/MergeGeneralPage.h"

#include "console/app/WizardFrameDialog.h"
#include "console/championship/MergeDefinition.h"
#include "console/championship/MergeWizardPage.h"
#include "console/championship/MergeWizardRules.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8Edit.h"
#include "core/foundation/Languages.h"
#include "platform/ui/ZResources.h"

#include <QCheckBox>

#include <utility>

// Runs from the constructor's initializer list, before the base class exists, so it has to be
// static. The returned id tells the base which registered template to use.
unsigned CMergeGeneralPage::RegisterTemplate() {
    ZDialogTemplate page = CWizardFrameDialog::PageTemplate(kTemplateId);
    using Kind = ZDialogTemplate::Kind;
    constexpr auto At = &ZDialogTemplate::ControlAt;
    page.controls = {
        At(-1, Kind::kGroupBox, "lgLabel_General", 6, 2, 358, 36),
        At(-1, Kind::kStatic, "lgLabel_Name:", 14, 18, 90, 10),
        At(kNameId, Kind::kEdit, "", 110, 16, 246, 12),
        At(-1, Kind::kGroupBox, "lgLabel_Select_a_Merge_Method", 6, 44, 358, 70),
        At(-1, Kind::kStatic, "lgLabel_Merge_Method:", 14, 60, 90, 10),
        At(kMethodId, Kind::kComboBox, "", 110, 58, 246, 12),
        At(kInvertId, Kind::kCheckBox, "lgButton_Invert_Result", 110, 78, 246, 12),
        At(kTieSolverLabelId, Kind::kStatic, "lgLabel_Tie_Solver:", 14, 96, 90, 10),
        At(kTieSolverId, Kind::kComboBox, "", 110, 94, 246, 12),
        At(-1, Kind::kGroupBox, "lgLabel_CalculateMethod", 6, 120, 358, 36),
        At(-1, Kind::kStatic, "lgLabel_CalculateMethod:", 14, 136, 90, 10),
        At(kCalculationId, Kind::kComboBox, "", 110, 134, 246, 12),
    };
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

CMergeGeneralPage::CMergeGeneralPage(CRMComm* comm, Championship::CMergeDefinition* definition,
                                     QWidget* parent)
    : CZelWizardPageCallback(RegisterTemplate(), parent), m_comm(comm), m_definition(definition) {}

// The cast result is dereferenced unchecked, so the template must declare kNameId as an edit
// control.
CUTF8Edit& CMergeGeneralPage::Name() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kNameId));
}

CUTF8ComboBox& CMergeGeneralPage::Combo(int id) const {
    return *dynamic_cast<CUTF8ComboBox*>(GetDlgItem(id));
}

QCheckBox& CMergeGeneralPage::Invert() const {
    return *dynamic_cast<QCheckBox*>(GetDlgItem(kInvertId));
}

void CMergeGeneralPage::OnInitDialog() {
    CZelWizardPageCallback::OnInitDialog();
    MergeWizardPage::FillCombo(Combo(kMethodId), MergeWizardRules::MethodKeys());
    MergeWizardPage::FillCombo(Combo(kTieSolverId), MergeWizardRules::TieSolverKeys());
    // The stored tie rule is used directly as a list position, so the order of TieSolverKeys has
    // to match the rule values.
    Combo(kTieSolverId).SetCurSel(m_definition->GetTieRule());
    // One method entry stands for a merge kind together with its direction, so both stored values
    // are needed to find its position.
    const int method =
        MergeWizardRules::MethodOf(m_definition->GetMergeKind(), m_definition->GetDescending());
    Combo(kMethodId).SetCurSel(method);
    ShowMethodControls(method);
    Invert().setChecked(m_definition->GetDescending() != 0);
    Name().setText(QString::fromStdString(m_definition->GetName()));
    // Only the operator's choices count; filling the combo above told nobody.
    connect(&Combo(kMethodId), QOverload<int>::of(&QComboBox::activated), this,
            [this](int method) { ChooseMethod(method); });
}

// The tie solver's caption is a separate control and has to be switched along with its combo, or
// it would be left standing alone.
void CMergeGeneralPage::ShowMethodControls(int method) {
    const MergeWizardRules::MethodControls controls = MergeWizardRules::ControlsFor(method);
    Invert().setVisible(controls.invertVisible);
    GetDlgItem(kTieSolverLabelId)->setVisible(controls.tieSolverVisible);
    Combo(kTieSolverId).setVisible(controls.tieSolverVisible);
}

void CMergeGeneralPage::FillCalculations() {
    MergeWizardPage::FillCombo(Combo(kCalculationId),
                               MergeWizardRules::CalculationEntries(m_definition->GetMergeKind()));
}

// ApplyMethod has to come before FillCalculations, which reads the merge kind back from the
// definition. The entry it returns is a position in the refilled list, so it can be selected only
// after the refill.
void CMergeGeneralPage::ChooseMethod(int method) {
    Combo(kMethodId).SetCurSel(method);
    const int entry = MergeWizardRules::ApplyMethod(*m_definition, method, Invert().isChecked(),
                                                    Combo(kTieSolverId).GetCurSel());
    FillCalculations();
    Combo(kCalculationId).SetCurSel(entry);
    ShowMethodControls(method);
}

void CMergeGeneralPage::ActivatePage(bool current) {
    if (!current) {
        return;
    }
    // The list is rebuilt on each activation and the stored method is then found by its value,
    // since its position can differ from one merge kind to another.
    FillCalculations();
    MergeWizardPage::SelectValue(Combo(kCalculationId), m_definition->GetMethod());
    Name().selectAll();
    Name().setFocus();
}

bool CMergeGeneralPage::CanGoNext() {
    return MergeWizardRules::GeneralCanGoNext(Name().text().toStdString(),
                                              Combo(kMethodId).GetCurSel());
}

// Collects the inputs and returns the verdict of LeaveGeneral unchanged. The calculation is passed
// as its stored value, while the method and the tie solver go as list positions.
bool CMergeGeneralPage::OnLeavePage() {
    return MergeWizardRules::LeaveGeneral(*m_definition, Name().text().toStdString(),
                                          MergeWizardPage::SelectedValue(Combo(kCalculationId)),
                                          Combo(kMethodId).GetCurSel(), Invert().isChecked(),
                                          Combo(kTieSolverId).GetCurSel());
}

std::string CMergeGeneralPage::GetTitle() {
    return CLanguages::CurrentText("lgLabel_Select_Merge_Type");
}

std::string CMergeGeneralPage::GetSubtitle() {
    return CLanguages::CurrentText("lgLabel_Select_Merge_Type_Special");
}
