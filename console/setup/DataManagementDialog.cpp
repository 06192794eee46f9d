/*
 * Shows the backup and restore wizard's pages and turns clicks, timer ticks and server answers
 * into calls on the model, which holds the page, the choices and the running operation. After a
 * call that may move the operation on, AfterChange redraws the controls, shows the queued messages
 * and closes the dialog once the model has reached its end page. Refresh derives the controls'
 * visibility and state from the model, so a handler changes the model first and refreshes
 * afterwards. The timer runs only while an operation does. The destructor lets the model store the
 * remembered paths and choices, however the dialog was left.
 */
#include "console/setup/DataManagementDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8Static.h"
#include "core/comm/RMComm.h"
#include "core/foundation/FormatArg.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Package.h"
#include "platform/ui/IFileDialog.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>

#include <ctime>
#include <filesystem>

namespace {

using Kind = ZDialogTemplate::Kind;
using Model = CDataManagementModel;
constexpr auto At = &ZDialogTemplate::ControlAt;
constexpr int kProgressPlaceId = 13805;

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

// The key's text with its placeholders filled in order; numbers go in as numbers.
std::string Format(const std::string& key, const std::vector<std::string>& args) {
    const CLanguages* languages = CLanguages::Current();
    // Without a loaded language the key itself is shown and the arguments are dropped.
    if (languages == nullptr)
        return key;
    std::vector<CFormatArg> values;
    for (const std::string& arg : args) {
        // At most 18 digits count as a number: the largest, 999999999999999999, still fits
        // int64_t, so stoll cannot overflow. An empty argument, a sign or a path stays text.
        const bool number = !arg.empty() && arg.size() < 19 &&
                            arg.find_first_not_of("0123456789") == std::string::npos;
        values.push_back(number ? CFormatArg(static_cast<int64_t>(std::stoll(arg)))
                                : CFormatArg(arg));
    }
    return languages->FormatTextV(key, values);
}

std::string ProductName() {
    const CPackage* package = CPackage::Current();
    return package != nullptr && !package->GetProductName().empty() ? package->GetProductName()
                                                                    : std::string("Tramox");
}

// Does nothing when the control is absent or of another class, so callers need not check
// GetDlgItem's result.
void SetStatic(QWidget* control, const std::string& text) {
    if (auto* label = dynamic_cast<CUTF8Static*>(control))
        label->SetWindowTextUtf8(text);
}

}  // namespace

// Runs while the base class is being constructed, which is why it is static and touches no member.
// Some controls share a place, such as the log and events check boxes at 7, 80; Refresh shows only
// the one that belongs to the mode or page.
unsigned CDataManagementDialog::RegisterTemplate() {
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.caption = "lgTitle_Create_Backup";
    dialog.rect = ZDialogTemplate::At(0, 0, 300, 204);
    dialog.controls = {
        At(kHeaderBandId, Kind::kStatic, "", 0, 0, 300, 36),
        {kPictureId, Kind::kCustom, "", ZDialogTemplate::At(7, 6, 24, 24), 0, "CZelStatic"},
        At(kTitleId, Kind::kStatic, "", 38, 6, 250, 12),
        At(kSubtitleId, Kind::kStatic, "", 38, 19, 250, 10),
        At(kFileLabelId, Kind::kStatic, "", 7, 46, 286, 10),
        At(kFileId, Kind::kEdit, "", 7, 58, 228, 13),
        At(kBrowseId, Kind::kButton, "lgButton_Browse", 239, 57, 54, 15),
        At(kBackupLogId, Kind::kCheckBox, "lgButton_Backup_Log", 7, 80, 240, 10),
        At(kRestoreEventsId, Kind::kCheckBox, "lgButton_Restore_Events", 7, 80, 240, 10),
        At(kRestorePrintId, Kind::kCheckBox, "lgButton_Restore_Printouts", 7, 94, 240, 10),
        At(kConfirmId, Kind::kStatic, "", 7, 46, 286, 60),
        At(kCodePageTextId, Kind::kStatic, "lgLabel_CodePageSelection", 7, 42, 286, 66),
        At(kCodePageListId, Kind::kComboBox, "", 7, 110, 170, 14),
        At(kLanguagesHeaderId, Kind::kStatic, "lgLabel_CodePageCountriesHeader", 7, 130, 286, 10),
        At(kLanguagesId, Kind::kStatic, "", 7, 142, 286, 30),
        At(kProgressPlaceId, Kind::kStatic, "", 7, 120, 286, 12),
        At(kBackId, Kind::kButton, "lgButton_Wiz_Back", 123, 183, 54, 14),
        At(kNextId, Kind::kDefaultButton, "lgButton_Wiz_Next", 181, 183, 54, 14),
        At(IDCANCEL, Kind::kButton, "lgButton_Cancel", 239, 183, 54, 14),
    };
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CDataManagementDialog::CDataManagementDialog(CDataManagementModel::Mode mode, CRMComm* comm,
                                             IBackupServer& server,
                                             const std::string& workingFolder, IArchiver& archiver,
                                             ZProfile* profile, CVxLogWriter* log, QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent),
      m_comm(comm),
      m_model(std::make_unique<CDataManagementModel>(mode, workingFolder, archiver, server, profile,
                                                     log)) {}

CDataManagementDialog::~CDataManagementDialog() {
    // The timer and the server's answers both end up in m_model, so they are cut off before it
    // goes. Close comes last and writes the profile, also after a cancel.
    KillTimer(kTimerId);
    if (m_comm != nullptr)
        DetachComm(m_comm);
    m_model->Close();
}

void CDataManagementDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    const bool create = m_model->GetMode() == Model::Mode::kCreate;
    setWindowTitle(
        QString::fromStdString(Text(create ? "lgTitle_Create_Backup" : "lgTitle_Restore_Backup")));
    ConsoleDialogLook::SetHeader(
        *this, kHeaderBandId, kPictureId, kHeaderPicture, kTitleId,
        Text(create ? "lgLabel_Create_a_Backup" : "lgLabel_Restore_a_Backup"), kSubtitleId,
        Text(create ? "lgLabel_Create_a_Backup_Special" : "lgLabel_Restore_a_Backup_Special"));
    SetStatic(GetDlgItem(kFileLabelId),
              Text(create ? "lgTitle_Select_File_For_Backup" : "lgTitle_Select_File_For_Restore"));
    if (auto* file = dynamic_cast<CUTF8Edit*>(GetDlgItem(kFileId)))
        file->setReadOnly(true);

    // Long texts (languages, the confirmation with its path) wrap within their place.
    for (const int id : {kLanguagesId, kConfirmId, kCodePageTextId}) {
        if (auto* label = qobject_cast<QLabel*>(GetDlgItem(id))) {
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        }
    }
    // The template only reserves the place: the real bar is a QProgressBar laid over the hidden
    // static, and it takes kProgressId so that Refresh finds it like any other control.
    QWidget* place = GetDlgItem(kProgressPlaceId);
    auto* progress = new QProgressBar(this);
    progress->setRange(0, 100);
    progress->setGeometry(place->geometry());
    place->hide();
    SetControlId(progress, kProgressId);

    // Open loads the stored choices, so it has to run before the check boxes are filled from the
    // model.
    m_model->Open();
    dynamic_cast<QCheckBox*>(GetDlgItem(kBackupLogId))->setChecked(m_model->GetBackupLog());
    dynamic_cast<QCheckBox*>(GetDlgItem(kRestoreEventsId))->setChecked(m_model->GetRestoreEvents());
    dynamic_cast<QCheckBox*>(GetDlgItem(kRestorePrintId))->setChecked(m_model->GetRestorePrint());

    auto* list = dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kCodePageListId));
    list->clear();
    for (const Model::CodePage& page : Model::CodePages())
        list->addItem(QString::fromStdString(Text(page.nameKey)), page.codePage);
    // Sorting by the translated names makes row numbers depend on the language. The code page
    // travels as item data, and the selection is looked up by that, not by row.
    list->model()->sort(0);
    list->setCurrentIndex(list->findData(m_model->GetSelectedCodePage()));
    // Connected only after the first selection is set, so the call below fills in the languages
    // text for that selection.
    connect(list, &QComboBox::currentIndexChanged, this, [this] { ShowLanguages(); });
    ShowLanguages();

    auto click = [this](int id, auto handler) {
        if (auto* button = dynamic_cast<QAbstractButton*>(GetDlgItem(id)))
            connect(button, &QAbstractButton::clicked, this, handler);
    };
    click(kBrowseId, [this] { Browse(); });
    click(kNextId, [this] {
        // The model reads these choices while Next runs, as a backup or restore starts inside it,
        // so the check boxes must be copied over first. On the later pages they are hidden but
        // keep their state.
        ReadChoices();
        m_model->Next();
        if (m_model->GetPage() == Model::Page::kRunning && m_comm != nullptr) {
            AttachComm(m_comm);
        }
        // Next may also fail at once and already be on the end page. The timer then never starts,
        // and AfterChange closes the dialog directly.
        if (m_model->GetPage() == Model::Page::kRunning)
            SetTimer(kTimerId, kTimerMs);
        AfterChange();
    });
    click(kBackId, [this] {
        // Back neither queues a message nor ends the operation, so a plain Refresh is enough here.
        m_model->Back();
        Refresh();
    });
    Refresh();
}

// Shows which languages the chosen code page covers and makes it the model's selection. It takes
// effect only when Next leaves the code page's page. With no row selected the data reads as 0, no
// page matches, and both text and selection stay as they were.
void CDataManagementDialog::ShowLanguages() {
    auto* list = dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kCodePageListId));
    const int32_t codePage = list->currentData().toInt();
    for (const Model::CodePage& page : Model::CodePages()) {
        if (page.codePage == codePage) {
            SetStatic(GetDlgItem(kLanguagesId), Text(page.languagesKey));
            m_model->SelectCodePage(codePage);
        }
    }
}

// Copies all three boxes whatever the mode. The ones hidden in this mode still hold the values
// OnInitDialog set from the model, so they change nothing.
void CDataManagementDialog::ReadChoices() {
    m_model->SetBackupLog(dynamic_cast<QCheckBox*>(GetDlgItem(kBackupLogId))->isChecked());
    m_model->SetRestoreEvents(dynamic_cast<QCheckBox*>(GetDlgItem(kRestoreEventsId))->isChecked());
    m_model->SetRestorePrint(dynamic_cast<QCheckBox*>(GetDlgItem(kRestorePrintId))->isChecked());
}

void CDataManagementDialog::Browse() {
    const bool create = m_model->GetMode() == Model::Mode::kCreate;
    std::string path = m_model->GetFile();
    int filterIndex = 0;
    bool chosen = false;
    // A backup proposes a name built from today's local date, or the file chosen before if there
    // is one. The name carries no extension here; SetFile adds it when it is missing.
    if (create) {
        char name[64];
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        std::strftime(name, sizeof name, "Backup %a %d %b %Y", &local);
        const std::filesystem::path start =
            path.empty() ? std::filesystem::path(name) : std::filesystem::path(path);
        path = start.string();
        chosen = ZServices::FileDialog().Save(this, Text("lgTitle_Select_File_For_Backup"),
                                              "Tramox J6 Backup (*.tjb)|*.tjb", filterIndex, path);
    } else {
        chosen = ZServices::FileDialog().Open(
            this, Text("lgTitle_Select_File_To_Restore"),
            "Tramox J6 Backup (*.tjb *.pwf *.tqf *.backup *.kvb)|*.tjb;*.pwf;*.tqf;*.backup;*.kvb",
            filterIndex, path);
    }
    // A cancelled file dialog leaves the earlier choice in place.
    if (!chosen)
        return;
    m_model->SetFile(path);
    Refresh();
}

// Sets every page-dependent control from the model alone and keeps no state of its own, so it can
// be called at any time after OnInitDialog and repeated freely.
void CDataManagementDialog::Refresh() {
    const Model::Page page = m_model->GetPage();
    const bool create = m_model->GetMode() == Model::Mode::kCreate;
    const bool choose = page == Model::Page::kChooseFile;
    const bool codePage = page == Model::Page::kCodePage;
    // The end page counts as running, so the progress bar stays in view while AfterChange shows
    // the last messages before closing the dialog.
    const bool running = page == Model::Page::kRunning || page == Model::Page::kEnded;
    const bool available = m_model->IsArchiverAvailable();
    if (auto* file = dynamic_cast<CUTF8Edit*>(GetDlgItem(kFileId)))
        file->setText(QString::fromStdString(m_model->GetFile()));
    for (const int id : {kFileLabelId, kFileId, kBrowseId})
        GetDlgItem(id)->setVisible(choose);
    GetDlgItem(kBackupLogId)->setVisible(choose && create);
    GetDlgItem(kRestoreEventsId)->setVisible(choose && !create);
    GetDlgItem(kRestorePrintId)->setVisible(choose && !create);
    for (const int id : {kCodePageTextId, kCodePageListId, kLanguagesHeaderId, kLanguagesId})
        GetDlgItem(id)->setVisible(codePage);
    GetDlgItem(kProgressId)->setVisible(running);
    dynamic_cast<QProgressBar*>(GetDlgItem(kProgressId))->setValue(m_model->GetProgress());

    std::string confirm;
    // A missing archiver outranks any other message, as it also disables Browse and Next below.
    if (!available) {
        confirm = Text("lgMsgGeneral_No_Archiver");
    } else if (!m_model->GetConfirmKey().empty()) {
        confirm = Format(m_model->GetConfirmKey(), {m_model->GetFile()});
    }
    auto* confirmLabel = GetDlgItem(kConfirmId);
    SetStatic(confirmLabel, confirm);
    // On the first page the message stands under the file's controls.
    if (choose) {
        confirmLabel->move(confirmLabel->x(),
                           GetDlgItem(kRestorePrintId)->geometry().bottom() + 12);
    } else {
        confirmLabel->move(confirmLabel->x(), GetDlgItem(kFileLabelId)->y());
    }
    // The text is hidden on the code page's page, where it would lie over that page's explanation,
    // and while the progress bar is shown.
    confirmLabel->setVisible(!confirm.empty() && !codePage && !running);

    GetDlgItem(kBrowseId)->setEnabled(available && choose);
    GetDlgItem(kBackId)->setEnabled(m_model->CanGoBack());
    GetDlgItem(kNextId)->setEnabled(available && m_model->CanGoNext());
    auto* cancel = dynamic_cast<QAbstractButton*>(GetDlgItem(IDCANCEL));
    // From the start of an operation the button reads Finish but stays disabled; the dialog closes
    // itself when the operation ends.
    cancel->setText(QString::fromStdString(Text(running ? "lgButton_Finish" : "lgButton_Cancel")));
    cancel->setEnabled(!running);
}

// TakeNotices empties the model's queue before the first box opens, so an AfterChange that arrives
// while a box is open does not show the same messages again.
void CDataManagementDialog::ShowNotices() {
    for (const Model::Notice& notice : m_model->TakeNotices()) {
        const std::string caption =
            notice.captionKey.empty() ? ProductName() : Text(notice.captionKey.c_str());
        // The model knows no product name, so for the newer-version message it leaves the
        // arguments empty and the two placeholders are filled here.
        std::vector<std::string> args = notice.args;
        if (notice.textKey == "lgMsgGeneral_Unable_to_Restore_Backup_Created_With_New_Version")
            args = {ProductName(), ProductName()};
        ZServices::MessageBox().Show(this, Format(notice.textKey, args), caption,
                                     MB_OK | MB_ICONERROR);
    }
}

void CDataManagementDialog::OnTimer(uint32_t id) {
    if (id != kTimerId)
        return;
    // Each tick either moves the progress on by one or, once the archiver is done, finishes the
    // operation inside this call, so the result has to be shown straight after.
    m_model->OnTimer();
    AfterChange();
}

// The order matters: the controls show the new state before a message box opens over them, and the
// dialog ends only when the operator has seen the messages.
void CDataManagementDialog::AfterChange() {
    Refresh();
    ShowNotices();
    // m_ending lets EndDialog run once, even if another tick or server answer brings the model's
    // end page here again.
    if (m_model->GetPage() == Model::Page::kEnded && !m_ending) {
        m_ending = true;
        KillTimer(kTimerId);
        EndDialog(m_model->GetOutcome() == Model::Outcome::kOk ? IDOK : IDCANCEL);
    } else if (m_model->GetPage() != Model::Page::kRunning &&
               m_model->GetPage() != Model::Page::kEnded) {
        // Back to the first page (not enough space): the operator chooses again.
        KillTimer(kTimerId);
    }
}

// The model ignores an answer it is not waiting for. An expected one can start the packing or fail
// the backup, and AfterChange shows either.
void CDataManagementDialog::OnBackupCreated(int32_t status) {
    m_model->OnBackupCreated(status);
    AfterChange();
}

void CDataManagementDialog::OnRestoreResult(int32_t value) {
    m_model->OnRestoreResult(value);
    AfterChange();
}

void CDataManagementDialog::OnCancel() {
    // While an operation runs the wizard cannot be left: the archiver and the server work on.
    if (m_model->GetPage() == Model::Page::kRunning)
        return;
    CZelDialog::OnCancel();
}
