/*
 * Lets the operator choose between no automatic printing, printing by laps and printing by time,
 * and starts the printouts while a race runs. The mode handlers write the choice to the settings;
 * SetRun then watches the run or parks it until a mode is chosen. Rows from the lap view and the
 * run information view are fed to m_triggers, which decides when a print is due, and PrintNow
 * hands the job to the print preview dialog. Closing only hides the dialog, so it goes on watching
 * and printing unseen.
 */
#include "console/timing/PrintSchedulerDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/app/DialogLib.h"
#include "console/app/IFactoryDialog.h"
#include "console/timing/PrintSchedulerSettings.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8Static.h"
#include "console/ui/ZelStatic.h"
#include "core/comm/RMComm.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Parameters.h"
#include "core/foundation/SystemFunctions.h"
#include "core/model/Run.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QAbstractButton>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>

#include <utility>

namespace {

using Kind = ZDialogTemplate::Kind;
constexpr auto At = &ZDialogTemplate::ControlAt;
constexpr const char* kUpDownClass = "PrintSchedulerUpDown";

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

// The arrows beside a count's edit: up raises the count within its limits.
QScrollBar* UpDown(QWidget* control) {
    return dynamic_cast<QScrollBar*>(control);
}

}  // namespace

// Registers the arrows' control class along with the template, since two of the custom controls
// are made by that name.
unsigned CPrintSchedulerDialog::RegisterTemplate() {
    CZelDialog::RegisterControlClass(
        kUpDownClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            auto* arrows = new QScrollBar(Qt::Vertical, parent);
            // Up is the larger count, as with the edit's up-down control.
            arrows->setInvertedControls(false);
            arrows->setInvertedAppearance(true);
            return arrows;
        });
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplate);
    dialog.caption = "lgTitle_Print_Schedular";
    dialog.rect = ZDialogTemplate::At(0, 0, 250, 206);
    // ControlAt takes no class name, so each custom control is made as a variable first and given
    // its class before it joins the list.
    ZDialogTemplate::Control picture = At(kPictureId, Kind::kCustom, "", 7, 7, 20, 20);
    picture.className = "CZelStatic";
    ZDialogTemplate::Control lapsArrows = At(kLapsUpDownId, Kind::kCustom, "", 68, 110, 10, 13);
    lapsArrows.className = kUpDownClass;
    ZDialogTemplate::Control minuteArrows =
        At(kMinutesUpDownId, Kind::kCustom, "", 68, 130, 10, 13);
    minuteArrows.className = kUpDownClass;
    // Each count is one line of radio button, edit, arrows and unit label. The arrows start at 68,
    // where the edit ends (28 + 40), so the two look like one control. Labels and frames that are
    // never looked up share the id -1.
    dialog.controls = {
        picture,
        At(kTitleId, Kind::kStatic, "lgLabel_Hourly_Printout_Info", 34, 8, 210, 10),
        At(kSubtitleId, Kind::kStatic, "lgLabel_Hourly_Printout_Info_Special", 34, 19, 210, 9),
        At(-1, Kind::kGroupBox, "lgLabel_Select_a_Printer", 7, 34, 236, 34),
        At(kPrinterId, Kind::kStatic, "lgLabel_Select_a_Printer", 15, 49, 160, 9),
        At(kChangeId, Kind::kButton, "lgButton_Change", 185, 46, 50, 14),
        At(-1, Kind::kGroupBox, "lgLabel_PrintEvery", 7, 74, 236, 98),
        At(kNoPrintingId, Kind::kRadioButton, "lgButton_Do_Not_Use_Hourly_Print_Outs", 15, 89, 220,
           10),
        At(kLapsModeId, Kind::kRadioButton, "", 15, 111, 10, 10),
        At(kLapsEditId, Kind::kEdit, "", 28, 110, 40, 13),
        lapsArrows,
        At(-1, Kind::kStatic, "lgLabel_Laps", 84, 112, 60, 9),
        At(kTimeModeId, Kind::kRadioButton, "", 15, 131, 10, 10),
        At(kMinutesEditId, Kind::kEdit, "", 28, 130, 40, 13),
        minuteArrows,
        At(-1, Kind::kStatic, "lgLabel_Minutes", 84, 132, 60, 9),
        At(kTimeChoiceId, Kind::kComboBox, "", 28, 151, 120, 14),
        At(kPreviewId, Kind::kButton, "lgButton_Preview", 7, 182, 110, 14),
        At(kCloseId, Kind::kButton, "lgButton_Close", 193, 182, 50, 14),
    };
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplate;
}

CPrintSchedulerDialog::CPrintSchedulerDialog(CPrintSchedulerSettings& settings, QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent), m_settings(settings), m_triggers(settings) {}

// The views would otherwise keep calling an observer that no longer exists.
CPrintSchedulerDialog::~CPrintSchedulerDialog() {
    StopWatching();
}

// Use only once the dialog's controls exist, because the cast is dereferenced without a check.
// OnRowsAdded asks m_started first for this reason.
CUTF8Edit& CPrintSchedulerDialog::LapsEdit() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kLapsEditId));
}

CUTF8Edit& CPrintSchedulerDialog::MinutesEdit() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kMinutesEditId));
}

void CPrintSchedulerDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    // From here on the handlers may read the controls. Views can report rows earlier than this,
    // since SetRun does not need the dialog to have been shown.
    m_started = true;
    auto& choice = *dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kTimeChoiceId));
    // The order matters: GetTimeChoice takes index 1 as the next completed and any other index as
    // the last completed.
    choice.AddStringUtf8(Text("lgLabel_Last_Completed"));
    choice.AddStringUtf8(Text("lgLabel_Next_Completed"));
    choice.SetCurSel(0);
    if (auto* picture = dynamic_cast<CZelStatic*>(GetDlgItem(kPictureId))) {
        picture->SetPngImage(kPicture);
    }
    ConsoleDialogLook::SetStyleFont(GetDlgItem(kTitleId), &CZelStyleTable::GetBoldFont);

    struct Count {
        int edit;
        int arrows;
        int32_t low;
        int32_t high;
        int32_t value;
    };
    using S = CPrintSchedulerSettings;
    const Count counts[] = {
        {kLapsEditId, kLapsUpDownId, S::kMinLaps, S::kMaxLaps, m_settings.lapsCount},
        {kMinutesEditId, kMinutesUpDownId, S::kMinMinutes, S::kMaxMinutes, m_settings.minutesCount},
    };
    for (const Count& count : counts) {
        auto* edit = dynamic_cast<CUTF8Edit*>(GetDlgItem(count.edit));
        edit->SetWindowTextUtf8(std::to_string(count.value));
        if (QScrollBar* arrows = UpDown(GetDlgItem(count.arrows))) {
            // The range comes before the value, which would otherwise be clamped to the scroll
            // bar's default range. Connecting comes last, so setting the value does not rewrite
            // the edit: a stored count outside the limits stays visible there while the arrows
            // stop at the nearest limit.
            arrows->setRange(count.low, count.high);
            arrows->setValue(count.value);
            QObject::connect(arrows, &QScrollBar::valueChanged, edit,
                             [edit](int value) { edit->SetWindowTextUtf8(std::to_string(value)); });
        }
    }

    const std::pair<int, void (CPrintSchedulerDialog::*)()> radios[] = {
        {kNoPrintingId, &CPrintSchedulerDialog::OnNoPrinting},
        {kLapsModeId, &CPrintSchedulerDialog::OnLapsMode},
        {kTimeModeId, &CPrintSchedulerDialog::OnTimeMode},
    };
    for (const auto& [id, handler] : radios) {
        if (auto* radio = dynamic_cast<QAbstractButton*>(GetDlgItem(id))) {
            // Uses clicked, which setChecked does not emit, so SetModeControls can set the radio
            // buttons without calling a handler again. The handler is copied by an init capture
            // because a structured binding cannot be captured directly before C++20.
            QObject::connect(radio, &QAbstractButton::clicked, this,
                             [this, handler = handler] { (this->*handler)(); });
        }
    }
    if (auto* change = dynamic_cast<QAbstractButton*>(GetDlgItem(kChangeId))) {
        QObject::connect(change, &QAbstractButton::clicked, this, [this] { ChoosePrinter(true); });
    }
    if (auto* preview = dynamic_cast<QAbstractButton*>(GetDlgItem(kPreviewId))) {
        QObject::connect(preview, &QAbstractButton::clicked, this, [this] { OnPreview(); });
        // A run may have been set before the controls existed, when Watch had no preview button to
        // enable.
        preview->setEnabled(m_run != nullptr);
    }
    // The close button (IDCANCEL) and Escape reach OnCancel, which checks and hides.
    if (m_settings.timeMode != 0) {
        // Calling the handler, not just SetModeControls, also settles the two flags: if both were
        // stored as set, time wins and the laps mode is cleared.
        OnTimeMode();
    } else if (m_settings.lapsMode != 0) {
        OnLapsMode();
    } else {
        OnNoPrinting();
    }
    ShowPrinter();
}

// Derives the radio buttons and the enabled edits from the settings alone, so the handlers change
// the settings first and call this afterwards. No printing is checked when neither mode is set.
void CPrintSchedulerDialog::SetModeControls() {
    const bool laps = m_settings.lapsMode != 0;
    const bool time = m_settings.timeMode != 0;
    const std::pair<int, bool> checks[] = {
        {kNoPrintingId, !laps && !time}, {kLapsModeId, laps}, {kTimeModeId, time}};
    for (const auto& [id, on] : checks) {
        if (auto* radio = dynamic_cast<QAbstractButton*>(GetDlgItem(id))) {
            // Keeps this change of state from reaching listeners as if the operator had made it.
            const QSignalBlocker blocker(radio);
            radio->setChecked(on);
        }
    }
    for (const int id : {kLapsEditId, kLapsUpDownId}) {
        GetDlgItem(id)->setEnabled(laps);
    }
    for (const int id : {kMinutesEditId, kMinutesUpDownId, kTimeChoiceId}) {
        GetDlgItem(id)->setEnabled(time);
    }
}

// A watched run stays watched and its views stay attached, so a return to laps or time continues
// with the same run.
void CPrintSchedulerDialog::OnNoPrinting() {
    m_settings.lapsMode = 0;
    m_settings.timeMode = 0;
    SetModeControls();
}

void CPrintSchedulerDialog::OnLapsMode() {
    m_settings.lapsMode = 1;
    m_settings.timeMode = 0;
    SetModeControls();
    // A run parked by SetRun is taken up now. The mode has to be stored before this call, because
    // SetRun would park the run again while both modes are 0.
    if (m_run == nullptr && m_pendingRun != nullptr) {
        SetRun(m_pendingRun);
    }
}

void CPrintSchedulerDialog::OnTimeMode() {
    m_settings.lapsMode = 0;
    m_settings.timeMode = 1;
    SetModeControls();
    if (m_run == nullptr && m_pendingRun != nullptr) {
        SetRun(m_pendingRun);
    }
}

void CPrintSchedulerDialog::SetRun(CRun* run) {
    // Only a race is scheduled. A null run or one of another type is ignored and leaves the
    // watched run as it is; ClearRun is what ends the watching.
    if (run == nullptr || run->GetType() != kRaceType) {
        return;
    }
    // With no mode chosen the run is only remembered, and a later one replaces it. OnLapsMode or
    // OnTimeMode picks it up if no run is being watched.
    if (m_settings.lapsMode == 0 && m_settings.timeMode == 0) {
        m_pendingRun = run;
        return;
    }
    // Setting the same run again must not restart the triggers or attach the views anew.
    if (run != m_run) {
        Watch(run);
    }
}

void CPrintSchedulerDialog::Watch(CRun* run) {
    // Comes first because it also sets m_run to null; after the assignment it would wipe out the
    // new run.
    StopWatching();
    m_run = run;
    // The triggers are turned to the new run before the views are attached, so rows reported
    // during attaching are judged against the right run.
    m_triggers.Watch(run->GetId());
    if (CRMComm* comm = Comm()) {
        m_lapView = comm->GetLapView(run->GetId(), 0);
        AttachLapView(m_lapView);
        CParameters parameters;
        parameters.SetUInt("UniqueID", run->GetId());
        // Kept before attaching: a view with columns reports them at once.
        m_runInfo = comm->GetView("lgView_RunInfo", false, parameters, 0);
        AttachView(m_runInfo);
    }
    // Before the dialog is built there is no button yet; OnInitDialog then sets its state from
    // m_run.
    if (QWidget* preview = GetDlgItem(kPreviewId)) {
        preview->setEnabled(true);
    }
}

void CPrintSchedulerDialog::StopWatching() {
    if (m_lapView != nullptr) {
        DetachLapView(m_lapView, true);
        m_lapView = nullptr;
    }
    if (m_runInfo != nullptr) {
        DetachView(m_runInfo);
        m_runInfo = nullptr;
    }
    // The column index belongs to the view just released. The next view sets it again through
    // OnViewColumnsChanged.
    m_elapsedColumn = -1;
    m_run = nullptr;
}

void CPrintSchedulerDialog::ClearRun() {
    StopWatching();
    // Forgotten as well, or a later change of mode would start watching a run that has been
    // closed.
    m_pendingRun = nullptr;
    if (QWidget* preview = GetDlgItem(kPreviewId)) {
        preview->setEnabled(false);
    }
}

void CPrintSchedulerDialog::OnRowsRefreshed(CRMLapView* view) {
    if (view != m_lapView || view->GetSortedRows().empty()) {
        return;
    }
    // Rows that are already there only set the starting point: the last sorted row's lead lap is
    // stored and nothing is printed for it.
    m_triggers.SetLastLeadLap(view->GetSortedRows().back()->GetFields().leadLaps);
}

void CPrintSchedulerDialog::OnRowsAdded(CRMLapView* view, const std::vector<CRMLapViewRow*>& rows) {
    if (view != m_lapView) {
        return;
    }
    // The edit's present text is used, not the stored count, so a number typed but not yet
    // confirmed by closing already applies. It is read once for the whole batch, and each row in
    // the batch may start its own printout.
    const std::string laps = m_started ? LapsEdit().GetWindowTextUtf8() : std::string();
    for (const CRMLapViewRow* row : rows) {
        if (const auto print = m_triggers.OnLeadLap(row->GetFields().leadLaps, laps)) {
            PrintNow(*print, false);
        }
    }
}

void CPrintSchedulerDialog::OnViewCleared(CRMLapView* view) {
    if (view == m_lapView) {
        // An emptied view starts counting from lap 0 again; the old lead lap would belong to rows
        // that no longer exist.
        m_triggers.SetLastLeadLap(0);
    }
}

void CPrintSchedulerDialog::OnLapViewGone(CRMLapView* view) {
    if (view == m_lapView) {
        // The view is ending on its own, so the pointer is dropped without detaching, and
        // StopWatching will then skip it.
        m_lapView = nullptr;
        m_triggers.SetLastLeadLap(0);
    }
}

void CPrintSchedulerDialog::OnViewColumnsChanged(CVxView* view) {
    if (view == m_runInfo) {
        m_elapsedColumn = view->FindColumnIndex(kElapsedColumn);
    }
}

void CPrintSchedulerDialog::OnViewRowsChanged(int32_t /*kind*/, CVxView* view) {
    // Time printing needs the controls, the time mode, a known elapsed column, a current run on
    // the server and at least one row. A negative column index means that the column has not been
    // reported.
    if (view != m_runInfo || !m_started || m_settings.timeMode == 0 || m_elapsedColumn < 0 ||
        Comm() == nullptr || Comm()->GetCurrentRun() == nullptr || view->GetRowCount() == 0) {
        return;
    }
    const CVxViewRow* first = view->GetVisibleRow(0);
    const CVxViewCell* cell =
        first != nullptr ? view->GetCellByColumnName(first, kElapsedColumn) : nullptr;
    if (cell == nullptr) {
        return;
    }
    // As with laps, the interval is taken from the edit as it stands, so a change applies from the
    // next row notice on.
    if (const auto print = m_triggers.OnElapsed(cell->GetInt64(), MinutesEdit().GetWindowTextUtf8(),
                                                GetTimeChoice())) {
        PrintNow(*print, false);
    }
}

void CPrintSchedulerDialog::OnViewDestroyed(CVxView* view) {
    if (view == m_runInfo) {
        m_runInfo = nullptr;
        m_elapsedColumn = -1;
    }
}

PrintSchedulerTriggers::TimeChoice CPrintSchedulerDialog::GetTimeChoice() const {
    const auto* choice = dynamic_cast<const CUTF8ComboBox*>(GetDlgItem(kTimeChoiceId));
    return choice != nullptr && choice->GetCurSel() == 1
               ? PrintSchedulerTriggers::TimeChoice::kNextCompleted
               : PrintSchedulerTriggers::TimeChoice::kLastCompleted;
}

void CPrintSchedulerDialog::OnPreview() {
    // Previews the last completed state in any mode, even with no printing chosen, as long as a
    // run is watched.
    if (m_run != nullptr) {
        PrintNow(m_triggers.LastCompleted(), true);
    }
}

void CPrintSchedulerDialog::PrintNow(const PrintSchedulerTriggers::Print& print, bool preview) {
    // Without a printer name nothing is printed or previewed, and no message is shown.
    if (m_run == nullptr || m_settings.printerName.empty()) {
        return;
    }
    CDialogLib* lib = CDialogLib::Get();
    IFactoryDialog* printPreview = lib != nullptr ? lib->GetPrintPreview() : nullptr;
    if (printPreview == nullptr) {
        DebugPrint("dialog not built: %s\r\n", "CPrintPreview");
        return;
    }
    printPreview->Print(PrintSchedulerTriggers::MakeJob(m_settings, print), preview);
}

// Checks both counts and hides the dialog only if they pass. On a failure the focus goes to the
// edit at fault, the allowed range is shown, and false tells the caller that the dialog stayed
// open.
bool CPrintSchedulerDialog::CloseScheduler() {
    const PrintSchedulerTriggers::CloseCheck check =
        m_triggers.Close(LapsEdit().GetWindowTextUtf8(), MinutesEdit().GetWindowTextUtf8());
    if (!check.ok) {
        (check.lapsEdit ? LapsEdit() : MinutesEdit()).setFocus();
        const CLanguages* languages = CLanguages::Current();
        const std::string text =
            languages != nullptr
                ? languages->FormatText("lgMsg_EnterValueBetween", check.low, check.high)
                : Text("lgMsg_EnterValueBetween");
        ZServices::MessageBox().Show(this, text, Text("lgLabel_Error"), MB_OK | MB_ICONERROR);
        return false;
    }
    hide();
    return true;
}

void CPrintSchedulerDialog::showEvent(QShowEvent* event) {
    CZelDialog::showEvent(event);
    // The first time, the system's default printer is taken without asking, so that printing can
    // work before the operator has chosen one.
    if (m_settings.printerName.empty()) {
        ChoosePrinter(false);
    }
    ShowPrinter();
}

void CPrintSchedulerDialog::ShowPrinter() {
    // Without a name the label keeps its template text, which asks for a printer to be selected.
    if (!m_started || m_settings.printerName.empty()) {
        return;
    }
    if (auto* label = dynamic_cast<CUTF8Static*>(GetDlgItem(kPrinterId))) {
        label->SetWindowTextUtf8(m_settings.printerName);
    }
}

// Asks the operator, or with showDialog false takes the system's default printer. A cancelled
// dialog, a missing default printer or an empty name leaves the settings untouched.
void CPrintSchedulerDialog::ChoosePrinter(bool showDialog) {
    std::string name;
    if (showDialog) {
        QPrinter printer;
        if (!m_settings.printerName.empty()) {
            // Preselects the present printer, so that accepting the dialog unchanged keeps it.
            printer.setPrinterName(QString::fromStdString(m_settings.printerName));
        }
        QPrintDialog dialog(&printer, this);
        dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
        if (dialog.exec() != QDialog::Accepted) {
            return;
        }
        name = printer.printerName().toStdString();
    } else {
        const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
        if (printer.isNull()) {
            return;
        }
        name = printer.printerName().toStdString();
    }
    if (name.empty()) {
        return;
    }
    // The printer's own settings go with its name on this platform: no device block is kept.
    m_settings.SetDeviceSettings(nullptr);
    m_settings.printerName = name;
    ShowPrinter();
}
