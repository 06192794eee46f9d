/*
 * Offers passings held by the decoders for restoring into the current run. The model does the
 * selecting and restoring; the dialog supplies it with the store's passings, timeline names and
 * the time, and shows its rows in a list. Each change follows the same path: update the model,
 * reload the list, then set the restore button by the selection. The dialog opens through
 * ShowRestore, called directly or by a one-shot timer that a notice of historical passings starts.
 * OK restores the selected rows, Cancel restores none, and both write a log line and hide the
 * dialog.
 */
#include "console/setup/RestoreDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/app/HeaderDialogTemplate.h"
#include "console/setup/RestorePassingsListCtrl.h"
#include "console/ui/UTF8ComboBox.h"
#include "core/comm/DMComm.h"
#include "core/comm/Data.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/foundation/TimeTexts.h"
#include "core/kernel/BaseModule.h"
#include "core/model/BasePassing.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrack.h"
#include "core/model/Run.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTimer>

namespace {

using Kind = ZDialogTemplate::Kind;
constexpr char kListClass[] = "CRestorePassingsListCtrl";
constexpr int kWidth = 420;
constexpr int kHeight = 250;
constexpr auto At = &ZDialogTemplate::ControlAt;

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

}  // namespace

unsigned CRestoreDialog::RegisterTemplate() {
    CZelDialog::RegisterControlClass(kListClass,
                                     [](const ZDialogTemplate::Control&, QWidget* parent) {
                                         return new CRestorePassingsListCtrl(parent);
                                     });
    ZDialogTemplate dialog =
        HeaderDialogTemplate::Make(static_cast<int>(kTemplateId), "lgTitle_Restore_Passings",
                                   kWidth, kHeight, kPictureId, kTitleId, kInfoId);
    // The standard header template already has an OK button, so it is relabelled and moved instead
    // of adding another. With a width of 420 and a height of 250 it starts at (272, 230).
    for (ZDialogTemplate::Control& control : dialog.controls) {
        if (control.id == IDOK) {
            control.text = "lgTitle_Restore_Passings";
            control.rect = ZDialogTemplate::At(kWidth - 148, kHeight - 20, 84, 14);
        }
    }
    dialog.controls.insert(
        dialog.controls.end(),
        {
            At(kPeriodLabelId, Kind::kStatic, "lgLabel_Select_Passings_to_Restore:", 7, 44, 150,
               10),
            At(kPeriodId, Kind::kComboBox, "", 160, 42, 100, 14),
            {kListId, Kind::kCustom, "", ZDialogTemplate::At(7, 60, kWidth - 14, kHeight - 108), 0,
             kListClass},
            At(kSelectAllId, Kind::kButton, "lgButton_Select_All", 7, kHeight - 44, 70, 14),
            At(kDeselectAllId, Kind::kButton, "lgButton_Deselect_All", 81, kHeight - 44, 70, 14),
            At(kHelpId, Kind::kButton, "lgMenu_Help", 7, kHeight - 20, 54, 14),
        });
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CRestoreDialog::CRestoreDialog(CBaseModule* main, CDMComm& decoders, CRMComm& store,
                               QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent),
      m_main(main),
      m_decoders(decoders),
      m_store(store),
      m_model(
          [this](const RestorePassingsModel::KnownVisitor& visit) {
              // Hands the model each passing in the store. The walk's position is kept by the
              // store and not here, so the visitor must not start another walk over the passings.
              CData& data = m_store.GetStore();
              for (CBasePassing* p = data.GetFirstPassing(); p != nullptr;
                   p = data.GetNextPassing()) {
                  visit(*p);
              }
          },
          [this](uint32_t timelineId) -> std::string {
              // The run is looked up on each call because the current run can change while the
              // dialog lives. With no run, no track or no matching timeline the name is empty.
              CRun* run = m_store.GetCurrentRun();
              CBaseTrack* track = run != nullptr ? run->GetTrack() : nullptr;
              if (track == nullptr) {
                  return {};
              }
              CObjectVector<CBaseTimeline>& timelines = track->GetTimelines();
              for (size_t i = 0; i < timelines.GetCount(); ++i) {
                  if (timelines.GetAt(i)->GetId() == timelineId) {
                      return timelines.GetAt(i)->GetName();
                  }
              }
              return {};
          }),
      m_clock([] { return GetCurrentTimeUs(); }) {
    setModal(false);
    // It shows itself over the operator's work: it must not take the keyboard from it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Single shot: one notice leads to one showing, and the timer rests until it is started again.
    m_autoShow = new QTimer(this);
    m_autoShow->setSingleShot(true);
    m_autoShow->setInterval(RestorePassingsModel::kAutoShowMs);
    connect(m_autoShow, &QTimer::timeout, this, [this] { OnAutoShow(); });
}

CRestoreDialog::~CRestoreDialog() {
    // Ends the observing begun in OnInitDialog, so that the decoders do not notify a dialog that
    // is gone.
    DetachComm(&m_decoders);
}

CRestorePassingsListCtrl& CRestoreDialog::List() const {
    // Needs the dialog's controls, so the entry points that may come first call InitDialog before
    // they use the list.
    return *dynamic_cast<CRestorePassingsListCtrl*>(GetDlgItem(kListId));
}

void CRestoreDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    ConsoleDialogLook::SetHeader(*this, HeaderDialogTemplate::kBandId, kPictureId, kHeaderPicture,
                                 kTitleId, Text("lgTitle_Restore_Passings"), kInfoId,
                                 Text("lglabel_Restore_Passings_Info_J6"));
    // The note is longer than the header is wide.
    if (auto* info = dynamic_cast<QLabel*>(GetDlgItem(kInfoId))) {
        info->setWordWrap(true);
    }
    List().Init(&m_model);
    if (auto* combo = dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kPeriodId))) {
        // The combo's index is later passed to SetPeriod as the index into Periods(), so the
        // entries must stay in the order of that table.
        for (const RestorePassingsModel::Period& period : RestorePassingsModel::Periods()) {
            const int index = combo->AddStringUtf8(Text(period.key));
            combo->SetItemData(index, period.minutes);
        }
        // Chosen before the signal is connected, so that filling the combo does not set off a
        // refresh in the middle of initialisation.
        combo->SetCurSel(0);
        connect(combo, &QComboBox::currentIndexChanged, this, [this](int index) {
            // Qt reports -1 when nothing is chosen, which would become a huge index when cast to
            // size_t.
            if (index >= 0) {
                m_model.SetPeriod(static_cast<size_t>(index));
                Refresh();
            }
        });
    }
    for (int id : {kSelectAllId, kDeselectAllId, kHelpId}) {
        if (auto* button = dynamic_cast<QAbstractButton*>(GetDlgItem(id))) {
            connect(button, &QAbstractButton::clicked, this,
                    [this, id] { OnCommand(static_cast<uint32_t>(id)); });
        }
    }
    // Qt gives a view a new selection model whenever its model is set, so this connection is made
    // after the list's Init.
    connect(List().selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateRestoreButton(); });
    // Attached near the end, when the list and the combo are ready for a notification that uses
    // them.
    AttachComm(&m_decoders);
    UpdateRestoreButton();
}

void CRestoreDialog::Refresh() {
    // The period is measured from the clock's present time, so calling this again later can give
    // different rows even if the decoders report nothing new.
    m_model.Refresh(m_clock(), m_decoders.GetHistoricalPassings());
    List().Reload();
    // Called explicitly because Qt's selection model emits no signal when a model reset clears it;
    // the button could stay enabled with no row selected.
    UpdateRestoreButton();
}

void CRestoreDialog::UpdateRestoreButton() {
    if (QWidget* restore = GetDlgItem(IDOK)) {
        // Restoring needs at least one selected row, so OK is not offered on an empty list or an
        // empty selection.
        restore->setEnabled(!List().GetSelectedRows().empty());
    }
}

// The order matters: the controls must exist before the list is used, and the rows must be loaded
// before they can all be selected. Each opening therefore starts with everything in the current
// period selected.
void CRestoreDialog::ShowRestore() {
    InitDialog();
    show();
    Refresh();
    List().SelectAll(true);
    UpdateRestoreButton();
}

bool CRestoreDialog::IsAutoShowPending() const {
    return m_autoShow->isActive();
}

void CRestoreDialog::OnAutoShow() {
    // Whatever had the keyboard (a modal dialog, say) keeps it.
    QWidget* active = QApplication::activeWindow();
    // The active window was read before this call, since showing the dialog may change which one
    // is active.
    ShowRestore();
    if (active != nullptr && active != this) {
        active->raise();
        active->activateWindow();
    }
}

// Runs when the decoders announce historical passings. The list is brought up to date in any case;
// the model's answer decides only whether the dialog will open by itself.
void CRestoreDialog::OnHistoricalPassings() {
    InitDialog();
    const bool show = m_model.OnStoredPassings(m_clock(), m_decoders.GetHistoricalPassings());
    List().Reload();
    UpdateRestoreButton();
    if (show) {
        // Starting a running timer begins its wait again, so a burst of notices opens the dialog
        // once, after the last notice that asked for it.
        m_autoShow->start();
    }
}

bool CRestoreDialog::OnCommand(uint32_t id) {
    switch (id) {
        case kSelectAllId:
            // The button is set directly as well as by the selection signal, which does not come
            // when the selection stays the same.
            List().SelectAll(true);
            UpdateRestoreButton();
            return true;
        case kDeselectAllId:
            List().SelectAll(false);
            UpdateRestoreButton();
            return true;
        case kHelpId:
            ZServices::MessageBox().Show(this, Text("lgLabel_Restore_Passings_Instructions"),
                                         Text("lgTitle_Restore_Passings"),
                                         MB_OK | MB_ICONINFORMATION);
            return true;
        default:
            return CZelDialog::OnCommand(id);
    }
}

void CRestoreDialog::OnOK() {
    // With no current run there is nothing to restore into. The dialog stays open with its
    // selection, so the operator can start a run and press the button again.
    if (m_store.GetCurrentRun() == nullptr) {
        ZServices::MessageBox().Show(this, Text("lgLabel_No_Run_to_Restore"),
                                     Text("lgTitle_Restore_Passings"), MB_OK | MB_ICONWARNING);
        return;
    }
    std::vector<size_t> rows;
    // The selected row numbers are handed to the model as its own row indexes. The model must not
    // be refreshed between this loop and Restore, or the numbers could point at other passings.
    for (int row : List().GetSelectedRows()) {
        rows.push_back(static_cast<size_t>(row));
    }
    const RestorePassingsModel::RestoreResult result = m_model.Restore(m_decoders, rows);
    // The result goes to the log only; no message is shown for a finished restore.
    WriteLog(RestorePassingsModel::RestoreLogLine(result));
    hide();
}

void CRestoreDialog::OnCancel() {
    WriteLog(RestorePassingsModel::kCancelLogLine);
    hide();
}

void CRestoreDialog::WriteLog(const std::string& line) {
    // The main module may be null, and the line is then dropped while the restore or cancel goes
    // on as usual.
    if (m_main != nullptr) {
        m_main->WriteLog(RestorePassingsModel::kLogCategory, line, RestorePassingsModel::kLogLevel,
                         0);
    }
}
