/*
 * Closes the full merge wizard: it offers to calculate the result, saves the definition and notes
 * whether another merge is wanted. Each activation proposes the calculate tick from the sources
 * chosen so far. OnLeavePage commits first and records the wish for another merge afterwards, in
 * the definition, where the dialog reads it once the wizard is done.
 */
#include "console/championship/MergeFinishPage.h"

#include "console/app/WizardFrameDialog.h"
#include "console/championship/MergeDefinition.h"
#include "console/championship/MergeWizardPage.h"
#include "console/championship/MergeWizardRules.h"
#include "core/foundation/Languages.h"
#include "platform/ui/ZResources.h"

#include <QCheckBox>
#include <QRadioButton>

#include <utility>
#include <vector>

unsigned CMergeFinishPage::RegisterTemplate() {
    ZDialogTemplate page = CWizardFrameDialog::PageTemplate(kTemplateId);
    using Kind = ZDialogTemplate::Kind;
    constexpr auto At = &ZDialogTemplate::ControlAt;
    page.controls = {
        At(kAnotherId, Kind::kRadioButton, "lgButton_Start_New_Merge_Wizard", 20, 20, 330, 12),
        At(-1, Kind::kStatic, "lgButton_Start_New_Merge_Wizard_Special", 34, 34, 316, 20),
        At(kFinishedId, Kind::kRadioButton, "lgButton_Finished_Merge_Wizard", 20, 62, 330, 12),
        At(kCalculateId, Kind::kCheckBox, "lgButton_Calculate_Merged_Result", 20, 100, 330, 12),
    };
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

CMergeFinishPage::CMergeFinishPage(CRMComm* comm, Championship::CMergeDefinition* definition,
                                   QWidget* parent)
    : CZelWizardPageCallback(RegisterTemplate(), parent), m_comm(comm), m_definition(definition) {}

// Serves both radio buttons; the id must be kAnotherId or kFinishedId, since the cast is
// dereferenced unchecked.
QRadioButton& CMergeFinishPage::Radio(int id) const {
    return *dynamic_cast<QRadioButton*>(GetDlgItem(id));
}

QCheckBox& CMergeFinishPage::Calculate() const {
    return *dynamic_cast<QCheckBox*>(GetDlgItem(kCalculateId));
}

void CMergeFinishPage::OnInitDialog() {
    CZelWizardPageCallback::OnInitDialog();
    for (const int id : {kAnotherId, kFinishedId}) {
        QFont font = Radio(id).font();
        font.setBold(true);
        Radio(id).setFont(font);
    }
    // Set once at initialisation and not in ActivatePage, so the operator's choice survives going
    // back and returning.
    Radio(kFinishedId).setChecked(true);
}

void CMergeFinishPage::ActivatePage(bool current) {
    if (!current) {
        return;
    }
    // Rebuilt on each activation because the sources may have changed on an earlier page. The
    // proposed tick therefore replaces one the operator set on a previous visit.
    std::vector<MergeWizardRules::Source> sources;
    for (size_t i = 0; i < m_definition->GetResultCount(); ++i) {
        sources.push_back(MergeWizardPage::SourceOf(m_comm, m_definition->GetResult(i)->GetId()));
    }
    Calculate().setChecked(MergeWizardRules::CalculateByDefault(sources));
}

bool CMergeFinishPage::OnLeavePage() {
    // Nothing committed (the operator kept another console's change) keeps the page.
    if (!m_definition->Save(Calculate().isChecked(), m_definition->GetLive())) {
        return false;
    }
    // Reached after a successful save, so a refused one leaves the request as it was. The value is
    // not part of the stored merge, which is why it can follow Save; the dialog's IsAgainRequested
    // reports any non-zero value as true.
    m_definition->SetCreateAnother(Radio(kAnotherId).isChecked() ? 1 : 0);
    return true;
}

std::string CMergeFinishPage::GetTitle() {
    return CLanguages::CurrentText("lgLabel_Finish_Merge");
}

std::string CMergeFinishPage::GetSubtitle() {
    // A merge id of -1 means the merge has no record yet and selects the text for a new merge; any
    // other id selects the one for a modification.
    return CLanguages::CurrentText(m_definition->GetMergeId() ==
                                           Championship::CMergeDefinition::kNewMerge
                                       ? "lgLabel_Finish_Merge_Special"
                                       : "lgLabel_Finish_Merge_Special_Modify");
}
