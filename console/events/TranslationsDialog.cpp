/*
 * Shows the stored translations in a list beside a strip of tasks and carries out what is chosen
 * there. Task strip and context menu send their numbers through OnCommand, while a double click
 * goes straight to editing. File transfers end in a status that is turned into a message at once.
 * Appliance writes end later: the window is disabled and a timer polls until a notice arrives
 * through the listener. SetData must run before the window opens, because OnInitDialog decides
 * from those pointers which tasks are enabled and whether the list gets a source.
 */
#include "console/events/TranslationsDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/app/DialogArgs.h"
#include "console/app/DialogFactory.h"
#include "console/app/DialogLib.h"
#include "console/app/HeaderDialogTemplate.h"
#include "console/events/ApplianceTranslations.h"
#include "console/events/TranslationFiles.h"
#include "console/events/TranslationsListCtrl.h"
#include "console/ui/ListPrinter.h"
#include "console/ui/ZelPng.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/RMComm.h"
#include "core/foundation/FileFunctions.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Package.h"
#include "core/model/BaseTxTranslation.h"
#include "platform/ui/IFileDialog.h"
#include "platform/ui/IMenuRunner.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZMenuItem.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QAbstractItemView>
#include <QCursor>
#include <QTimer>

#include <utility>

namespace {

using Kind = ZDialogTemplate::Kind;
constexpr auto At = &ZDialogTemplate::ControlAt;
constexpr char kListClass[] = "CTranslationsList";
constexpr int kWidth = 320;
constexpr int kHeight = 267;
constexpr int kTaskImageSize = 16;
constexpr int kNoTaskPicture = 0;
// The pictures of the task strip.
constexpr int kNewImage = 0;
constexpr int kEditImage = 1;
constexpr int kDeleteImage = 2;
constexpr int kImportImage = 3;
constexpr int kExportImage = 4;
constexpr int kNoImage = -1;

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

// Without a current language the bare key is returned and the value does not appear in the
// message.
std::string Format(const char* key, const std::string& value) {
    const CLanguages* languages = CLanguages::Current();
    return languages != nullptr ? languages->FormatText(key, value) : std::string(key);
}

}  // namespace

unsigned CTranslationsDialog::RegisterTemplate() {
    CZelDialog::RegisterControlClass(
        kListClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            auto* list = new CTranslationsListCtrl(parent);
            // Several rows can be selected at once; OnDelete works on all of them, OnEdit on the
            // first.
            list->SetRowSelection(QAbstractItemView::ExtendedSelection);
            return list;
        });
    ZDialogTemplate dialog =
        HeaderDialogTemplate::Make(static_cast<int>(kTemplateId), "lgTitle_Translations", kWidth,
                                   kHeight, kPictureId, kTitleId, kSubtitleId);
    // One button: Close, which is the cancel button.
    HeaderDialogTemplate::KeepCloseButton(dialog, IDCANCEL,
                                          ZDialogTemplate::At(kWidth - 64, kHeight - 17, 60, 14));
    // The list covers 159 to 314 of the 320 units of width. The space to its left stays free for
    // the task strip, which is no part of the template: OnInitDialog creates it from the geometry
    // of these two controls.
    dialog.controls.insert(
        dialog.controls.end(),
        {
            At(kListCaptionId, Kind::kStatic, "lgTitle_Translations", 160, 45, 155, 8),
            {kListId, Kind::kCustom, "", ZDialogTemplate::At(159, 55, 155, 180), 0, kListClass},
        });
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

// The template is registered while the base class is being constructed, so RegisterTemplate must
// not rely on any member of this class.
CTranslationsDialog::CTranslationsDialog(QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent) {}

CTranslationsDialog::~CTranslationsDialog() = default;

void CTranslationsDialog::SetData(CMain* main, CRMComm* comm, CDMComm* dmComm) {
    m_main = main;
    m_comm = comm;
    m_dmComm = dmComm;
}

// Usable only while the dialog's controls exist, and dependent on the factory in RegisterTemplate
// making a CTranslationsListCtrl for this id.
CTranslationsListCtrl& CTranslationsDialog::List() const {
    return *dynamic_cast<CTranslationsListCtrl*>(GetDlgItem(kListId));
}

int CTranslationsDialog::DoModal() {
    return CZelDialog::DoModal();
}

void CTranslationsDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    ConsoleDialogLook::SetHeader(*this, HeaderDialogTemplate::kBandId, kPictureId, kPicture,
                                 kTitleId, Text("lgTitle_Translations"), kSubtitleId,
                                 Text("lgLabel_Manage_Translations"));
    ConsoleDialogLook::SetStyleFont(GetDlgItem(kListCaptionId), &CZelStyleTable::GetBoldFont);

    // The images are kept in a member, as InitAppearance gets their address and not a copy.
    m_taskImages =
        CZelTasksControl::ImagesOf(CZelPng::LoadStrip(kTaskImages, kTaskImageSize, kTaskImageSize));
    const QRect caption = GetDlgItem(kListCaptionId)->geometry();
    const QRect list = GetDlgItem(kListId)->geometry();
    m_tasks = new CZelTasksControl(this);
    // QRect::bottom is top + height - 1, so one is added to reach the edge below the list: top 100
    // and height 200 give 299, then 300.
    m_tasks->Create({10, caption.top(), list.left() - 10, list.bottom() + 1}, this, kTasksId);
    m_tasks->InitAppearance(&m_taskImages, CZelTasksControl::kDefaultFrameColor, kNoTaskPicture);
    const int general = m_tasks->AddGroup(Text("lgLabel_General"));
    m_tasks->AddTask(general, Text("lgButton_New"), kNew, kNewImage, false, true);
    m_tasks->AddTask(general, Text("lgButton_Edit"), kEdit, kEditImage, false, true);
    m_tasks->AddTask(general, Text("lgButton_Delete"), kDelete, kDeleteImage, false, true);
    const int tasks = m_tasks->AddGroup(Text("lgLabel_Tasks"));
    m_tasks->AddTask(tasks, Text("lgButton_Import"), kImport, kImportImage, false, true);
    m_tasks->AddTask(tasks, Text("lgButton_Export"), kExport, kExportImage, false, true);
    m_tasks->AddTask(tasks, Text("lgButton_Print"), kPrint, kNoImage, false, true);
    // Without a decoder-manager client there is nobody to send the appliance requests to.
    const bool appliance = m_dmComm != nullptr;
    m_tasks->AddTask(tasks, Text("lgButton_Import_FromJ6"), kReadFromAppliance, kImportImage, false,
                     appliance);
    m_tasks->AddTask(tasks, Text("lgButton_Export_ToJ6"), kWriteToAppliance, kExportImage, false,
                     appliance);

    CTranslationsListCtrl& translations = List();
    translations.setContextMenuPolicy(Qt::CustomContextMenu);
    // Qt reports the point of a scroll area in viewport coordinates. Mapping it through the list
    // itself would shift the menu by whatever lies around the viewport, such as the header.
    connect(&translations, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ShowMenu(List().viewport()->mapToGlobal(at)); });
    connect(&translations, &QAbstractItemView::doubleClicked, this, [this] { OnEdit(); });
    // Without a connection the window still opens, with its tasks but no list source. The
    // appliance object and the timer are then not created, which is why the handlers test both for
    // null.
    if (m_comm == nullptr) {
        return;
    }
    m_appliance = std::make_unique<ApplianceTranslations>(*m_comm, m_dmComm);
    m_appliance->SetListener(
        [this](ApplianceTranslations::Notice notice) { OnNotice(static_cast<int>(notice)); });
    // Only prepared here: OnWrite starts the timer, OnNotice and OnCancel stop it. Its slot uses
    // m_appliance without a test, so it may run only while that object exists.
    m_poll = new QTimer(this);
    m_poll->setInterval(kPollMs);
    connect(m_poll, &QTimer::timeout, this, [this] { m_appliance->Poll(); });

    translations.SetDataSource(m_main, m_comm);
    translations.ShowColumn(std::string("lgHeader_ShortNr"));
    translations.ShowColumn(std::string("lgHeader_TransponderNrFormatted"));
    translations.HideColumn(std::string("lgHeader_TransponderNr"));
    translations.OpenView("lgView_TxTranslations", true, 0);
    translations.SetSortColumn("lgHeader_ShortNr", true);
}

// The order matters: the timer stops before the object it polls is destroyed, and the list lets go
// of its view before the base class ends the dialog.
void CTranslationsDialog::OnCancel() {
    if (m_poll != nullptr) {
        m_poll->stop();
    }
    m_appliance.reset();
    List().DetachView();
    CZelDialog::OnCancel();
}

bool CTranslationsDialog::OnCommand(uint32_t id) {
    switch (id) {
        case kAddMenu:
        case kNew:
            if (CDialogLib* dialogs = CDialogLib::Get()) {
                dialogs->NewTranslation();
            } else {
                // Without a dialog library the editor is made by its class name. Unlike in OnEdit
                // no id is passed, since there is no record yet.
                DialogArgs args;
                args.rmComm = m_comm;
                if (auto editor = CDialogFactory::CreateDialog("CTranslationDialog", args)) {
                    editor->DoModal();
                }
            }
            return true;
        case kModifyMenu:
        case kEdit:
            OnEdit();
            return true;
        case kDeleteMenu:
        case kDelete:
            OnDelete();
            return true;
        case kImport:
            OnImport();
            return true;
        case kExport:
            OnExport();
            return true;
        case kPrint:
            ListPrinter::Print(List(), this);
            return true;
        case kWriteToAppliance:
            OnWrite();
            return true;
        case kReadFromAppliance:
            OnRead();
            return true;
        default:
            return CZelDialog::OnCommand(id);
    }
}

// Edits one translation even if several rows are selected: the first code counts. The context menu
// offers the command for a single row only, but the task strip and a double click get here with
// any selection, an empty one included.
void CTranslationsDialog::OnEdit() {
    const std::vector<uint32_t> codes = List().GetSelectedCodes();
    if (codes.empty()) {
        return;
    }
    if (CDialogLib* dialogs = CDialogLib::Get()) {
        dialogs->EditTranslation(codes.front());
        return;
    }
    DialogArgs args;
    args.rmComm = m_comm;
    args.id = codes.front();
    if (auto editor = CDialogFactory::CreateDialog("CTranslationDialog", args)) {
        editor->DoModal();
    }
}

void CTranslationsDialog::OnDelete() {
    if (m_comm == nullptr) {
        return;
    }
    for (const uint32_t code : List().GetSelectedCodes()) {
        if (CDialogLib* dialogs = CDialogLib::Get()) {
            dialogs->SendTranslationCommand(code);
        } else if (m_comm->FindTxTranslation(code) != nullptr) {
            // Reached only for a code the store still holds, so one that has gone since it was
            // selected is passed over. Each deletion is committed by itself: three rows make three
            // commits.
            m_comm->DeleteTxTranslation(code);
            m_comm->CommitChanges(0, 0);
        }
    }
}

void CTranslationsDialog::OnImport() {
    if (m_comm == nullptr) {
        return;
    }
    const CPackage* package = CPackage::Current();
    std::string path = package != nullptr ? package->GetPath(1) : std::string();
    const std::string files = Text("lgLabel_Translation_Files");
    int filterIndex = 0;
    // The path goes in as the starting place and comes back as the chosen file. The filter index
    // is not used afterwards: the extension decides how the file is read, so list.dat is taken as
    // binary under either filter.
    if (!ZServices::FileDialog().Open(this, Text("lgTitle_Open_File"),
                                      files + " (*.txt);;" + files + " (*.bin)", filterIndex,
                                      path)) {
        return;
    }
    const TranslationFiles::Import import = TranslationFiles::ImportFile(*m_comm, path);
    switch (import.status) {
        case TranslationFiles::Status::kIgnored:
            break;
        case TranslationFiles::Status::kRejected:
            Tell(Text("lgMsgError_Translations_File_Damaged"), Text("lgTitle_Import_Error"),
                 MB_ICONERROR);
            break;
        case TranslationFiles::Status::kNotSent:
            Tell(Text("lgMsgError_Translations_Not_Sent"), Text("lgTitle_Import_Error"),
                 MB_ICONERROR);
            break;
        case TranslationFiles::Status::kImported:
            // One message stands for all failed lines, and the good ones have been sent by then:
            // of ten lines with two errors and eight new translations, the eight are committed.
            // Lines skipped as already stored cause no message.
            if (import.reading.errors != 0 && TranslationFiles::IsTextFile(path)) {
                Tell(Text("lgMsgError_Importing_Translations_File"), Text("lgTitle_Import_Error"),
                     MB_ICONINFORMATION);
            }
            break;
    }
}

void CTranslationsDialog::OnExport() {
    if (m_comm == nullptr) {
        return;
    }
    const CPackage* package = CPackage::Current();
    const std::string folder = package != nullptr ? package->GetPath(1) : std::string();
    std::string path = JoinPath(folder, Text("lgLabel_Translations"));
    int filterIndex = 0;
    if (!ZServices::FileDialog().Save(this, Text("lgTitle_Save_Translation_File"),
                                      Text("lgLabel_TXT_Files") + " (*.txt)", filterIndex, path)) {
        return;
    }
    // From here on path is the name really written, which the error message quotes as well: club
    // becomes club.txt.
    path = TranslationFiles::ExportPath(path);
    if (!TranslationFiles::ExportFile(*m_comm, path)) {
        Tell(Format("lgMsgError_Translations_Not_Exported", path), Text("lgTitle_Translations"),
             MB_ICONERROR);
    }
}

void CTranslationsDialog::OnWrite() {
    if (m_appliance == nullptr || !m_appliance->Available() || m_appliance->Waiting()) {
        return;
    }
    const ApplianceTranslations::Numbers numbers = m_appliance->Write();
    // When nothing went, OnNotice has already run inside Write. Disabling the window after that
    // would leave it locked, as no further notice would enable it.
    if (!m_appliance->Waiting()) {
        // Nothing went; the listener said so.
        return;
    }
    // Blocks list, tasks and Close until OnNotice enables the window again; the polling started
    // next is what lets the wait end.
    setEnabled(false);
    m_poll->start();
    if (!numbers.notNumbers.empty()) {
        Tell(ApplianceTranslations::NotNumbersText(numbers.notNumbers),
             Text("lgTitle_Translations"), MB_ICONWARNING);
    }
}

// Tells only of a request that could not be sent. The window stays enabled and the timer is not
// started, unlike for a write.
void CTranslationsDialog::OnRead() {
    if (m_appliance == nullptr || !m_appliance->Available()) {
        return;
    }
    if (!m_appliance->Read()) {
        Tell(ApplianceTranslations::Text(ApplianceTranslations::Notice::kNotSent),
             Text("lgTitle_Translations"), MB_ICONERROR);
    }
}

void CTranslationsDialog::OnNotice(int value) {
    const auto notice = static_cast<ApplianceTranslations::Notice>(value);
    // Timer and window are put right before the message appears, so neither waits for the operator
    // to answer it. If the notice comes from within Write, the timer is not running and the window
    // is still enabled, and both steps change nothing.
    if (m_poll != nullptr) {
        m_poll->stop();
    }
    setEnabled(true);
    Tell(ApplianceTranslations::Text(notice), Text("lgTitle_Translations"),
         ApplianceTranslations::IsFailure(notice) ? MB_ICONERROR : MB_ICONINFORMATION);
}

void CTranslationsDialog::ShowMenu(const QPoint& at) {
    const size_t selected = List().GetSelectedCodes().size();
    std::vector<ZMenuItem> items = {
        ZMenuItem::Command(kAddMenu, Text("lgMenu_Add_Translation")),
        ZMenuItem::Command(kModifyMenu, Text("lgMenu_Modify_Translation")),
        ZMenuItem::Command(kDeleteMenu, Text("lgMenu_Delete_Translation")),
    };
    // The indexes follow the order of the entries above, so an entry inserted before them must
    // shift them. Modifying needs exactly one row, deleting at least one, adding none.
    items[1].enabled = selected == 1;
    items[2].enabled = selected != 0;
    const uint32_t command =
        ZServices::MenuRunner().TrackPopupMenu(this, items, ZPoint{at.x(), at.y()});
    // Zero means that no entry was chosen. Other values are the menu's own numbers, which
    // OnCommand treats like those of the matching tasks.
    if (command != 0) {
        OnCommand(command);
    }
}

void CTranslationsDialog::Tell(const std::string& text, const std::string& caption, unsigned icon) {
    ZServices::MessageBox().Show(this, text, caption, MB_OK | icon);
}
