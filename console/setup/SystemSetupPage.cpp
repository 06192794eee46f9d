/*
 * Ties the rules of `SystemSetupModel` to real windows, one timer, the File menu and message
 * boxes. Events from the frame, the selector and the task pane enter here. Where a rule is needed
 * the page asks the model, which calls back through `IHost` and `ICloseHost` to have things
 * counted, opened, polled or asked. `m_currentId` is the state that most tasks share: the event
 * and its track are looked up from it at each use, so one deleted meanwhile is noticed.
 * `OnInitDialog` builds the pane and the setup frame, and code that can run before it checks those
 * pointers for null.
 */
#include "console/setup/SystemSetupPage.h"

#include "console/app/DialogArgs.h"
#include "console/app/DialogLib.h"
#include "console/app/Main.h"
#include "console/app/MainFrame.h"
#include "console/controls/RMEventComboBox.h"
#include "console/decoders/CheckSystemDialog.h"
#include "console/decoders/DMTimelineListBox.h"
#include "console/decoders/TimelineItemsModel.h"
#include "console/setup/ConnectDecodersDialog.h"
#include "console/setup/DataBackupServer.h"
#include "console/setup/DataManagementDialog.h"
#include "console/setup/EventItem.h"
#include "console/setup/EventWizardDialog.h"
#include "console/setup/ReconnectDecoderDialog.h"
#include "console/setup/RestoreDialog.h"
#include "console/setup/SetupFrameWnd.h"
#include "console/setup/TimelineView.h"
#include "console/setup/TrackRecordsDialog.h"
#include "console/setup/TrackSetupDialog.h"
#include "console/setup/TracksDialog.h"
#include "console/ui/ZProfile.h"
#include "console/ui/ZelMenu.h"
#include "console/ui/ZelPng.h"
#include "console/ui/ZelStatic.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Clock.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Package.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseTrack.h"
#include "core/model/Track.h"
#include "platform/archive/7zArchiver.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZDialogTemplate.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QResizeEvent>
#include <QTimer>

#include <algorithm>
#include <iterator>

namespace {

using Model = SystemSetupModel;

// The gap between the task pane and the page's bottom.
constexpr int kGap = 5;
// Until the page is sized, the task pane ends here.
constexpr int kTasksBottom = 100;
// Yes and No with a question, No the default.
constexpr unsigned kAskDisconnect = MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2;

// `group` is an index into `kGroups`, `image` a position in the strip loaded from `kTaskImages`,
// and `command` the id that comes back in `OnCommand`.
struct TaskEntry {
    int group;
    const char* caption;
    uint32_t command;
    int image;
};

// The order matters: `kTaskTable` refers to these captions by index, so a group inserted in the
// middle shifts the tasks of the groups after it.
constexpr const char* kGroups[] = {"lgLabel_Event_Tasks", "lgLabel_System_Setup_Tasks",
                                   "lgLabel_Decoder_Tasks", "lgLabel_Diagnostic_Tasks"};

// The pane is filled in this order. The entry {1, ..., kManageTracks, 14}, for example, goes under
// `kGroups[1]`, "lgLabel_System_Setup_Tasks", with picture 14. A new command also needs a case in
// `OnCommand`, or it falls through to the base class.
constexpr TaskEntry kTaskTable[] = {
    {0, "lgButton_New_Event", Model::kNewEvent, 31},
    {0, "lgButton_Edit_Event_Details", Model::kEditEvent, 32},
    {0, "lgButton_Delete_Event", Model::kDeleteEvent, 33},
    {1, "lgLabel_System_Setup_Manager", Model::kManageTracks, 14},
    {1, "lgLabel_Edit_System_Setup", Model::kEditTrackSetup, 16},
    {1, "lgButton_Track_Records", Model::kTrackRecords, 22},
    {2, "lgLabel_Register_New_Decoder", Model::kConnectDecoder, 25},
    {2, "lgLabel_Change_Decoder_Settings", Model::kDecoderSettings, 23},
    {2, "lgLabel_Show_Passings", Model::kShowPassings, 3},
    {2, "lgLabel_Disconnect_Decoder", Model::kDisconnectDecoder, 24},
    {3, "lgLabel_Check_Timing_System_Setup", Model::kCheckSystem, 26},
    {3, "lgLabel_Restored_Passings", Model::kRestoredPassings, 34},
};

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

// The one clock of the page. `Start`, `Tick` and the wait worked out in `ArmTimer` must all use
// it, since the model's due times are compared with it.
int64_t NowUs() {
    return CClock::Current().GetCounterTimeUs();
}

}  // namespace

// Called in the constructor's initializer for the base class, so the template is registered before
// the base constructor receives its id. It runs again for each page made.
unsigned CSystemSetupPage::RegisterTemplate() {
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.rect = ZDialogTemplate::At(0, 0, 627, 334);
    using Kind = ZDialogTemplate::Kind;
    dialog.controls.push_back({kLabelId, Kind::kCustom, "lgLabel_Select_Current_Event",
                               ZDialogTemplate::At(2, 5, 140, 8), 0, "CZelStatic"});
    dialog.controls.push_back(
        {kSelectorId, Kind::kComboBox, "", ZDialogTemplate::At(2, 15, 140, 160)});
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

std::unique_ptr<CFrameLibraryPage> CSystemSetupPage::Create(const DialogArgs& args,
                                                            std::unique_ptr<IArchiver> archiver) {
    return std::make_unique<CSystemSetupPage>(args, std::move(archiver));
}

// The page hands itself to the model as its host. An archiver passed in replaces the 7z one, so
// `m_archiver` is set either way and is used without a null check elsewhere.
CSystemSetupPage::CSystemSetupPage(const DialogArgs& args, std::unique_ptr<IArchiver> archiver)
    : CFrameLibraryPage(RegisterTemplate()),
      m_main(args.main),
      m_comm(args.rmComm),
      m_fileComm(args.wfComm),
      m_decoders(args.dmComm),
      m_twoWay(args.twoWayComm),
      m_j6(args.j6Comm),
      m_data(args.dataStore),
      m_archiver(archiver ? std::move(archiver) : std::make_unique<C7zArchiver>()),
      m_model(*this) {
    // The modeless dialogs are made hidden, without a parent, and shown by their own rules or
    // the tasks.
    if (m_decoders != nullptr && m_comm != nullptr) {
        // Without both comm clients the three dialogs stay null. `CloseModelessDialogs`,
        // `ShowConnectDialog` and the restored-passings command allow for that, while the header's
        // reference accessors need them to exist.
        m_restore = std::make_unique<CRestoreDialog>(m_main, *m_decoders, *m_comm);
        m_reconnect = std::make_unique<CReconnectDecoderDialog>(*m_decoders);
        m_connect = std::make_unique<CConnectDecodersDialog>(*m_decoders);
        m_restore->InitDialog();
        m_reconnect->InitDialog();
        m_connect->InitDialog();
    }
    // The template's combo box becomes the event selector, in its place and under its id.
    m_selector = CRMEventComboBox::InPlaceOf(*this, kSelectorId);
    m_label = dynamic_cast<CZelStatic*>(GetDlgItem(kLabelId));
    // A choice of the operator's, not the page's own selecting.
    QObject::connect(m_selector, &QComboBox::activated, this,
                     [this](int index) { OnSelectorChange(index); });
}

// `Stop` calls back into `CloseModelessDialogs`. That works here because in the destructor's body
// the members still exist and the virtual call still reaches this class; after the body both would
// be gone.
CSystemSetupPage::~CSystemSetupPage() {
    // No timer and no modeless dialog outlives the page.
    m_model.Stop();
    KillTimer(kTimerId);
    CTracksObserver::DetachFromAll();
}

std::string CSystemSetupPage::GetCaption() {
    return Text("lgButton_Setup");
}

// The order counts: the pictures are loaded before the pane is given them, the pane exists before
// `AddTasks` fills it, and both pane and frame exist before `Layout` places them side by side.
void CSystemSetupPage::OnInitDialog() {
    CFrameLibraryPage::OnInitDialog();
    const ZImageList images = CZelPng::LoadStrip(kTaskImages, 16, 16);
    // The picture numbers in `kTaskTable` are positions in this list, so it starts empty and keeps
    // the strip's order. It is a member because `InitAppearance` below is given its address.
    m_taskImages.clear();
    for (int index = 0; index < images.GetImageCount(); ++index) {
        m_taskImages.push_back(*images.GetImage(index));
    }
    if (m_comm != nullptr) {
        m_selector->SetData(m_comm->GetDataStore());
        if (CBaseDataCommInterface* store = m_comm->GetDataStore()) {
            CTracksObserver::Attach(store);
        }
    }
    // The style table may be absent; the pane's default frame colour then serves as the accent and
    // the label keeps its own font.
    CZelStyleTable* styles = CZelStyleTable::Current();
    const COLORREF accent =
        styles ? styles->GetStyle(kAccentStyle) : CZelTasksControl::kDefaultFrameColor;
    if (m_label != nullptr) {
        if (styles) {
            m_label->setFont(styles->GetBoldFont().ToQFont());
        }
        m_label->SetTextColor(accent);
    }

    const QRect selector = m_selector->geometry();
    m_tasks = new CZelTasksControl(this);
    // `QRect::bottom()` and `right()` name the last pixel inside, hence the + 1. A selector with
    // top 30 and height 20 has bottom 49, so the pane starts at 49 + 1 + 5 = 55. The `max` keeps
    // the lower edge from lying above the upper one when the selector reaches below
    // `kTasksBottom`.
    m_tasks->Create({selector.left(), selector.bottom() + 1 + kGap, selector.right() + 1,
                     std::max(kTasksBottom, selector.bottom() + 1 + kGap)},
                    this, kTasksId);
    m_tasks->InitAppearance(&m_taskImages, accent, kTasksHeader);
    AddTasks();

    m_frame = new CSetupFrameWnd(m_main, m_fileComm, m_comm, m_decoders, m_j6, this);
    m_frame->show();
    ApplyTaskStates();
    Layout();
    InstallMenus();
}

// `AddGroup` returns the pane's own number for a group, which need not equal the index in
// `kGroups`; the array translates one to the other. Each task takes its enabled state from the
// model as it is added.
void CSystemSetupPage::AddTasks() {
    int groups[std::size(kGroups)];
    for (size_t index = 0; index < std::size(kGroups); ++index) {
        groups[index] = m_tasks->AddGroup(Text(kGroups[index]));
    }
    for (const TaskEntry& task : kTaskTable) {
        m_tasks->AddTask(groups[task.group], Text(task.caption), task.command, task.image, false,
                         m_model.IsTaskEnabled(static_cast<int>(task.command)));
    }
}

// Copies the model's states to the pane, and has to follow each change made to the model, as the
// model does not announce changes. Before the pane exists there is nothing to do: `AddTasks` reads
// the same states later.
void CSystemSetupPage::ApplyTaskStates() {
    if (m_tasks == nullptr) {
        return;
    }
    for (const TaskEntry& task : kTaskTable) {
        m_tasks->EnableTask(task.command, m_model.IsTaskEnabled(static_cast<int>(task.command)));
    }
}

void CSystemSetupPage::resizeEvent(QResizeEvent* event) {
    CFrameLibraryPage::resizeEvent(event);
    Layout();
}

// The pane keeps its place and width and only its height follows the page: with a page height of
// 400 and a pane top of 55 it gets 400 - 55 - 5 = 340. The frame takes what is left to the right,
// from the pane's edge plus the gap. On a very small page the sizes stop at 0 instead of turning
// negative.
void CSystemSetupPage::Layout() {
    const int height = this->height();
    if (m_tasks != nullptr) {
        const QRect place = m_tasks->geometry();
        m_tasks->setGeometry(place.left(), place.top(), place.width(),
                             std::max(0, height - place.top() - kGap));
        m_tasks->update();
    }
    if (m_frame != nullptr && m_tasks != nullptr) {
        const int left = m_tasks->geometry().right() + 1 + kGap;
        m_frame->setGeometry(left, 0, std::max(0, width() - left), height);
    }
}

// The connection.

void CSystemSetupPage::OnDataReady() {
    // The model has to be started first, since `ArmTimer` reads from it whether a timer is wanted
    // and when.
    m_model.Start(NowUs());
    ArmTimer();
}

void CSystemSetupPage::OnDisconnected() {
    m_model.Stop();
    ArmTimer();
}

// Has to be called after whatever moves the model's next due time: starting, stopping and each
// tick.
void CSystemSetupPage::ArmTimer() {
    if (!m_model.HasTimers()) {
        KillTimer(kTimerId);
        return;
    }
    // Rounded up to whole milliseconds: 1500 us becomes (1500 + 999) / 1000 = 2 ms. Rounding down
    // to 1 ms would wake the page before the work is due. Work already overdue gives 0, and
    // without the `max` a negative wait would turn into a huge unsigned one.
    const int64_t waitUs = std::max<int64_t>(0, m_model.NextDueUs() - NowUs());
    SetTimer(kTimerId, static_cast<unsigned>((waitUs + 999) / 1000));
}

void CSystemSetupPage::OnTimer(uint32_t id) {
    if (id != kTimerId) {
        CFrameLibraryPage::OnTimer(id);
        return;
    }
    m_model.Tick(NowUs());
    ArmTimer();
}

int CSystemSetupPage::CountEvents() {
    return m_comm != nullptr ? Model::CountEvents(*m_comm) : 0;
}

// Reached from the model's `Tick`. The wizard is modal, so opening it here would hold up `OnTimer`
// before it sets the timer again.
void CSystemSetupPage::OpenEventWizard() {
    // Not inside the timer's call: the poll goes on while the wizard is open.
    if (m_wizardQueued) {
        return;
    }
    m_wizardQueued = true;
    // With the page as context object, Qt drops the call if the page is destroyed first. The flag
    // is cleared before the wizard opens, so it covers only the time in the queue. The model is
    // asked again because the connection may have ended, or a close been agreed, in between.
    QTimer::singleShot(0, this, [this] {
        m_wizardQueued = false;
        if (m_model.MayOpenEventWizard()) {
            NewEvent();
        }
    });
}

// Besides the model's poll, commands that may change the list's selection call this directly, so
// that the pane does not lag behind by up to a second.
void CSystemSetupPage::PollDecoderTasks() {
    m_model.OnDecoderSelection(m_frame != nullptr
                                   ? static_cast<int32_t>(m_frame->GetSelectedDecoder())
                                   : Model::kNoDecoder);
    ApplyTaskStates();
}

// Hidden, not destroyed: the page lives on after a lost connection and the same dialogs serve the
// next one.
void CSystemSetupPage::CloseModelessDialogs() {
    for (CZelDialog* dialog :
         {static_cast<CZelDialog*>(m_restore.get()), static_cast<CZelDialog*>(m_reconnect.get()),
          static_cast<CZelDialog*>(m_connect.get())}) {
        if (dialog != nullptr) {
            dialog->hide();
        }
    }
}

// The current event.

CBaseEvent* CSystemSetupPage::CurrentEvent() const {
    // Callers rely on this check: a non-null result also means that `m_comm` is set, so
    // `EditTrackSetup` and `CheckSystem` use it without testing it again.
    if (m_comm == nullptr || m_currentId == kNoEvent) {
        return nullptr;
    }
    Cevent* event = m_comm->FindEvent(m_currentId);
    return event != nullptr && !event->IsDeleted() ? event : nullptr;
}

// The only place that changes `m_currentId`. It is set first because `FollowCurrentEvent` at the
// end finds the event through it. Selecting the entry in the combo box does not lead back to
// `OnSelectorChange`, as Qt emits `activated` for the user's choices only.
void CSystemSetupPage::OnEventSelected(CBaseEvent* event) {
    // The competitor database is no event of this page: it has no track to set up.
    if (event != nullptr && event->GetId() == CBaseEvent::kCompetitorDatabaseId) {
        event = nullptr;
    }
    m_currentId = event != nullptr ? event->GetId() : kNoEvent;
    if (m_selector != nullptr) {
        m_selector->SelectEvent(event);
    }
    if (m_frame != nullptr) {
        m_frame->SetEvent(event);
        m_frame->Refresh();
    }
    FollowCurrentEvent();
}

// Reads event and track anew and passes on whether each exists. An event whose track is missing or
// deleted keeps its own tasks, while those that need a track are switched off.
void CSystemSetupPage::FollowCurrentEvent() {
    CBaseEvent* event = CurrentEvent();
    bool trackExists = false;
    if (event != nullptr && m_comm != nullptr) {
        const CTrack* track = m_comm->FindTrack(event->GetTrackId());
        trackExists = track != nullptr && !track->IsDeleted();
    }
    m_model.OnCurrentEvent(event != nullptr, trackExists);
    ApplyTaskStates();
}

void CSystemSetupPage::OnTracksChanged(int32_t, CBaseTrack* track, int64_t) {
    CBaseEvent* event = CurrentEvent();
    // A change without a track is taken to concern the current event as well; one that names
    // another track is ignored.
    if (event == nullptr || (track != nullptr && track->GetId() != event->GetTrackId())) {
        return;
    }
    if (m_frame != nullptr) {
        m_frame->Refresh();
    }
    FollowCurrentEvent();
}

// The page does not set the new event itself: `NotifySelection` reports it. When the switch is
// refused, cancelled or its event is gone, the combo box already shows the operator's choice and
// has to be set back.
void CSystemSetupPage::OnSelectorChange(int index) {
    CBaseEvent* chosen = m_selector->TakeChoice(index);
    if (chosen == nullptr || m_comm == nullptr) {
        return;
    }
    const bool switched = Model::SwitchEvent(*m_comm, m_currentId, chosen->GetId(), [this] {
        const int answer = ZServices::MessageBox().Show(this, Text("lgMsgGeneral_Switch_To_Event"),
                                                        Text("lgTitle_Switch_Event"),
                                                        MB_YESNOCANCEL | MB_ICONQUESTION);
        // Any result other than Yes or No counts as Cancel, so an unexpected answer switches
        // nothing.
        return answer == IDYES  ? Model::Answer::kYes
               : answer == IDNO ? Model::Answer::kNo
                                : Model::Answer::kCancel;
    });
    if (switched) {
        // Looked up again: the store may have changed while the operator was asked.
        if (Cevent* event = m_comm->FindEvent(chosen->GetId())) {
            NotifySelection(event);
            return;
        }
    }
    // Nothing switched: the selector shows the current event again.
    m_selector->SelectEvent(CurrentEvent());
}

void CSystemSetupPage::OnLogItem(const CLogItem& item) {
    if (m_frame != nullptr) {
        m_frame->AddSystemMessage(item);
    }
}

// The tasks.

bool CSystemSetupPage::OnCommand(uint32_t id) {
    // Some cases ask the model whether the task is enabled; the others leave the check to the
    // method they call, or need none. An ignored task still returns true, which keeps its command
    // from the base class.
    const auto task = static_cast<int>(id);
    switch (id) {
        case Model::kNewEvent:
            NewEvent();
            return true;
        case Model::kEditEvent:
            EditEvent();
            return true;
        case Model::kDeleteEvent:
            DeleteEvent();
            return true;
        case Model::kManageTracks:
            if (m_comm != nullptr) {
                CTracksDialog dialog(*m_comm, m_fileComm, this);
                dialog.DoModal();
                // Tracks may have been added or deleted in the dialog, so the tasks that depend on
                // the current event's track are worked out again.
                FollowCurrentEvent();
            }
            return true;
        case Model::kEditTrackSetup:
            if (m_model.IsTaskEnabled(task)) {
                EditTrackSetup();
            }
            return true;
        case Model::kTrackRecords:
            if (m_model.IsTaskEnabled(task)) {
                OpenTrackRecords();
            }
            return true;
        case Model::kConnectDecoder:
            ShowConnectDialog();
            return true;
        case Model::kDecoderSettings:
            PassToTimelineList(TimelineItemsModel::kSettings);
            return true;
        case Model::kShowPassings:
            if (m_frame != nullptr) {
                m_frame->ShowTimelinePassings();
                PollDecoderTasks();
            }
            return true;
        case Model::kDisconnectDecoder:
            DisconnectDecoder();
            return true;
        case Model::kCheckSystem:
            if (m_model.IsTaskEnabled(task)) {
                CheckSystem();
            }
            return true;
        case Model::kRestoredPassings:
            if (m_restore) {
                m_restore->ShowRestore();
            }
            return true;
        default:
            return CFrameLibraryPage::OnCommand(id);
    }
}

void CSystemSetupPage::NewEvent() {
    if (m_comm == nullptr) {
        return;
    }
    CEventWizardDialog wizard(m_fileComm, *m_comm, CEventItem::kNewEvent, this);
    wizard.DoModal();
}

// Unlike the other event tasks, this one tells the operator when no event is selected instead of
// doing nothing.
void CSystemSetupPage::EditEvent() {
    CBaseEvent* event = CurrentEvent();
    if (event == nullptr || m_comm == nullptr) {
        ZServices::MessageBox().Show(this, Text("lgMsgGeneral_Please_Select_Event"),
                                     Text("lgTitle_Select_a_Event"), MB_OK | MB_ICONINFORMATION);
        return;
    }
    CEventWizardDialog wizard(m_fileComm, *m_comm, static_cast<int32_t>(event->GetId()), this);
    wizard.DoModal();
}

void CSystemSetupPage::DeleteEvent() {
    // The event tree's delete is the same step: refused under the running run, and the track
    // named when it goes with its last event.
    if (CBaseEvent* event = CurrentEvent(); event != nullptr) {
        if (CDialogLib* dialogs = CDialogLib::Get()) {
            dialogs->DeleteEventOrGroup(event->GetId());
        }
    }
}

void CSystemSetupPage::EditTrackSetup() {
    CBaseEvent* event = CurrentEvent();
    CTrack* track = event != nullptr ? m_comm->FindTrack(event->GetTrackId()) : nullptr;
    if (track == nullptr || track->IsDeleted()) {
        return;
    }
    CTrackSetupDialog dialog(*m_comm, m_fileComm, track, false, this);
    dialog.DoModal();
}

void CSystemSetupPage::OpenTrackRecords() {
    CBaseEvent* event = CurrentEvent();
    if (event == nullptr) {
        return;
    }
    CTrackRecordsDialog dialog(this);
    dialog.SetContext(m_comm, event->GetTrackId());
    dialog.DoModal();
}

void CSystemSetupPage::ShowConnectDialog() {
    if (!m_connect) {
        return;
    }
    // Over the main window, as the operator's eyes are there.
    if (QWidget* main = window()) {
        const QRect frame = main->frameGeometry();
        // Centres the dialog by taking half its size from the middle of the main window: with the
        // middle at (500, 400), a 300 by 200 dialog goes to (350, 300).
        m_connect->move(frame.center() - QPoint(m_connect->width() / 2, m_connect->height() / 2));
    }
    m_connect->show();
    m_connect->raise();
}

void CSystemSetupPage::PassToTimelineList(uint32_t command) {
    // The timeline list's own commands: they clear its selection and open the dialog for its
    // selected line, or do nothing without one.
    if (m_frame != nullptr) {
        m_frame->Timelines().Timelines().SendMessage(WM_COMMAND, command);
    }
    PollDecoderTasks();
}

void CSystemSetupPage::DisconnectDecoder() {
    if (m_frame == nullptr || m_decoders == nullptr) {
        return;
    }
    // The selection is read once, before the question, so the decoder asked about is the one
    // disconnected even if the list changes while the box is open.
    const auto decoder = static_cast<int32_t>(m_frame->GetSelectedDecoder());
    Model::DisconnectDecoder(*m_decoders, decoder, [this] {
        return ZServices::MessageBox().Show(this, Text("lgMsgGeneral_Disconnect_Decoder"),
                                            Text("lgTitle_Disconnect_Decoder"),
                                            kAskDisconnect) == IDYES;
    });
}

void CSystemSetupPage::CheckSystem() {
    CBaseEvent* event = CurrentEvent();
    CTrack* track = event != nullptr ? m_comm->FindTrack(event->GetTrackId()) : nullptr;
    if (track == nullptr || track->IsDeleted()) {
        return;
    }
    RunCheckSystemWizard(m_main, m_decoders, track, this);
}

// The File menu's backups and the close.

CZelMenu* CSystemSetupPage::FileMenu() const {
    auto* frame = dynamic_cast<CMainFrame*>(window());
    if (frame == nullptr) {
        return nullptr;
    }
    CZelMenu& menu = frame->Menu();
    const int position = FindMenuPosition(menu, Text("lgMenu_File"));
    const ZMenu::Item* item =
        position >= 0 ? menu.GetSystemMenu().GetItem(static_cast<size_t>(position)) : nullptr;
    return item != nullptr ? CZelMenu::FromHandle(item->id) : nullptr;
}

void CSystemSetupPage::InstallMenus() {
    // A backup needs the archiver: without one the items would only fail.
    if (m_fileMenu != nullptr || !m_archiver->IsAvailable()) {
        return;
    }
    CZelMenu* file = FileMenu();
    if (file == nullptr) {
        return;
    }
    const ZImageList pictures = CMainFrame::LoadMenuPictures();
    // Positions 0, 1 and 2 put the two items and a separator above what the menu already holds.
    // `RemoveMenus` takes out exactly these three positions, so the two methods must be changed
    // together.
    file->InsertItemWithImageList(0, Text("lgLabel_Restore_a_Backup"), MF_STRING | MF_BYPOSITION,
                                  kRestoreBackup, &pictures, kRestoreBackupImage);
    file->InsertItemWithImageList(1, Text("lgLabel_Create_a_Backup"), MF_STRING | MF_BYPOSITION,
                                  kCreateBackup, &pictures, kCreateBackupImage);
    file->InsertItem(2, {}, MF_SEPARATOR | MF_BYPOSITION, 0);
    m_fileMenu = file;
    if (auto* frame = dynamic_cast<CMainFrame*>(window())) {
        frame->DrawMenuBar();
    }
}

void CSystemSetupPage::RemoveMenus() {
    if (m_fileMenu == nullptr) {
        return;
    }
    // Only from the File menu that took them: the menu bar may have been built again since.
    if (FileMenu() == m_fileMenu) {
        // From the last position to the first: removing position 0 first would move the others up,
        // and the next removal would hit the wrong item.
        for (int position = 2; position >= 0; --position) {
            m_fileMenu->RemoveItem(static_cast<uint32_t>(position), MF_BYPOSITION);
        }
        if (auto* frame = dynamic_cast<CMainFrame*>(window())) {
            frame->DrawMenuBar();
        }
    }
    m_fileMenu = nullptr;
}

// Returns 1 for a command it has dealt with and 0 for one that is not the page's.
int CSystemSetupPage::OnFrameCommand(uint32_t command) {
    if (command != kRestoreBackup && command != kCreateBackup) {
        return 0;
    }
    if (command == kRestoreBackup) {
        RunBackupWizard(false, nullptr);
        return 1;
    }
    // Marked before the wizard starts: its modal loop still handles a close request, which the
    // model then answers with `kWaitForBackup`. `RunBackup` returns only when the wizard has
    // ended, and its outcome tells the model whether the close that waited still needs the
    // question.
    m_model.OnBackupStarted();
    if (m_model.OnBackupEnded(RunBackup())) {
        // A close waited for this backup: it goes on now.
        if (auto* frame = dynamic_cast<CMainFrame*>(window())) {
            frame->close();
        }
    }
    return 1;
}

// Without a data store no wizard runs and `failed` is left untouched, so `RunBackup`, which starts
// it as false, reports a cancelled backup. `failed` may be null when the caller does not need it,
// as for a restore.
int CSystemSetupPage::RunBackupWizard(bool create, bool* failed) {
    if (m_data == nullptr) {
        return IDCANCEL;
    }
    // Declared before the dialog that uses it, so it is destroyed after it.
    CDataBackupServer server(m_data);
    const CPackage* package = CPackage::Current();
    const std::string folder = package != nullptr ? package->GetPath(1) : std::string();
    CDataManagementDialog dialog(
        create ? CDataManagementModel::Mode::kCreate : CDataManagementModel::Mode::kRestore, m_comm,
        server, folder, *m_archiver, ZProfile::Current(), m_main, this);
    const int result = dialog.DoModal();
    if (failed != nullptr) {
        *failed = dialog.Model().HasFailed();
    }
    return result;
}

// Both `kStay` and `kWaitForBackup` come out as false. In the second case `OnFrameCommand` closes
// the frame again once the backup has ended.
bool CSystemSetupPage::CanClose() {
    return m_model.CanClose(*this) == Model::CloseStep::kClose;
}

bool CSystemSetupPage::IsArchiverAvailable() {
    return m_archiver->IsAvailable();
}

Model::Answer CSystemSetupPage::AskBackupBeforeClose() {
    const int answer = ZServices::MessageBox().Show(this, Text("lgMsgGeneral_Create_Data_Backup"),
                                                    Text("lgTitle_Create_Data_Backup"),
                                                    MB_YESNOCANCEL | MB_ICONQUESTION);
    // Dismissing the box counts as Cancel, not as No: the program must not close without a backup
    // unless the operator said so.
    return answer == IDYES  ? Model::Answer::kYes
           : answer == IDNO ? Model::Answer::kNo
                            : Model::Answer::kCancel;
}

Model::BackupOutcome CSystemSetupPage::RunBackup() {
    bool failed = false;
    // The modal result decides first, and the failure flag only separates the remaining cases. The
    // difference matters on closing: a failed backup lets the program close.
    if (RunBackupWizard(true, &failed) == IDOK) {
        return Model::BackupOutcome::kCreated;
    }
    return failed ? Model::BackupOutcome::kFailed : Model::BackupOutcome::kCancelled;
}
