/*
 * Shows one championship's display options and, on OK, hands the entered values to a
 * DisplayOptionsForm, which decides whether they are stored. SetContext must come before the
 * dialog runs, because OnInitDialog builds the form from the championship and fills the controls
 * from it. OnOK goes the other way: it copies the controls into the form and applies the form to
 * the list and the championship.
 */
#include "console/championship/ChampionshipDisplayDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/app/HeaderDialogTemplate.h"
#include "console/championship/ChampionshipDetailsForm.h"
#include "console/championship/DisplayOptionsForm.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8Edit.h"
#include "core/foundation/Languages.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QCheckBox>

namespace {

using Kind = ZDialogTemplate::Kind;

// The position here is the footer line's index in the form: kFooter2Id stands at 1 and so edits
// Footer(1). Loading and storing both rely on this order.
constexpr int kFooterIds[] = {CChampionshipDisplayDialog::kFooter1Id,
                              CChampionshipDisplayDialog::kFooter2Id,
                              CChampionshipDisplayDialog::kFooter3Id};

constexpr auto At = &ZDialogTemplate::ControlAt;

}  // namespace

// Static because the constructor calls it for the base class's argument, before the object itself
// exists.
unsigned CChampionshipDisplayDialog::RegisterTemplate() {
    ZDialogTemplate dialog = HeaderDialogTemplate::Make(static_cast<int>(kTemplateId),
                                                        "lgLabel_Championship_Display_Options", 390,
                                                        285, kPictureId, kTitleId, kSubtitleId);
    // Group boxes and labels have the id -1 because nothing here looks them up; a control the code
    // must reach needs its own id.
    dialog.controls.insert(
        dialog.controls.end(),
        {
            At(-1, Kind::kGroupBox, "lgLabel_Layout", 10, 50, 370, 45),
            At(-1, Kind::kStatic, "lgLabel_Select_Layout:", 20, 73, 105, 8),
            At(kLayoutId, Kind::kComboBox, "", 130, 70, 220, 14),
            At(-1, Kind::kGroupBox, "lgLabel_Footer_Text", 10, 105, 370, 80),
            At(-1, Kind::kStatic, "lgLabel_ChampionshipFooter1:", 20, 128, 105, 8),
            At(kFooter1Id, Kind::kEdit, "", 130, 125, 220, 14),
            At(-1, Kind::kStatic, "lgLabel_ChampionshipFooter2:", 20, 145, 105, 8),
            At(kFooter2Id, Kind::kEdit, "", 130, 142, 220, 14),
            At(-1, Kind::kStatic, "lgLabel_ChampionshipFooter3:", 20, 162, 105, 8),
            At(kFooter3Id, Kind::kEdit, "", 130, 159, 220, 14),
            At(kApplyToAllId, Kind::kCheckBox, "lgButton_Apply_to_all_championships", 15, 240, 360,
               10),
            At(kBackId, Kind::kButton, "lgButton_Wiz_Back", 212, 265, 54, 14),
        });
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CChampionshipDisplayDialog::CChampionshipDisplayDialog(QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent) {}

// Defined here, where DisplayOptionsForm is a complete type; the header only declares it, and the
// unique_ptr cannot delete an incomplete type.
CChampionshipDisplayDialog::~CChampionshipDisplayDialog() = default;

void CChampionshipDisplayDialog::SetContext(CRMComm* comm, CChampionshipList* list,
                                            Championship::CChampionship* championship) {
    m_comm = comm;
    m_list = list;
    m_championship = championship;
}

void CChampionshipDisplayDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    ConsoleDialogLook::SetHeader(*this, HeaderDialogTemplate::kBandId, kPictureId, kPicture,
                                 kTitleId,
                                 CLanguages::CurrentText("lgLabel_Championship_Display_Options"),
                                 kSubtitleId, CLanguages::CurrentText("lgLabel_Display_Options"));
    if (QWidget* back = GetDlgItem(kBackId)) {
        back->hide();
        back->setEnabled(false);
    }
    // Without a championship no form is made, and OnOK then returns at its first check.
    if (m_championship == nullptr) {
        return;
    }
    m_form = std::make_unique<DisplayOptionsForm>(*m_championship);
    auto& layout = *dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kLayoutId));
    for (const ChampionshipDetailsForm::Choice& choice : ChampionshipDetailsForm::LayoutChoices()) {
        layout.SetItemData(layout.AddStringUtf8(CLanguages::CurrentText(choice.key)), choice.value);
    }
    // The layout value is used as a list position here, while OnOK reads the item data. This holds
    // as long as each entry of LayoutChoices has its own position as its value.
    layout.SetCurSel(m_form->GetLayout());
    for (size_t line = 0; line < std::size(kFooterIds); ++line) {
        auto& edit = *dynamic_cast<CUTF8Edit*>(GetDlgItem(kFooterIds[line]));
        edit.setMaxLength(static_cast<int>(DisplayOptionsForm::kFooterLimit));
        edit.SetWindowTextUtf8(m_form->Footer(line));
    }
}

void CChampionshipDisplayDialog::OnOK() {
    if (m_form == nullptr || m_list == nullptr) {
        return;
    }
    const auto& layout = *dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kLayoutId));
    const int selected = layout.GetCurSel();
    // With nothing selected the index is negative and there is no item data to read, so the form
    // gets kNoLayout.
    m_form->SetLayout(selected < 0 ? DisplayOptionsForm::kNoLayout
                                   : static_cast<int32_t>(layout.GetItemData(selected)));
    for (size_t line = 0; line < std::size(kFooterIds); ++line) {
        m_form->Footer(line) =
            dynamic_cast<CUTF8Edit*>(GetDlgItem(kFooterIds[line]))->GetWindowTextUtf8();
    }
    m_form->SetApplyToAll(dynamic_cast<QCheckBox*>(GetDlgItem(kApplyToAllId))->isChecked());
    const DisplayOptionsForm::Outcome outcome = m_form->Apply(*m_list, *m_championship);
    const std::string caption = CLanguages::CurrentText("lgLabel_Championship_Display_Options");
    // Returning before the base class's OnOK keeps the dialog open, with the operator's entries
    // still in the controls.
    if (!outcome.closed) {
        ZServices::MessageBox().Show(this, outcome.message, caption, MB_OK | MB_ICONWARNING);
        return;
    }
    // The change was accepted here, but some saves did not go out; the operator is warned and the
    // dialog closes all the same.
    if (outcome.notSent > 0) {
        ZServices::MessageBox().Show(this,
                                     CLanguages::CurrentText("lgMsgGeneral_Championship_Not_Saved"),
                                     caption, MB_OK | MB_ICONWARNING);
    }
    CZelDialog::OnOK();
}
