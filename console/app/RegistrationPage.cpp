/*
 * Builds the page's controls and passes the acts of the operator and the frame to the model, which
 * answers through the IRegistrationPageView methods. A selector choice goes to the model and out
 * through NotifySelection; the current event changes only when OnEventSelected comes in, and the
 * model then sets the tasks, selector, frame and database target. A tree choice arrives as a
 * message and joins that path at SelectGroup. The constructor makes only the selector and the
 * label, and OnInitDialog makes the rest, so handlers that can run earlier test their pointers
 * first.
 */
#include "console/app/RegistrationPage.h"

#include "console/app/DialogArgs.h"
#include "console/app/DialogFactory.h"
#include "console/app/DialogLib.h"
#include "console/app/ICompetitorDatabaseWindow.h"
#include "console/app/Main.h"
#include "console/app/MainFrame.h"
#include "console/app/RegistrationFrameWnd.h"
#include "console/controls/RMEventComboBox.h"
#include "console/ui/ZelMenu.h"
#include "console/ui/ZelPng.h"
#include "console/ui/ZelStatic.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Package.h"
#include "core/foundation/SystemFunctions.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseEvent.h"
#include "platform/process/ProcessEnvironment.h"
#include "platform/ui/IMenuRunner.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/IProcessLauncher.h"
#include "platform/ui/ZMenuItem.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QComboBox>
#include <QCursor>

#include <filesystem>

namespace {

constexpr int kMargin = 5;
constexpr int kFirstTaskPaneBottom = 100;
// The server on this computer, and the console function the simulator runs in.
constexpr const char* kLocalServer = "127.0.0.1";
constexpr const char* kSimulationKeyword = "simulation";

// One task of the task pane: picture, command, caption key.
struct Task {
    int image;
    uint32_t command;
    const char* caption;
};
struct TaskGroup {
    const char* caption;
    // The elements live only as long as the table object itself, so a copied TaskGroup must not
    // outlive kTaskGroups.
    std::initializer_list<Task> tasks;
};

using Model = RegistrationPageModel;

// FillTasks adds these in order. Each command has its case in OnCommand, and the model enables it
// through kEventTasks, kSelectionTasks or, for the competitor database, its constructor; a new
// task needs both.
const TaskGroup kTaskGroups[] = {
    {"lgLabel_Group_Tasks",
     {{10, Model::kNewGroup, "lgButton_New_Group"},
      {11, Model::kCopyGroup, "lgButton_Copy_Group"},
      {13, Model::kNewRun, "lgButton_New_Run"},
      {49, Model::kImportRuns, "lgButton_Import_Runs"},
      {50, Model::kExportRuns, "lgButton_Export_Runs"},
      {4, Model::kModifyTimeSchedule, "lgButton_Modify_Time_Schedule"}}},
    {"lgLabel_Competitor_Tasks",
     {{7, Model::kShowCompetitorDatabase, "lgLabel_Show_Competitor_Database"},
      {9, Model::kImportCompetitors, "lgLabel_Import_Competitors"},
      {9, Model::kImportFederationCompetitors, "lgLabel_Import_Knsb_Competitors"},
      {8, Model::kExportCompetitors, "lgLabel_Export_Competitors"},
      {15, Model::kPrint, "lgButton_Print"}}},
    {"lgLabel_Other_Tasks", {{14, Model::kSwitchView, "lgButton_Switch_View"}}},
};

// The Tools popup's items by position: caption key, command, picture of the menu strip; a null
// caption is a separator.
struct ToolsItem {
    const char* caption;
    uint32_t command;
    int image;
};
// InstallMenus appends these in order. A command added here also needs a case in OnFrameCommand,
// which otherwise returns 0 for it.
const ToolsItem kToolsItems[] = {
    {"lgMenu_Translation_Table", CRegistrationPage::kTranslationTable, 14},
    {nullptr, 0, -1},
    {"lgMenu_Help_Tracksimulator", CRegistrationPage::kTrackSimulator, 17},
    {nullptr, 0, -1},
    {"lgMenu_Options", CRegistrationPage::kOptions, 3},
};

// Looks the key up at the moment of the call, so the tables above hold keys and not texts fixed at
// start-up.
std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

}  // namespace

// Runs in the constructor's initializer list, before the base class receives the id, so the
// template is registered by the time the base can ask for it. It is static because the page's own
// members do not exist yet.
unsigned CRegistrationPage::RegisterTemplate() {
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.rect = ZDialogTemplate::At(0, 0, 627, 334);
    using Kind = ZDialogTemplate::Kind;
    dialog.controls.push_back({kSelectorId, Kind::kComboBox, "", ZDialogTemplate::At(2, 15, 140, 160)});
    dialog.controls.push_back({kLabelId, Kind::kCustom, "lgLabel_Select_Current_Event",
                               ZDialogTemplate::At(2, 5, 140, 8), 0, "CZelStatic"});
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CRegistrationPage::CRegistrationPage(CMain* module, CRMComm* comm)
    : CFrameLibraryPage(RegisterTemplate()), m_module(module), m_comm(comm) {
    // The template's combo box becomes the event selector, in its place and under its id.
    m_selector = CRMEventComboBox::InPlaceOf(*this, kSelectorId);
    // Null when the control is not a CZelStatic; OnInitDialog then skips its styling and aligns by
    // the selector instead.
    m_label = dynamic_cast<CZelStatic*>(GetDlgItem(kLabelId));
    // A choice of the operator's, not the page's own selecting.
    QObject::connect(m_selector, &QComboBox::activated, this,
                     [this](int index) { OnSelectorChange(index); });
}

CRegistrationPage::~CRegistrationPage() {
    // The model lets go of the store before the windows it talks to.
    m_model.reset();
}

std::string CRegistrationPage::GetCaption() {
    return Text("lgButton_Registration");
}

// The order matters here. The frame, database window and task pane must exist before the model,
// whose constructor already calls back into the page, and the layout comes after the task pane
// because FillPage needs it.
void CRegistrationPage::OnInitDialog() {
    CFrameLibraryPage::OnInitDialog();
    m_frame = new CRegistrationFrameWnd(m_module, m_comm, *this);
    const ZImageList images = CZelPng::LoadStrip(kTaskImages, 16, 16);
    for (int index = 0; index < images.GetImageCount(); ++index) {
        m_images.push_back(*images.GetImage(index));
    }
    DialogArgs args;
    args.main = m_module;
    args.rmComm = m_comm;
    if (std::unique_ptr<ICompetitorDatabaseWindow> database =
            CDialogFactory::CreatePaneOf<ICompetitorDatabaseWindow>(kDatabaseWindow, args)) {
        m_database = database.release();
        // Qt's setParent with the parent alone resets the window flags, which would turn a
        // separate window into a child inside the page. Passing the present flags keeps its kind,
        // and the page as parent deletes the widget when it goes.
        m_database->GetWindow().setParent(this, m_database->GetWindow().windowFlags());
        m_database->GetWindow().hide();
        m_database->Init(m_module, m_comm);
    }
    m_selector->SetData(m_comm->GetDataStore());

    const QRect selector = m_selector->geometry();
    m_tasks = new CZelTasksControl(this);
    // QRect's right() and bottom() name the last pixel inside, hence the + 1. A selector with top
    // 20 and height 24 has bottom() 43, so the pane starts at 43 + 1 + 5 = 49.
    m_tasks->Create({selector.left(), selector.bottom() + 1 + kMargin, selector.right() + 1,
                     kFirstTaskPaneBottom},
                    this, kTasksId);
    CZelStyleTable* styles = CZelStyleTable::Current();
    const COLORREF accent =
        styles ? styles->GetStyle(kPageStyle) : CZelTasksControl::kDefaultFrameColor;
    m_tasks->InitAppearance(&m_images, accent, kTasksHeader);
    if (m_label) {
        if (styles) {
            m_label->setFont(styles->GetBoldFont().ToQFont());
        }
        m_label->SetTextColor(accent);
    }
    // Before the model is made: its constructor disables the event and selection tasks through
    // EnableTask, and those tasks must be in the pane by then.
    FillTasks();
    // Without a store there is no model. The page still shows, and its handlers test m_model and
    // do nothing or fall back to the base class.
    if (CBaseDataCommInterface* store = m_comm->GetDataStore()) {
        m_model = std::make_unique<RegistrationPageModel>(*this, *store);
    }

    const int labelTop = m_label ? m_label->geometry().top() : selector.top();
    m_frame->ShowBeside(selector, labelTop);
    m_frame->FillPage(*m_tasks);
    if (m_module) {
        m_module->SendRequest32(true, RegistrationPageModel::kF3);
    }
    InstallMenus();
}

void CRegistrationPage::FillTasks() {
    for (const TaskGroup& group : kTaskGroups) {
        const int index = m_tasks->AddGroup(Text(group.caption));
        for (const Task& task : group.tasks) {
            m_tasks->AddTask(index, Text(task.caption), task.command, task.image, false,
                             task.command == Model::kShowCompetitorDatabase);
        }
    }
}

void CRegistrationPage::resizeEvent(QResizeEvent* event) {
    CFrameLibraryPage::resizeEvent(event);
    // Qt can send a resize before OnInitDialog has made the pane and the frame.
    if (m_tasks != nullptr && m_frame != nullptr) {
        m_frame->FillPage(*m_tasks);
    }
}

void CRegistrationPage::showEvent(QShowEvent* event) {
    CFrameLibraryPage::showEvent(event);
    // The timer lets showEvent return, so the page can appear before the wizard opens over it. An
    // event that already has a group starts no timer.
    if (m_model && m_model->NeedsGroupWizard()) {
        SetTimer(kGroupWizardTimer, kGroupWizardDelayMs);
    }
}

void CRegistrationPage::OnTimer(uint32_t id) {
    if (id != kGroupWizardTimer) {
        CFrameLibraryPage::OnTimer(id);
        return;
    }
    // Stopped before the wizard opens, so the timer cannot fire again while the wizard is up.
    KillTimer(kGroupWizardTimer);
    CDialogLib* dialogs = CDialogLib::Get();
    if (dialogs && m_model && m_model->GetCurrentEvent()) {
        dialogs->NewGroupWizard(m_model->GetCurrentEvent()->GetId());
    }
}

void CRegistrationPage::OnDataReady() {
    if (m_database) {
        m_database->Refresh();
    }
}

void CRegistrationPage::OnEventSelected(CBaseEvent* event) {
    if (m_model) {
        m_model->OnEventSelected(event);
    }
}

void CRegistrationPage::OnHotKey(uint32_t keyCode, int64_t) {
    if (m_model) {
        m_model->OnHotKey(keyCode);
    }
}

// Takes the event tree's choice and returns 0 for it; other messages go to the base class. The id
// is 32 bits wide, so narrowing wParam loses nothing.
int64_t CRegistrationPage::OnMessage(uint32_t message, uint64_t wParam, uint64_t lParam) {
    if (message == kTreeSelectionMessage) {
        if (m_model) {
            m_model->SelectGroup(static_cast<uint32_t>(wParam));
        }
        return 0;
    }
    return CFrameLibraryPage::OnMessage(message, wParam, lParam);
}

bool CRegistrationPage::HasEventOrSay() {
    if (m_model && m_model->GetCurrentEvent()) {
        return true;
    }
    ZServices::MessageBox().Show(this, Text("lgMsgGeneral_Please_Select_Event"),
                                 Text("lgTitle_Select_a_Event"), MB_OK | MB_ICONINFORMATION);
    return false;
}

bool CRegistrationPage::OnCommand(uint32_t id) {
    CDialogLib* dialogs = CDialogLib::Get();
    // Without the model or the dialog helper even the frame's own commands, such as printing, go
    // to the base class.
    if (!m_model || !dialogs) {
        return CFrameLibraryPage::OnCommand(id);
    }
    CBaseEvent* event = m_model->GetCurrentEvent();
    // kNoId stands in when no event is current. The run import and export pass it on as it is,
    // while the new group, new run and copy group commands first ask HasEventOrSay.
    const uint32_t eventId = event ? event->GetId() : DialogArgs::kNoId;
    switch (id) {
    case Model::kModifyTimeSchedule:
        ShowScheduleDialog();
        return true;
    case Model::kImportCompetitors:
        dialogs->ImportCompetitors(m_model->GetSelectedId());
        return true;
    case Model::kExportCompetitors:
        m_frame->ExportCompetitors();
        return true;
    case Model::kImportRuns:
        dialogs->ImportRunDefinitions(eventId);
        return true;
    case Model::kExportRuns:
        dialogs->ExportRunDefinitions(eventId);
        return true;
    case Model::kPrint:
        m_frame->Print();
        return true;
    case Model::kShowCompetitorDatabase:
        ToggleDatabaseWindow();
        return true;
    case Model::kNewGroup:
        if (HasEventOrSay()) {
            dialogs->NewGroupWizard(eventId);
        }
        return true;
    case Model::kNewRun:
        if (HasEventOrSay()) {
            dialogs->NewRunWithGroupMenu(eventId);
        }
        return true;
    case Model::kCopyGroup:
        if (HasEventOrSay()) {
            dialogs->CopyGroupWizard(eventId);
        }
        return true;
    case Model::kSwitchView:
        ShowViewMenu();
        return true;
    case Model::kImportFederationCompetitors:
        // Without an event this does nothing and shows no message, but the command still counts as
        // handled.
        if (event) {
            dialogs->ImportFederationCompetitors(eventId);
        }
        return true;
    default:
        return CFrameLibraryPage::OnCommand(id);
    }
}

// Returns 1 for a command of the Tools popup, even when the dialog helper is missing and nothing
// opens, and 0 to leave the command to others.
int CRegistrationPage::OnFrameCommand(uint32_t command) {
    CDialogLib* dialogs = CDialogLib::Get();
    switch (command) {
    case kTranslationTable:
        if (dialogs) {
            dialogs->ShowTranslationsDialog();
        }
        return 1;
    case kOptions:
        if (dialogs) {
            dialogs->ShowGeneralSettingsDialog();
        }
        return 1;
    case kTrackSimulator:
        StartTrackSimulator();
        return 1;
    default:
        return 0;
    }
}

void CRegistrationPage::ShowScheduleDialog() {
    if (!m_model || !m_model->GetCurrentEvent()) {
        return;
    }
    DialogArgs args;
    args.main = m_module;
    args.rmComm = m_comm;
    args.id = m_model->GetCurrentEvent()->GetId();
    // A pointer to the page's own pictures, not a copy; it stays valid because DoModal returns
    // before the page can be done with them.
    args.passThrough = &m_images;
    if (std::unique_ptr<IFactoryDialog> dialog =
            CDialogFactory::CreateDialog(kScheduleDialog, args)) {
        dialog->DoModal();
    }
}

void CRegistrationPage::ShowViewMenu() {
    const bool iconView = m_frame->IsIconView();
    std::vector<ZMenuItem> items = {ZMenuItem::Command(kIconView, Text("lgMenu_Icon_View")),
                                     ZMenuItem::Command(kListView, Text("lgMenu_List_View"))};
    // Follows the order of the list above: position 0 is the icon view, 1 the list view. A menu
    // result that is neither command leaves the view unchanged.
    items[iconView ? 0 : 1].checked = true;
    const QPoint cursor = QCursor::pos();
    const uint32_t chosen =
        ZServices::MenuRunner().TrackPopupMenu(this, items, ZPoint{cursor.x(), cursor.y()});
    if (chosen == kIconView || chosen == kListView) {
        m_frame->SetIconView(chosen == kIconView);
    }
}

void CRegistrationPage::StartTrackSimulator() {
    const CPackage* package = CPackage::Current();
    const std::filesystem::path folder =
        std::filesystem::path(GetExecutablePath()).parent_path();
    // The simulator is the console program beside the running executable, started with the local
    // server and the simulation keyword as arguments. Without a package the file name is empty and
    // the path names only the folder.
    const std::string program =
        (folder / (package ? package->GetConsoleFileName() : std::string())).string();
    std::string error;
    // Any result but 0 means the process started; at 0 the error text goes to the debug output and
    // the operator sees a general message.
    if (ZServices::ProcessLauncher().Start(program, {kLocalServer, kSimulationKeyword}, {},
                                           error) != 0) {
        return;
    }
    DebugPrint("The track simulator could not be started: %s\r\n", error.c_str());
    ZServices::MessageBox().Show(this, Text("lgMsg_CouldNotLaunchSimulator"),
                                 package ? package->GetShortName() : std::string(), MB_OK);
}

// Only tells the model. Qt sends activated even when the same entry is chosen again, and the model
// drops that case by comparing with the current event.
void CRegistrationPage::OnSelectorChange(int index) {
    if (CBaseEvent* event = m_selector->TakeChoice(index); event != nullptr && m_model) {
        m_model->OnSelectorChoice(event);
    }
}

// window() is the top-level widget holding the page, so this is null while the page is not inside
// a main frame, and the menu methods then do nothing.
CZelMenu* CRegistrationPage::MainMenu() const {
    auto* frame = dynamic_cast<CMainFrame*>(window());
    return frame ? &frame->Menu() : nullptr;
}

void CRegistrationPage::InstallMenus() {
    CZelMenu* menu = MainMenu();
    // OnInitDialog calls this as well as the page's owner, so a set m_tools must stop a second
    // Tools popup from being inserted.
    if (!menu || m_tools || FindMenuPosition(*menu, Text("lgMenu_File")) < 0) {
        return;
    }
    m_tools = menu->InsertPopup(kToolsPosition, Text("lgMenu_Tools"), MF_BYPOSITION | MF_POPUP);
    if (!m_tools) {
        return;
    }
    const ZImageList pictures = CMainFrame::LoadMenuPictures();
    for (const ToolsItem& item : kToolsItems) {
        if (item.caption) {
            // The two items that open a dialog say so.
            const std::string dots = item.command == kTrackSimulator ? "" : "...";
            m_tools->AppendItemWithImageList(Text(item.caption) + dots, MF_STRING, item.command,
                                             &pictures, item.image);
        } else {
            m_tools->AppendItem({}, MF_SEPARATOR, 0);
        }
    }
    if (auto* frame = dynamic_cast<CMainFrame*>(window())) {
        frame->DrawMenuBar();
    }
}

void CRegistrationPage::RemoveMenus() {
    CZelMenu* menu = MainMenu();
    if (!menu || !m_tools || FindMenuPosition(*menu, Text("lgMenu_File")) < 0) {
        return;
    }
    // Only the page's own popup: another page may have a Tools popup of its own.
    const int position = FindMenuPosition(*menu, Text("lgMenu_Tools"));
    const ZMenu::Item* item =
        position >= 0 ? menu->GetSystemMenu().GetItem(static_cast<size_t>(position)) : nullptr;
    // For a popup the item's id carries the menu handle. Comparing it with m_tools tells this
    // page's popup from another with the same caption.
    if (item && CZelMenu::FromHandle(item->id) == m_tools) {
        menu->DeleteItem(static_cast<uint32_t>(position), MF_BYPOSITION);
    }
    // Cleared even when the popup was not found in the bar, so that InstallMenus can insert a new
    // one later.
    m_tools = nullptr;
    if (auto* frame = dynamic_cast<CMainFrame*>(window())) {
        frame->DrawMenuBar();
    }
}

// The model calls this from its own constructor on, which is why the pane has to be filled first.
void CRegistrationPage::EnableTask(uint32_t command, bool enable) {
    if (m_tasks) {
        m_tasks->EnableTask(command, enable);
    }
}

void CRegistrationPage::SelectInEventSelector(CBaseEvent* event) {
    m_selector->SelectEvent(event);
}

void CRegistrationPage::SetFrameEvent(CBaseEvent* event) {
    m_frame->SetEvent(event);
}

void CRegistrationPage::SelectFrameId(uint32_t id) {
    m_frame->SelectId(id);
}

void CRegistrationPage::SetDatabaseTarget(uint32_t id) {
    if (m_database) {
        m_database->SetTarget(id);
    }
}

void CRegistrationPage::ToggleDatabaseWindow() {
    if (m_database) {
        QWidget& window = m_database->GetWindow();
        window.setVisible(!window.isVisible());
    }
}

// Qt reports false also while a parent is hidden, which keeps the model from taking F3 for a page
// out of view.
bool CRegistrationPage::IsPageVisible() const {
    return isVisible();
}

// Both base classes declare this method, and this override serves them both. The qualified call
// reaches the library page's version; an unqualified one would call itself without end.
void CRegistrationPage::NotifySelection(CBaseEvent* event) {
    CFrameLibraryPage::NotifySelection(event);
}

void CRegistrationPage::NotifyRunSelected(CBaseRun* run) {
    CFrameLibraryPage::NotifyRunSelected(run);
}
