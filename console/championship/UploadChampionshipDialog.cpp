/*
 * Lets the user sign in, tick championships and upload them while the dialog stays open.
 * SetContext makes the upload queue, OnInitDialog fills the check list and the queue row by row,
 * and OnOK passes the ticks and the account to the queue and starts it. From then on the queue
 * drives the dialog: it calls Refresh on changes, which copies its state into the controls and
 * closes the dialog at the end. List and queue must keep the same row order throughout.
 */
#include "console/championship/UploadChampionshipDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/championship/Championship.h"
#include "console/championship/ChampionshipCheckList.h"
#include "console/championship/ChampionshipList.h"
#include "console/championship/IChampionshipUploadConnection.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8Static.h"
#include "console/ui/ZProfile.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "distribution/online/OnlineAccount.h"
#include "platform/ui/ZResources.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

// The check list's class is registered first, as the template refers to it by name.
unsigned CUploadChampionshipDialog::RegisterTemplate() {
    CChampionshipCheckList::Register();
    using Kind = ZDialogTemplate::Kind;
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.caption = "lgTitle_Publish_Dialog";
    dialog.rect = ZDialogTemplate::At(0, 0, 390, 281);
    dialog.controls = {
        {kBandId, Kind::kStatic, "", ZDialogTemplate::At(0, 0, 390, 35)},
        {kPictureId, Kind::kCustom, "", ZDialogTemplate::At(2, 2, 35, 30), 0, "CZelStatic"},
        {kTitleId, Kind::kStatic, "lgLabel_Upload_Championship_Page",
         ZDialogTemplate::At(42, 5, 330, 8)},
        {kSubtitleId, Kind::kStatic, "lgLabel_Upload_Championship_Page_Special",
         ZDialogTemplate::At(45, 15, 330, 16)},
        {-1, Kind::kStatic, "lgLabel_Championship_Account_Info",
         ZDialogTemplate::At(10, 41, 370, 18)},
        {-1, Kind::kStatic, "lgLabel_UserName:", ZDialogTemplate::At(10, 64, 60, 10)},
        {kUserId, Kind::kEdit, "", ZDialogTemplate::At(75, 62, 120, 13)},
        {-1, Kind::kStatic, "lgLabel_Password:", ZDialogTemplate::At(10, 80, 60, 10)},
        {kPasswordId, Kind::kEdit, "", ZDialogTemplate::At(75, 78, 120, 13)},
        {kMessageId, Kind::kStatic, "", ZDialogTemplate::At(205, 62, 175, 30)},
        {-1, Kind::kGroupBox, "lgLabel_Select_the_Championships_to_upload",
         ZDialogTemplate::At(10, 98, 370, 142)},
        {kListId, Kind::kCustom, "", ZDialogTemplate::At(20, 112, 350, 120), 0,
         CChampionshipCheckList::kClassName},
        {kOpenAfterId, Kind::kCheckBox, "lgButton_View_Championships_After_Upload",
         ZDialogTemplate::At(10, 245, 250, 10)},
        {IDOK, Kind::kDefaultButton, "lgButton_OK", ZDialogTemplate::At(270, 262, 55, 14)},
        {IDCANCEL, Kind::kButton, "lgButton_Cancel", ZDialogTemplate::At(330, 262, 55, 14)},
    };
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

// Takes over the connection. The queue isn't made here, because it also needs the comm that
// SetContext brings.
CUploadChampionshipDialog::CUploadChampionshipDialog(
    std::unique_ptr<IChampionshipUploadConnection> connection, QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent), m_connection(std::move(connection)) {}

// The queue goes before the connection it listens to.
CUploadChampionshipDialog::~CUploadChampionshipDialog() {
    m_queue.reset();
}

// Call it once, before the dialog is run, with a comm that isn't null: the queue takes a reference
// to it. A later call would put a new queue in place of the one OnInitDialog filled with rows.
void CUploadChampionshipDialog::SetContext(CRMComm* comm, CChampionshipList* list,
                                           Championship::CChampionship* championship) {
    m_comm = comm;
    m_list = list;
    m_championship = championship;
    m_queue = std::make_unique<ChampionshipUploadQueue>(*m_connection, *m_comm);
    // The callback may hold a bare this, because the dialog owns the queue and drops it in its
    // destructor.
    m_queue->SetChangedCallback([this] { Refresh(); });
}

CChampionshipCheckList& CUploadChampionshipDialog::List() const {
    return *dynamic_cast<CChampionshipCheckList*>(GetDlgItem(kListId));
}

CUTF8Edit& CUploadChampionshipDialog::UserEdit() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kUserId));
}

CUTF8Edit& CUploadChampionshipDialog::PasswordEdit() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kPasswordId));
}

QCheckBox& CUploadChampionshipDialog::OpenAfterBox() const {
    return *dynamic_cast<QCheckBox*>(GetDlgItem(kOpenAfterId));
}

std::string CUploadChampionshipDialog::GetMessageText() const {
    const auto* line = dynamic_cast<QLabel*>(GetDlgItem(kMessageId));
    return line != nullptr ? line->text().toStdString() : std::string();
}

void CUploadChampionshipDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    ConsoleDialogLook::SetHeader(
        *this, kBandId, kPictureId, kHeaderPicture, kTitleId,
        CLanguages::CurrentText("lgLabel_Upload_Championship_Page"), kSubtitleId,
        CLanguages::CurrentText("lgLabel_Upload_Championship_Page_Special"));
    for (const int id : {kSubtitleId, kMessageId}) {
        if (auto* text = dynamic_cast<QLabel*>(GetDlgItem(id))) {
            text->setWordWrap(true);
        }
    }
    // The fixed captions all share the id -1, so GetDlgItem can't tell them apart; they are found
    // by walking the children instead. This lets long translations wrap inside their rectangles.
    for (QObject* child : children()) {
        auto* text = dynamic_cast<QLabel*>(child);
        if (text != nullptr && GetControlId(text) == -1) {
            text->setWordWrap(true);
        }
    }
    // Set before the stored password is filled in, so that it appears masked from the start.
    PasswordEdit().setEchoMode(QLineEdit::Password);
    // Stays empty without a comm, and the user then starts with a blank name.
    std::string user;
    if (m_comm != nullptr) {
        m_comm->GetSetting(COnlineAccount::kUserSetting, user);
    }
    UserEdit().SetWindowTextUtf8(user);
    PasswordEdit().SetWindowTextUtf8(COnlineAccount::GetPassword());
    ZProfile* profile = ZProfile::Current();
    // Ticked by default: with no profile, or no stored value, the answer is yes. Only a stored 0
    // clears the box.
    OpenAfterBox().setChecked(profile == nullptr ||
                              profile->GetProfileInt("Dorvik", "OpenChampionship", 1) != 0);
    CChampionshipCheckList& list = List();
    list.SetColumns({{"lgHeader_Name", 250}, {"lgLabel_Season", 150}, {"lgHeader_Status", 100}});
    if (m_list != nullptr && m_queue != nullptr) {
        list.Fill(*m_list, m_championship);
        // Adds the rows in list order, so that row 3 of the list is row 3 of the queue. OnOK and
        // Refresh match the two by index alone, so the list mustn't be sorted or refilled
        // afterwards.
        for (int row = 0; row < list.GetRowCount(); ++row) {
            m_queue->AddRow(list.GetChampionship(row), list.IsChecked(row));
        }
    }
}

void CUploadChampionshipDialog::OnOK() {
    if (m_queue == nullptr) {
        CZelDialog::OnOK();
        return;
    }
    CChampionshipCheckList& list = List();
    for (int row = 0; row < list.GetRowCount(); ++row) {
        // The queue got the ticks as they were when the dialog opened; the user may have changed
        // them since, so they are handed over again before the start.
        m_queue->SetChecked(static_cast<size_t>(row), list.IsChecked(row));
    }
    // When Start answers true the dialog stays open and Refresh takes over. When it answers false
    // there is nothing to wait for, and the dialog closes with OK.
    if (!m_queue->Start(UserEdit().GetWindowTextUtf8(), PasswordEdit().GetWindowTextUtf8(),
                        OpenAfterBox().isChecked())) {
        CZelDialog::OnOK();
    }
}

// Runs as the queue's callback, so m_queue is set here. Copies one way, from the queue to the
// controls.
void CUploadChampionshipDialog::Refresh() {
    CChampionshipCheckList& list = List();
    const std::vector<ChampionshipUploadQueue::Row>& rows = m_queue->GetRows();
    for (size_t row = 0; row < rows.size(); ++row) {
        // The queue's tick wins over the one in the list, so a change made by the user is
        // overwritten here unless OnOK has passed it on.
        list.SetChecked(static_cast<int>(row), rows[row].checked);
        list.SetText(static_cast<int>(row), kStatusColumn, rows[row].status);
    }
    if (auto* line = dynamic_cast<QLabel*>(GetDlgItem(kMessageId))) {
        line->setText(QString::fromStdString(m_queue->GetMessage()));
    }
    if (QWidget* ok = GetDlgItem(IDOK)) {
        // The queue decides when OK can be pressed, which keeps a second start from being asked
        // for at the wrong time.
        ok->setEnabled(m_queue->IsOkEnabled());
    }
    // Closes through OnCancel, since OnOK would call Start again. A finished upload therefore ends
    // the dialog the way Cancel does, and the caller can't tell the two apart by the result. It
    // comes last because the controls are no longer needed after it.
    if (m_queue->GetState() == ChampionshipUploadQueue::State::kFinished) {
        OnCancel();
    }
}
