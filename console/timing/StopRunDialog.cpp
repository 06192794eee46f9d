/*
 * Asks whether a run is to be stopped and works out which run, if any, is to follow; it stops and
 * starts nothing itself. OnInitDialog finds the run by its id, fills the combo with the event's
 * runs and preselects the following one. OnOK leaves the decisions to StopRunModel and keeps the
 * answer in m_nextRunId for the caller to read once the dialog has closed.
 */
#include "console/timing/StopRunDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/controls/RMRunComboBox.h"
#include "console/timing/StopRunModel.h"
#include "console/ui/ZProfile.h"
#include "console/ui/ZelStatic.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/Run.h"
#include "core/model/event.h"
#include "platform/ui/ZResources.h"

#include <QCheckBox>
#include <QLabel>

#include <vector>

namespace {

constexpr const char* kProfileSection = "Dozeze";
constexpr const char* kSelectNextEntry = "SelectNext";
constexpr const char* kShowScheduleEntry = "ShowSchedule";
constexpr const char* kComboClass = "CRMRunComboBox";

int ProfileInt(const char* entry, int defaultValue) {
    ZProfile* profile = ZProfile::Current();
    return profile != nullptr ? profile->GetProfileInt(kProfileSection, entry, defaultValue)
                              : defaultValue;
}

}  // namespace

unsigned CStopRunDialog::RegisterTemplate() {
    CZelDialog::RegisterControlClass(
        kComboClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            return new CRMRunComboBox(parent);
        });
    using Kind = ZDialogTemplate::Kind;
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.caption = "lgTitle_Confirm_Stop_Run";
    dialog.rect = ZDialogTemplate::At(0, 0, 270, 104);
    dialog.controls = {
        {kPictureId, Kind::kCustom, "", ZDialogTemplate::At(8, 10, 30, 16), 0, "CZelStatic"},
        {kTextId, Kind::kStatic, "", ZDialogTemplate::At(46, 8, 216, 26)},
        {kSelectNextId, Kind::kCheckBox, "lgButton_Select_Next_Run",
         ZDialogTemplate::At(46, 40, 216, 10)},
        {kRunComboId, Kind::kCustom, "", ZDialogTemplate::At(58, 54, 204, 14), 0, kComboClass},
        {IDOK, Kind::kDefaultButton, "lgButton_OK", ZDialogTemplate::At(146, 82, 56, 14)},
        {IDCANCEL, Kind::kButton, "lgButton_Cancel", ZDialogTemplate::At(206, 82, 56, 14)},
    };
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CStopRunDialog::CStopRunDialog(CRMComm* comm, CRun* run, QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent),
      m_comm(comm),
      m_runId(run != nullptr ? run->GetId() : 0) {}

CStopRunDialog::~CStopRunDialog() = default;

QCheckBox& CStopRunDialog::SelectNext() const {
    return *dynamic_cast<QCheckBox*>(GetDlgItem(kSelectNextId));
}

CRMRunComboBox& CStopRunDialog::RunCombo() const {
    return *dynamic_cast<CRMRunComboBox*>(GetDlgItem(kRunComboId));
}

void CStopRunDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    if (auto* picture = dynamic_cast<CZelStatic*>(GetDlgItem(kPictureId))) {
        picture->SetPngImage(kStopPicture);
    }
    // Looked up again by id, as the run may have gone since the constructor. Without it the
    // message gets an empty name and the combo is not filled here.
    CRun* run = m_comm != nullptr ? m_comm->FindRun(m_runId) : nullptr;
    auto* text = dynamic_cast<QLabel*>(GetDlgItem(kTextId));
    text->setWordWrap(true);
    ConsoleDialogLook::SetStyleFont(text, &CZelStyleTable::GetBoldFont);
    if (const CLanguages* languages = CLanguages::Current()) {
        text->setText(QString::fromStdString(languages->GetTextArg(
            "lgMsgGeneral_Stop_Timing_Of_Run", run != nullptr ? run->GetRunName() : "")));
    }

    QCheckBox& selectNext = SelectNext();
    selectNext.setChecked(ProfileInt(kSelectNextEntry, 0) != 0);
    CRMRunComboBox& combo = RunCombo();
    // The box's enabling follows the check box, not its content.
    combo.SetEnableOnContent(false);
    if (m_comm != nullptr && run != nullptr) {
        combo.SetData(m_comm->GetDataStore(), 0);
        combo.SetEvent(m_comm->GetTopEvent(m_comm->FindEvent(run->GetEventId())));
        combo.SetShowSchedule(ProfileInt(kShowScheduleEntry, 1) != 0);
        // Only a first selection: further down it gives way to the next run, or the list is
        // emptied.
        combo.SelectRun(run);
    }
    // Copied out so that StopRunModel can search without a widget. Its result is an index into
    // this copy, negative when no run follows.
    std::vector<int64_t> entries;
    for (int i = 0; i < combo.count(); ++i) {
        entries.push_back(combo.GetItemData(i));
    }
    const int next = StopRunModel::NextRunEntry(entries, m_runId);
    if (next < 0) {
        // The last run of the event: nothing to start after it, and nothing to choose.
        combo.SetEvent(nullptr);
        combo.setEnabled(false);
        // Disabling leaves the tick in place, which is why OnOK also asks whether the box is
        // enabled.
        selectNext.setEnabled(false);
    } else {
        combo.SelectRun(m_comm->FindRun(static_cast<uint32_t>(entries[next])));
        // Set by hand, since the tick was restored before toggled is connected below.
        combo.setEnabled(selectNext.isChecked());
        selectNext.setEnabled(true);
    }
    connect(&selectNext, &QCheckBox::toggled, this, [this](bool on) { RunCombo().setEnabled(on); });
}

void CStopRunDialog::OnOK() {
    const bool ticked = SelectNext().isEnabled() && SelectNext().isChecked();
    CRMRunComboBox& combo = RunCombo();
    if (StopRunModel::OnOk(ticked, combo.currentIndex(), combo.count()) ==
        StopRunModel::OkAction::kOpenList) {
        // The dialog stays open with the list dropped down, so the operator can pick a run and
        // press OK again; nothing has been stored yet.
        combo.showPopup();
        return;
    }
    uint32_t chosen = StopRunModel::kNoRun;
    uint32_t chosenFlags = 0;
    if (ticked && combo.currentIndex() >= 0) {
        const int64_t data = combo.GetItemData(combo.currentIndex());
        // An entry whose data is not above 0 names no run, and a run may have gone since the list
        // was filled. Either way chosen stays kNoRun.
        if (CRun* run = m_comm != nullptr && data > 0 ? m_comm->FindRun(static_cast<uint32_t>(data))
                                                      : nullptr) {
            chosen = run->GetId();
            chosenFlags = run->GetFlags();
        }
    }
    m_nextRunId = StopRunModel::NextRun(ticked, chosen, chosenFlags, m_runId);
    // The tick itself is stored, not the value used above. With a stored 1 and the last run of the
    // event, the box is ticked but disabled: no next run is taken, yet 1 is written back, so the
    // preference lasts.
    if (ZProfile* profile = ZProfile::Current()) {
        profile->WriteProfileInt(kProfileSection, kSelectNextEntry,
                                 SelectNext().isChecked() ? 1 : 0);
    }
    // Comes last, so that m_nextRunId is set before the base class ends the dialog.
    CZelDialog::OnOK();
}
