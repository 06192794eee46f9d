/*
 * Shows the languages in a combo box and passes the operator's pick on when OK is pressed.
 * OnInitDialog fills the box and stores each language's number with its item; OnOK reads that
 * number back. SetKernelObserver has to be called before OK, since without an observer the pick is
 * dropped and the dialog just closes.
 */
#include "console/app/LanguageDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/app/HeaderDialogTemplate.h"
#include "console/app/LanguageChoice.h"
#include "console/ui/UTF8ComboBox.h"
#include "core/foundation/Languages.h"
#include "platform/ui/ZResources.h"

unsigned CLanguageDialog::RegisterTemplate() {
    ZDialogTemplate dialog = HeaderDialogTemplate::Make(
        static_cast<int>(kTemplateId), "Choose Language", 250, 90, kIconId, kTitleId, kSubtitleId);
    dialog.controls.push_back(
        {kComboId, ZDialogTemplate::Kind::kComboBox, "", ZDialogTemplate::At(10, 45, 230, 14)});
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

// The template is registered while the base class's argument is evaluated, so it is already known
// when CZelDialog receives its id.
CLanguageDialog::CLanguageDialog(QWidget* parent) : CZelDialog(RegisterTemplate(), parent) {}

CUTF8ComboBox& CLanguageDialog::Languages() const {
    return *dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kComboId));
}

void CLanguageDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    const std::string title = CLanguages::CurrentText("lgTitle_Select_Language");
    SetWindowTextUtf8(title);
    ConsoleDialogLook::SetHeader(*this, HeaderDialogTemplate::kBandId, kIconId, kIcon, kTitleId,
                                 title, kSubtitleId,
                                 CLanguages::CurrentText("lgLabel_Select_Language"));
    CUTF8ComboBox& box = Languages();
    const CLanguages* languages = CLanguages::Current();
    // Without a translation table the box stays empty, and OnOK sends nothing.
    if (!languages)
        return;
    for (const LanguageChoice::Entry& entry : LanguageChoice::Entries(*languages)) {
        const int index = box.AddStringUtf8(entry.name);
        box.SetItemData(index, entry.number);
        if (entry.number == languages->GetSelectedLanguage())
            box.SetCurSel(index);
    }
}

void CLanguageDialog::OnOK() {
    const CLanguages* languages = CLanguages::Current();
    CUTF8ComboBox& box = Languages();
    // A negative index means that no item is selected, so there is no number to read.
    if (languages && m_kernel && box.GetCurSel() >= 0) {
        LanguageChoice::Apply(static_cast<int>(box.GetItemData(box.GetCurSel())),
                              languages->GetSelectedLanguage(), *m_kernel);
    }
    CZelDialog::OnOK();
}
