/*
 * Edits a run record through a dialog whose layout is registered in code. OnInitDialog fills the
 * controls from RunEdit::Load, and OnOK reads them back and hands them to RunEdit::Commit, whose
 * answer decides whether the dialog closes. The client and run id must be set before the dialog is
 * shown, because the run is looked up during initialisation.
 */
#include "console/decoders/DMRunDialog.h"

#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8Edit.h"
#include "core/comm/CommMessages.h"
#include "core/comm/RMComm.h"
#include "core/model/Run.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

namespace {

using Kind = ZDialogTemplate::Kind;

constexpr int kNameLength = 30;
// Eight hexadecimal digits, with room for "0x".
constexpr int kEventIdLength = 10;
constexpr int kPreambleLength = 4;

constexpr auto At = &ZDialogTemplate::ControlAt;

}  // namespace

unsigned CDMRunDialog::RegisterTemplate() {
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.caption = "lgTitle_Run_Properties";
    dialog.rect = ZDialogTemplate::At(0, 0, 200, 118);
    // Labels have id -1 because they are not looked up later. Fields start at x 80, and the widest
    // ends at 80 + 113 = 193, where Cancel also ends (139 + 54), leaving a margin of 7 in the
    // width of 200.
    dialog.controls = {
        At(-1, Kind::kStatic, "lgLabel_Name:", 7, 9, 70, 8),
        At(kNameId, Kind::kEdit, "", 80, 7, 113, 12),
        At(-1, Kind::kStatic, "lgLabel_Event_ID_Hex:", 7, 25, 70, 8),
        At(kEventId, Kind::kEdit, "", 80, 23, 60, 12),
        At(-1, Kind::kStatic, "lgLabel_State:", 7, 41, 70, 8),
        At(kStateId, Kind::kComboBox, "", 80, 39, 60, 14),
        At(-1, Kind::kStatic, "lgLabel_Preamble:", 7, 58, 70, 8),
        At(kPreambleId, Kind::kEdit, "", 80, 56, 40, 12),
        At(-1, Kind::kStatic, "lgLabel_Deleted:", 7, 74, 70, 8),
        At(kDeletedId, Kind::kComboBox, "", 80, 72, 40, 14),
        At(IDOK, Kind::kDefaultButton, "lgButton_OK", 82, 97, 54, 14),
        At(IDCANCEL, Kind::kButton, "lgButton_Cancel", 139, 97, 54, 14),
    };
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

// The template must be registered before the base class receives its id, so the registration is
// static and runs while the base's argument is evaluated.
CDMRunDialog::CDMRunDialog(QWidget* parent) : CZelDialog(RegisterTemplate(), parent) {}

CUTF8Edit& CDMRunDialog::Edit(int id) const {
    // The id must be that of an edit control (name, event id or preamble), as the cast yields null
    // for other controls.
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(id));
}

CUTF8ComboBox& CDMRunDialog::Combo(int id) const {
    // The id must be that of the state or the deleted combo box.
    return *dynamic_cast<CUTF8ComboBox*>(GetDlgItem(id));
}

void CDMRunDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    Edit(kNameId).setMaxLength(kNameLength);
    Edit(kNameId).setReadOnly(true);
    Edit(kEventId).setMaxLength(kEventIdLength);
    Edit(kPreambleId).setMaxLength(kPreambleLength);
    // In RunEdit::State order.
    for (const char* key : {"lgCombo_None", "lgCombo_Running", "lgCombo_Stopped"}) {
        // The list position is the state's value: SetCurSel below and GetCurSel in OnOK use it
        // without translation.
        Combo(kStateId).AddStringUtf8(LanguageText(key));
    }
    for (const char* key : {"lgCombo_No", "lgCombo_Yes"}) {
        // No is at 0 and Yes at 1, which OnOK relies on when it compares with 1.
        Combo(kDeletedId).AddStringUtf8(LanguageText(key));
    }
    // The run stays null for a new run or without a client, and RunEdit::Load is then given null.
    const CRun* run = m_comm != nullptr && m_runId != kNewRun ? m_comm->FindRun(m_runId) : nullptr;
    const RunEdit::Values values = RunEdit::Load(run);
    Edit(kNameId).SetWindowTextUtf8(values.name);
    Edit(kEventId).SetWindowTextUtf8(values.eventId);
    Combo(kStateId).SetCurSel(values.state);
    Combo(kDeletedId).SetCurSel(values.deleted ? 1 : 0);
    Edit(kPreambleId).SetWindowTextUtf8(values.preamble);
}

void CDMRunDialog::OnOK() {
    if (m_comm == nullptr) {
        // Without a client there is nothing to write to, so OK simply closes the dialog.
        CZelDialog::OnOK();
        return;
    }
    RunEdit::Values values;
    values.name = Edit(kNameId).GetWindowTextUtf8();
    values.eventId = Edit(kEventId).GetWindowTextUtf8();
    values.state = Combo(kStateId).GetCurSel();
    values.deleted = Combo(kDeletedId).GetCurSel() == 1;
    values.preamble = Edit(kPreambleId).GetWindowTextUtf8();
    // An empty string means the change was accepted; otherwise it is the message to show.
    const std::string refusal = RunEdit::Commit(*m_comm, m_runId, values);
    if (!refusal.empty()) {
        ZServices::MessageBox().Show(this, refusal, LanguageText("lgTitle_Run_Properties"),
                                     MB_OK | MB_ICONERROR);
        GetDlgItem(kEventId)->setFocus();
        // Returning before the base class's OnOK keeps the dialog open with the entries as typed,
        // and the focus is on the event id for correction.
        return;
    }
    CZelDialog::OnOK();
}
