/*
 * Shows six rows of transponder and driver name fields and moves their contents to and from
 * m_rows. The constructor registers the template, OnInitDialog copies the rows into the fields,
 * and both ways of closing copy the fields back through ReadControls. The owner therefore fills
 * Rows() and calls SetData before DoModal, and reads Rows() afterwards.
 */
#include "console/events/DriverIDDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/app/HeaderDialogTemplate.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8Static.h"
#include "core/foundation/Languages.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZTypes.h"

#include <string>

namespace {

using Kind = ZDialogTemplate::Kind;
constexpr int kWidth = 260;
constexpr int kRowTop = 44;
constexpr int kRowHeight = 18;
// 44 + 6 * 18 + 28 = 180: the rows end at 152, and the last 28 units hold the Close button, which
// starts at 160.
constexpr int kHeight = kRowTop + DriverIdRows::kRows * kRowHeight + 28;
// One key per row: with a larger kRows the missing entries would be null pointers, with a smaller
// one this would not compile.
constexpr const char* kTransponderKeys[DriverIdRows::kRows] = {
    "lgLabel_Transponder",    "lgLabel_2ndTransponder", "lgLabel_3thTransponder",
    "lgLabel_4thTransponder", "lgLabel_5thTransponder", "lgLabel_6thTransponder"};

}  // namespace

unsigned CDriverIDDialog::RegisterTemplate() {
    ZDialogTemplate dialog =
        HeaderDialogTemplate::Make(static_cast<int>(kTemplateId), "lgTitle_Driver_ID_Editor",
                                   kWidth, kHeight, kPictureId, kTitleId, kSubtitleId);
    // One button, Close, which closes as OK does; Escape keeps what was typed as well.
    HeaderDialogTemplate::KeepCloseButton(dialog, IDOK,
                                          ZDialogTemplate::At(kWidth - 60, kHeight - 20, 54, 14));
    for (int row = 0; row < DriverIdRows::kRows; ++row) {
        const int y = kRowTop + row * kRowHeight;
        // A control's id is its column's base plus the row, so the transponder fields are 11150 to
        // 11155. The bases lie ten apart; more than ten rows would make ids collide.
        dialog.controls.push_back(ZDialogTemplate::ControlAt(
            kTransponderLabelId + row, Kind::kStatic, kTransponderKeys[row], 7, y + 2, 62, 9));
        dialog.controls.push_back(
            ZDialogTemplate::ControlAt(kTransponderId + row, Kind::kEdit, "", 70, y, 56, 13));
        dialog.controls.push_back(
            ZDialogTemplate::ControlAt(kDriverLabelId + row, Kind::kStatic, "", 134, y + 2, 36, 9));
        dialog.controls.push_back(
            ZDialogTemplate::ControlAt(kNameId + row, Kind::kEdit, "", 172, y, 81, 13));
    }
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

// The template is registered while the base class's argument is evaluated, so it exists before
// CZelDialog receives its id. RegisterTemplate is static because no dialog object is usable at
// that point.
CDriverIDDialog::CDriverIDDialog(QWidget* parent) : CZelDialog(RegisterTemplate(), parent) {}

CDriverIDDialog::~CDriverIDDialog() = default;

void CDriverIDDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    ConsoleDialogLook::SetHeader(*this, HeaderDialogTemplate::kBandId, kPictureId, kHeaderPicture,
                                 kTitleId, CLanguages::CurrentText("lgTitle_Driver_ID_Editor"),
                                 kSubtitleId,
                                 CLanguages::CurrentText("lgLabel_Specify_Transponders"));
    const std::string driver = CLanguages::CurrentText("lgHeader_Driver");
    for (int row = 0; row < DriverIdRows::kRows; ++row) {
        auto* code = dynamic_cast<CUTF8Edit*>(GetDlgItem(kTransponderId + row));
        auto* name = dynamic_cast<CUTF8Edit*>(GetDlgItem(kNameId + row));
        auto* label = dynamic_cast<CUTF8Static*>(GetDlgItem(kDriverLabelId + row));
        code->setMaxLength(kTransponderLimit);
        name->setMaxLength(kNameLimit);
        // Rows count from 0, the labels from 1.
        label->SetWindowTextUtf8(driver + " " + std::to_string(row + 1));
        // A code is shown as its code, never as a translation's short number.
        code->SetWindowTextUtf8(DriverIdRows::CodeText(m_rows.GetTransponder(row)));
        name->SetWindowTextUtf8(m_rows.GetDriverName(row));
    }
}

void CDriverIDDialog::ReadControls() {
    for (int row = 0; row < DriverIdRows::kRows; ++row) {
        auto* code = dynamic_cast<CUTF8Edit*>(GetDlgItem(kTransponderId + row));
        auto* name = dynamic_cast<CUTF8Edit*>(GetDlgItem(kNameId + row));
        // A missing field ends the reading; this row and those after it keep their earlier values.
        if (code == nullptr || name == nullptr) {
            return;
        }
        const std::string text = code->GetWindowTextUtf8();
        // Without a comm there is nothing to look a code up in and the row gets 0, so SetData has
        // to come before the dialog closes.
        m_rows.SetTransponder(row, m_comm != nullptr ? DriverIdRows::ReadCode(*m_comm, text) : 0);
        m_rows.SetDriverName(row, name->GetWindowTextUtf8());
    }
}

void CDriverIDDialog::OnOK() {
    // The fields are read before EndDialog, so the rows are up to date when DoModal returns.
    ReadControls();
    EndDialog(IDOK);
}

void CDriverIDDialog::OnCancel() {
    // Same reading as in OnOK; only the result differs, so IDCANCEL does not mean that the rows
    // are unchanged.
    ReadControls();
    EndDialog(IDCANCEL);
}
