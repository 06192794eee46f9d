/*
 * Offers a No/Yes box for the appliance connection, preset from the package's feature list. The
 * dialog only reads the box and asks the restart question; m_choice decides whether that question
 * is needed and whether the dialog may close afterwards. The kernel observer must be set before OK
 * can carry a change through.
 */
#include "console/app/SetKTXConnectionDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/app/HeaderDialogTemplate.h"
#include "console/ui/UTF8ComboBox.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Package.h"
#include "platform/ui/ZResources.h"

namespace {

// With no package loaded the connection counts as off, so the box starts at No.
bool ApplianceConnectionEnabled() {
    const CPackage* package = CPackage::Current();
    return package && package->IsFeatureEnabled(CSetKTXConnectionDialog::kApplianceFeature);
}

}  // namespace

unsigned CSetKTXConnectionDialog::RegisterTemplate() {
    ZDialogTemplate dialog = HeaderDialogTemplate::Make(static_cast<int>(kTemplateId),
                                                        "lgTitle_Specify_Decoder_Connection", 250,
                                                        90, kIconId, kTitleId, kSubtitleId);
    using Kind = ZDialogTemplate::Kind;
    // The label gets -1 because nothing looks it up later, while the box needs a real id for
    // Choice().
    dialog.controls.push_back(
        {-1, Kind::kStatic, "lgLabel_KTX_Connection:", ZDialogTemplate::At(10, 47, 140, 10)});
    dialog.controls.push_back(
        {kComboId, Kind::kComboBox, "", ZDialogTemplate::At(155, 45, 85, 14)});
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

// The feature is read once, here. Later changes to the package do not alter the state the
// operator's choice is compared with.
CSetKTXConnectionDialog::CSetKTXConnectionDialog(QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent), m_choice(ApplianceConnectionEnabled()) {}

// The result is dereferenced unchecked, so the template must keep a combo box under this id.
CUTF8ComboBox& CSetKTXConnectionDialog::Choice() const {
    return *dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kComboId));
}

void CSetKTXConnectionDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    const CPackage* package = CPackage::Current();
    const std::string product = package ? package->GetProductName() : std::string();
    const std::string title = CLanguages::Current() ? CLanguages::Current()->GetTextArg(
                                                          "lgLabel_Set_KTX_Connection", product)
                                                    : std::string("lgLabel_Set_KTX_Connection");
    ConsoleDialogLook::SetHeader(*this, HeaderDialogTemplate::kBandId, kIconId, kIcon, kTitleId,
                                 title, kSubtitleId, std::string());
    CUTF8ComboBox& box = Choice();
    // The order matters: No must be index 0 and Yes index 1, because the preselection below and
    // the test in OnOK work with positions, not with the item data.
    box.SetItemData(box.AddStringUtf8(CLanguages::CurrentText("lgCombo_No")), 0);
    box.SetItemData(box.AddStringUtf8(CLanguages::CurrentText("lgCombo_Yes")), 1);
    box.SetCurSel(m_choice.GetCurrent() ? 1 : 0);
}

void CSetKTXConnectionDialog::OnOK() {
    // Anything but index 1, including no selection, counts as No.
    const bool chosen = Choice().GetCurSel() == 1;
    if (m_choice.OnOK(chosen) == ApplianceConnectionChoice::Step::kClose) {
        CZelDialog::OnOK();
        return;
    }
    const int answer = MessageBoxUtf8(
        CLanguages::CurrentText("lgMsgGeneral_Restart_Program_to_Apply_Changes"),
        CLanguages::CurrentText("lgTitle_Confirm_Restart_Program"), MB_YESNO | MB_ICONWARNING);
    // The answer is passed on even when it is No, and the return value alone decides about
    // closing. On false the dialog stays open with the box as chosen.
    if (m_kernel && m_choice.OnRestartAnswer(answer == IDYES, chosen, *m_kernel))
        CZelDialog::OnOK();
}
