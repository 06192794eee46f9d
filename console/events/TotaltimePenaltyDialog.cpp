/*
 * Asks for one signed duration and, on OK, hands it with the run and the chosen competitors to
 * PenaltiesListModel, which applies it. The constructor only stores its arguments and registers
 * the layout; the picker is set up when the window opens and read when OK is pressed.
 */
#include "console/events/TotaltimePenaltyDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/app/HeaderDialogTemplate.h"
#include "console/events/PenaltiesListModel.h"
#include "console/events/RunPageControls.h"
#include "console/ui/ZelDateTimeCtrl.h"
#include "core/foundation/Languages.h"
#include "platform/ui/ZResources.h"

#include <utility>

namespace {

// Penalties are entered to a thousandth of a second.
constexpr int kTimeDecimals = 3;

}  // namespace

unsigned CTotaltimePenaltyDialog::RegisterTemplate() {
    // Done first because the penalty field below names a window class that belongs to
    // RunPageControls.
    RunPageControls::Register();
    using Kind = ZDialogTemplate::Kind;
    constexpr auto At = &ZDialogTemplate::ControlAt;
    ZDialogTemplate dialog =
        HeaderDialogTemplate::Make(static_cast<int>(kTemplateId), "lgTitle_TotaltimePenalty", 230,
                                   100, kPictureId, kTitleId, kSubtitleId);
    dialog.controls.push_back(At(-1, Kind::kGroupBox, "lgLabel_General", 6, 38, 218, 34));
    dialog.controls.push_back(At(-1, Kind::kStatic, "lgLabel_Totaltime_Penalty:", 14, 52, 100, 10));
    dialog.controls.push_back({kPenaltyId, Kind::kCustom, "", ZDialogTemplate::At(120, 50, 90, 14),
                               0, RunPageControls::kDurationClass});
    // The template is moved away here, so further controls must be added above this line. The
    // returned id lets the constructor register and pass the template to its base in one
    // expression.
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CTotaltimePenaltyDialog::CTotaltimePenaltyDialog(CRMComm* comm, uint32_t runId,
                                                 std::vector<uint32_t> competitorIds,
                                                 QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent),
      m_comm(comm),
      m_runId(runId),
      m_competitorIds(std::move(competitorIds)) {}

CTotaltimePenaltyDialog::~CTotaltimePenaltyDialog() = default;

// Both base classes are served by this one override; without the qualified name the call would
// come straight back here.
int CTotaltimePenaltyDialog::DoModal() {
    return CZelDialog::DoModal();
}

CZelDateTimeCtrl& CTotaltimePenaltyDialog::PenaltyPicker() const {
    return *dynamic_cast<CZelDateTimeCtrl*>(GetDlgItem(kPenaltyId));
}

void CTotaltimePenaltyDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    ConsoleDialogLook::SetHeader(*this, HeaderDialogTemplate::kBandId, kPictureId, kPicture,
                                 kTitleId, CLanguages::CurrentText("lgTitle_TotaltimePenalty"),
                                 kSubtitleId, "");
    CZelDateTimeCtrl& picker = PenaltyPicker();
    // The format and the permission for negative values are in place before the starting value is
    // set.
    picker.SetDurationFormat(true, true, true, kTimeDecimals);
    // A negative penalty is a time credit.
    picker.SetAllowNegative(true);
    picker.SetDuration(0);
}

void CTotaltimePenaltyDialog::OnOK() {
    // Without a comm, OK simply closes the window. A duration of zero is passed on like any other,
    // since it is not filtered here.
    if (m_comm != nullptr) {
        PenaltiesListModel::AddTotalTimePenalty(*m_comm, m_runId, m_competitorIds,
                                                PenaltyPicker().GetDuration());
    }
    CZelDialog::OnOK();
}
