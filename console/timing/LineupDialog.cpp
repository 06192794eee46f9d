/*
 * Puts the line-up window on screen and gives a LineupJob its controls, clock and list, while the
 * job makes the decisions. The timing code hands over a run with SetRun; the job then answers
 * through the Host methods, where ShowPrompt proposes a lap and BuildLineup fills the list once
 * the operator has pressed Make Lineup. Waits go round in a loop: the job calls WakeIn, kJobTimer
 * fires, OnTimer calls Poll and sets the timer again for what is left. SetLayout alone decides
 * which controls show in each state. The controls must exist before the job can call back, so the
 * job is reached through Job(), which initialises the dialog first.
 */
#include "console/timing/LineupDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/app/Main.h"
#include "console/timing/LineupListCtrl.h"
#include "console/ui/ListExport.h"
#include "console/ui/ListPrinter.h"
#include "console/ui/ZelStatic.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Clock.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Parameters.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseTrack.h"
#include "core/model/Run.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZResources.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>

#include <algorithm>

namespace {

using Kind = ZDialogTemplate::Kind;
constexpr auto At = &ZDialogTemplate::ControlAt;
// These names tie a control in the template to the factory registered for it, so both places must
// use the same constant.
constexpr const char* kListClass = "CLineupListCtrl";
constexpr const char* kLapClass = "LineupLapBox";
// Below Undo, in pixels, and below the Close button.
constexpr int kCloseGap = 18;
constexpr int kBottomMargin = 15;

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

// A control whose widget comes from the factory registered under className; it has no caption of
// its own.
ZDialogTemplate::Control Custom(int id, const char* className, int x, int y, int width,
                                int height) {
    ZDialogTemplate::Control control = At(id, Kind::kCustom, "", x, y, width, height);
    control.className = className;
    return control;
}

}  // namespace

// Static because the constructor calls it to get the id for the base class, before any member of
// this dialog exists. The control classes are registered ahead of the template that names them.
unsigned CLineupDialog::RegisterTemplate() {
    CZelDialog::RegisterControlClass(
        kListClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            return new CLineupListCtrl(parent);
        });
    CZelDialog::RegisterControlClass(
        kLapClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            return new QSpinBox(parent);
        });
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplate);
    dialog.caption = "lgTitle_Lineup_Dialog";
    dialog.rect = ZDialogTemplate::At(0, 0, 320, 385);
    dialog.controls = {
        Custom(kPictureId, "CZelStatic", 7, 7, 20, 20),
        At(kTitleId, Kind::kStatic, "lgLabel_Make_Lineup", 34, 8, 270, 10),
        At(kSubtitleId, Kind::kStatic, "lgLabel_Make_Lineup_Special", 34, 19, 270, 9),
        At(kInfoId, Kind::kGroupBox, "", 7, 34, 306, 84),
        At(kMethodCaptionId, Kind::kStatic, "lgLabel_Selected_Lineup_Method:", 15, 50, 110, 9),
        At(kMethodId, Kind::kStatic, "", 130, 50, 175, 9),
        At(kSchemeCaptionId, Kind::kStatic, "lgLabel_Selected_Lineup_Scheme:", 15, 63, 110, 9),
        At(kSchemeId, Kind::kStatic, "", 130, 63, 175, 9),
        At(kFlagTextId, Kind::kStatic, "", 15, 96, 225, 10),
        Custom(kLapId, kLapClass, 245, 94, 50, 13),
        At(kStatusId, Kind::kStatic, "", 7, 127, 172, 10),
        At(kMakeLineupId, Kind::kDefaultButton, "lgButton_MakeLineUp", 185, 124, 62, 14),
        At(kListCaptionId, Kind::kStatic, "", 7, 145, 306, 9),
        Custom(kListId, kListClass, 7, 156, 306, 179),
        At(kPrintId, Kind::kButton, "lgButton_Print", 7, 341, 60, 14),
        At(kSaveId, Kind::kButton, "lgButton_Save", 71, 341, 60, 14),
        At(kUndoId, Kind::kButton, "lgButton_Undo_Lineup", 253, 341, 60, 14),
        At(kCloseId, Kind::kButton, "lgButton_Close", 251, 124, 62, 14),
    };
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplate;
}

CLineupDialog::CLineupDialog(QWidget* parent) : CZelDialog(RegisterTemplate(), parent) {
    setModal(false);
    // A window of its own over the timing window.
    setWindowFlags(Qt::Dialog);
}

CLineupDialog::~CLineupDialog() {
    // Both timers stop before the list and the job are taken down, so no tick can reach them half
    // destroyed.
    KillTimer(kJobTimer);
    KillTimer(kBlinkTimer);
    // The list exists only once OnInitDialog has run; GetList() would dereference null for a
    // dialog that was never initialised.
    if (m_started) {
        GetList().SaveColumnLayout(CLineupListCtrl::kLayout);
    }
    // The list goes with the window's children: it must not hear the job any more.
    m_job.reset();
}

// Needs an initialised dialog: the result of the cast is dereferenced without a test.
CLineupListCtrl& CLineupDialog::GetList() const {
    return *dynamic_cast<CLineupListCtrl*>(GetDlgItem(kListId));
}

void CLineupDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    m_started = true;
    for (const int id : {kTitleId, kMethodId, kSchemeId}) {
        ConsoleDialogLook::SetStyleFont(GetDlgItem(id), &CZelStyleTable::GetBoldFont);
    }
    if (auto* flagText = dynamic_cast<QLabel*>(GetDlgItem(kFlagTextId))) {
        // The text ends right beside the lap box, which stands to its right in the template, so
        // the two read as one phrase.
        flagText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // The list reports its progress through the same SetStatus as the job, so the status line
    // shows whichever of them spoke last.
    GetList().Init(Comm(), [this](const std::string& text, bool blink) { SetStatus(text, blink); });
    GetList().LoadColumnLayout(CLineupListCtrl::kLayout);
    if (auto* picture = dynamic_cast<CZelStatic*>(GetDlgItem(kPictureId))) {
        picture->SetPngImage(kPicture);
    }
    SetText(kListCaptionId, {});
    const auto connectButton = [this](int id, void (CLineupDialog::*handler)()) {
        if (auto* button = dynamic_cast<QAbstractButton*>(GetDlgItem(id))) {
            connect(button, &QAbstractButton::clicked, this,
                    [this, handler] { (this->*handler)(); });
        }
    };
    connectButton(kMakeLineupId, &CLineupDialog::OnMakeLineup);
    connectButton(kPrintId, &CLineupDialog::OnPrint);
    connectButton(kSaveId, &CLineupDialog::OnSave);
    connectButton(kUndoId, &CLineupDialog::OnUndoLineup);
    connectButton(kCloseId, &CLineupDialog::OnCancel);
    SetLayout(kIdle);
}

// Creates the job on first use. InitDialog comes first because the job's callbacks write to the
// controls. Code that must not create a job, such as ClearRun or OnSave, tests m_job itself.
LineupJob& CLineupDialog::Job() {
    InitDialog();
    if (!m_job) {
        // Host is a private base, so the conversion has to happen here inside the class;
        // make_unique could not do it.
        LineupJob::Host& host = *this;
        m_job = std::make_unique<LineupJob>(Comm(), host);
    }
    return *m_job;
}

void CLineupDialog::SetRun(CRun* run) {
    // The job reads the settings even for a run it then declines, so the texts shown next are
    // current either way.
    Job().SetRun(run);
    ShowSettings();
}

// An empty text leaves the label as it was. That happens when only one half is set: a method of 1
// with a scheme of 0 gives a method text but an empty scheme text.
void CLineupDialog::ShowSettings() {
    const uint32_t settings = Job().GetSettings();
    if (const std::string method = LineupJob::MethodText(settings); !method.empty()) {
        SetText(kMethodId, method);
    }
    if (const std::string scheme = LineupJob::SchemeText(settings); !scheme.empty()) {
        SetText(kSchemeId, scheme);
    }
}

void CLineupDialog::ClearRun() {
    // Without a job, or with one that follows no run, there is nothing to clear and the window
    // stays as it is.
    if (!m_job || m_job->GetRunId() == 0) {
        return;
    }
    m_job->ClearRun();
    KillTimer(kJobTimer);
    // A due time left standing would make WakeIn ignore the first wait of the next run.
    m_jobDue = 0;
    if (isVisible()) {
        hide();
    }
}

void CLineupDialog::ShowLapMode() {
    Job().ShowLapMode();
}

void CLineupDialog::OnMakeLineup() {
    const auto* lap = dynamic_cast<QSpinBox*>(GetDlgItem(kLapId));
    // Cleared before the job is asked: with no flag the job calls BuildLineup inside MakeLineup,
    // and that sets the new caption.
    SetText(kListCaptionId, {});
    // Refused when the method or the scheme is not set; the layout then stays so that the operator
    // can still press the button. A missing lap box counts as lap 0.
    if (!Job().MakeLineup(lap != nullptr ? lap->value() : 0)) {
        return;
    }
    Enable(kMakeLineupId, false);
    Enable(kListId, true);
    Enable(kUndoId, true);
    Enable(kPrintId, true);
    SetLayout(kResult);
}

void CLineupDialog::OnPrint() {
    ListPrinter::Print(GetList(), this);
}

void CLineupDialog::OnSave() {
    // The run is looked up by its id at the time of saving, not held as a pointer, so a run that
    // is gone simply ends the save.
    CRun* run = Comm() != nullptr && m_job ? Comm()->FindRun(m_job->GetRunId()) : nullptr;
    if (run == nullptr) {
        return;
    }
    // The names are gathered upwards, from the run to its group and on to the group's parent
    // event. A missing link gives an empty name and does not stop the export.
    const CBaseEvent* group = run->GetEvent();
    const std::string groupName = group != nullptr ? group->GetEventName() : std::string();
    const CBaseEvent* event = group != nullptr ? Comm()->FindEvent(group->GetParentId()) : nullptr;
    const std::string eventName = event != nullptr ? event->GetEventName() : std::string();
    const std::string trackName = run->GetTrack() != nullptr ? run->GetTrack()->GetName() : "";
    const std::string lineupOf = Text("lgHeader_Lineup_of");
    const std::string moduleName = Module() != nullptr ? Module()->GetDisplayText() : "";
    ListExport(GetList()).Export(this, {}, Text("lgLabel_Save_Lineup"), moduleName,
                                 lineupOf + " " + groupName + " " + run->GetRunName(),
                                 eventName + " " + Text("lgLabel_On") + " " + trackName,
                                 lineupOf + " " + groupName + " - " + run->GetRunName());
}

void CLineupDialog::OnUndoLineup() {
    if (MessageBoxUtf8(Text("lgMsgGeneral_Undo_Lineup"), Text("lgTitle_Undo_Lineup"),
                       MB_YESNO | MB_ICONQUESTION) != IDYES) {
        return;
    }
    Job().Undo();
    // Undo normally ends in the lap mode, which disables the button too. When the job has lost its
    // lap view no prompt comes and the layout stays, so the button is switched off here as well.
    Enable(kUndoId, false);
}

// Closing only hides the window. The job stays attached to its run, so the next caution can bring
// the window back through ShowPrompt.
void CLineupDialog::OnCancel() {
    GetList().Clear();
    if (m_job) {
        m_job->ForgetFlag();
    }
    SetLayout(kIdle);
    hide();
}

void CLineupDialog::OnTimer(uint32_t id) {
    if (id == kBlinkTimer) {
        if (QWidget* status = GetDlgItem(kStatusId)) {
            // While the whole window is hidden isVisible() is false, so a tick then just leaves
            // the label set to show.
            status->setVisible(!status->isVisible());
        }
        return;
    }
    if (id != kJobTimer) {
        CZelDialog::OnTimer(id);
        return;
    }
    // The timer is used as a single shot: it is stopped at once and set again only if Poll reports
    // a wait left. m_jobDue must be zero before WakeIn, which otherwise takes the past time for an
    // earlier wake still to come.
    KillTimer(kJobTimer);
    m_jobDue = 0;
    const int64_t wait = m_job ? m_job->Poll() : -1;
    if (wait >= 0) {
        WakeIn(wait);
    }
}

// ---- LineupJob::Host ----

void CLineupDialog::ShowPrompt(const LineupJob::Prompt& prompt) {
    if (auto* info = dynamic_cast<QGroupBox*>(GetDlgItem(kInfoId))) {
        info->setTitle(QString::fromStdString(prompt.info));
    }
    // The settings were read again.
    ShowSettings();
    SetText(kFlagTextId, prompt.flagText);
    SetLayout(prompt.mode == 0 ? kIdle : kLapMode);
    if (auto* lap = dynamic_cast<QSpinBox*>(GetDlgItem(kLapId))) {
        // The spin box clamps its value to the range, so the range is widened to hold the proposed
        // lap. Bounds of -3 to -1 with lap 0 become -3 to 0.
        lap->setRange(std::min(prompt.lowest, prompt.lap), std::max(prompt.highest, prompt.lap));
        lap->setValue(prompt.lap);
        // After the layout, which enables it: racing up to a red waits for the leader on the
        // flag's own lap, which is not the operator's to change.
        lap->setEnabled(prompt.lapEditable);
    }
    // Comes last because centring uses the height that SetLayout has just fixed.
    ShowCentred();
}

void CLineupDialog::SetStatus(const std::string& text, bool blink) {
    SetText(kStatusId, text);
    if (blink) {
        SetTimer(kBlinkTimer, kBlinkMs);
    } else {
        KillTimer(kBlinkTimer);
    }
    // The blinking may have stopped in its hidden half, so the label is shown again whatever the
    // mode.
    ShowControl(kStatusId, true);
}

void CLineupDialog::ClearLineup() {
    GetList().Clear();
}

// The lap is the job's own, which after a plain yellow can be one less than the lap box shows.
void CLineupDialog::BuildLineup(uint32_t runId, int32_t lap, bool raceResult) {
    if (raceResult) {
        GetList().OpenResultsOfLap(runId, LineupJob::kResultsOfLapView,
                                   LineupJob::ResultsOfLapParameters(runId, lap), lap, true);
    } else {
        GetList().StartTrackOrder(runId, lap, true);
    }
    SetText(kListCaptionId, LineupJob::ListCaption(lap));
}

// Keeps one timer for the earliest wake asked for. A later request is dropped, since Poll returns
// whatever wait remains when the earlier one fires.
void CLineupDialog::WakeIn(int64_t us) {
    const int64_t due = CClock::Current().GetCounterTimeUs() + us;
    if (m_jobDue != 0 && m_jobDue <= due) {
        return;
    }
    m_jobDue = due;
    // Rounded up to whole milliseconds, so 1500 us becomes 2 ms; rounding down would wake the job
    // just before its step is due.
    SetTimer(kJobTimer, static_cast<unsigned>((us + 999) / 1000));
}

// ---- Layout ----

void CLineupDialog::SetLayout(int mode) {
    m_layout = mode;
    const bool result = mode == kResult;
    for (const int id : {kUndoId, kPrintId, kSaveId, kListCaptionId, kListId}) {
        ShowControl(id, result);
    }
    Enable(kUndoId, result);
    ShowControl(kMakeLineupId, !result);
    Enable(kMakeLineupId, !result);
    Enable(kLapId, !result);
    QWidget* close = GetDlgItem(kCloseId);
    const QWidget* undo = GetDlgItem(kUndoId);
    const QWidget* make = GetDlgItem(kMakeLineupId);
    QWidget* status = GetDlgItem(kStatusId);
    if (close == nullptr || undo == nullptr || make == nullptr || status == nullptr) {
        return;
    }
    // The status takes the row of Make Lineup once that is hidden.
    const int statusRight = result ? close->geometry().right() : make->geometry().left() - 6;
    status->resize(statusRight - status->x(), status->height());
    // bottom() is the last pixel row inside the button, hence the 1. With Undo at y 500 and 20
    // high, Close moves to 519 + 1 + 18 = 538, and if it is 20 high too the window becomes 538 +
    // 20 + 15 = 573 high.
    const int top = result ? undo->geometry().bottom() + 1 + kCloseGap : make->geometry().top();
    close->move(close->x(), top);
    setFixedHeight(top + close->height() + kBottomMargin);
}

void CLineupDialog::ShowCentred() {
    // A window already open stays where the operator put it, even when a new prompt arrives.
    if (isVisible()) {
        return;
    }
    if (const QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr) {
        const QPoint centre = owner->geometry().center();
        move(centre.x() - width() / 2, centre.y() - height() / 2);
    }
    show();
}

// Acts on labels only; an id that is missing or belongs to another kind of control is ignored.
void CLineupDialog::SetText(int id, const std::string& text) {
    if (auto* label = dynamic_cast<QLabel*>(GetDlgItem(id))) {
        label->setText(QString::fromStdString(text));
    }
}

void CLineupDialog::Enable(int id, bool on) {
    if (QWidget* control = GetDlgItem(id)) {
        control->setEnabled(on);
    }
}

void CLineupDialog::ShowControl(int id, bool on) {
    if (QWidget* control = GetDlgItem(id)) {
        control->setVisible(on);
    }
}
