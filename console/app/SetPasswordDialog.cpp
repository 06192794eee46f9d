/*
 * Collects the current password, a new one and its confirmation, and hands them with the
 * protection check box to RemotePasswordChoice, which compares and applies them. The dialog itself
 * only enables the boxes and reacts to the outcome. The kernel observer has to be set beforehand
 * for OK to apply anything.
 */
#include "console/app/SetPasswordDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/app/HeaderDialogTemplate.h"
#include "console/app/RemotePasswordChoice.h"
#include "console/ui/UTF8Edit.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Package.h"
#include "platform/ui/ZResources.h"

#include <QCheckBox>

unsigned CSetPasswordDialog::RegisterTemplate() {
    ZDialogTemplate dialog =
        HeaderDialogTemplate::Make(static_cast<int>(kTemplateId), "lgLabel_Specify_Password", 250,
                                   140, kIconId, kTitleId, kSubtitleId);
    using Kind = ZDialogTemplate::Kind;
    // The check box has no text here because its caption contains the product name, which
    // OnInitDialog fills in. The three edits use ES_PASSWORD, so typed characters are masked.
    dialog.controls.insert(
        dialog.controls.end(),
        {
            {kProtectId, Kind::kCheckBox, "", ZDialogTemplate::At(10, 42, 230, 10)},
            {-1, Kind::kStatic, "lgLabel_Current_Password:", ZDialogTemplate::At(10, 60, 100, 10)},
            {kCurrentId, Kind::kEdit, "", ZDialogTemplate::At(115, 58, 125, 12), ES_PASSWORD},
            {-1, Kind::kStatic, "lgLabel_Password:", ZDialogTemplate::At(10, 78, 100, 10)},
            {kPasswordId, Kind::kEdit, "", ZDialogTemplate::At(115, 76, 125, 12), ES_PASSWORD},
            {-1, Kind::kStatic, "lgLabel_Confirm_Password:", ZDialogTemplate::At(10, 96, 100, 10)},
            {kConfirmId, Kind::kEdit, "", ZDialogTemplate::At(115, 94, 125, 12), ES_PASSWORD},
        });
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

// The base constructor must already have created the template's controls, since Protect()
// dereferences its result at once.
CSetPasswordDialog::CSetPasswordDialog(QWidget* parent) : CZelDialog(RegisterTemplate(), parent) {
    connect(&Protect(), &QCheckBox::clicked, this, [this] { OnProtectClicked(); });
}

QCheckBox& CSetPasswordDialog::Protect() const {
    return *dynamic_cast<QCheckBox*>(GetDlgItem(kProtectId));
}

CUTF8Edit& CSetPasswordDialog::Current() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kCurrentId));
}

CUTF8Edit& CSetPasswordDialog::Password() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kPasswordId));
}

CUTF8Edit& CSetPasswordDialog::Confirmation() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kConfirmId));
}

void CSetPasswordDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    const CPackage* package = CPackage::Current();
    const std::string product = package ? package->GetProductName() : std::string();
    // Without a language table the text key itself serves as caption and header.
    const std::string text = CLanguages::Current() ? CLanguages::Current()->GetTextArg(
                                                         "lgLabel_Set_Remote_Password", product)
                                                   : std::string("lgLabel_Set_Remote_Password");
    Protect().setText(QString::fromStdString(text));
    ConsoleDialogLook::SetHeader(*this, HeaderDialogTemplate::kBandId, kIconId, kIcon, kTitleId,
                                 text, kSubtitleId, std::string());
    // The stored password is never shown: the boxes start empty and the protection cleared.
    Protect().setChecked(false);
    for (CUTF8Edit* edit : {&Current(), &Password(), &Confirmation()})
        edit->clear();
    // Qt emits clicked for the operator's clicks but not for setChecked, so the boxes have to be
    // brought in line with the cleared check mark by hand.
    OnProtectClicked();
}

// Only the new password and its confirmation follow the check mark. The current password stays
// editable, because it is needed for removing the protection as well.
void CSetPasswordDialog::OnProtectClicked() {
    const bool protect = Protect().isChecked();
    Password().setEnabled(protect);
    Confirmation().setEnabled(protect);
}

void CSetPasswordDialog::OnOK() {
    // Without a kernel observer OK just closes the dialog, and the typed texts go nowhere.
    if (!m_kernel) {
        CZelDialog::OnOK();
        return;
    }
    const auto outcome = RemotePasswordChoice::Apply(
        Protect().isChecked(), Current().GetWindowTextUtf8(), Password().GetWindowTextUtf8(),
        Confirmation().GetWindowTextUtf8(), *m_kernel);
    // A mismatch is the one outcome that keeps the dialog open, so the operator can correct the
    // texts. Every other outcome closes it without a message from here.
    if (outcome == RemotePasswordChoice::Outcome::kMismatch) {
        MessageBoxUtf8(CLanguages::CurrentText("lgMsgGeneral_Password_Mismatch"),
                       CLanguages::CurrentText("lgLabel_Password"), MB_ICONWARNING);
        return;
    }
    CZelDialog::OnOK();
}
