/*
 * Edits the start and stop ids of a range, or enters those of a new one, in a modal dialog.
 * SetRange reads the ids into m_loaded and remembers the range by a key in m_range; OnInitDialog
 * puts the ids into the fields, and OnOK hands their text with the key to RangeEdit::Commit. An
 * empty m_range stands for a new range throughout. SetComm has to precede SetRange, which needs it
 * to find the run.
 */
#include "console/decoders/RangeDialog.h"

#include "console/ui/UTF8Edit.h"
#include "core/comm/CommMessages.h"
#include "core/comm/RMComm.h"
#include "core/model/BaseRange.h"
#include "core/model/Run.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QLabel>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace {

using Kind = ZDialogTemplate::Kind;

// A passing id: up to ten decimal digits; the stop id also takes "-1" (open).
constexpr int kIdLength = 10;

constexpr auto At = &ZDialogTemplate::ControlAt;

}  // namespace

unsigned CRangeDialog::RegisterTemplate() {
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.caption = "lgTitle_New_Modify_Range";
    dialog.rect = ZDialogTemplate::At(0, 0, 220, 104);
    dialog.controls = {
        At(kExplanationId, Kind::kStatic, "lgText_Range_Passing_IDs", 7, 7, 206, 34),
        At(-1, Kind::kStatic, "lgLabel_Start_ID", 7, 47, 60, 8),
        At(kStartId, Kind::kEdit, "", 70, 45, 70, 12),
        At(-1, Kind::kStatic, "lgLabel_Stop_ID", 7, 63, 60, 8),
        At(kStopId, Kind::kEdit, "", 70, 61, 70, 12),
        At(IDOK, Kind::kDefaultButton, "lgButton_OK", 102, 83, 54, 14),
        At(IDCANCEL, Kind::kButton, "lgButton_Cancel", 159, 83, 54, 14),
    };
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CRangeDialog::CRangeDialog(QWidget* parent) : CZelDialog(RegisterTemplate(), parent) {}

void CRangeDialog::SetRange(uint32_t runId, const CBaseRange* range) {
    m_runId = runId;
    m_range.reset();
    CRun* run = m_comm != nullptr ? m_comm->FindRun(runId) : nullptr;
    if (run != nullptr && range != nullptr) {
        m_range = RangeEdit::KeyOf(*run, range);
    }
    // Values are loaded only if a key was obtained; otherwise the dialog starts as for a new
    // range, so the fields and m_range agree.
    m_loaded = RangeEdit::Load(m_range ? range : nullptr);
}

CUTF8Edit& CRangeDialog::Edit(int id) const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(id));
}

void CRangeDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    if (auto* explanation = dynamic_cast<QLabel*>(GetDlgItem(kExplanationId))) {
        explanation->setWordWrap(true);
    }
    CUTF8Edit& start = Edit(kStartId);
    // Ten digits are enough for the largest 32-bit id, 4294967295.
    start.setMaxLength(kIdLength);
    // The validator belongs to the edit and is deleted with it. The stop field gets none, since
    // digits alone would shut out "-1".
    start.setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), &start));
    Edit(kStopId).setMaxLength(kIdLength);
    start.SetWindowTextUtf8(m_loaded.start);
    Edit(kStopId).SetWindowTextUtf8(m_loaded.stop);
}

// Returning without the base call keeps the dialog open. That happens after a refusal, with a
// message, and when the range is gone, without one; m_range is kept in both cases, so the next OK
// tries the same range.
void CRangeDialog::OnOK() {
    if (m_comm == nullptr) {
        CZelDialog::OnOK();
        return;
    }
    const RangeEdit::Values values{Edit(kStartId).GetWindowTextUtf8(),
                                   Edit(kStopId).GetWindowTextUtf8()};
    const RangeEdit::Result result = RangeEdit::Commit(*m_comm, m_runId, m_range, values);
    switch (result.outcome) {
        case RangeEdit::Outcome::kRefused:
            ZServices::MessageBox().Show(this, result.message,
                                         LanguageText("lgTitle_New_Modify_Range"),
                                         MB_OK | MB_ICONERROR);
            return;
        case RangeEdit::Outcome::kGone:
            return;
        case RangeEdit::Outcome::kCommitted:
        case RangeEdit::Outcome::kNoRun:
            m_range.reset();
            CZelDialog::OnOK();
            return;
    }
}

void CRangeDialog::OnCancel() {
    m_range.reset();
    CZelDialog::OnCancel();
}
