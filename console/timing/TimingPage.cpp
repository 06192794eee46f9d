/*
 * Runs the timing tab: it builds the controls, keeps the picked run, the frame's event and the
 * timing window in step, and turns notices, keys and commands into calls on that window. The open
 * run is never stored here; GetOpenRun asks the container, so whatever replaces the container must
 * carry the run over. Operator choices, server notices and the container's own next-run handler
 * mostly meet in OpenRun, which may lead to SetEvent, which may in turn call OpenRun. Decisions
 * and geometry come from TimingPageModel, and the code here applies them. OnInitDialog has to
 * build the task pane and the container before LayOut has any effect.
 */
#include "console/timing/TimingPage.h"

#include "console/app/DialogArgs.h"
#include "console/app/DialogFactory.h"
#include "console/app/DialogLib.h"
#include "console/app/Main.h"
#include "console/controls/RMRunComboBox.h"
#include "console/decoders/DMTimelineListBox.h"
#include "console/timing/IPassingCounterWindow.h"
#include "console/timing/PrintSchedulerSettings.h"
#include "console/timing/RunControlDialog.h"
#include "console/timing/TimingContainer.h"
#include "console/timing/TimingDialog.h"
#include "console/timing/TimingFrameWnd.h"
#include "console/timing/TimingManager.h"
#include "console/timing/TimingPageModel.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/ZProfile.h"
#include "console/ui/ZelPng.h"
#include "console/ui/ZelStatic.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/foundation/TimeTexts.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseEvent.h"
#include "core/model/ChangeKinds.h"
#include "core/model/Run.h"
#include "core/model/Track.h"
#include "core/model/event.h"
#include "platform/ui/ZResources.h"

#include <QCheckBox>
#include <QSignalBlocker>

#include <algorithm>
#include <vector>

namespace {

using Model = TimingPageModel;

constexpr int kMargin = 6;
constexpr int kLabelTop = 6;
constexpr int kLabelHeight = 16;
constexpr int kColumnWidth = 240;
constexpr int kComboTop = 24;
constexpr int kComboHeight = 24;
// The run box and the check box share one column: 240 - 86 - 4 leaves 150 for the box, a gap of 4,
// then 86 for the check box.
constexpr int kScheduleWidth = 86;
constexpr int kButtonHeight = 24;
// Only a starting value for the task pane's bottom and the timeline list's top; LayOut replaces
// both once the real page height is known.
constexpr int kFirstTasksBottom = 300;

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

}  // namespace

// Static because it runs in the constructor's initializer list, before the base class exists; the
// base receives the id of a template that is registered by then.
unsigned CTimingPage::RegisterTemplate() {
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(Model::kTemplate);
    dialog.rect = ZDialogTemplate::At(0, 0, 627, 334);
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return Model::kTemplate;
}

CTimingPage::CTimingPage(CMain* module, CRMComm* comm, CDMComm* decoders)
    : CFrameLibraryPage(RegisterTemplate()),
      m_main(module),
      m_comm(comm),
      m_decoders(decoders),
      m_printSettings(std::make_unique<CPrintSchedulerSettings>()) {
    m_label = new CZelStatic(this);
    m_label->setGeometry(kMargin, kLabelTop, kColumnWidth, kLabelHeight);
    SetControlId(m_label, Model::kLabelId);
    m_runs = new CRMRunComboBox(this);
    m_runs->setGeometry(kMargin, kComboTop, kColumnWidth - kScheduleWidth - 4, kComboHeight);
    SetControlId(m_runs, Model::kRunComboId);
    m_schedule = new QCheckBox(this);
    m_schedule->setGeometry(kMargin + kColumnWidth - kScheduleWidth, kComboTop, kScheduleWidth,
                            kComboHeight);
    m_schedule->setObjectName("lgButton_Schedule");
    SetControlId(m_schedule, Model::kScheduleCheckId);
    m_currentRun = new CUTF8Button(this);
    // The button's top is 24 + 24 + 5 = 53, the same line where the task pane starts while the
    // button is off. Once the button is enabled, LayOut moves the pane below it.
    m_currentRun->setGeometry(kMargin, kComboTop + kComboHeight + 5, kColumnWidth, kButtonHeight);
    SetControlId(m_currentRun, Model::kCurrentRunButtonId);
    m_currentRun->hide();
    // The enabled state, not visibility, tells LayOut whether to keep room for the button, so
    // hiding and disabling must go together here and in UpdateCurrentRunButton.
    m_currentRun->setEnabled(false);

    if (m_decoders != nullptr) {
        m_timelines = new CDMTimelineListBox(this);
        m_timelines->setGeometry(kMargin, kFirstTasksBottom, kColumnWidth, Model::kTimelineHeight);
        SetControlId(m_timelines, Model::kTimelineListId);
    }

    // Qt emits activated only when the user picks a line, so selecting a run from code, as OpenRun
    // does, does not come back through OnRunChosen.
    QObject::connect(m_runs, &QComboBox::activated, this,
                     [this](int index) { OnRunChosen(index); });
    QObject::connect(m_schedule, &QCheckBox::toggled, this,
                     [this](bool on) { OnScheduleToggled(on); });
    QObject::connect(m_currentRun, &QAbstractButton::clicked, this, [this] { OpenCurrentRun(); });
}

// Observers are detached first so that no run or setting notice reaches a page that is partly torn
// down. The two monitor windows were released from their smart pointers in CreateMonitors, so they
// are deleted by hand here.
CTimingPage::~CTimingPage() {
    CRunsObserver::DetachFromAll();
    CSettingObserver::DetachFromAll();
    if (m_counter != nullptr) {
        delete &m_counter->GetWindow();
    }
    if (m_incompatible != nullptr) {
        delete &m_incompatible->GetWindow();
    }
    // The timing window closes its run before the comm's records go.
    delete m_container;
    // With the pointer cleared, GetOpenRun answers null and LayOut returns early if the remaining
    // teardown still calls them.
    m_container = nullptr;
}

int CTimingPage::GetTemplateId() const {
    return static_cast<int>(Model::kTemplate);
}

COLORREF CTimingPage::GetAccentColor() {
    return Model::kAccentStyle;
}

int CTimingPage::GetLargeImageId() {
    return Model::kLargeImage;
}

int CTimingPage::GetTabImageId() {
    return Model::kTabImage;
}

std::string CTimingPage::GetCaption() {
    return Text(Model::kCaptionKey);
}

// Builds the page in dependency order: observers and timer, monitor windows, images, task pane,
// then the container. Resize events that arrive before the last two exist are ignored by LayOut.
void CTimingPage::OnInitDialog() {
    CFrameLibraryPage::OnInitDialog();
    if (CBaseDataCommInterface* store = m_comm != nullptr ? m_comm->GetDataStore() : nullptr) {
        CRunsObserver::Attach(store);
        CSettingObserver::Attach(store);
    }
    if (m_timelines != nullptr) {
        m_timelines->Attach(m_decoders, m_comm != nullptr ? m_comm->GetDataStore() : nullptr);
    }
    SetTimer(Model::kTaskTimer, Model::kTaskTimerMs);

    CZelStyleTable* styles = CZelStyleTable::Current();
    // Without a style table the label and the task pane still get a colour, the task control's
    // default frame colour, and the label keeps its normal font.
    const COLORREF accent = styles != nullptr ? styles->GetStyle(Model::kAccentStyle)
                                              : CZelTasksControl::kDefaultFrameColor;
    if (styles != nullptr) {
        m_label->setFont(styles->GetBoldFont().ToQFont());
    }
    m_label->SetTextColor(accent);
    m_label->SetWindowTextUtf8(Text(Model::kLabelKey));
    m_schedule->setText(QString::fromStdString(Text(Model::kScheduleKey)));

    CreateMonitors();

    // The strip is cut into 16 by 16 images, and a task's image number is an index into them. The
    // list is filled before its address goes to the task pane below.
    const ZImageList images = CZelPng::LoadStrip(Model::kTaskImages, 16, 16);
    for (int index = 0; index < images.GetImageCount(); ++index) {
        m_images.push_back(*images.GetImage(index));
    }
    m_runs->SetData(m_comm != nullptr ? m_comm->GetDataStore() : nullptr, 0);

    m_tasks = new CZelTasksControl(this);
    m_tasks->Create(
        {kMargin, kComboTop + kComboHeight + 5, kMargin + kColumnWidth, kFirstTasksBottom}, this,
        Model::kTasksId);
    m_tasks->InitAppearance(&m_images, accent, Model::kTaskHeaderPicture);
    for (const Model::TaskGroup& group : Model::TaskGroups()) {
        const int index = m_tasks->AddGroup(Text(group.captionKey));
        for (const Model::Task& task : group.tasks) {
            m_tasks->AddTask(index, Text(task.captionKey), task.command, task.image, false,
                             task.enabledAtStart);
        }
    }

    ZProfile* profile = ZProfile::Current();
    // The schedule is shown unless the profile holds 0: no profile, or no stored entry, counts as
    // on.
    const bool schedule =
        profile == nullptr ||
        profile->GetProfileInt(Model::kProfileSection, Model::kScheduleEntry, 1) != 0;
    {
        // Without the blocker, restoring the check mark would run OnScheduleToggled, which writes
        // the profile and drops the run list open. The run box is therefore told directly
        // afterwards.
        const QSignalBlocker blocker(m_schedule);
        m_schedule->setChecked(schedule);
    }
    m_runs->SetShowSchedule(schedule);

    CreateContainer();
    // No layout is asked for here; this call only sets the button's first state.
    UpdateCurrentRunButton(false);
}

// Creates the passing counter and the incompatible-transponder list, both hidden. The factory may
// return nothing for either, so each later use of the two pointers tests for null.
void CTimingPage::CreateMonitors() {
    DialogArgs args;
    args.main = m_main;
    args.module = m_main;
    args.rmComm = m_comm;
    args.dmComm = m_decoders;
    QWidget* owner = window();
    if (std::unique_ptr<IPassingCounterWindow> counter =
            CDialogFactory::CreatePaneOf<IPassingCounterWindow>(kPassingCounter, args)) {
        m_counter = counter.release();
        // As tool windows of the top-level window they float on their own instead of being clipped
        // inside the tab.
        m_counter->GetWindow().setParent(owner, Qt::Tool);
        m_counter->GetWindow().hide();
    }
    if (std::unique_ptr<IFramePane> list =
            CDialogFactory::CreatePane(kIncompatibleTransponders, args)) {
        m_incompatible = list.release();
        m_incompatible->GetWindow().setParent(owner, Qt::Tool);
        m_incompatible->GetWindow().hide();
    }
}

// Called at start-up and again by RebuildTimingWindow, so anything a fresh container needs, such
// as the handler and the control id, has to be set here.
void CTimingPage::CreateContainer() {
    m_container = new CTimingContainer(m_main, m_comm, this, this);
    m_container->setObjectName("TimingContainer");
    // The next run a stop starts is opened as the operator's choice would open it: the run box
    // and the event follow it.
    m_container->GetDialog().GetRunControl().SetOpenRunHandler(
        [this](CRun& run) { OpenRun(&run); });
    SetControlId(m_container, Model::kContainerId);
    m_container->show();
}

// Asks the module for each hot key in the model's list; the keys come back through OnHotKey.
void CTimingPage::OnAttached() {
    if (CBaseModule* module = GetModule()) {
        for (uint32_t key : Model::HotKeys()) {
            module->SendRequest32(true, key);
        }
    }
}

// Sets the oval task to match the server's setting, then opens the current run without the
// OpensCurrentRun test, so even a stopped current run is shown at this point.
void CTimingPage::OnDataReady() {
    SetOvalTasks(ReadOval());
    if (CRun* current = m_comm != nullptr ? m_comm->GetCurrentRun() : nullptr) {
        OpenRun(current);
    }
}

void CTimingPage::OnDisconnected() {
    if (m_container != nullptr) {
        m_container->CloseRun();
    }
}

bool CTimingPage::ReadOval() const {
    return m_comm != nullptr && Model::IsOvalOn(m_comm->GetSettingInt64(Model::kOvalSetting));
}

// Adds or removes the lineup task, which is not in the model's table because it exists only in
// oval mode. An unchanged mode returns early, otherwise a second "on" would add the task twice.
void CTimingPage::SetOvalTasks(bool on) {
    if (on == m_oval || m_tasks == nullptr) {
        m_oval = on;
        return;
    }
    if (on) {
        // Group 0 is the first entry of TaskGroups, the timing tasks; reordering that table would
        // move the lineup task to another group.
        m_tasks->AddTask(0, Text("lgLabel_Create_a_Lineup"), Model::kCreateLineup,
                         Model::kLineupImage, false, false);
    } else {
        m_tasks->RemoveTask(Model::kCreateLineup);
    }
    m_oval = on;
}

// The key is ignored and the oval setting is read afresh, so a change to some other setting ends
// at the comparison. Only a real switch of mode pays for a new timing window.
void CTimingPage::OnSettingChanged(int32_t /*kind*/, const std::string& /*key*/,
                                   int64_t /*requestNumber*/) {
    const bool oval = ReadOval();
    if (oval != m_oval) {
        SetOvalTasks(oval);
        RebuildTimingWindow();
    }
}

CRun* CTimingPage::GetOpenRun() const {
    return m_container != nullptr ? m_container->GetRun() : nullptr;
}

// The common way to show a run. A null run, a missing container or the run already on show is a
// no-op, which also ends the loop between this method and SetEvent.
void CTimingPage::OpenRun(CRun* run) {
    if (run == nullptr || m_container == nullptr || run == m_container->GetRun()) {
        return;
    }
    // The container must have the new run before the event changes: SetEvent closes an open run
    // that belongs to another event, and would otherwise judge the previous run.
    m_container->OpenRun(run);
    m_runs->SelectRun(run);
    CBaseEvent* top =
        m_comm != nullptr ? m_comm->GetTopEvent(dynamic_cast<Cevent*>(run->GetEvent())) : nullptr;
    if (top != nullptr && top != m_event) {
        // The frame answers with SetEvent through the pages' event notice; without a frame the
        // page takes the event itself.
        if (GetSelectionCallback() == nullptr || NotifySelection(top) == 0) {
            SetEvent(top);
        }
    }
    UpdateCurrentRunButton(true);
}

// Takes over the frame's event: the run box lists it, an open run of another event is closed, and
// the server's current run is opened if it belongs to this event. Null is accepted and leaves the
// timeline list without a track.
void CTimingPage::SetEvent(CBaseEvent* event) {
    if (event == m_event && m_event != nullptr) {
        return;
    }
    // Stored before OpenRun is called below, so that OpenRun finds the event already taken and
    // does not announce it again.
    m_event = event;
    m_runs->SetEvent(event);
    if (CRun* open = GetOpenRun(); open != nullptr && m_comm != nullptr) {
        if (m_comm->GetTopEvent(dynamic_cast<Cevent*>(open->GetEvent())) != event) {
            m_container->CloseRun();
        }
    }
    if (CRun* current = m_comm != nullptr ? m_comm->GetCurrentRun() : nullptr;
        current != nullptr && event != nullptr) {
        const CBaseEvent* top = m_comm->GetTopEvent(dynamic_cast<Cevent*>(current->GetEvent()));
        if (top != nullptr && top->GetId() == event->GetId()) {
            OpenRun(current);
        }
    }
    UpdateCurrentRunButton(true);
    if (m_timelines != nullptr) {
        CBaseTrack* track = event != nullptr && m_comm != nullptr
                                ? m_comm->FindTrack(event->GetTrackId())
                                : nullptr;
        m_timelines->SetTrack(track);
        // UpdateCurrentRunButton has already laid the page out, but the new track can change the
        // number of timelines, and the list's height depends on that number.
        LayOut();
    }
}

void CTimingPage::OnEventSelected(CBaseEvent* event) {
    SetEvent(event);
}

void CTimingPage::OnActiveRunChanged(CBaseRun* run) {
    OnCurrentRunChanged(dynamic_cast<CRun*>(run));
}

// Follows the server only when that does not disturb timing: a stopped run is not opened, and
// neither is any run while the open one is running. If run A is open and running, a notice for run
// B changes nothing.
void CTimingPage::OnCurrentRunChanged(CRun* run) {
    if (run == nullptr) {
        return;
    }
    const CRun* open = GetOpenRun();
    if (Model::OpensCurrentRun(run->GetFlags(), open != nullptr,
                               open != nullptr ? open->GetFlags() : 0)) {
        OpenRun(run);
    }
}

void CTimingPage::OnRunsChanged(int32_t kind, CBaseRun* baseRun, int64_t /*requestNumber*/) {
    auto* run = dynamic_cast<CRun*>(baseRun);
    if (run == nullptr || m_container == nullptr) {
        return;
    }
    CRun* open = m_container->GetRun();
    if (kind == kChangeAdded || kind == kChangeModified) {
        if (run == open) {
            // Goes straight to the container rather than through OpenRun, since the run box
            // selection and the event already match this run.
            if (m_container->NeedsReopen(*run)) {
                m_container->CloseRun();
                m_container->OpenRun(run);
            }
            UpdateCurrentRunButton(true);
        } else if (Model::OpensChangedRun(run->GetFlags(), open != nullptr)) {
            OpenRun(run);
        }
    } else if (kind == kChangeRemoved && run == open) {
        // Nothing else is opened in its place; the window stays empty until a later notice or the
        // operator opens a run.
        m_container->CloseRun();
    }
}

void CTimingPage::OnHotKey(uint32_t keyCode, int64_t timeUs) {
    OnKey(keyCode, timeUs);
}

// The route decides which pointer is used: the counter route is given only when the counter
// exists, and the timing window route only when a run is open, which implies a container.
void CTimingPage::OnKey(uint32_t key, int64_t timeUs) {
    switch (Model::RouteKey(key, m_counter != nullptr, GetOpenRun() != nullptr)) {
        case Model::KeyRoute::kResetCounter:
            m_counter->ResetCounter();
            break;
        case Model::KeyRoute::kTimingWindow:
            m_container->OnKey(key, timeUs);
            break;
        case Model::KeyRoute::kDrop:
            break;
    }
}

// The run pointer is read first because the container is the only one that knows it. The run is
// closed, the container replaced, and the run reopened on the new one directly, so the run box and
// the event are not touched.
void CTimingPage::RebuildTimingWindow() {
    CRun* run = GetOpenRun();
    if (run != nullptr) {
        m_container->CloseRun();
    }
    delete m_container;
    m_container = nullptr;
    CreateContainer();
    if (run != nullptr) {
        m_container->OpenRun(run);
    }
    // The new container has no geometry of its own yet; this call places it.
    LayOut();
}

// The box can hold lines whose data is not the id of a known run. Picking one takes the next run
// line below it, and picking one with no run after it changes nothing.
void CTimingPage::OnRunChosen(int index) {
    std::vector<uint32_t> lines;
    for (int line = 0; line < m_runs->count(); ++line) {
        lines.push_back(static_cast<uint32_t>(m_runs->GetItemData(line)));
    }
    const int taken = Model::RunLineFrom(index, lines, [this](uint32_t id) {
        return m_comm != nullptr && m_comm->FindRun(id) != nullptr;
    });
    // This also covers a missing comm: the test above then accepts no line, so m_comm is not null
    // when it is used below.
    if (taken < 0) {
        return;
    }
    CRun* run = m_comm->FindRun(lines[static_cast<size_t>(taken)]);
    if (taken != index) {
        // Moves the box to the line really taken, without signalling that as another change.
        const QSignalBlocker blocker(m_runs);
        m_runs->setCurrentIndex(taken);
    }
    if (run != GetOpenRun()) {
        OpenRun(run);
    }
}

void CTimingPage::OnScheduleToggled(bool on) {
    m_runs->SetShowSchedule(on);
    if (ZProfile* profile = ZProfile::Current()) {
        profile->WriteProfileInt(Model::kProfileSection, Model::kScheduleEntry, on ? 1 : 0);
    }
    // Drops the list open so that the operator sees at once what the check box added or removed.
    m_runs->showPopup();
}

// Unlike OnCurrentRunChanged this does not look at run flags: the operator asked for the switch,
// so it happens even while another run is being timed.
void CTimingPage::OpenCurrentRun() {
    if (CRun* current = m_comm != nullptr ? m_comm->GetCurrentRun() : nullptr) {
        OpenRun(current);
    }
}

// Offers the way back to the server's current run whenever the open run is not running. Pass true
// when the page is already built, because showing or hiding the button shifts the task pane.
void CTimingPage::UpdateCurrentRunButton(bool relayout) {
    const CRun* open = GetOpenRun();
    const bool running = open != nullptr && (open->GetFlags() & Model::kFlagRunning) != 0;
    const bool current = m_comm != nullptr && m_comm->GetCurrentRun() != nullptr;
    switch (Model::CurrentRunButton(running, current)) {
        case Model::ButtonChange::kHide:
            m_currentRun->hide();
            m_currentRun->setEnabled(false);
            break;
        case Model::ButtonChange::kShow:
            m_currentRun->SetWindowTextUtf8(Text(Model::kCurrentRunKey));
            m_currentRun->show();
            m_currentRun->setEnabled(true);
            break;
        case Model::ButtonChange::kKeep:
            break;
    }
    if (relayout) {
        LayOut();
    }
}

// Known commands return true even when a missing library, event or run leaves them without effect,
// so the base class sees only the ids not listed here.
bool CTimingPage::OnCommand(uint32_t id) {
    CDialogLib* lib = CDialogLib::Get();
    CRun* run = GetOpenRun();
    switch (id) {
        case Model::kCurrentRunButtonId:
        case Model::kSwitchToCurrentRun:
            OpenCurrentRun();
            return true;
        case Model::kNewRun:
            if (lib != nullptr && m_event != nullptr) {
                lib->NewRunWithGroupMenu(m_event->GetId());
            }
            return true;
        case Model::kEditRun:
            if (lib != nullptr && run != nullptr) {
                lib->EditRun(run->GetId());
            }
            return true;
        case Model::kClearResults:
            m_container->GetDialog().ClearResults();
            return true;
        case Model::kImportPassings:
            if (lib != nullptr) {
                // With no run open, the all-ones id is passed in place of a run's.
                lib->ImportPassings(run != nullptr ? run->GetId() : 0xFFFFFFFFu);
            }
            return true;
        case Model::kInsertManualPassing:
            // Takes the same path as the F10 hot key, stamped with the present time, and is
            // dropped likewise when no run is open.
            OnKey(Model::kF10, GetCurrentTimeUs());
            return true;
        case Model::kPassingMonitor:
            if (m_counter != nullptr) {
                ToggleWindow(&m_counter->GetWindow());
            }
            // Refreshes the Show or Hide caption now instead of at the next timer tick.
            UpdateTasks();
            return true;
        case Model::kTrackChart:
            m_container->GetDialog().ToggleTrackChart();
            return true;
        case Model::kAnnouncements:
            if (lib != nullptr && run != nullptr) {
                lib->ShowAnnouncementsDialog(run->GetId());
            }
            return true;
        case Model::kIncompatibleTransponders:
            if (m_incompatible != nullptr) {
                ToggleWindow(&m_incompatible->GetWindow());
            }
            UpdateTasks();
            return true;
        case Model::kPrintScheduler:
            m_container->GetDialog().ShowPrintScheduler();
            return true;
        case Model::kCreateLineup:
            m_container->GetDialog().GetManager().ShowLineup();
            return true;
        case Model::kFinishPhotos:
            m_container->GetDialog().GetManager().ShowFinishPhotos();
            return true;
        case Model::kPassingPhotos:
            m_container->GetDialog().GetManager().ShowPassingPhotos();
            return true;
        case Model::kSwitchView:
            m_container->GetDialog().GetFrame().SwitchView();
            // The switch is made on the old window's frame, and the window is then rebuilt with
            // the same run so that the new view takes effect.
            RebuildTimingWindow();
            return true;
        case Model::kPrintResults:
            m_container->GetDialog().PrintResults();
            return true;
        case Model::kPrintPassings:
            m_container->GetDialog().PrintPassings();
            return true;
        case Model::kExportPassings:
            m_container->GetDialog().ExportPassings();
            return true;
        case Model::kAdvancedPrintResults:
            m_container->GetDialog().AdvancedPrintResults();
            return true;
        default:
            break;
    }
    return CFrameLibraryPage::OnCommand(id);
}

void CTimingPage::ToggleWindow(QWidget* window) {
    window->setVisible(!window->isVisible());
}

void CTimingPage::OnTimer(uint32_t id) {
    if (id == Model::kTaskTimer) {
        UpdateTasks();
        return;
    }
    CFrameLibraryPage::OnTimer(id);
}

// Runs on every task timer tick. Captions are worked out from the windows' actual visibility, so
// they stay right however a window was shown or hidden.
void CTimingPage::UpdateTasks() {
    if (m_tasks == nullptr) {
        return;
    }
    m_tasks->EnableTask(Model::kTrackChart, true);
    m_tasks->EnableTask(Model::kPassingMonitor, true);
    const bool counterShown = m_counter != nullptr && m_counter->GetWindow().isVisible();
    m_tasks->SetTaskText(Model::kPassingMonitor, Text(Model::PassingMonitorCaption(counterShown)),
                         -1, false);
    m_tasks->EnableTask(Model::kIncompatibleTransponders, true);
    const bool listShown = m_incompatible != nullptr && m_incompatible->GetWindow().isVisible();
    m_tasks->SetTaskText(Model::kIncompatibleTransponders,
                         Text(Model::IncompatibleCaption(listShown)), -1, false);
    m_tasks->EnableTask(Model::kFinishPhotos, true);
    m_tasks->EnableTask(Model::kPassingPhotos, true);
    m_tasks->EnableTask(Model::kNewRun, m_event != nullptr);
    if (m_container != nullptr) {
        // The timing window comes last and works on the same pane, so its settings override the
        // ones made above.
        m_container->GetDialog().UpdateTasks(*m_tasks);
    }
}

void CTimingPage::resizeEvent(QResizeEvent* event) {
    CFrameLibraryPage::resizeEvent(event);
    LayOut();
}

// Collects the present geometry, lets the model compute, and applies the result. The run box, the
// check box and the button keep their places; only the pane, the list and the container move.
void CTimingPage::LayOut() {
    if (m_tasks == nullptr || m_container == nullptr) {
        return;
    }
    Model::LayoutIn in;
    in.pageWidth = width();
    in.pageHeight = height();
    // The two controls span 6 to 246, so the model sees one box 240 wide that starts at 6.
    const QRect combo = m_schedule->geometry().united(m_runs->geometry());
    in.combo = {combo.left(), combo.top(), combo.width(), combo.height()};
    in.buttonEnabled = m_currentRun->isEnabled();
    // QRect::bottom is top + height - 1, here 53 + 24 - 1 = 76, so 1 is added to get the true
    // edge, 77.
    in.buttonBottom = m_currentRun->geometry().bottom() + 1;
    in.hasTimelineList = m_decoders != nullptr && m_timelines != nullptr;
    if (in.hasTimelineList) {
        in.timelines = static_cast<size_t>(m_timelines->GetItemCount());
        const QRect list = m_timelines->geometry();
        in.timelineList = {list.left(), list.top(), list.width(), list.height()};
    }
    in.tasksWidth = m_tasks->width();
    const Model::LayoutOut out = Model::Layout(in);
    if (in.hasTimelineList) {
        m_timelines->setGeometry(out.timelineList.left, out.timelineList.top,
                                 out.timelineList.width, out.timelineList.height);
    }
    m_tasks->setGeometry(out.tasks.left, out.tasks.top, out.tasks.width, out.tasks.height);
    m_container->setGeometry(out.container.left, out.container.top, out.container.width,
                             out.container.height);
}
