/*
 * Builds a small modal dialog with one name field and keeps the typed text for the caller to read
 * after OK.
 */
#include "console/exchange/ImportCompetitorSaveDialog.h"

#include "console/ui/UTF8Edit.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZTypes.h"

#include <utility>

unsigned CImportCompetitorSaveDialog::RegisterTemplate() {
    using Kind = ZDialogTemplate::Kind;
    constexpr auto At = &ZDialogTemplate::ControlAt;
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.caption = "lgTitle_Save_Template";
    // The edit ends at 50 + 163 = 213 and Cancel at 159 + 54 = 213, leaving a margin of 7 in the
    // width of 220.
    dialog.rect = ZDialogTemplate::At(0, 0, 220, 62);
    dialog.fontFace = "MS Shell Dlg";
    dialog.fontPoints = 8;
    dialog.controls = {
        At(-1, Kind::kStatic, "lgLabel_Name:", 7, 12, 40, 10),
        At(kNameId, Kind::kEdit, "", 50, 10, 163, 14),
        At(IDOK, Kind::kDefaultButton, "lgButton_OK", 104, 40, 54, 14),
        At(IDCANCEL, Kind::kButton, "lgButton_Cancel", 159, 40, 54, 14),
    };
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

// Registration runs while the base's arguments are evaluated, so the template is known before
// CZelDialog receives its id.
CImportCompetitorSaveDialog::CImportCompetitorSaveDialog(QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent) {}

CUTF8Edit& CImportCompetitorSaveDialog::NameEdit() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kNameId));
}

void CImportCompetitorSaveDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    NameEdit().selectAll();
    NameEdit().setFocus();
}

// Copies the text before the base handles OK. Cancel does not pass through here, so m_name then
// stays as it was.
void CImportCompetitorSaveDialog::OnOK() {
    m_name = NameEdit().GetWindowTextUtf8();
    CZelDialog::OnOK();
}
