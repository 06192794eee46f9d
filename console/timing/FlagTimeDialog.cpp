/*
 * Lets the operator adjust the time of one flag row. The constructor registers the dialog template
 * and copies the row's fields; OnInitDialog fills the picker from that copy and notes through a
 * change handler whether the picker was touched. OnOK decides from the copy whether a write is
 * due, then looks up the live row, checks it again and changes it through the comm in one commit.
 */
#include "console/timing/FlagTimeDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/timing/FlagTimeModel.h"
#include "console/ui/ZelDateTimeCtrl.h"
#include "console/ui/ZelStatic.h"
#include "core/comm/RMComm.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"
#include "core/model/DefaultTimeDecimals.h"
#include "core/model/Run.h"
#include "platform/ui/ZResources.h"

namespace {

constexpr const char* kPickerClass = "CZelDateTimeCtrl";
// The decimals of passing times.
constexpr size_t kPassingDecimals = 0;

}  // namespace

unsigned CFlagTimeDialog::RegisterTemplate() {
    CZelDialog::RegisterControlClass(
        kPickerClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            return new CZelDateTimeCtrl(parent);
        });
    using Kind = ZDialogTemplate::Kind;
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.caption = "lgTitle_Adjust_Flag_Time";
    dialog.rect = ZDialogTemplate::At(0, 0, 200, 84);
    // The picker's entry refers to its control by class name, so it has to be the same string as
    // the one registered above with the factory.
    dialog.controls = {
        {kPictureId, Kind::kCustom, "", ZDialogTemplate::At(8, 8, 30, 16), 0, "CZelStatic"},
        {kTextId, Kind::kStatic, "lgLabel_Change_Flag_Time", ZDialogTemplate::At(46, 10, 146, 10)},
        {-1, Kind::kStatic, "lgLabel_Time:", ZDialogTemplate::At(46, 34, 40, 10)},
        {kTimeId, Kind::kCustom, "", ZDialogTemplate::At(88, 32, 80, 14), 0, kPickerClass},
        {IDOK, Kind::kDefaultButton, "lgButton_OK", ZDialogTemplate::At(76, 62, 56, 14)},
        {IDCANCEL, Kind::kButton, "lgButton_Cancel", ZDialogTemplate::At(136, 62, 56, 14)},
    };
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

// RegisterTemplate is static, so it can run here before the base class is built, and the template
// is registered by the time CZelDialog receives its id. A null run is kept as id 0.
CFlagTimeDialog::CFlagTimeDialog(CRun* run, const CRMLapViewRow& row, QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent),
      m_runId(run != nullptr ? run->GetId() : 0),
      m_row(row.GetFields()) {}

CFlagTimeDialog::~CFlagTimeDialog() = default;

CZelDateTimeCtrl& CFlagTimeDialog::Picker() const {
    return *dynamic_cast<CZelDateTimeCtrl*>(GetDlgItem(kTimeId));
}

void CFlagTimeDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    if (auto* picture = dynamic_cast<CZelStatic*>(GetDlgItem(kPictureId))) {
        picture->SetPngImage(FlagTimeModel::PictureId(m_row.flags));
    }
    ConsoleDialogLook::SetStyleFont(GetDlgItem(kTextId), &CZelStyleTable::GetBoldFont);
    CZelDateTimeCtrl& picker = Picker();
    picker.SetDurationFormat(true, true, true, GetDefaultTimeDecimals(kPassingDecimals));
    picker.SetDuration(m_row.passingTime);
    picker.setEnabled(FlagTimeModel::CanEdit(m_row));
    // Set after SetDuration, so that filling the picker is not taken for an edit by the operator.
    picker.SetChangeHandler([this] { m_edited = true; });
}

void CFlagTimeDialog::OnOK() {
    const int64_t time = Picker().GetDuration();
    CRMComm* comm = Comm();
    if (comm != nullptr && FlagTimeModel::ShouldWrite(m_row, m_edited, time)) {
        // The row as it is now: another console may have changed it meanwhile.
        CRMLapView* view = comm->FindLapView(m_runId);
        // The view or the row may be gone since the dialog opened. Nothing is written then, and
        // the dialog closes as usual.
        const CRMLapViewRow* live = view != nullptr ? view->FindRow(m_row.rowId) : nullptr;
        if (live != nullptr && FlagTimeModel::CanEdit(live->GetFields())) {
            if (CRMLapViewRow* changed = comm->ModifyLapViewRow(m_runId, *live)) {
                changed->GetFields().passingTime = time;
                // IsWritten reports the result of this commit, so it stays false when any earlier
                // check ends the attempt.
                m_written = comm->CommitChanges(0, 0);
            }
        }
    }
    CZelDialog::OnOK();
}
