/*
 * Collects a file path and a start time, has FederationImport check the files, and starts the
 * import once the operator agrees. OnOK runs Confirm and then Start without ending the dialog; the
 * import reports back through the handler set in the constructor, and OnFinished shows the result
 * and closes. The import object exists only when there is a store, so OK does nothing without one.
 */
#include "console/exchange/ImportKNSBDialog.h"

#include "console/ui/UTF8DateTimeCtrl.h"
#include "console/ui/UTF8Edit.h"
#include "core/comm/RMComm.h"
#include "core/foundation/CurrentFormat.h"
#include "core/foundation/Languages.h"
#include "core/foundation/UsesTwelveHourClock.h"
#include "core/model/event.h"
#include "platform/ui/IFileDialog.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

#include <QAbstractButton>
#include <QDateTime>

#include <ctime>
#include <utility>

namespace {

constexpr char kDateTimeClass[] = "CUTF8DateTimeCtrl";

// Seconds since 1970 of the local date and time, summer time as the calendar has it.
uint32_t LocalSeconds(const QDate& date, const QTime& time) {
    // The tm fields count years from 1900 and months from 0, so March 2024 becomes 124 and 2.
    // Seconds stay 0 from the initialiser.
    std::tm local{};
    local.tm_year = date.year() - 1900;
    local.tm_mon = date.month() - 1;
    local.tm_mday = date.day();
    local.tm_hour = time.hour();
    local.tm_min = time.minute();
    // A negative value makes mktime work out for itself whether summer time applies on that date.
    local.tm_isdst = -1;
    const time_t at = mktime(&local);
    // mktime returns -1 when it cannot represent the time; that, like a moment before 1970,
    // becomes 0 instead of wrapping to a huge unsigned number.
    return at < 0 ? 0 : static_cast<uint32_t>(at);
}

}  // namespace

unsigned CImportKNSBDialog::RegisterTemplate() {
    // Date and time fields share this one control class; OnInitDialog makes them differ through
    // their display formats. It must be registered before a dialog is built from the template.
    CZelDialog::RegisterControlClass(kDateTimeClass,
                                     [](const ZDialogTemplate::Control&, QWidget* parent) {
                                         return new CUTF8DateTimeCtrl(parent);
                                     });
    using Kind = ZDialogTemplate::Kind;
    constexpr auto At = &ZDialogTemplate::ControlAt;
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.caption = "lgTitle_Import_Competitors";
    dialog.rect = ZDialogTemplate::At(0, 0, 280, 132);
    dialog.fontFace = "MS Shell Dlg";
    dialog.fontPoints = 8;
    dialog.controls = {
        At(-1, Kind::kGroupBox, "lgLabel_General", 7, 7, 266, 44),
        At(-1, Kind::kStatic, "lgLabel_Select_Competitor_File:", 14, 19, 250, 10),
        At(kPathId, Kind::kEdit, "", 14, 31, 190, 14),
        At(kBrowseId, Kind::kButton, "lgButton_Browse", 210, 31, 54, 14),
        At(-1, Kind::kGroupBox, "lgLabel_Start_At", 7, 56, 266, 44),
        At(-1, Kind::kStatic, "lgLabel_Date:", 14, 73, 40, 10),
        {kDateId, Kind::kCustom, "", ZDialogTemplate::At(56, 70, 90, 14), 0, kDateTimeClass},
        {kTimeId, Kind::kCustom, "", ZDialogTemplate::At(152, 70, 60, 14), 0, kDateTimeClass},
        At(IDOK, Kind::kDefaultButton, "lgButton_OK", 164, 110, 54, 14),
        At(IDCANCEL, Kind::kButton, "lgButton_Cancel", 219, 110, 54, 14),
    };
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CImportKNSBDialog::CImportKNSBDialog(CRMComm* comm, uint32_t parentEventId, QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent), m_comm(comm), m_parentId(parentEventId) {
    if (m_comm != nullptr) {
        m_import = std::make_unique<FederationImport>(*m_comm, m_parentId);
        // The handler captures this dialog. The dialog owns the import, and OnCancel removes the
        // handler before it closes.
        m_import->SetFinishedHandler([this] { OnFinished(); });
    }
    // The operator cannot type a path; it reaches the field through OnBrowse.
    PathEdit().setReadOnly(true);
    QObject::connect(dynamic_cast<QAbstractButton*>(GetDlgItem(kBrowseId)),
                     &QAbstractButton::clicked, this, [this] { OnBrowse(); });
}

CImportKNSBDialog::~CImportKNSBDialog() = default;

CUTF8Edit& CImportKNSBDialog::PathEdit() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kPathId));
}

CUTF8DateTimeCtrl& CImportKNSBDialog::DateCtrl() const {
    return *dynamic_cast<CUTF8DateTimeCtrl*>(GetDlgItem(kDateId));
}

CUTF8DateTimeCtrl& CImportKNSBDialog::TimeCtrl() const {
    return *dynamic_cast<CUTF8DateTimeCtrl*>(GetDlgItem(kTimeId));
}

// The base is named explicitly because an unqualified call would call this override again without
// end.
int CImportKNSBDialog::DoModal() {
    return CZelDialog::DoModal();
}

void CImportKNSBDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    DateCtrl().setCalendarPopup(true);
    DateCtrl().setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    TimeCtrl().SetFormatUtf8(UsesTwelveHourClock() ? "hh:mm AP" : "HH:mm");
    const QDateTime now = QDateTime::currentDateTime();
    // The date defaults to today, or to the event's start date if that is still ahead; the time is
    // the present hour and minute in both cases. At 14:37:25 on 10 May, with an event starting on
    // 12 May, the fields show 12 May and 14:37.
    QDateTime day = now;
    const Cevent* event = m_comm != nullptr ? m_comm->FindEvent(m_parentId) : nullptr;
    if (event != nullptr && static_cast<int64_t>(event->GetStartDate()) > now.toSecsSinceEpoch()) {
        day = QDateTime::fromSecsSinceEpoch(event->GetStartDate());
    }
    DateCtrl().setDate(day.date());
    TimeCtrl().setTime(QTime(now.time().hour(), now.time().minute()));
}

// The file dialog starts from the path already shown, and the field changes only when a file is
// accepted, so cancelling keeps the earlier choice.
void CImportKNSBDialog::OnBrowse() {
    std::string path = PathEdit().GetWindowTextUtf8();
    int filter = 0;
    if (ZServices::FileDialog().Open(this, CLanguages::CurrentText("lgTitle_Import"),
                                     CLanguages::CurrentText("lgLabel_Competitor_Files") + " (C*)",
                                     filter, path)) {
        PathEdit().SetWindowTextUtf8(path);
    }
}

// Reads the files into m_import as a side effect, so Start later works on what was read here. A
// missing companion file is the one problem the operator may accept; the final question is asked
// after that as well as when everything is ready. Needs a non-null m_import.
bool CImportKNSBDialog::Confirm(const std::string& path) {
    IMessageBox& box = ZServices::MessageBox();
    switch (m_import->ReadFiles(path)) {
        case FederationImport::Check::kNoDistance:
            box.Show(this, CLanguages::CurrentText("lgMsgError_No_Distance_In_File_Name"),
                     CLanguages::CurrentText("lgTitle_File_Error"), MB_OK | MB_ICONINFORMATION);
            return false;
        case FederationImport::Check::kUnreadable:
        case FederationImport::Check::kNoCompetition:
            return false;
        case FederationImport::Check::kNoCompanion:
            if (box.Show(this,
                         CurrentFormat("lgMsgGeneral_File_Not_Found", m_import->GetCompanionPath()),
                         CLanguages::CurrentText("lgTitle_File_Not_Found"),
                         MB_YESNO | MB_ICONQUESTION) != IDYES) {
                return false;
            }
            break;
        case FederationImport::Check::kReady:
            break;
    }
    const std::string& name = m_import->GetFile().GetName();
    return box.Show(this, CurrentFormat("lgMsgGeneral_Continue_Import", name, name),
                    CLanguages::CurrentText("lgTitle_Import_Competitors"),
                    MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void CImportKNSBDialog::OnOK() {
    // The order of the tests matters: the pointer is checked before it is used, and the state
    // before Confirm, so files are not read again once an import has left the idle state.
    if (m_import == nullptr || m_import->GetState() != FederationImport::State::kIdle ||
        !Confirm(PathEdit().GetWindowTextUtf8())) {
        return;
    }
    if (QWidget* ok = GetDlgItem(IDOK)) {
        ok->setEnabled(false);
    }
    // The base's OnOK is not called, which keeps the dialog open while the heats are imported.
    m_import->Start(LocalSeconds(DateCtrl().date(), TimeCtrl().time()));
}

void CImportKNSBDialog::OnCancel() {
    // The handler is removed before Cancel, so that stopping the import cannot call OnFinished on
    // a dialog that is closing.
    if (m_import != nullptr) {
        // What was committed stays.
        m_import->SetFinishedHandler(nullptr);
        m_import->Cancel();
    }
    CZelDialog::OnCancel();
}

// Acts only on the done state; with any other the dialog stays open. The counts come first, then
// one line for each skipped heat: with 5 imported and 2 skipped, the text carries 5 and 2 and two
// further lines.
void CImportKNSBDialog::OnFinished() {
    if (m_import->GetState() != FederationImport::State::kDone) {
        return;
    }
    std::string text = CurrentFormat("lgMsgGeneral_Federation_Import_Done",
                                     static_cast<int>(m_import->GetImportedCount()),
                                     static_cast<int>(m_import->GetSkipped().size()));
    for (const std::string& heat : m_import->GetSkipped()) {
        text += "\r\n" + heat;
    }
    ZServices::MessageBox().Show(this, text, CLanguages::CurrentText("lgTitle_Import_Competitors"),
                                 MB_OK | MB_ICONINFORMATION);
    // Closes directly instead of through OnCancel, so Cancel is not called on an import that is
    // already done.
    EndDialog(IDCANCEL);
}
